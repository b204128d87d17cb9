// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Which folder holds the projects file. In order:
//   1. --data DIR;
//   2. TARNWICK_DATA_DIR;
//   3. the folder chosen in the settings on this machine, while it is there (a missing one, say on a
//      medium not mounted, is passed over and told: it is never made anew empty);
//   4. data/ beside the program (the portable way: an unpacked folder, `make run`) when it exists
//      already, or when the program's folder is writable so that it can be made there;
//   5. $XDG_DATA_HOME/tarnwick, or ~/.local/share/tarnwick (an installed program).
// A folder under /usr is never written: an installed program has it, writable or not (by root).

enum class DataDirRule {
    option,
    environment,
    remembered,
    beside_program,
    user_data,
};

// What the choice depends on, gathered once at start; a test gives its own.
struct DataDirInputs {
    QString option;        // --data, or empty when not given
    QString environment;   // TARNWICK_DATA_DIR, or empty
    QString remembered;    // the folder chosen in the settings, or empty
    QString program_dir;   // the running executable's folder
    QString xdg_data_home; // $XDG_DATA_HOME as set, or empty
    QString home;          // the user's home folder
    QString working_dir;   // what a relative --data or TARNWICK_DATA_DIR is taken from
};

struct DataDirChoice {
    QString dir; // absolute and clean; not made yet
    DataDirRule rule = DataDirRule::user_data;
    QString passed_over; // the remembered folder, when it was not there (or no folder)
};

// Asks the file system only whether the remembered folder, the program's folder and data/ beside it
// exist and may be written.
DataDirChoice choose_data_dir(const DataDirInputs &inputs);

// The inputs of this process: its environment, executable, working folder and this machine's
// settings, with `option` from the command line.
DataDirInputs data_dir_inputs(const QString &option);

// The data folder chosen in the settings of this machine (settings.ini, key data/folder): never
// in a data folder, which a sync engine may carry to another machine. Empty when none was chosen.
QString remembered_data_dir();
// Remembers `dir` (absolute) for the next starts on this machine; whether it was written.
[[nodiscard]] bool remember_data_dir(const QString &dir);

// A base folder by the XDG rules: `set` (the variable's value) when it is an absolute path, else
// `fallback` in `home`; a relative one would move with the working directory.
QString xdg_base_dir(const QString &set, const QString &home, const QString &fallback);
