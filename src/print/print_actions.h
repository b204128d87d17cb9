// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <functional>

class QWidget;

// The file name proposed for a matter's PDF: its name, with what file systems refuse or hide made "_".
QString pdf_file_name(const QString &matter_name);

// Shows the matter's checklist in a print preview, from which the system's print dialog opens.
void print_project(const Project &project, QWidget *parent);

// Asks where to save the checklist, proposing the matter's name in the documents folder, writes the
// PDF, and says why when it cannot: through `warn`, or else in a "提示" box. Returns the file written;
// empty when none was.
QString export_project_pdf(const Project &project, QWidget *parent,
                           const std::function<void(const QString &)> &warn = {});
