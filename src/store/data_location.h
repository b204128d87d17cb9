// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Which folder holds the projects file. In order:
//   1. --data DIR;
//   2. TARNWICK_DATA_DIR;
//   3. data/ beside the program (the portable way: an unpacked folder, `make run`) when it exists
//      already, or when the program's folder is writable so that it can be made there;
//   4. $XDG_DATA_HOME/tarnwick, or ~/.local/share/tarnwick (an installed program).
// A folder under /usr is never written: an installed program has it, writable or not (by root).

enum class DataDirRule {
    option,
    environment,
    beside_program,
    user_data,
};

// What the choice depends on, gathered once at start; a test gives its own.
struct DataDirInputs {
    QString option;        // --data, or empty when not given
    QString environment;   // TARNWICK_DATA_DIR, or empty
    QString program_dir;   // the running executable's folder
    QString xdg_data_home; // $XDG_DATA_HOME as set, or empty
    QString home;          // the user's home folder
    QString working_dir;   // what a relative --data or TARNWICK_DATA_DIR is taken from
};

struct DataDirChoice {
    QString dir; // absolute and clean; not made yet
    DataDirRule rule = DataDirRule::user_data;
};

// Asks the file system only whether the program's folder and data/ beside it exist and may be written.
DataDirChoice choose_data_dir(const DataDirInputs &inputs);

// The inputs of this process: its environment, executable and working folder, with `option` from
// the command line.
DataDirInputs data_dir_inputs(const QString &option);

// A base folder by the XDG rules: `set` (the variable's value) when it is an absolute path, else
// `fallback` in `home`; a relative one would move with the working directory.
QString xdg_base_dir(const QString &set, const QString &home, const QString &fallback);
