// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"
#include "store/json_store.h"

#include <QList>

class QWidget;

// A "提示" box whose text wraps, long paths and names without a space included, and can be
// selected and copied.
void show_warning(QWidget *parent, const QString &text);
// The same box for news that is not a warning.
void show_information(QWidget *parent, const QString &text);

// Tells the user what a save needs them to know: a failure as "提示" / "保存失败：…",
// or the name under which a damaged projects file was kept (once, by the save that kept it).
void report_save_result(QWidget *parent, const SaveResult &result);

// Saves the whole list and reports as above; returns whether the save succeeded.
bool save_and_report(QWidget *parent, const QList<Project> &projects);
