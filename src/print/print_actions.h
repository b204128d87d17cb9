// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <functional>

class NoticeBar;
class ProjectDetailWidget;
class QBoxLayout;
class QWidget;

// The file name proposed for a matter's PDF: its name, with what file systems refuse or hide made "_".
QString pdf_file_name(const QString &matter_name);

// Shows the matter's checklist in a print preview, from which the system's print dialog opens.
void print_project(const Project &project, QWidget *parent);

// Asks where to save the checklist, proposing the matter's name in the documents folder, writes the
// PDF, and says why in a "提示" box when it cannot. Returns the file written; empty when none was.
QString export_project_pdf(const Project &project, QWidget *parent);

// Tells where an export went, in the window's notice: "已导出：<file>", with "打开" and "打开所在文件夹",
// which hand the file and its folder to the desktop.
void show_exported_notice(NoticeBar *notice_bar, const QString &file);

// The small buttons "打印…" (Ctrl+P) and "导出 PDF…" (Ctrl+Shift+E) of the detail page's top bar, and
// their keys on the page; both act on the matter the page shows. `exported` hears of each file written.
void add_print_buttons(QBoxLayout *row, ProjectDetailWidget *page,
                       const std::function<void(const QString &file)> &exported);
