// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QString>

#include <optional>

class QAction;
class QMenu;

// What a choice in a tie menu asks for: the item tied to the task, or untied when it is tied.
struct TieChoice {
    QString task_id;
    Kind kind;
    QString item_id;
    bool tied;
};

// "关联到任务": the matter's tasks, ticked where the item is tied to them.
void add_task_tie_menu(QMenu *menu, const Project &project, Kind kind, const QString &item_id);
// "关联物品": one submenu per item kind, its items ticked where the task holds them.
void add_item_tie_menu(QMenu *menu, const Project &project, const Task &task);
// The choice behind an action of those menus, if it is one of theirs.
std::optional<TieChoice> tie_choice(const QAction *action);
