// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QList>

// Deterministic matters for the benchmark: the same size always gives the same bytes.
// A standard matter has 10 tasks, 5 personnel, 5 materials, 5 tools and 5 other items,
// and each task is tied to three items.
Project make_matter(int index, int tasks = 10, int items_per_kind = 5);
QList<Project> make_matters(int count);

// `count` standard matters, the first of which has `tasks` tasks and `items` items spread
// over the four item kinds.
QList<Project> make_matters_with_large_first(int count, int tasks, int items);
