// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "store/atomic_file.h"

#include <QString>
#include <QStringList>

// Moving the data to another folder: the projects file and the archive are copied, each with the
// store's atomic write, read back and compared; the old folder is left as it was, for the user to
// remove once the new one is trusted.

struct DataMoveResult {
    bool ok = true;
    FileFailure failure; // the step that failed; then nothing of the move is left in the new folder
    QString occupied;    // a data file already in the new folder: nothing was copied over it
    QStringList copied;  // the file names copied, in order
};

// The data files that travel with the data folder.
const QStringList &data_file_names();

// Copies the data files of `from` that exist into `to` (made when missing). Refuses a `to` that
// already holds one of them: someone's data would be replaced.
DataMoveResult copy_data_files(const QString &from, const QString &to);

// Whether `dir` already holds one of the data files.
bool holds_data_files(const QString &dir);
