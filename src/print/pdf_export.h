// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QDate>
#include <QString>

struct ExportResult {
    bool ok = true;
    QString error; // why not, for the user
};

// Writes the matter's checklist as a PDF file at `path`. The file appears whole or not at all: a
// failure leaves whatever stood under that name (an older export) as it was. An older export that
// is replaced keeps its permissions, and where allowed its owner and group; a link at `path` is
// replaced, not written through.
[[nodiscard]] ExportResult export_pdf(const Project &project, const QString &path, QDate today = QDate::currentDate());
