// SPDX-License-Identifier: GPL-3.0-or-later

// The window as assistive technology reads it through Qt's accessibility interfaces: what every
// control that Tab reaches is called and what it is, and what it is told when entries change.

#include "app.h"
#include "document/project_document.h"
#include "pages/project_detail.h"
#include "pages/project_list.h"
#include "ui_test_support.h"
#include "widgets/clock.h"
#include "widgets/dialogs.h"
#include "widgets/due_task_row.h"
#include "widgets/duplicate_dialog.h"
#include "widgets/notice_bar.h"
#include "widgets/pill.h"
#include "widgets/project_card.h"
#include "widgets/section.h"
#include "widgets/settings_dialog.h"
#include "widgets/task_card.h"
#include "widgets/unsaved_bar.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// One event as the update handler saw it, with what the object said of itself at that moment.
struct Heard {
    // Held as a QPointer, so an object deleted after its event reads as null here instead of
    // dangling, and a rebuilt widget at the same address is not mistaken for it.
    QPointer<QObject> object;
    QAccessible::Event type;
    // Empty unless the event was a StateChanged.
    QAccessible::State changed; // for a state change
    QString name;
    // Copied at the moment of the event, because by the time a test looks, the object may have
    // changed again or be gone.
    bool checked = false;
    bool visible = false;
};

// One list, shared by the update handler and every test. init() empties it before each test
// function, and tests empty it again just before an action, so heard_from() sees only what that
// action caused.
QList<Heard> &heard()
{
    static QList<Heard> events;
    return events;
}

// Installed as the accessibility update handler in initTestCase(). Only the event types listed
// below are kept, and every other type is dropped.
void record(QAccessibleEvent *event)
{
    // Name empty and both flags false until filled in below, so an event whose object has no
    // interface is still kept, with those defaults.
    Heard h{event->object(), event->type(), {}, {}, false, false};
    switch (event->type()) {
    case QAccessible::StateChanged:
        // This cast holds because the type is StateChanged, for which Qt posts a
        // QAccessibleStateChangeEvent.
        h.changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        // A state change also needs the name, the checked flag and the visibility taken below.
        [[fallthrough]];
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
    case QAccessible::Focus:
    case QAccessible::Alert:
        // With no interface, the name stays empty and checked stays false.
        if (QAccessibleInterface *iface = event->accessibleInterface()) {
            h.name = iface->text(QAccessible::Name);
            h.checked = iface->state().checked;
        }
        // A null object or one that is not a widget keeps visible false.
        if (h.object && h.object->isWidgetType())
            h.visible = static_cast<QWidget *>(h.object.data())->isVisible();
        heard().append(h);
        break;
    default: break;
    }
}

// Matches by object identity. A widget replaced after the event never matches, which is why tests
// look a card up again before asking for its events.
QList<Heard> heard_from(const QObject *object, QAccessible::Event type)
{
    QList<Heard> found;
    for (const Heard &h : std::as_const(heard()))
        if (h.object == object && h.type == type)
            found << h;
    return found;
}

QAccessibleInterface *iface_of(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

// Returns an empty string when the widget has no interface, so to callers that looks like a widget
// with no name.
QString spoken(QWidget *widget)
{
    QAccessibleInterface *iface = iface_of(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The role each kind of control that Tab can reach must have; the first class the widget inherits
// decides. A control of a class not listed fails the test, so that a new kind is looked at.
struct ExpectedRole {
    // Compared with QObject::inherits, so a subclass matches the row of its base class.
    const char *class_name;
    // More than one role is allowed; a button that carries a menu reports ButtonMenu instead of
    // Button.
    QList<QAccessible::Role> roles;
};
// Order matters: check_ring takes the first row whose class the widget inherits, so the
// application's own widgets come before the Qt classes they may derive from.
const QList<ExpectedRole> ROLES{
    {"TaskCard", {QAccessible::CheckBox}},
    {"PillWidget", {QAccessible::CheckBox}},
    {"ProjectCard", {QAccessible::ListItem}},
    {"SearchHitRow", {QAccessible::ListItem}},
    {"DueTaskRow", {QAccessible::CheckBox}},
    {"QLineEdit", {QAccessible::EditableText}},
    {"QCheckBox", {QAccessible::CheckBox}},
    {"QRadioButton", {QAccessible::RadioButton}},
    {"QAbstractSpinBox", {QAccessible::SpinBox}},
    {"QComboBox", {QAccessible::ComboBox}},
    {"QToolButton", {QAccessible::Button, QAccessible::ButtonMenu}},
    {"QPushButton", {QAccessible::Button, QAccessible::ButtonMenu}},
    {"QScrollArea", {QAccessible::Client}},
};

// Every control that Tab reaches from the one that has the focus, once round, in order.
QList<QWidget *> tab_ring()
{
    // Holds the widgets in the order focus reached them, each only once.
    QList<QWidget *> ring;
    // The limit of 80 ends the walk even if Tab never comes back to a widget already seen.
    for (int step = 0; step < 80; ++step) {
        QWidget *focus = QApplication::focusWidget();
        // Stops when nothing has focus, or when focus is back on a listed widget, which means the
        // ring has closed.
        if (!focus || ring.contains(focus))
            break;
        ring << focus;
        // A time field takes Tab to its next part first.
        for (int press = 0; press < 4 && QApplication::focusWidget() == focus; ++press) {
            QTest::keyClick(focus, Qt::Key_Tab);
            // Lets the focus change be handled before focusWidget() is read again.
            QCoreApplication::processEvents();
        }
    }
    return ring;
}

// Each control of the ring: a name, its role, and for a check box whether it is ticked.
void check_ring(const QList<QWidget *> &ring)
{
    // An empty ring means nothing had focus when the walk began.
    QVERIFY(!ring.isEmpty());
    for (QWidget *widget : ring) {
        // Class name and object name, used to say in each failure message which widget failed.
        const QString what
            = QStringLiteral("%1 \"%2\"").arg(QLatin1String(widget->metaObject()->className()), widget->objectName());
        QAccessibleInterface *iface = iface_of(widget);
        QVERIFY2(iface && iface->isValid(), qPrintable(what));
        // Trimmed, so a name made only of spaces counts as no name.
        QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(),
                 qPrintable(what + QStringLiteral(" has no name")));
        // The first ROLES row whose class the widget inherits; a widget of no listed class fails
        // on the next line.
        const auto row = std::find_if(ROLES.cbegin(), ROLES.cend(),
                                      [widget](const ExpectedRole &r) { return widget->inherits(r.class_name); });
        QVERIFY2(row != ROLES.cend(), qPrintable(what + QStringLiteral(" is of no known kind")));
        QVERIFY2(row->roles.contains(iface->role()),
                 qPrintable(what + QStringLiteral(" has role %1").arg(int(iface->role()), 0, 16)));
        // For a check box, the state read out must match the widget's own state. The application's
        // widgets keep theirs in a child box or in completed(), so each kind is read its own way.
        // Any other kind falls back to QAbstractButton::isChecked(), and a widget that is none of
        // these counts as unticked.
        if (iface->role() == QAccessible::CheckBox) {
            QVERIFY2(iface->state().checkable, qPrintable(what));
            bool ticked = false;
            if (auto *card = qobject_cast<TaskCard *>(widget))
                ticked = card->checkbox->isChecked();
            else if (auto *pill = qobject_cast<PillWidget *>(widget))
                ticked = pill->completed();
            else if (auto *row = qobject_cast<DueTaskRow *>(widget))
                ticked = row->checkbox->isChecked();
            else if (auto *box = qobject_cast<QAbstractButton *>(widget))
                ticked = box->isChecked();
            QVERIFY2(iface->state().checked == ticked, qPrintable(what));
        }
    }
}

// Returns the first shown child of type T whose read-out name starts with `name`, or nullptr.
// Matching a prefix lets a bare task name find a card whose full name adds its deadline and ties.
// isHidden() checks only the widget's own flag, not its parents'.
template <typename T>
T *named(QWidget *root, const QString &name)
{
    for (T *widget : root->findChildren<T *>())
        if (!widget->isHidden() && spoken(widget).startsWith(name))
            return widget;
    return nullptr;
}

// A matter with one task overdue and tied to two items, one done, one open; and a second matter.
QByteArray camping(int extra_tasks = 0)
{
    // Three tasks: the first overdue and tied to one person and one material, the second done, the
    // third due later.
    QString tasks = QStringLiteral(
        R"({"id": "a0000001", "name": "搭帐篷", "deadline": "2020-01-01", "completed": false, "personnel_ids": ["b0000001"], "material_ids": ["c0000001"]},
           {"id": "a0000002", "name": "买菜", "deadline": "", "completed": true, "completed_at": "2026-12-01T09:30:00"},
           {"id": "a0000003", "name": "订营地", "deadline": "2099-05-01", "completed": false})");
    // Each extra task has only an id and a name. The id is "e" plus the index padded to seven
    // digits, and the name counts from 1. So index 1499 gives id "e0001499" and name "备用任务 1500",
    // which is the task focus_task() jumps to in the large-list test.
    for (int i = 0; i < extra_tasks; ++i)
        tasks += QStringLiteral(R"(, {"id": "e%1", "name": "备用任务 %2"})").arg(i, 7, 10, QLatin1Char('0')).arg(i + 1);
    // %1 takes the task list built above. The second matter has no tasks and no item lists.
    return QStringLiteral(R"([
  {"id": "00000001", "name": "露营", "tasks": [%1],
   "personnel": [{"id": "b0000001", "name": "小王", "completed": false}],
   "materials": [{"id": "c0000001", "name": "帐篷", "quantity": 3, "unit": "个", "completed": false},
                 {"id": "c0000002", "name": "睡袋", "quantity": 2, "unit": "个", "completed": true}],
   "tools": [], "others": []},
  {"id": "00000002", "name": "搬家", "tasks": []}
])")
        .arg(tasks)
        .toUtf8();
}

struct Window {
    explicit Window(int extra_tasks = 0)
    {
        // The fixture is written before the window is made.
        store.write(camping(extra_tasks));
        window = std::make_unique<MainWindow>();
        window->show();
        window->activateWindow();
        // Waits until the window is active, so keyboard focus and Tab keys reach it.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void open(const QString &project_id)
    {
        // Emits the list page's signal directly, as choosing a card would.
        emit window->list_page->project_selected(project_id);
        // QTRY_COMPARE keeps processing events until the stack shows the detail page, or times
        // out.
        QTRY_COMPARE(window->stack->currentWidget(), window->detail_page);
        // Extra event-loop turns let queued work on the newly shown page run before the test reads
        // it.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    }
    // Declared before the window, so the window is destroyed first, while the store still exists.
    TempStore store;
    std::unique_ptr<MainWindow> window;
};

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    // Installed once, for the whole run.
    void initTestCase() { QAccessible::installUpdateHandler(record); }
    void init() { heard().clear(); }

    void list_page_controls_are_named()
    {
        Window w;
        ProjectListWidget *list = w.window->list_page;
        // Tab focus on the search field is where the ring starts.
        list->search_edit->setFocus(Qt::TabFocusReason);
        const QList<QWidget *> ring = tab_ring();
        check_ring(ring);
        QVERIFY(ring.contains(list->search_edit));
        QCOMPARE(spoken(list->search_edit), QStringLiteral("搜索待办事情"));

        ProjectCard *card = card_named(*list, QStringLiteral("露营"));
        QVERIFY(card);
        QVERIFY(ring.contains(card));
        // The progress comes from the fixture: of the three tasks, only one is completed, so
        // "1/3".
        QCOMPARE(spoken(card), QStringLiteral("露营，任务进度 1/3"));
        // Counts from the fixture: one person, two materials, no tools, no others.
        QCOMPARE(iface_of(card)->text(QAccessible::Description), QStringLiteral("人员: 1，物品: 2，工具: 0，其他: 0"));
        auto *scroll = list->findChild<QScrollArea *>(QStringLiteral("projectScroll"));
        QCOMPARE(spoken(scroll), QStringLiteral("待办事情列表"));

        // The card's press action opens the matter, as Enter does.
        QAccessibleActionInterface *actions = iface_of(card)->actionInterface();
        QVERIFY(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        // Pressing opened the matter, so the detail page is now current.
        QTRY_COMPARE(w.window->stack->currentWidget(), w.window->detail_page);
    }

    void detail_page_controls_are_named()
    {
        Window w;
        // The first matter, the one with tasks, people and materials.
        w.open(QStringLiteral("00000001"));
        ProjectDetailWidget *page = w.window->detail_page;
        // The back button starts the ring, so the walk covers the whole page.
        QWidget *start = page->findChild<QPushButton *>(QStringLiteral("backBtn"));
        QVERIFY(start);
        start->setFocus(Qt::TabFocusReason);
        const QList<QWidget *> ring = tab_ring();
        check_ring(ring);

        // What the entries are read as, each reached by Tab.
        const struct {
            QString name;
            QString description;
            bool checked;
        } entries[]{
            {QStringLiteral("搭帐篷，截止 2020-01-01，已过期，关联：小王、帐篷"), QString(), false},
            {QStringLiteral("买菜"), QStringLiteral("完成于 12-01 09:30"), true},
            {QStringLiteral("订营地，截止 2099-05-01"), QString(), false},
            {QStringLiteral("小王"), QStringLiteral("关联 1 项任务"), false},
            {QStringLiteral("帐篷 ×3个"), QStringLiteral("关联 1 项任务"), false},
            {QStringLiteral("睡袋 ×2个"), QStringLiteral("未关联任务"), true},
        };
        for (const auto &entry : entries) {
            // Found by exact name among the ring's widgets, so each entry must be reachable by Tab
            // as well as named.
            const auto found = std::find_if(ring.cbegin(), ring.cend(),
                                            [&](QWidget *widget) { return spoken(widget) == entry.name; });
            QVERIFY2(found != ring.cend(), qPrintable(entry.name));
            QAccessibleInterface *iface = iface_of(*found);
            QCOMPARE(iface->role(), QAccessible::CheckBox);
            QCOMPARE(iface->text(QAccessible::Description), entry.description);
            QCOMPARE(bool(iface->state().checked), entry.checked);
        }

        // Not reached by Tab, but read: the sections, the ties, the clock, the scroll area.
        QStringList sections;
        // Compared as an ordered list, so the sections must come in this order from
        // findChildren(). The counts 3, 1, 2, 0, 0 follow the fixture.
        for (SectionWidget *section : page->findChildren<SectionWidget *>()) {
            QCOMPARE(iface_of(section)->role(), QAccessible::Grouping);
            sections << spoken(section);
        }
        QCOMPARE(sections, (QStringList{QStringLiteral("任务清单，3 项"), QStringLiteral("人员清单，1 项"),
                                        QStringLiteral("物品清单，2 项"), QStringLiteral("工具清单，0 项"),
                                        QStringLiteral("其他清单，0 项")}));
        flush_deferred_deletes();
        QStringList ties;
        // Hidden tie labels are skipped. Only the first task has ties, to "小王" and "帐篷", from its
        // personnel_ids and material_ids.
        for (QLabel *tie : page->findChildren<QLabel *>(QStringLiteral("assocPill"))) {
            if (tie->isHidden())
                continue;
            QCOMPARE(iface_of(tie)->role(), QAccessible::Button);
            ties << spoken(tie);
        }
        QCOMPARE(ties, (QStringList{QStringLiteral("取消关联「小王」"), QStringLiteral("取消关联「帐篷」")}));
        QCOMPARE(iface_of(page->clock)->role(), QAccessible::StaticText);
        // The clock is read out as exactly the text it shows.
        QCOMPARE(spoken(page->clock), page->clock->text());
        QCOMPARE(spoken(page->scroll), QStringLiteral("待办事情的清单"));
    }

    // The archive's page, the page of deadlines and the rows the search finds inside the matters.
    void later_pages_are_named()
    {
        const struct {
            const char *what;
            // Brings a fresh window to the page under test, and leaves focus somewhere on it.
            std::function<void(MainWindow &)> open;
            QString expected; // the start of a name that the ring must hold
        } pages[]{
            {"archive",
             [](MainWindow &m) {
                 // The second matter is archived first, so the archive page has an entry to
                 // restore.
                 m.document->archive_project(QStringLiteral("00000002"));
                 emit m.list_page->archive_requested();
             },
             QStringLiteral("恢复「搬家」")},
            {"deadlines", [](MainWindow &m) { emit m.list_page->overview_requested(); },
             QStringLiteral("搭帐篷，露营，截止 2020-01-01")},
            {"search hits",
             [](MainWindow &m) {
                 m.list_page->search_edit->setFocus(Qt::TabFocusReason);
                 type_text(m.list_page->search_edit, QStringLiteral("帐篷"));
             },
             QStringLiteral("帐篷 — 露营")},
        };
        for (const auto &page : pages) {
            // A new window for each page, so nothing one page did carries over to the next.
            Window w;
            page.open(*w.window);
            for (int turn = 0; turn < 20; ++turn)
                QCoreApplication::processEvents();
            // tab_ring() starts from the focused widget, so there must be one.
            QVERIFY2(QApplication::focusWidget(), page.what);
            const QList<QWidget *> ring = tab_ring();
            check_ring(ring);
            // A failed QVERIFY inside check_ring returns only from check_ring. Checking here stops
            // this test function and names the page that failed.
            if (QTest::currentTestFailed())
                QFAIL(page.what);
            QStringList names;
            for (QWidget *widget : ring)
                names << spoken(widget);
            // On failure, the message lists every name in the ring, joined by "|".
            QVERIFY2(std::any_of(names.cbegin(), names.cend(),
                                 [&](const QString &name) { return name.startsWith(page.expected); }),
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(page.what), names.join(u'|'))));
        }
    }

    // Each dialog is shown alone, its ring walked, and its fields' read-out names collected.
    void dialogs_read_their_labels()
    {
        using Make = std::function<QDialog *()>;
        const struct {
            const char *what;
            Make make;
            QStringList names; // the fields' names, in Tab's order, before the buttons
        } dialogs[]{
            {"new matter", [] { return new NewProjectDialog; }, {QStringLiteral("待办事情名称:")}},
            {"new task",
             [] { return new AddTaskDialog; },
             {QStringLiteral("任务名称:"), QStringLiteral("无截止日期"), QStringLiteral("截止日期:")}},
            {"deadline",
             [] { return new DeadlineDialog(QStringLiteral("2027-01-01")); },
             {QStringLiteral("截止日期:")}},
            {"material",
             [] { return new AddItemDialog(QStringLiteral("material")); },
             {QStringLiteral("名称:"), QStringLiteral("数量:"), QStringLiteral("单位:")}},
            {"duplicate",
             [] { return new DuplicateDialog(QStringLiteral("露营")); },
             {QStringLiteral("新事情名称:"), QStringLiteral("保留勾选状态"), QStringLiteral("保持不变")}},
            {"settings",
             [] { return new SettingsDialog({}, {}); },
             {QStringLiteral("提醒到期的任务，每天"), QStringLiteral("关闭窗口时保留在托盘"),
              QStringLiteral("登录时启动")}},
        };
        for (const auto &d : dialogs) {
            // The dialog has no parent, so the unique_ptr alone deletes it at the end of each
            // pass.
            std::unique_ptr<QDialog> dialog(d.make());
            dialog->show();
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
            const QList<QWidget *> ring = tab_ring();
            check_ring(ring);
            // As above: this turns a failure inside check_ring into a stop that names the dialog.
            if (QTest::currentTestFailed())
                QFAIL(d.what);
            // A field is read with its label: as its name, or (a combo box, whose name is its text
            // on this platform) through the label relation.
            QStringList fields;
            for (QWidget *widget : ring) {
                // Only fields are compared, so push buttons are skipped.
                if (widget->inherits("QPushButton"))
                    continue;
                fields << spoken(widget);
                // Each Label relation gives the label's interface; its name is added next to the
                // field's own name.
                for (const auto &[label, relation] : iface_of(widget)->relations(QAccessible::Label))
                    fields << label->text(QAccessible::Name);
            }
            // Each expected name must appear somewhere among the collected strings. Order and
            // extra strings are not checked.
            for (const QString &name : d.names)
                QVERIFY2(fields.contains(name),
                         qPrintable(QStringLiteral("%1: %2 not among %3")
                                        .arg(QLatin1String(d.what), name, fields.join(QStringLiteral(" | ")))));
        }
    }

    void tick_and_tie_are_told()
    {
        Window w;
        w.open(QStringLiteral("00000001"));
        ProjectDetailWidget *page = w.window->detail_page;
        // "订营地" is the open task with a future deadline and no ties.
        TaskCard *card = named<TaskCard>(page, QStringLiteral("订营地"));
        QVERIFY(card);

        // Space on the focused card ticks it: the state change is told, and the box reads ticked.
        card->setFocus(Qt::TabFocusReason);
        // Cleared after focus moves, so the focus events do not count among the heard ones.
        heard().clear();
        QTest::keyClick(card, Qt::Key_Space);
        QCoreApplication::processEvents();
        // Looked up again by name, so events are matched against the card shown now.
        card = named<TaskCard>(page, QStringLiteral("订营地"));
        QList<Heard> states = heard_from(card, QAccessible::StateChanged);
        QVERIFY(!states.isEmpty());
        // changed.checked means the checked flag was among the states that changed. The next line
        // checks that the card read as ticked when the event came.
        QVERIFY(states.first().changed.checked);
        QVERIFY(states.first().checked);
        QVERIFY(iface_of(card)->state().checked);

        // Undone from elsewhere (the document), the card is told again, unticked.
        heard().clear();
        // The undo comes through the document, not the card, and must still reach the card as a
        // state change.
        w.window->document->undo();
        QCoreApplication::processEvents();
        states = heard_from(card, QAccessible::StateChanged);
        QVERIFY(!states.isEmpty());
        // The last state change heard is the one that matters; it must read unticked.
        QVERIFY(!states.last().checked);

        // A tie changes the name, and says so: dropped on the card, then undone by the tie's button.
        heard().clear();
        // "c0000002" is the material "睡袋", which has no tied task in the fixture.
        emit card->item_dropped(card->task_id, QStringLiteral("c0000002"), QStringLiteral("material"));
        QCoreApplication::processEvents();
        card = named<TaskCard>(page, QStringLiteral("订营地"));
        QList<Heard> names = heard_from(card, QAccessible::NameChanged);
        QVERIFY(!names.isEmpty());
        // The tie adds "关联：睡袋" to the card's name.
        QCOMPARE(names.last().name, QStringLiteral("订营地，截止 2099-05-01，关联：睡袋"));
        // The item's pill counts one more task, and says so.
        PillWidget *bag = named<PillWidget>(page, QStringLiteral("睡袋"));
        QVERIFY(bag);
        // The pill's description goes from "未关联任务" in the fixture to one tied task, and a
        // DescriptionChanged event says so.
        QVERIFY(!heard_from(bag, QAccessible::DescriptionChanged).isEmpty());
        QCOMPARE(iface_of(bag)->text(QAccessible::Description), QStringLiteral("关联 1 项任务"));

        QLabel *tie = nullptr;
        // Double parentheses because the condition is an assignment. QTRY_VERIFY retries until the
        // tie label is found inside the card.
        QTRY_VERIFY((tie = named<QLabel>(card, QStringLiteral("取消关联「睡袋」"))));
        heard().clear();
        QAccessibleActionInterface *press = iface_of(tie)->actionInterface();
        QVERIFY(press);
        press->doAction(QAccessibleActionInterface::pressAction());
        // Waits until the untie has been told, then checks that the name no longer lists the tie.
        QTRY_VERIFY(!heard_from(card, QAccessible::NameChanged).isEmpty());
        QCOMPARE(heard_from(card, QAccessible::NameChanged).last().name, QStringLiteral("订营地，截止 2099-05-01"));

        // A pill ticked through its toggle action, as a screen reader's user would.
        PillWidget *pill = named<PillWidget>(page, QStringLiteral("帐篷"));
        QVERIFY(pill);
        heard().clear();
        // "帐篷" is not completed in the fixture, so the toggle ticks it.
        iface_of(pill)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCoreApplication::processEvents();
        pill = named<PillWidget>(page, QStringLiteral("帐篷"));
        QVERIFY(pill->completed());
        QVERIFY(iface_of(pill)->state().checked);
        QVERIFY(!heard_from(pill, QAccessible::StateChanged).isEmpty());
    }

    void focus_is_told_in_the_built_on_demand_list()
    {
        // Many tasks: only those near the view, and the ends, exist until the keyboard goes to the others.
        Window w(3000);
        w.open(QStringLiteral("00000001"));
        ProjectDetailWidget *page = w.window->detail_page;
        const auto built = [page](const QString &name) {
            for (TaskCard *card : page->findChildren<TaskCard *>())
                if (!card->isHidden() && spoken(card) == name)
                    return card;
            return static_cast<TaskCard *>(nullptr);
        };
        // The first task is one of the ends, so its card already exists.
        QVERIFY(built(QStringLiteral("搭帐篷，截止 2020-01-01，已过期，关联：小王、帐篷")));
        // A task in the middle has no card until the keyboard goes to it.
        QVERIFY(!built(QStringLiteral("备用任务 1500")));
        heard().clear();
        // Id "e0001499" is extra index 1499, whose name is "备用任务 1500".
        page->focus_task(QStringLiteral("e0001499")); // as a search hit or a reminder leads to it
        QCoreApplication::processEvents();
        auto *card = qobject_cast<TaskCard *>(QApplication::focusWidget());
        QVERIFY(card);
        QCOMPARE(spoken(card), QStringLiteral("备用任务 1500"));
        const QList<Heard> focus = heard_from(card, QAccessible::Focus);
        QVERIFY(!focus.isEmpty());
        // The card must already be visible when its Focus event is sent, not only afterwards.
        QVERIFY(focus.last().visible);
        QCOMPARE(focus.last().name, QStringLiteral("备用任务 1500"));
        QVERIFY(iface_of(card)->state().focused);

        // On down the list from there, each entry is told as it takes the focus.
        for (const QString &next : {QStringLiteral("备用任务 1501"), QStringLiteral("备用任务 1502")}) {
            heard().clear();
            // The Down key moves focus from the current card to the next task in the list.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCoreApplication::processEvents();
            QWidget *now = QApplication::focusWidget();
            QCOMPARE(spoken(now), next);
            QVERIFY(!heard_from(now, QAccessible::Focus).isEmpty());
            QVERIFY(heard_from(now, QAccessible::Focus).last().visible);
        }
    }

    void notices_are_alerts()
    {
        // One window for every case, so the cases run in this order against the same window and
        // its state.
        Window w;
        const struct {
            const char *what;
            std::function<void(MainWindow &)> act;
            std::function<QWidget *(MainWindow &)> bar;
            QString text;
        } cases[]{
            {"deleted matter", [](MainWindow &m) { emit m.list_page->project_deleted(QStringLiteral("00000001")); },
             [](MainWindow &m) -> QWidget * { return m.notice_bar; }, QStringLiteral("已删除「露营」")},
            {"unsaved changes", [](MainWindow &m) { m.unsaved_bar->set_unsaved(true, QStringLiteral("磁盘已满")); },
             [](MainWindow &m) -> QWidget * { return m.unsaved_bar; }, QStringLiteral("有修改尚未保存：磁盘已满")},
            {"saving takes long, told once the notice before it goes",
             [](MainWindow &m) {
                 // A lasting note is set, then the notice before it is dismissed. Only one alert,
                 // carrying the note's text, is expected.
                 m.notice_bar->set_lasting_note(QStringLiteral("正在保存…"));
                 m.notice_bar->dismiss();
             },
             [](MainWindow &m) -> QWidget * { return m.notice_bar; }, QStringLiteral("正在保存…")},
        };
        for (const auto &c : cases) {
            heard().clear();
            c.act(*w.window);
            QCoreApplication::processEvents();
            QWidget *bar = c.bar(*w.window);
            const QList<Heard> alerts = heard_from(bar, QAccessible::Alert);
            // Exactly one alert: none would say nothing to the user, and two would read the same
            // notice twice.
            QVERIFY2(alerts.size() == 1, c.what);
            QCOMPARE(alerts.first().name, c.text);
            // The bar must be visible when its alert is sent.
            QVERIFY2(alerts.first().visible, c.what);
            QCOMPARE(iface_of(bar)->role(), QAccessible::AlertMessage);
        }
    }
};

namespace {

// A process of the test's own, stopped when the test ends (and killed with it).
class Child
{
public:
    // Starts `args`; where an argument holds "{fd}", the number of a pipe whose first line is returned
    // by first_line().
    explicit Child(std::vector<std::string> args)
    {
        // Read end for this process, write end for the child.
        int fds[2];
        // If the pipe fails, no process is started: _pid and _out stay -1, first_line() returns
        // empty and the destructor does nothing.
        if (::pipe(fds) != 0)
            return;
        for (std::string &arg : args)
            if (const auto at = arg.find("{fd}"); at != std::string::npos)
                arg.replace(at, 4, std::to_string(fds[1]));
        // If fork fails it returns -1. Neither branch below starts a process, and first_line()
        // then returns empty because _pid is not positive.
        _pid = ::fork();
        if (_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(fds[0]);
            // The child's output is discarded, so it does not mix with the test's log.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            // The pointers point into `args`, which lives until exec replaces the process.
            std::vector<char *> argv;
            for (std::string &arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        _out = fds[0];
    }
    ~Child()
    {
        // Stops the child with SIGTERM and waits for it, so no zombie is left. In main, children
        // are destroyed in reverse order of start.
        if (_out >= 0)
            ::close(_out);
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // Reads one byte at a time up to the first newline, which is not included. The timeout applies
    // to each wait for a byte, not to the whole line. Returns empty on timeout, end of file or
    // error, and when the line never ends.
    std::string first_line(int timeout_ms = 15000)
    {
        std::string line;
        pollfd wait{_out, POLLIN, 0};
        char ch = 0;
        while (_pid > 0 && ::poll(&wait, 1, timeout_ms) > 0 && ::read(_out, &ch, 1) == 1 && ch != '\n')
            line += ch;
        return ch == '\n' ? line : std::string();
    }

private:
    pid_t _pid = -1;
    int _out = -1;
};

} // namespace

// Qt hands accessibility events on only while its bridge to AT-SPI is on, which takes X (the
// offscreen platform has no bridge) and an accessibility bus: both of the test's own, an Xvfb and a
// session bus with the bus launcher on it, so that no desktop's screen reader hears the test.
int main(int argc, char *argv[])
{
    // With -displayfd, Xvfb picks a free display number and writes it to the pipe.
    Child xvfb({"Xvfb", "-displayfd", "{fd}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    // Only the number, for example "99"; the colon is added where DISPLAY is set.
    const std::string display = xvfb.first_line();
    // No Xvfb fails the run, where a missing bus below only skips it.
    if (display.empty()) {
        std::fprintf(stderr, "FAIL: Xvfb did not start (Debian package xvfb)\n");
        return 1;
    }
    // The bus socket and its config file live in a temporary directory, removed when bus_dir goes
    // out of scope.
    QTemporaryDir bus_dir;
    QFile config(bus_dir.filePath(QStringLiteral("bus.conf")));
    if (!bus_dir.isValid() || !config.open(QIODevice::WriteOnly))
        return 1;
    // A session bus that listens only on a socket in that directory.
    config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                "<busconfig><type>session</type><listen>unix:path=%1/socket</listen>\n"
                                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                     .arg(bus_dir.path())
                     .toUtf8());
    config.close();
    // With --print-address, the daemon writes the address clients connect to into the pipe.
    Child bus({"dbus-daemon", "--config-file=" + config.fileName().toStdString(), "--nofork", "--print-address={fd}"});
    const std::string address = bus.first_line();
    if (address.empty()) {
        std::fprintf(stderr, "SKIP: no session bus could start (dbus-daemon, Debian package dbus)\n");
        // Exit code 77 is the usual code by which test harnesses mark a test as skipped.
        return 77;
    }
    qputenv("DISPLAY", QByteArray(":") + QByteArray::fromStdString(display));
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(address));
    // Unset so that no accessibility bus address from the environment is used, and the bus is
    // found through this session bus.
    qunsetenv("AT_SPI_BUS_ADDRESS");
    // Its start is not checked here; the wait for QAccessible::isActive() below covers it.
    Child launcher({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"});
    // The xcb platform, on the Xvfb display, because the offscreen platform has no bridge.
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Asks Qt to turn its Linux accessibility bridge on without waiting for a screen reader to
    // request it.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    // Polls every 50 ms for up to 20 s until the bridge reports itself active.
    QDeadlineTimer bridge(20000);
    while (!QAccessible::isActive() && !bridge.hasExpired())
        QTest::qWait(50);
    if (!QAccessible::isActive()) {
        std::fprintf(stderr, "SKIP: the accessibility bus did not start (at-spi-bus-launcher, Debian package "
                             "at-spi2-core), so Qt tells assistive technology nothing\n");
        return 77;
    }
    // qExec runs initTestCase() and then each test slot, calling init() before each one.
    TestAccessibility test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_accessibility.moc"
