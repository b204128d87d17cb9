// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class ProjectDocument;
class QWidget;

// "复制为新事情…": asks how with the dialog, then makes the copy as one step. The new matter's id, or an
// empty text when the user cancelled or the matter is gone.
QString duplicate_with_dialog(ProjectDocument *document, const QString &project_id, int place, QWidget *parent);
