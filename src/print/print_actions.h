// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

class ProjectDetailWidget;
class QBoxLayout;
class QWidget;

// The file name proposed for a matter's PDF: its name, with what file systems refuse or hide made "_".
QString pdf_file_name(const QString &matter_name);

// Shows the matter's checklist in a print preview, from which the system's print dialog opens.
void print_project(const Project &project, QWidget *parent);

// Asks where to save the checklist, proposing the matter's name in the documents folder, writes the
// PDF, and says why in a "提示" box when it cannot.
void export_project_pdf(const Project &project, QWidget *parent);

// The small buttons "打印…" (Ctrl+P) and "导出 PDF…" (Ctrl+Shift+E) of the detail page's top bar, and
// their keys on the page; both act on the matter the page shows.
void add_print_buttons(QBoxLayout *row, ProjectDetailWidget *page);
