// SPDX-License-Identifier: GPL-3.0-or-later

// What the detail page lets the user do to entries that exist: names edited in place, deadlines
// and items through their dialogs, ties through the context menus of cards and pills.

#include "pages/project_detail.h"

#include "document/project_document.h"
#include "pages/tie_menus.h"
#include "widgets/dialogs.h"
#include "widgets/inline_editor.h"
#include "widgets/pill.h"
#include "widgets/task_card.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <optional>
#include <type_traits>

// Three inputs are handled here and all others go to the base filter: a double-click on the
// matter's name starts renaming it, Esc in the filter field closes the filter, and a plain Down,
// Return or Enter there moves into the first entry.
bool ProjectDetailWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == project_name_label && event->type() == QEvent::MouseButtonDblClick) {
        _rename_title();
        return true;
    }
    if (watched == filter_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out so that keypad Enter and the keypad arrows count as plain
        // keys. With Shift, Ctrl or Alt held, the key stays with the field.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (key->key() == Qt::Key_Escape) {
            _close_filter();
            return true;
        }
        if (plain && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            _focus_first_entry();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProjectDetailWidget::_rename_title()
{
    // Nothing opens while no matter is shown or the name label is hidden.
    const Project *project = _current();
    if (!project || project_name_label->isHidden())
        return;
    auto *editor = new InlineNameEditor(project_name_label, project->name);
    connect(editor, &InlineNameEditor::accepted, this, [this](const QString &name) {
        // The check runs again on acceptance because the matter shown may have gone while the
        // editor was open.
        if (_current())
            _document->rename_project(_project_id, name);
    });
}

namespace {

// Linear scan that returns the first record with the id, so among twins the first one wins. The
// pointer points into the list and holds only until that list changes.
template <typename Record>
const Record *find_entry(const QList<Record> &records, const QString &id)
{
    for (const Record &record : records)
        if (record.id == id)
            return &record;
    return nullptr;
}

} // namespace

void ProjectDetailWidget::_edit_deadline(const QString &task_id)
{
    const Project *project = _current();
    const Task *task = project ? find_entry(project->tasks, task_id) : nullptr;
    if (!task)
        return;
    DeadlineDialog dialog(task->deadline, this);
    // exec() runs its own event loop, and the document may change meanwhile. The matter is checked
    // again, and the task pointer is not used after this line.
    if (dialog.exec() != QDialog::Accepted || !_current())
        return;
    _document->set_task_deadline(_project_id, task_id, dialog.get_deadline());
}

void ProjectDetailWidget::_edit_item(Kind kind, const QString &item_id)
{
    const Project *project = _current();
    if (!project)
        return;
    // Stays empty when no item of this kind has the id, and then no dialog opens.
    std::optional<ItemData> current;
    visit_item_list(*project, kind, [&](const auto &items) {
        using Item = typename std::remove_reference_t<decltype(items)>::value_type;
        if (const Item *item = find_entry(items, item_id)) {
            current = ItemData{.name = item->name};
            // Only item types that have a quantity carry quantity and unit into the dialog; the
            // rest fill in the name alone.
            if constexpr (requires { item->quantity; }) {
                current->quantity = item->quantity;
                current->unit = item->unit;
            }
        }
    });
    if (!current)
        return;
    AddItemDialog dialog(kind_key(kind), this);
    dialog.set_editing(*current);
    if (dialog.exec() != QDialog::Accepted || !_current())
        return;
    // If the stored name is " Milk " and the dialog returns "Milk", the two match after trimming,
    // so " Milk " is written back unchanged.
    ItemData data = dialog.get_data();
    // A stored name with spaces around it stays as it was unless the user changed its words.
    if (data.name == current->name.trimmed())
        data.name = current->name;
    _document->edit_item(_project_id, kind, item_id, ItemFields{data.name, data.quantity, data.unit});
}

void ProjectDetailWidget::_on_task_menu(TaskCard *card, const QPoint &pos)
{
    const Project *project = _current();
    const Task *task = project ? find_entry(project->tasks, card->task_id) : nullptr;
    if (!task)
        return;
    // Copied because `task` points into the document's list, which a change during the modal menu
    // may replace.
    const QString task_id = task->id;
    const QPointer<TaskCard> guard(card); // a change during the menu may replace it
    QMenu menu(this);
    QAction *rename = menu.addAction(QStringLiteral("重命名"));
    QAction *deadline = menu.addAction(QStringLiteral("修改截止日期…"));
    menu.addSeparator();
    add_item_tie_menu(&menu, *project, *task);
    menu.addSeparator();
    QAction *remove = menu.addAction(QStringLiteral("删除"));
    const int place = _place_of(Kind::task, card); // taken now: the card may go during the menu
    // Returns null when the menu is dismissed, and the method then does nothing.
    const QAction *chosen = menu.exec(card->mapToGlobal(pos));
    if (!chosen || !_current())
        return;
    if (chosen == rename) {
        // Renaming happens inside the card, so it needs the card still to exist. The other choices
        // work by id alone.
        if (guard)
            guard->start_rename();
    } else if (chosen == deadline) {
        // Looks the task up afresh, so it works even if the card was replaced meanwhile.
        _edit_deadline(task_id);
    } else if (chosen == remove) {
        _document->delete_task(_project_id, task_id, place);
    } else {
        _apply_tie_choice(chosen);
    }
}

void ProjectDetailWidget::_on_pill_menu(PillWidget *pill, Kind kind, const QPoint &pos)
{
    const Project *project = _current();
    if (!project)
        return;
    // Copied before the menu opens, because the pill may be deleted while the menu is up.
    const QString item_id = pill->item_id;
    QMenu menu(this);
    QAction *edit = menu.addAction(QStringLiteral("编辑…"));
    menu.addSeparator();
    add_task_tie_menu(&menu, *project, kind, item_id);
    menu.addSeparator();
    QAction *remove = menu.addAction(QStringLiteral("删除"));
    const int place = _place_of(kind, pill); // taken now: the pill may go during the menu
    const QAction *chosen = menu.exec(pill->mapToGlobal(pos));
    if (!chosen || !_current())
        return;
    if (chosen == edit)
        _edit_item(kind, item_id);
    else if (chosen == remove)
        _document->delete_item(_project_id, kind, item_id, place);
    else
        _apply_tie_choice(chosen);
}

void ProjectDetailWidget::_apply_tie_choice(const QAction *chosen)
{
    // Empty for actions that carry no tie choice, and those are ignored.
    const std::optional<TieChoice> choice = tie_choice(chosen);
    if (!choice)
        return;
    // The same steps as a drop and a press on an tie pill.
    if (choice->tied)
        _document->untie(_project_id, choice->task_id, choice->kind, choice->item_id);
    else
        _document->tie(_project_id, choice->task_id, choice->kind, choice->item_id);
    // The task may be far from the pill the menu was opened on: its card shows the change.
    _reveal(Kind::task, choice->task_id);
}
