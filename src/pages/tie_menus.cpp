// SPDX-License-Identifier: GPL-3.0-or-later

#include "pages/tie_menus.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>

#include <array>

namespace {

// A name as a menu shows it: "&" is no shortcut mark here, and a very long name is cut.
QString entry_text(const QMenu *menu, QString name)
{
    // simplified() folds runs of whitespace, line breaks included, into single spaces. The name is
    // then cut at 360 px in the menu's own font. The "&" is doubled only after that, because "&&"
    // shows as one character and so is not measured twice.
    name = QFontMetrics(menu->font()).elidedText(name.simplified(), Qt::ElideRight, 360);
    return name.replace(u'&', QStringLiteral("&&"));
}

void add_choice(QMenu *menu, const QString &name, const TieChoice &choice)
{
    QAction *action = menu->addAction(entry_text(menu, name));
    action->setCheckable(true);
    action->setChecked(choice.tied);
    // tie_choice reads back exactly these four values in this order (task id, kind as int, item
    // id, tied); changing the order or count here breaks it.
    action->setData(QVariantList{choice.task_id, int(choice.kind), choice.item_id, choice.tied});
}

} // namespace

void add_task_tie_menu(QMenu *menu, const Project &project, Kind kind, const QString &item_id)
{
    QMenu *tasks = menu->addMenu(QStringLiteral("关联到任务"));
    for (const Task &task : project.tasks) {
        const QStringList *ids = task_id_list(task, kind);
        // A null id list counts as not tied, so the entry is unticked.
        add_choice(tasks, task.name, TieChoice{task.id, kind, item_id, ids && ids->contains(item_id)});
    }
    // With no tasks the submenu still shows but greyed out, rather than vanishing.
    tasks->setEnabled(!project.tasks.isEmpty());
}

void add_item_tie_menu(QMenu *menu, const Project &project, const Task &task)
{
    QMenu *kinds = menu->addMenu(QStringLiteral("关联物品"));
    for (const Kind kind : TIE_KINDS) {
        QMenu *items = kinds->addMenu(QString::fromUtf16(kind_row(kind).word));
        const QStringList &ids = *task_id_list(task, kind);
        bool any = false;
        visit_item_list(project, kind, [&](const auto &list) {
            for (const auto &item : list)
                add_choice(items, item.name, TieChoice{task.id, kind, item.id, ids.contains(item.id)});
            // Reflects whether this kind's list has items; an empty kind gets a greyed submenu
            // below.
            any = !list.isEmpty();
        });
        items->setEnabled(any);
    }
}

std::optional<TieChoice> tie_choice(const QAction *action)
{
    // A null action, or an action whose data is not a four-element list (for example one from
    // another menu), yields nullopt.
    const QVariantList data = action ? action->data().toList() : QVariantList();
    if (data.size() != 4)
        return std::nullopt;
    // The int stored by add_choice is cast back to Kind.
    return TieChoice{data[0].toString(), Kind(data[1].toInt()), data[2].toString(), data[3].toBool()};
}
