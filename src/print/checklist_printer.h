// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QDate>
#include <QFont>
#include <QPageLayout>
#include <QString>

class QPagedPaintDevice;

// The face the checklist is set in, at no particular size.
QFont checklist_font();

// A4, portrait, 15 mm margins: what an export writes and what the print dialog starts from.
QPageLayout checklist_page_layout();

// Paints the matter as a checklist to take along, page after page, onto a PDF writer or a printer:
// heading, tasks with their boxes, deadlines and tied items, then the four item lists. A task's
// block never breaks across pages unless it is longer than a page. `today` is the printed date and
// decides which deadlines are past. Returns the number of pages, 0 when the device cannot be painted.
int paint_checklist(const Project &project, QPagedPaintDevice *device, QDate today = QDate::currentDate());
