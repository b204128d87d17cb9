// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <functional>

class ProjectDetailWidget;
class QBoxLayout;

// The small buttons "打印…" (Ctrl+P) and "导出 PDF…" (Ctrl+Shift+E) of the detail page's top bar, and
// their keys on the page; both act on the matter the page shows. `exported` hears of each file written.
void add_print_buttons(QBoxLayout *row, ProjectDetailWidget *page,
                       const std::function<void(const QString &file)> &exported);
