#include "pages/project_detail.h"

#include "document/project_document.h"
#include "pages/entry_keys.h"
#include "pages/save_feedback.h"
#include "pages/undo_buttons.h"
#include "print/print_actions.h"
#include "widgets/clock.h"
#include "widgets/dialogs.h"
#include "widgets/drag_auto_scroll.h"
#include "widgets/pill.h"
#include "widgets/section.h"
#include "widgets/task_card.h"

#include <algorithm>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <functional>
#include <type_traits>

namespace {

struct SectionEntry {
    const char *title;
    const char *kind;
};

constexpr std::array<SectionEntry, 5> SECTIONS{{
    {"任务清单", "task"},
    {"人员清单", "personnel"},
    {"物品清单", "material"},
    {"工具清单", "tool"},
    {"其他清单", "other"},
}};

template <typename Item>
constexpr bool has_quantity = std::is_same_v<Item, Material> || std::is_same_v<Item, Tool>;

} // namespace

ProjectDetailWidget::ProjectDetailWidget(QWidget *parent)
    : ProjectDetailWidget(nullptr, parent)
{
}

ProjectDetailWidget::ProjectDetailWidget(ProjectDocument *document, QWidget *parent)
    : QWidget(parent)
    , _document(document)
{
    if (!_document) {
        _document = new ProjectDocument(this);
        connect(_document, &ProjectDocument::save_reported, this, [this](const SaveResult &result) {
            // Told once the handler has unwound: it may be running inside a drag or a menu.
            QTimer::singleShot(0, this, [this, result] { report_save_result(this, result); });
        });
    }
    _build_layout();
    connect(_document, &ProjectDocument::project_changed, this, &ProjectDetailWidget::_on_document_changed);
    connect(_document, &ProjectDocument::projects_reset, this, [this] { _on_document_changed(_project_id); });
    connect(_document, &ProjectDocument::project_added, this,
            [this](int, const QString &id) { _on_document_changed(id); });
    connect(_document, &ProjectDocument::project_removed, this,
            [this](int, const QString &id) { _on_document_changed(id); });
}

void ProjectDetailWidget::_build_layout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 16);
    outer->setSpacing(12);

    auto *nav = new QHBoxLayout;
    nav->setSpacing(12);
    auto *back = new QPushButton(QStringLiteral("← 返回"), this);
    back->setObjectName(QStringLiteral("backBtn"));
    back->setToolTip(QStringLiteral("返回列表 (Esc, Alt+←)"));
    connect(back, &QPushButton::clicked, this, &ProjectDetailWidget::back_requested);
    nav->addWidget(back);
    project_name_label = new QLabel(this);
    project_name_label->setObjectName(QStringLiteral("pageTitle"));
    project_name_label->setTextFormat(Qt::PlainText);
    // A long name wraps rather than pushing the clock out of the window.
    project_name_label->setWordWrap(true);
    project_name_label->installEventFilter(this); // a double-click renames the matter
    nav->addWidget(project_name_label);
    nav->addStretch();
    add_undo_buttons(nav, _document, this);
    add_print_buttons(nav, this);
    clock = new ClockWidget(this);
    nav->addWidget(clock);
    outer->addLayout(nav);

    progress_bar = new QProgressBar(this);
    progress_bar->setRange(0, 100);
    progress_bar->setFixedHeight(18);
    outer->addWidget(progress_bar);

    scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *content_layout = new QVBoxLayout(content);
    content_layout->setSpacing(20);
    for (const SectionEntry &entry : SECTIONS) {
        const QString kind = QString::fromLatin1(entry.kind);
        auto *section = new SectionWidget(QString::fromUtf8(entry.title), kind, content);
        connect(section, &SectionWidget::add_clicked, this, [this, kind] { _on_add_item(kind); });
        content_layout->addWidget(section);
        _section_widgets.insert(kind, section);
    }
    content_layout->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    const auto page_key = [this](const QKeySequence &keys, const std::function<void()> &action) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    page_key(QKeySequence(Qt::Key_Escape), [this] { emit back_requested(); });
    page_key(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { emit back_requested(); });
    page_key(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { _on_add_item(QStringLiteral("task")); });
    // A pill dragged from far down can reach the first task.
    new DragAutoScroll(scroll, this);
}

void ProjectDetailWidget::load_project(const QString &project_id)
{
    _document->reload();
    const Project *project = _document->find_project(project_id);
    if (!project) {
        _project_id.clear();
        return; // the page keeps showing what it showed
    }
    _project_id = project_id;
    project_name_label->setText(project->name);
    _render_all_sections();
}

const Project *ProjectDetailWidget::_current() const
{
    return _project_id.isEmpty() ? nullptr : _document->find_project(_project_id);
}

void ProjectDetailWidget::_on_document_changed(const QString &project_id)
{
    if (_project_id.isEmpty() || project_id != _project_id)
        return;
    const Project *project = _current();
    if (!project) {
        // The matter went (an undone creation, a re-read file): nothing here belongs to a record.
        _project_id.clear();
        if (isVisible())
            emit back_requested();
        return;
    }
    if (project_name_label->text() != project->name)
        project_name_label->setText(project->name);
    _render_all_sections();
}

void ProjectDetailWidget::_render_all_sections()
{
    const Project *project = _current();
    const int scroll_value = scroll->verticalScrollBar()->value();
    _render_task_section(project->tasks);
    _render_item_section(QStringLiteral("personnel"), project->personnel);
    _render_item_section(QStringLiteral("material"), project->materials);
    _render_item_section(QStringLiteral("tool"), project->tools);
    _render_item_section(QStringLiteral("other"), project->others);
    _update_progress();
    _update_tab_order();
    scroll->verticalScrollBar()->setValue(scroll_value);
}

struct ProjectDetailWidget::ItemIndex {
    // The first item with an id wins, as a scan of the list from the front would find it.
    std::array<QHash<QString, const QString *>, ITEM_KIND_KEYS.size()> names;

    explicit ItemIndex(const Project &project)
    {
        for (std::size_t k = 0; k < ITEM_KIND_KEYS.size(); ++k) {
            visit_item_list(project, QString::fromLatin1(ITEM_KIND_KEYS[k]), [&](const auto &items) {
                names[k].reserve(items.size());
                for (const auto &item : items)
                    if (!names[k].contains(item.id))
                        names[k].insert(item.id, &item.name);
            });
        }
    }
};

namespace {

// The widgets a section held, by the id of their entry, handed out again in order; an id that
// stands twice has two widgets.
template <typename Widget>
class WidgetPool
{
public:
    WidgetPool(const QList<QWidget *> &widgets, QString Widget::*id)
    {
        for (QWidget *widget : widgets)
            if (auto *typed = qobject_cast<Widget *>(widget))
                _by_id[typed->*id].append(typed);
    }

    Widget *take(const QString &id)
    {
        auto it = _by_id.find(id);
        if (it == _by_id.end() || it->isEmpty())
            return nullptr;
        return it->takeFirst();
    }

private:
    QHash<QString, QList<Widget *>> _by_id;
};

} // namespace

void ProjectDetailWidget::_render_task_section(const QList<Task> &tasks)
{
    SectionWidget *section = _section_widgets.value(QStringLiteral("task"));
    WidgetPool<TaskCard> pool(section->widgets(), &TaskCard::task_id);
    QList<QWidget *> cards;
    cards.reserve(tasks.size());
    const ItemIndex index(*_current());
    for (const Task &task : tasks) {
        AssociationMap associations = _build_associations(task, index);
        if (TaskCard *kept = pool.take(task.id)) {
            kept->update_task(task.name, task.deadline, task.completed, task.completed_at, associations);
            cards.append(kept);
            continue;
        }
        auto *card = new TaskCard(task.id, task.name, task.deadline, task.completed, task.completed_at,
                                  associations, section);
        connect(card, &TaskCard::toggled, this, &ProjectDetailWidget::_on_task_toggled);
        connect(card, &TaskCard::deleted, this, &ProjectDetailWidget::_on_task_deleted);
        connect(card, &TaskCard::item_dropped, this, &ProjectDetailWidget::_on_item_dropped_on_task);
        connect(card, &TaskCard::association_removed, this, &ProjectDetailWidget::_on_association_removed);
        // The card takes the focus; Space ticks it, Delete deletes it.
        card->checkbox->setFocusPolicy(Qt::NoFocus);
        card->del_btn->setFocusPolicy(Qt::NoFocus);
        EntryKeys::attach(card,
                          {.activate = [card] { card->checkbox->toggle(); },
                           .remove = [this, card] { _on_task_deleted(card->task_id); },
                           .move = [this, section, card](int step) { _move_focus(section, card, step); }},
                          8);
        connect(card, &TaskCard::rename_requested, this, [this](const QString &task_id, const QString &name) {
            if (_current())
                _document->rename_task(_project_id, task_id, name);
        });
        card->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(card, &QWidget::customContextMenuRequested, this,
                [this, card](const QPoint &pos) { _on_task_menu(card, pos); });
        cards.append(card);
    }
    _show_entries(section, cards);
    section->set_count(static_cast<int>(tasks.size()));
}

template <typename Item>
void ProjectDetailWidget::_render_item_section(const QString &kind, const QList<Item> &items)
{
    SectionWidget *section = _section_widgets.value(kind);
    WidgetPool<PillWidget> pool(section->widgets(), &PillWidget::item_id);
    QList<QWidget *> pills;
    pills.reserve(items.size());
    for (const Item &item : items) {
        int quantity = 1;
        QString unit;
        if constexpr (has_quantity<Item>) {
            quantity = item.quantity;
            unit = item.unit;
        }
        if (PillWidget *kept = pool.take(item.id)) {
            kept->update_item(item.name, quantity, unit, item.completed);
            pills.append(kept);
            continue;
        }
        auto *pill = new PillWidget(item.id, item.name, kind, quantity, unit, item.completed, section);
        connect(pill, &PillWidget::toggled, this,
                [this, kind](const QString &item_id, bool completed) { _on_item_toggled(kind, item_id, completed); });
        connect(pill, &PillWidget::deleted, this,
                [this, kind](const QString &item_id) { _on_item_deleted(kind, item_id); });
        pill->circle_btn->setFocusPolicy(Qt::NoFocus);
        pill->del_btn->setFocusPolicy(Qt::NoFocus);
        EntryKeys::attach(pill,
                          {.activate = [pill] { pill->circle_btn->click(); },
                           .remove = [this, kind, pill] { _on_item_deleted(kind, pill->item_id); }},
                          16);
        connect(pill, &PillWidget::edit_requested, this,
                [this, kind](const QString &item_id) { _edit_item(kind, item_id); });
        pill->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pill, &QWidget::customContextMenuRequested, this,
                [this, pill, kind](const QPoint &pos) { _on_pill_menu(pill, kind, pos); });
        pills.append(pill);
    }
    _show_entries(section, pills);
    section->set_count(static_cast<int>(items.size()));
}

void ProjectDetailWidget::_show_entries(SectionWidget *section, const QList<QWidget *> &entries)
{
    const QList<QWidget *> before = section->widgets();
    if (std::ranges::equal(before, entries))
        return;
    // A focused entry that goes hands the focus to the one that takes its place, or to the one
    // before it, or to the section's add button.
    int focus_at = -1;
    for (int i = 0; i < before.size(); ++i)
        if (before[i]->hasFocus() && !entries.contains(before[i]))
            focus_at = i;
    section->set_widgets(entries);
    if (focus_at >= 0) {
        if (!entries.isEmpty())
            entries[qMin(focus_at, int(entries.size()) - 1)]->setFocus(Qt::OtherFocusReason);
        else
            section->findChild<QPushButton *>(QStringLiteral("sectionAddBtn"))->setFocus(Qt::OtherFocusReason);
    }
    _tab_order_dirty = true;
}

void ProjectDetailWidget::_move_focus(SectionWidget *section, QWidget *from, int step)
{
    const QList<QWidget *> entries = section->widgets();
    const int at = int(entries.indexOf(from)) + step;
    if (at < 0 || at >= entries.size())
        return;
    entries[at]->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    scroll->ensureWidgetVisible(entries[at]);
}

void ProjectDetailWidget::_update_tab_order()
{
    if (!std::exchange(_tab_order_dirty, false))
        return;
    // Each section's add button, then its entries in the order they show.
    QWidget *previous = nullptr;
    for (const SectionEntry &entry : SECTIONS) {
        SectionWidget *section = _section_widgets.value(QString::fromLatin1(entry.kind));
        QList<QWidget *> chain{section->findChild<QPushButton *>(QStringLiteral("sectionAddBtn"))};
        chain += section->widgets();
        for (QWidget *widget : std::as_const(chain)) {
            if (previous)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
    }
}

AssociationMap ProjectDetailWidget::_build_associations(const Task &task, const ItemIndex &index) const
{
    AssociationMap associations;
    for (std::size_t k = 0; k < ITEM_KIND_KEYS.size(); ++k) {
        const QString kind = QString::fromLatin1(ITEM_KIND_KEYS[k]);
        QList<AssociationEntry> &entries = associations[kind];
        // Stale ids are skipped here but stay in the task's list.
        for (const QString &id : *task_id_list(task, kind))
            if (const QString *name = index.names[k].value(id))
                entries.append(AssociationEntry{id, *name});
    }
    return associations;
}

void ProjectDetailWidget::_update_progress()
{
    const Project *project = _current();
    if (!project)
        return;
    const ProgressFigure progress = progress_figure(*project);
    progress_bar->setValue(progress.percent);
    progress_bar->setFormat(progress.text);
}

// Without a current project the widgets on show belong to no held record: nothing is changed or written.

void ProjectDetailWidget::_on_task_toggled(const QString &task_id, bool completed)
{
    if (_current())
        _document->set_task_completed(_project_id, task_id, completed);
}

void ProjectDetailWidget::_on_task_deleted(const QString &task_id)
{
    if (_current())
        _document->delete_task(_project_id, task_id);
}

void ProjectDetailWidget::_on_item_toggled(const QString &kind, const QString &item_id, bool completed)
{
    if (_current())
        _document->set_item_completed(_project_id, kind, item_id, completed);
}

void ProjectDetailWidget::_on_item_deleted(const QString &kind, const QString &item_id)
{
    if (_current())
        _document->delete_item(_project_id, kind, item_id);
}

void ProjectDetailWidget::_on_item_dropped_on_task(const QString &task_id, const QString &item_id,
                                                   const QString &kind)
{
    if (_current())
        _document->tie(_project_id, task_id, kind, item_id);
}

void ProjectDetailWidget::_on_association_removed(const QString &task_id, const QString &item_id,
                                                  const QString &kind)
{
    if (_current())
        _document->untie(_project_id, task_id, kind, item_id);
}

void ProjectDetailWidget::_on_add_item(const QString &kind)
{
    if (!_current())
        return;
    if (kind == u"task") {
        _add_task();
        return;
    }
    AddItemDialog dialog(kind, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ItemData data = dialog.get_data();
    if (data.name.isEmpty() || !_current())
        return;
    _document->add_item(_project_id, kind, ItemFields{data.name, data.quantity, data.unit});
}

void ProjectDetailWidget::_add_task()
{
    AddTaskDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto [name, deadline] = dialog.get_data();
    if (name.isEmpty() || !_current())
        return;
    _document->add_task(_project_id, name, deadline);
}
