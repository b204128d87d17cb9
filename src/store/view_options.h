// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QString>

#include <array>

// How the matter's page shows each of its lists: this machine's choice for one data folder, kept in
// the settings file (never in the data folder: it changes no entry and no order in it).
struct SectionView {
    bool hide_done = false;   // completed entries are not shown
    bool by_deadline = false; // tasks only: dated ones by date, then the undated, each in file order

    bool arranged() const { return hide_done || by_deadline; }
    bool operator==(const SectionView &) const = default;
};
using ViewOptions = std::array<SectionView, ITEM_KINDS.size()>; // by kind_index()

// The choices for `data_dir` in the settings file at `path`; all off where none were kept. Each data
// folder has a group of its own, so that two folders used on one machine keep theirs apart.
ViewOptions read_view_options(const QString &path, const QString &data_dir);
// Keeps them there, beside the file's other settings (write_settings_file); false when it could not.
bool write_view_options(const QString &path, const QString &data_dir, const ViewOptions &options);
