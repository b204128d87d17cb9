// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Starting with the session, the XDG way: a desktop entry in $XDG_CONFIG_HOME/autostart (or
// ~/.config/autostart) under the program's desktop id.

inline constexpr char DESKTOP_ID[] = "org.tarnwick.Tarnwick";

QString autostart_file();

// The entry that starts `program` (an absolute path) at login, with --hidden when `hidden`.
QString autostart_entry(const QString &program, bool hidden);

// `program` as one argument of an Exec line: quoted where it holds a reserved character, so that
// whatever the path holds, the launcher runs that very file.
QString exec_argument(const QString &program);

// Whether an entry of ours is there.
bool autostart_enabled();
// Writes the entry (replacing what stood there) or removes it; false when that failed.
bool write_autostart(const QString &program, bool hidden);
bool remove_autostart();
