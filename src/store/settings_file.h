// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QVariantMap>

// The program's own settings for this machine (the window's size and place) in an INI file, read
// with QSettings as usual. QSettings writes through a symbolic link at the file's name, into the
// file that the link names; this writer never does.

// Sets `values` (keys as QSettings takes them, "group/key") in the INI file at `path`, keeping the
// other keys of a regular file there. QSettings writes the text into a private folder of its own,
// and the whole text then replaces the name (write_whole_file): a link there is replaced by the
// file, and an existing file keeps its mode. False when it could not be written.
bool write_settings_file(const QString &path, const QVariantMap &values);

// The settings file of this machine: settings.ini in machine_config_dir().
QString machine_settings_file();
