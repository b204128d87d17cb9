// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The program's own options: -h/--help, -v/--version, --data DIR, --hidden. Everything else on the command
// line is Qt's (-platform, -style, …), which the application object takes out of it.

// --help and --version, answered on standard output before any window or display is needed: the
// exit code, or nothing when the program is to start. Other options wait for read_options.
std::optional<int> answer_without_window(const QStringList &arguments);

struct StartOptions {
    QString data;        // --data, or empty
    bool hidden = false; // --hidden: in the tray only, where there is one
    QString error;       // why the command line cannot be followed, for standard error; empty when it can
};

// The arguments that the application object left: any option not ours, or any other argument, is
// an error; so is a --data without a folder or naming something that is not one.
StartOptions read_options(const QStringList &arguments);

QString help_text();
QString version_text();
