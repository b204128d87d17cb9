#include "pages/project_detail.h"

#include "pages/save_feedback.h"
#include "store/json_store.h"
#include "widgets/clock.h"
#include "widgets/dialogs.h"
#include "widgets/pill.h"
#include "widgets/section.h"
#include "widgets/task_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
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
Item *find_by_id(QList<Item> &items, const QString &id)
{
    for (Item &item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

template <typename Item>
const Item *find_by_id(const QList<Item> &items, const QString &id)
{
    for (const Item &item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

template <typename Item>
constexpr bool has_quantity = std::is_same_v<Item, Material> || std::is_same_v<Item, Tool>;

} // namespace

ProjectDetailWidget::ProjectDetailWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 16);
    outer->setSpacing(12);

    auto *nav = new QHBoxLayout;
    nav->setSpacing(12);
    auto *back = new QPushButton(QStringLiteral("← 返回"), this);
    back->setObjectName(QStringLiteral("backBtn"));
    connect(back, &QPushButton::clicked, this, &ProjectDetailWidget::back_requested);
    nav->addWidget(back);
    project_name_label = new QLabel(this);
    project_name_label->setObjectName(QStringLiteral("pageTitle"));
    project_name_label->setTextFormat(Qt::PlainText);
    // A long name wraps rather than pushing the clock out of the window.
    project_name_label->setWordWrap(true);
    nav->addWidget(project_name_label);
    nav->addStretch();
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
}

void ProjectDetailWidget::load_project(const QString &project_id)
{
    _all_projects = load_projects();
    _project = find_by_id(_all_projects, project_id);
    if (!_project)
        return; // the page keeps showing what it showed
    project_name_label->setText(_project->name);
    _render_all_sections();
}

void ProjectDetailWidget::_save()
{
    const SaveResult result = save_projects(_all_projects);
    // Rebuilt also after a failed save: the page shows the held list, which the next save writes.
    _render_all_sections();
    if (!result.ok || !result.kept_damaged.isEmpty()) {
        // Told once the handler has unwound: it may be running inside a drag or a widget being replaced.
        QTimer::singleShot(0, this, [this, result] { report_save_result(this, result); });
    }
}

void ProjectDetailWidget::_render_all_sections()
{
    const int scroll_value = scroll->verticalScrollBar()->value();
    _render_task_section(_project->tasks);
    _render_item_section(QStringLiteral("personnel"), _project->personnel);
    _render_item_section(QStringLiteral("material"), _project->materials);
    _render_item_section(QStringLiteral("tool"), _project->tools);
    _render_item_section(QStringLiteral("other"), _project->others);
    _update_progress();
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

void ProjectDetailWidget::_render_task_section(const QList<Task> &tasks)
{
    SectionWidget *section = _section_widgets.value(QStringLiteral("task"));
    section->clear_items();
    section->set_count(static_cast<int>(tasks.size()));
    const ItemIndex index(*_project);
    for (const Task &task : tasks) {
        auto *card = new TaskCard(task.id, task.name, task.deadline, task.completed, task.completed_at,
                                  _build_associations(task, index), section);
        connect(card, &TaskCard::toggled, this, &ProjectDetailWidget::_on_task_toggled);
        connect(card, &TaskCard::deleted, this, &ProjectDetailWidget::_on_task_deleted);
        connect(card, &TaskCard::item_dropped, this, &ProjectDetailWidget::_on_item_dropped_on_task);
        connect(card, &TaskCard::association_removed, this, &ProjectDetailWidget::_on_association_removed);
        section->add_widget(card);
    }
}

template <typename Item>
void ProjectDetailWidget::_render_item_section(const QString &kind, const QList<Item> &items)
{
    SectionWidget *section = _section_widgets.value(kind);
    section->clear_items();
    section->set_count(static_cast<int>(items.size()));
    for (const Item &item : items) {
        int quantity = 1;
        QString unit;
        if constexpr (has_quantity<Item>) {
            quantity = item.quantity;
            unit = item.unit;
        }
        auto *pill = new PillWidget(item.id, item.name, kind, quantity, unit, item.completed, section);
        connect(pill, &PillWidget::toggled, this,
                [this, kind](const QString &item_id, bool completed) { _on_item_toggled(kind, item_id, completed); });
        connect(pill, &PillWidget::deleted, this,
                [this, kind](const QString &item_id) { _on_item_deleted(kind, item_id); });
        section->add_widget(pill);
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
    if (!_project)
        return;
    const ProgressFigure progress = progress_figure(*_project);
    progress_bar->setValue(progress.percent);
    progress_bar->setFormat(progress.text);
}

Task *ProjectDetailWidget::_find_task(const QString &task_id)
{
    return find_by_id(_project->tasks, task_id);
}

// Without a current project the widgets on show belong to no held record: nothing is changed or written.

void ProjectDetailWidget::_on_task_toggled(const QString &task_id, bool completed)
{
    if (!_project)
        return;
    if (Task *task = _find_task(task_id)) {
        task->completed = completed;
        task->completed_at = completed ? std::optional<QString>(local_timestamp()) : std::nullopt;
    }
    _save();
}

void ProjectDetailWidget::_on_task_deleted(const QString &task_id)
{
    if (!_project)
        return;
    _project->tasks.removeIf([&](const Task &task) { return task.id == task_id; });
    _save();
}

void ProjectDetailWidget::_on_item_toggled(const QString &kind, const QString &item_id, bool completed)
{
    if (!_project)
        return;
    visit_item_list(*_project, kind, [&](auto &items) {
        if (auto *item = find_by_id(items, item_id))
            item->completed = completed;
    });
    _save();
}

void ProjectDetailWidget::_on_item_deleted(const QString &kind, const QString &item_id)
{
    if (!_project)
        return;
    visit_item_list(*_project, kind, [&](auto &items) {
        items.removeIf([&](const auto &item) { return item.id == item_id; });
    });
    if (is_item_kind(kind))
        for (Task &task : _project->tasks)
            task_id_list(task, kind)->removeOne(item_id);
    _save();
}

void ProjectDetailWidget::_on_item_dropped_on_task(const QString &task_id, const QString &item_id,
                                                   const QString &kind)
{
    // A payload from elsewhere may name no item kind at all.
    if (!_project || !is_item_kind(kind))
        return;
    Task *task = _find_task(task_id);
    if (!task)
        return;
    QStringList *ids = task_id_list(*task, kind);
    if (!ids->contains(item_id))
        ids->append(item_id);
    _save();
}

void ProjectDetailWidget::_on_association_removed(const QString &task_id, const QString &item_id,
                                                  const QString &kind)
{
    if (!_project)
        return;
    Task *task = _find_task(task_id);
    if (!task)
        return;
    if (QStringList *ids = task_id_list(*task, kind))
        ids->removeOne(item_id);
    _save();
}

void ProjectDetailWidget::_on_add_item(const QString &kind)
{
    if (!_project)
        return;
    if (kind == u"task") {
        _add_task();
        return;
    }
    AddItemDialog dialog(kind, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const ItemData data = dialog.get_data();
    if (data.name.isEmpty())
        return;
    const bool added = visit_item_list(*_project, kind, [&](auto &items) {
        using Item = typename std::remove_reference_t<decltype(items)>::value_type;
        if constexpr (has_quantity<Item>)
            items.append(Item{.name = data.name,
                              .quantity = data.quantity.value_or(1),
                              .unit = data.unit.value_or(QStringLiteral("个"))});
        else
            items.append(Item{.name = data.name});
    });
    if (added)
        _save();
}

void ProjectDetailWidget::_add_task()
{
    AddTaskDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto [name, deadline] = dialog.get_data();
    if (name.isEmpty())
        return;
    _project->tasks.append(Task{.name = name, .deadline = deadline});
    _save();
}
