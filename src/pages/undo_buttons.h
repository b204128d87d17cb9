// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class ProjectDocument;
class QBoxLayout;
class QWidget;

// The two small buttons "撤销" / "重做" of a page's top bar: enabled only when there is a step to
// undo or redo, and their tooltips name that step and its key.
void add_undo_buttons(QBoxLayout *row, ProjectDocument *document, QWidget *page);

// Whether the widget is one of those buttons.
bool is_undo_button(const QWidget *widget);
