// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// This machine's own state (never in the data folder, which may be shared or synced):
// $XDG_STATE_HOME/tarnwick, or ~/.local/state/tarnwick. Made, for its owner only, when asked with `make`.
QString machine_state_dir(bool make = false);
// A data folder's path however it is named (through links, with or without a trailing slash): what
// this machine's state about the folder is filed under.
QString folder_identity(const QString &dir);

// This machine's settings (the window's place): $XDG_CONFIG_HOME/tarnwick, or ~/.config/tarnwick.
QString machine_config_dir();

// Where the list goes when the session ends while a save fails: a new file in the state folder,
// unsaved-<date>-<time>.json, remembered so that the next start can say where it went.
QString unsaved_refuge_path();
void remember_refuge(const QString &path);
// The refuges not yet told about; forgotten as they are returned.
QStringList take_refuges_to_tell();
