// SPDX-License-Identifier: GPL-3.0-or-later

// A generic plugin that `tarnwick -plugin tarnwick-e2e-driver:<output folder>` loads into the
// installed program: it plays one user's session with real X input events and writes the outcome
// into the output folder. It knows the program only through Qt's public API (object names, class
// names, widget types and texts), never through its code.

#include "scenario.h"
#include "x_input.h"

#include "visible_widgets.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include <sys/resource.h>

using namespace scenario;

namespace {

using Find = std::function<QWidget *()>;

// The single match, or none while there are several: replaced widgets stay on screen until their
// deferred deletion, and acting on one of those would hit a dead card.
QWidget *only(const QList<QWidget *> &widgets)
{
    // A list of exactly one widget gives that widget. An empty list, or two or more, gives
    // nullptr, so a poll built on it returns false and its step waits for the next tick. For
    // example, two TaskCards seen while a page is being rebuilt give nullptr until the old card
    // has been deleted.
    return widgets.size() == 1 ? widgets.first() : nullptr;
}

// findChild searches all descendants, not only direct children. With an empty object_name it
// matches the first QLabel of any name, which is how the notice checks read a notice's text. A
// null parent, or no such label, gives an empty string, and that compares unequal to any non-empty
// name.
QString label_text(QWidget *parent, const QString &object_name)
{
    // Guards against a null parent: finders such as only() and task_card() hand nullptr straight
    // in here while a page is still settling.
    auto *label = parent ? parent->findChild<QLabel *>(object_name) : nullptr;
    return label ? label->text() : QString();
}

// Matches the name label exactly and returns the first visible card that does; nullptr when there
// is none. It is looked up again on every poll, so a card rebuilt since the last tick is found
// anew.
QWidget *project_card(const QString &name)
{
    for (QWidget *card : visible("QFrame", QStringLiteral("projectCard")))
        if (label_text(card, QStringLiteral("projectCardName")) == name)
            return card;
    return nullptr;
}

// Sorted so that callers can compare the result with a sorted list of expected names, whatever
// order the cards stand in on screen.
QStringList listed_projects()
{
    QStringList names;
    for (QWidget *card : visible("QFrame", QStringLiteral("projectCard")))
        names << label_text(card, QStringLiteral("projectCardName"));
    names.sort();
    return names;
}

// Finds a visible SectionWidget by the exact text of its sectionTitle label. It then returns that
// section's sectionAddBtn, or nullptr when no title matches or the section has no such button.
QWidget *section_add_button(const QString &title)
{
    for (QWidget *section : visible("SectionWidget"))
        if (label_text(section, QStringLiteral("sectionTitle")) == title)
            return section->findChild<QPushButton *>(QStringLiteral("sectionAddBtn"));
    return nullptr;
}

// Only the application's active modal widget is considered. It must be a QDialog with this exact
// title, visible, with a native window that the X server has exposed. A dialog that is still being
// mapped gives nullptr, so no click or key is aimed at it yet.
QDialog *open_dialog(const QString &title)
{
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog || dialog->windowTitle() != title || !dialog->isVisible() || !dialog->windowHandle()
        || !dialog->windowHandle()->isExposed())
        return nullptr;
    return dialog;
}

// The dialog's own name field, not the line edits inside its spin box, combo box or date editor.
QLineEdit *name_field(const QString &dialog_title)
{
    // Qt::FindDirectChildrenOnly skips the line edits nested in spin boxes, combo boxes and date
    // editors. An empty name matches a line edit of any object name.
    QDialog *dialog = open_dialog(dialog_title);
    return dialog ? dialog->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// Returns the dialog's Ok button, or nullptr when the dialog is not open or its button box has no
// Ok button.
QWidget *ok_button(const QString &dialog_title)
{
    QDialog *dialog = open_dialog(dialog_title);
    auto *box = dialog ? dialog->findChild<QDialogButtonBox *>() : nullptr;
    return box ? box->button(QDialogButtonBox::Ok) : nullptr;
}

// Used only while the page holds one task. A second visible card, even briefly, makes this
// nullptr.
QWidget *task_card()
{
    return only(visible("TaskCard"));
}

// Returns the first visible TaskCard whose taskName label equals the name exactly. Cards that have
// not been built, or are hidden, are not found.
QWidget *task_card_named(const QString &name)
{
    for (QWidget *card : visible("TaskCard"))
        if (label_text(card, QStringLiteral("taskName")) == name)
            return card;
    return nullptr;
}

// A prefix match: any pill whose label begins with name counts, so extra text after the name on
// the label does not matter. When several pills share the prefix, the first visible one is
// returned.
QWidget *pill_named(const QString &name)
{
    for (QWidget *pill : visible("PillWidget"))
        if (label_text(pill, QStringLiteral("pillLabel")).startsWith(name))
            return pill;
    return nullptr;
}

// Returns the pill's own label, so that a drag or a hit test lands on the text rather than on the
// pill's other children.
QWidget *pill_label_named(const QString &name)
{
    QWidget *pill = pill_named(name);
    return pill ? pill->findChild<QLabel *>(QStringLiteral("pillLabel")) : nullptr;
}

// The search field is the list page's direct-child QLineEdit. While the list page is absent or
// duplicated, this gives nullptr.
QLineEdit *search_field()
{
    QWidget *page = only(visible("ProjectListWidget"));
    return page ? page->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The card at the top of the list's column.
QWidget *first_listed_card()
{
    // Keeps the visible card with the smallest y(). y() is measured in each card's parent, and on
    // equal values the card found first is kept.
    QWidget *first = nullptr;
    for (QWidget *card : visible("QFrame", QStringLiteral("projectCard")))
        if (!first || card->y() < first->y())
            first = card;
    return first;
}

QScrollArea *detail_scroll()
{
    // The first QScrollArea anywhere under the single detail page, or nullptr when there is no
    // such page.
    QWidget *page = only(visible("ProjectDetailWidget"));
    return page ? page->findChild<QScrollArea *>() : nullptr;
}

int detail_scroll_value()
{
    // The -1 case carries no position: it shows up in the state messages, and the rest check in
    // _tie_far_down requires a value above 0.
    QScrollArea *scroll = detail_scroll();
    return scroll ? scroll->verticalScrollBar()->value() : -1;
}

QList<QWidget *> tie_pills(QWidget *card)
{
    // Collects visible children named assocPill at any depth. A null card gives an empty list, so
    // only(tie_pills(nullptr)) is nullptr and such checks fail quietly.
    QList<QWidget *> pills;
    if (card)
        for (QWidget *pill : card->findChildren<QWidget *>(QStringLiteral("assocPill")))
            if (pill->isVisible())
                pills << pill;
    return pills;
}

// hasFocus() follows focus proxies: a combo box's line edit hands its focus to the combo box.
// A drag object lives as a child of its source while the drag runs.
bool drag_running()
{
    // A drag counts as running when any top-level widget has a QDrag among its descendants, which
    // makes the check independent of which widget started the drag.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (!top->findChildren<QDrag *>().isEmpty())
            return true;
    return false;
}

// True when w has the focus or is an ancestor of the focus widget, so a page counts as focused
// when focus sits on a card inside it. A null w, or no focus anywhere, gives false.
bool focused(QWidget *w)
{
    QWidget *focus = QApplication::focusWidget();
    return w && focus && (w->hasFocus() || w->isAncestorOf(focus));
}

// The page must be the single visible widget of that class, otherwise only() yields nullptr and
// this returns false.
bool focus_in_page(const char *page_class)
{
    return focused(only(visible(page_class)));
}

// The focused widget as a person would name it, and which one it is: a key's effect shows as a
// change here.
QString focus_name()
{
    // With no focus widget, a fixed marker is returned so that failure messages still say
    // something.
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("(no focus)");
    // The text shown comes from the first source that gives a non-empty value: a button's own
    // text, then the projectCardName, taskName and pillLabel labels found under the focus widget,
    // in that order.
    QString shown;
    if (auto *button = qobject_cast<QAbstractButton *>(focus))
        shown = button->text();
    for (const char *label : {"projectCardName", "taskName", "pillLabel"})
        if (shown.isEmpty())
            shown = label_text(focus, QLatin1String(label));
    // The result has the form "ClassName 'text' at <hex pointer>". The pointer tells apart two
    // widgets with the same class and text, such as an old card and the one that replaced it.
    return QStringLiteral("%1 '%2' at %3")
        .arg(QLatin1String(focus->metaObject()->className()), shown)
        .arg(quintptr(focus), 0, 16);
}

// The menu on top (a submenu once opened), when it is on screen.
QMenu *open_menu()
{
    // activePopupWidget is the popup on top, so once a submenu opens this returns the submenu and
    // not its parent. A menu that is not yet exposed gives nullptr.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible() || !menu->windowHandle() || !menu->windowHandle()->isExposed())
        return nullptr;
    return menu;
}

QString active_entry()
{
    // Empty when no menu is open or no entry is highlighted. _step_keys compares this value
    // between polls to see whether a Down key took effect.
    QMenu *menu = open_menu();
    return menu && menu->activeAction() ? menu->activeAction()->text() : QString();
}

// Exact text match over the menu's actions in order; nullptr for a null menu or no match.
QAction *menu_entry(QMenu *menu, const QString &text)
{
    if (menu)
        for (QAction *action : menu->actions())
            if (action->text() == text)
                return action;
    return nullptr;
}

// A screen point that no window of the program covers.
QPoint outside_windows()
{
    // Used to park the pointer where no hover can pick a menu entry or show a card's buttons.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Tries the corners in order: top-left, bottom-right, top-right, bottom-left. The first one
    // that no visible top-level frame geometry contains is returned.
    for (const QPoint p : {screen.topLeft(), screen.bottomRight(), screen.topRight(), screen.bottomLeft()}) {
        bool covered = false;
        for (QWidget *top : QApplication::topLevelWidgets())
            covered = covered || (top->isVisible() && top->frameGeometry().contains(p));
        if (!covered)
            return p;
    }
    // If every corner is covered, the top-left is returned anyway.
    return screen.topLeft();
}

// Where a click on the widget's centre lands, once the widget is really there to be hit.
std::optional<QPoint> hit_point(QWidget *w)
{
    // A widget that is hidden, or whose window the X server has not exposed, cannot receive a real
    // pointer event, so it yields no point.
    if (!w || !w->isVisible() || !w->window()->windowHandle() || !w->window()->windowHandle()->isExposed())
        return std::nullopt;
    const QPoint p = w->mapToGlobal(w->rect().center());
    // widgetAt finds what a real click would hit at that spot. When a dialog, popup or another
    // widget lies over the centre, it is not w or one of w's descendants, and the step waits.
    QWidget *at = QApplication::widgetAt(p);
    if (at != w && !w->isAncestorOf(at))
        return std::nullopt;
    return p;
}

// A point of `w` at `local`, when `w` (or a widget in it) is what the pointer would hit there.
std::optional<QPoint> hit_at(QWidget *w, QPoint local)
{
    // Same checks as hit_point, but at a chosen point inside w rather than at its centre, for
    // drops that must land on one side of a card or pill.
    if (!w || !w->isVisible() || !w->window()->windowHandle() || !w->window()->windowHandle()->isExposed())
        return std::nullopt;
    const QPoint p = w->mapToGlobal(local);
    QWidget *at = QApplication::widgetAt(p);
    if (at != w && !w->isAncestorOf(at))
        return std::nullopt;
    return p;
}

QJsonObject saved_project(const QString &name)
{
    // Reads the file next to the executable on every call, so a wait sees what is on disk, not
    // what the window shows. An unreadable file or JSON that does not parse gives an empty array;
    // no match gives an empty object, whose lookups are undefined values that equal no expected
    // value.
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/data/projects.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QJsonValue &project : QJsonDocument::fromJson(file.readAll()).array())
        if (project[QStringLiteral("name")].toString() == name)
            return project.toObject();
    return {};
}

QJsonArray saved_tasks(const QString &project_name)
{
    // Missing project or missing key gives an empty array, so size checks on it fail rather than
    // crash.
    return saved_project(project_name)[QStringLiteral("tasks")].toArray();
}

// Runs the session as a list of Steps, polled one per timer tick in the order they were appended.
// A step that passes moves the driver on to the next one; a step that exceeds its own timeout ends
// the run as a failure.
class Driver : public QObject
{
public:
    // The constructor only wires the timer and defers _start; no step exists until _start builds
    // the scenario.
    explicit Driver(const QString &out_dir)
        : _out_dir(out_dir)
    {
        // A 10 ms precise interval: each tick polls the current step once, so a 10000 ms timeout
        // allows about a thousand polls.
        _ticker.setInterval(10);
        _ticker.setTimerType(Qt::PreciseTimer);
        connect(&_ticker, &QTimer::timeout, this, &Driver::_tick);
        // Created inside QApplication's constructor: the window does not exist yet.
        QTimer::singleShot(0, this, &Driver::_start);
    }

private:
    // A step is finished when poll() returns true. poll may also act, such as sending a key, and
    // then return false to be polled again.
    struct Step {
        QString what;
        std::function<bool()> poll; // true once the step is done
        // Counted from the moment the previous step finished, because _tick restarts _step_clock
        // on each pass.
        int timeout_ms;
        std::function<QString()> state; // what was seen instead, for the failure message
    };

    // Each check that fails ends the run through _finish with a message, before any step is built
    // or the timer started.
    void _start()
    {
        QString error;
        if (_out_dir.isEmpty() || !QDir(_out_dir).exists())
            return _finish(false, QStringLiteral("no output folder given after the plugin key"));
        // On failure, open() fills error with its reason, and that text becomes the failure
        // message.
        if (!_x.open(&error))
            return _finish(false, error);
        if (QGuiApplication::primaryScreen()->devicePixelRatio() != 1.0)
            return _finish(false, QStringLiteral("screen scaled; X and Qt coordinates would differ"));
        // The whole scenario is appended before the timer starts. From then on, the steps run
        // strictly in the order they were appended.
        _build_scenario();
        // _clock times the log lines from the start of the run; _step_clock times the current step
        // against its timeout.
        _clock.start();
        _step_clock.start();
        _ticker.start();
    }

    // Only appends steps; no widget is touched here. Every lambda runs later, on a tick, so values
    // it needs are captured by copy, and widgets are looked up again at each poll instead of being
    // held.
    void _build_scenario()
    {
        // A rebuilt page posts an event per new widget; the GLib loop would wake itself for each.
        _wait(
            QStringLiteral("the program runs Qt's own event loop"),
            [] { return !QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib"); }, 1000,
            [] { return QString::fromLatin1(QAbstractEventDispatcher::instance()->metaObject()->className()); });
        // Sorted to match listed_projects(), which sorts what it finds.
        QStringList seeded{OTHER_PROJECT, BIG_PROJECT};
        seeded.sort();
        // The longest first wait here (20000 ms), since it covers the window's start and the
        // loading of the saved matters. The card must also be hit-testable, not merely listed.
        _wait(
            QStringLiteral("main window on screen with the matters already saved"),
            [=] { return listed_projects() == seeded && hit_point(project_card(OTHER_PROJECT)); }, 20000,
            [] { return QStringLiteral("listed: %1").arg(listed_projects().join(u", ")); });

        // The dialog's title doubles as the key that open_dialog, name_field and ok_button use to
        // find it.
        const QString new_project = QStringLiteral("新建待办事情");
        _click(QStringLiteral("new-project button"),
               [] { return only(visible("QPushButton", QStringLiteral("newProjectBtn"))); });
        _wait(QStringLiteral("new-project dialog"), [=] { return open_dialog(new_project); });
        // _type clicks, selects all, erases and types one character at a time, so the field's
        // starting text does not matter.
        _type(
            QStringLiteral("project name"), [=] { return name_field(new_project); }, PROJECT);
        _click(QStringLiteral("OK of the new-project dialog"), [=] { return ok_button(new_project); });
        // Waiting for no modal widget keeps the next click from landing while the dialog still
        // holds the input.
        _wait_dialog_closed();
        QStringList all{OTHER_PROJECT, BIG_PROJECT, PROJECT};
        all.sort();
        _wait(
            QStringLiteral("card of the new matter listed"), [=] { return listed_projects() == all; }, 10000,
            [] { return QStringLiteral("listed: %1").arg(listed_projects().join(u", ")); });

        // The free function converts to the std::function that _type takes; the field is looked up
        // again on each poll.
        _type(QStringLiteral("search field"), &search_field, SEARCH);
        _wait(
            QStringLiteral("search leaves only the new matter"),
            [] { return listed_projects() == QStringList{PROJECT}; }, 10000,
            [] { return QStringLiteral("listed: %1").arg(listed_projects().join(u", ")); });
        // The name label is the click target, so hit_point requires that label itself, not just
        // any part of the card, to be under the pointer.
        _click(QStringLiteral("card of the new matter"), [] {
            QWidget *card = project_card(PROJECT);
            return card ? card->findChild<QLabel *>(QStringLiteral("projectCardName")) : nullptr;
        });
        // Both the back button and the page title are checked, which confirms the list page has
        // been replaced by this matter's page.
        _wait(QStringLiteral("detail page of the new matter"), [] {
            return only(visible("QPushButton", QStringLiteral("backBtn")))
                   && label_text(only(visible("ProjectDetailWidget")), QStringLiteral("pageTitle")) == PROJECT;
        });

        const QString add_task = QStringLiteral("添加任务");
        _click(QStringLiteral("add button of the task list"),
               [] { return section_add_button(QStringLiteral("任务清单")); });
        _wait(QStringLiteral("add-task dialog"), [=] { return open_dialog(add_task); });
        _type(
            QStringLiteral("task name"), [=] { return name_field(add_task); }, TASK);
        // The editor is found afresh inside the open add-task dialog each time, since the dialog
        // may be rebuilt or not yet shown when a step runs.
        _set_date([=]() -> QDateEdit * {
            QDialog *dialog = open_dialog(add_task);
            return dialog ? dialog->findChild<QDateEdit *>() : nullptr;
        });
        _click(QStringLiteral("OK of the add-task dialog"), [=] { return ok_button(add_task); });
        _wait_dialog_closed();
        // The deadline label must read the ISO form of DEADLINE, which shows that the date set in
        // the dialog reached the card unchanged.
        _wait(
            QStringLiteral("card of the new task"),
            [] {
                return label_text(task_card(), QStringLiteral("taskName")) == TASK
                       && label_text(task_card(), QStringLiteral("taskDeadline")) == DEADLINE.toString(Qt::ISODate);
            },
            10000,
            [] {
                return QStringLiteral("%1 task cards; name '%2', deadline '%3'")
                    .arg(visible("TaskCard").size())
                    .arg(label_text(task_card(), QStringLiteral("taskName")),
                         label_text(task_card(), QStringLiteral("taskDeadline")));
            });

        const QString add_material = QStringLiteral("添加物品");
        _click(QStringLiteral("add button of the materials list"),
               [] { return section_add_button(QStringLiteral("物品清单")); });
        _wait(QStringLiteral("add-material dialog"), [=] { return open_dialog(add_material); });
        _type(
            QStringLiteral("material name"), [=] { return name_field(add_material); }, MATERIAL);
        // Found again on each call: the steps that use it run on later ticks, when the dialog
        // exists.
        const auto spin = [=]() -> QSpinBox * {
            QDialog *dialog = open_dialog(add_material);
            return dialog ? dialog->findChild<QSpinBox *>() : nullptr;
        };
        _click(QStringLiteral("quantity field"), spin);
        // Arrow keys go to the focused widget, so focus is confirmed before _step_keys starts
        // pressing Up or Down.
        _wait(QStringLiteral("quantity field focused"), [=] { return focused(spin()); });
        // Up while the value is below QUANTITY, Down while it is above, one key per observed
        // change. For example, starting at 1 with a target of 3 sends two Up presses, each after
        // the value has moved.
        _step_keys(
            QStringLiteral("quantity %1").arg(QUANTITY), [=] { return spin() && spin()->value() == QUANTITY; },
            [=] { return spin()->value() < QUANTITY ? XInput::Key::Up : XInput::Key::Down; },
            [=] { return QVariant(spin() ? spin()->value() : -1); });
        // The unit is typed into the combo box's line edit; focused() accepts it even though
        // hasFocus follows the combo box's focus proxy.
        _type(
            QStringLiteral("unit field"),
            [=] {
                QDialog *dialog = open_dialog(add_material);
                auto *combo = dialog ? dialog->findChild<QComboBox *>() : nullptr;
                return combo ? combo->lineEdit() : nullptr;
            },
            UNIT);
        _click(QStringLiteral("OK of the add-material dialog"), [=] { return ok_button(add_material); });
        _wait_dialog_closed();
        // only() also proves there is exactly one material pill before the drag below uses it.
        _wait(QStringLiteral("pill of the new material"), [] { return only(visible("PillWidget")); });

        // The tie is made by drag, then undone by clicking its pill, and then made again, so that
        // the later delete and Ctrl+Z have a tie to bring back.
        _tie_by_drag();
        _click(QStringLiteral("tie pill (unties)"), [] { return only(tie_pills(task_card())); });
        _wait(
            QStringLiteral("tie gone from the task card"),
            [] { return task_card() && tie_pills(task_card()).isEmpty(); }, 10000,
            [] { return QStringLiteral("%1 tie pills").arg(tie_pills(task_card()).size()); });
        // A wait on the file, not the window: the untie must be written before the drag that
        // follows.
        _wait(QStringLiteral("untying saved (material_ids empty)"), [] {
            const QJsonArray tasks = saved_project(PROJECT)[QStringLiteral("tasks")].toArray();
            return tasks.size() == 1 && tasks[0][QStringLiteral("material_ids")].toArray().isEmpty();
        });
        _tie_by_drag();

        _click(QStringLiteral("checkbox of the task"),
               [] { return task_card() ? task_card()->findChild<QCheckBox *>() : nullptr; });
        // Reads the text of the single visible progress bar on the page; empty while there are
        // none or several.
        const auto detail_progress = [] {
            auto *bar = qobject_cast<QProgressBar *>(only(visible("QProgressBar")));
            return bar ? bar->text() : QString();
        };
        _wait(
            QStringLiteral("task ticked and progress full"),
            [=] {
                auto *box = task_card() ? task_card()->findChild<QCheckBox *>() : nullptr;
                return box && box->isChecked() && detail_progress() == FINAL_PROGRESS;
            },
            10000, [=] { return QStringLiteral("progress text: '%1'").arg(detail_progress()); });

        // The tick is in the file before the other program reads it: a write of its own made from
        // what it read earlier would take the tick away, as any outside write wins over what it replaces.
        _wait(QStringLiteral("tick saved"), [] {
            const QJsonArray tasks = saved_project(PROJECT)[QStringLiteral("tasks")].toArray();
            return tasks.size() == 1 && tasks[0][QStringLiteral("completed")].toBool();
        });
        // Another program adds a matter to the file; the change that follows is made on the file as
        // it is now, so the added matter stays.
        _act(QStringLiteral("another program adds a matter to the file"), [] {
            // If the file cannot be read, the act still succeeds without a change, and the checks
            // on HAND_ADDED further on time out instead.
            QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/data/projects.json"));
            if (!file.open(QIODevice::ReadOnly))
                return;
            // Read, closed and then reopened with Truncate below, so the file ends up holding the
            // old matters plus the new one.
            QJsonArray projects = QJsonDocument::fromJson(file.readAll()).array();
            file.close();
            // Every list key of the added matter is an empty array, and created_at is an empty
            // string.
            const QJsonArray none;
            projects.append(QJsonObject{{QStringLiteral("id"), HAND_ADDED_ID},
                                        {QStringLiteral("name"), HAND_ADDED},
                                        {QStringLiteral("created_at"), QString()},
                                        {QStringLiteral("tasks"), none},
                                        {QStringLiteral("personnel"), none},
                                        {QStringLiteral("materials"), none},
                                        {QStringLiteral("tools"), none},
                                        {QStringLiteral("others"), none}});
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(QJsonDocument(projects).toJson());
        });

        // Deleting the tied material, then Ctrl+Z: it comes back in its place, tie included.
        const auto material_pill = [] { return only(visible("PillWidget")); };
        // The pill's centre is stored in _click_at for the act that follows, which cannot look it
        // up itself without risking a miss.
        _wait(QStringLiteral("material pill on screen"), [this, material_pill] {
            const std::optional<QPoint> p = hit_point(material_pill());
            if (p)
                _click_at = *p;
            return p.has_value();
        });
        // The pointer rests on the pill first; _click then waits until the pillDelete button
        // itself is what the pointer would hit.
        _act(QStringLiteral("pointer onto the material pill"), [this] { _x.move_to(_click_at); });
        _click(QStringLiteral("delete button of the material pill"), [material_pill]() -> QWidget * {
            QWidget *pill = material_pill();
            return pill ? pill->findChild<QPushButton *>(QStringLiteral("pillDelete")) : nullptr;
        });
        // Besides the deletion on screen and on disk, it checks that HAND_ADDED is still in the
        // file with its id, so the save kept the outside write.
        _wait(
            QStringLiteral("material deleted and saved, with an undo notice"),
            [] {
                const QJsonObject project = saved_project(PROJECT);
                QWidget *notice = only(visible("NoticeBar"));
                return visible("PillWidget").isEmpty() && project[QStringLiteral("materials")].toArray().isEmpty()
                       && saved_project(HAND_ADDED)[QStringLiteral("id")] == HAND_ADDED_ID && notice
                       && notice->findChild<QLabel *>()->text() == QStringLiteral("已删除「%1」").arg(MATERIAL);
            },
            10000, [] { return QStringLiteral("%1 pills").arg(visible("PillWidget").size()); });
        // Key events go to the focused window; the undo must restore the pill, the tie on the task
        // card and both saved lists.
        _act(QStringLiteral("Ctrl+Z"), [this] { _x.tap(XInput::Key::Undo); });
        _wait(
            QStringLiteral("material back, tied again and saved"),
            [] {
                const QJsonObject project = saved_project(PROJECT);
                const QJsonArray tasks = project[QStringLiteral("tasks")].toArray();
                return only(visible("PillWidget")) && only(tie_pills(task_card()))
                       && project[QStringLiteral("materials")].toArray().size() == 1 && tasks.size() == 1
                       && tasks[0][QStringLiteral("material_ids")].toArray().size() == 1;
            },
            10000, [] { return QStringLiteral("%1 pills").arg(visible("PillWidget").size()); });

        // The list page is checked by its single listed card, since the search from earlier still
        // filters the list.
        _click(QStringLiteral("back button"), [] { return only(visible("QPushButton", QStringLiteral("backBtn"))); });
        _wait(QStringLiteral("list page with the matter's card"),
              [] { return listed_projects() == QStringList{PROJECT}; });
        _wait(
            QStringLiteral("card's progress text"),
            [] {
                auto *bar = project_card(PROJECT) ? project_card(PROJECT)->findChild<QProgressBar *>() : nullptr;
                return bar && bar->text() == FINAL_PROGRESS;
            },
            10000,
            [] {
                auto *bar = project_card(PROJECT) ? project_card(PROJECT)->findChild<QProgressBar *>() : nullptr;
                return QStringLiteral("progress text: '%1'").arg(bar ? bar->text() : QStringLiteral("(no bar)"));
            });

        // Typing a new search replaces the old one, because _type selects all and erases first.
        _type(QStringLiteral("search field, for the big matter"), &search_field, BIG_PROJECT);
        _wait(
            QStringLiteral("search leaves only the big matter"),
            [] { return listed_projects() == QStringList{BIG_PROJECT}; }, 10000,
            [] { return QStringLiteral("listed: %1").arg(listed_projects().join(u", ")); });
        _click(QStringLiteral("card of the big matter"), [] {
            QWidget *card = project_card(BIG_PROJECT);
            return card ? card->findChild<QLabel *>(QStringLiteral("projectCardName")) : nullptr;
        });
        // Only the cards in and near the view exist: far fewer than the tasks.
        _wait(QStringLiteral("detail page of the big matter"), [] {
            // The page counts as ready when the first task's card is hit-testable and fewer than
            // 200 TaskCards are visible.
            return label_text(only(visible("ProjectDetailWidget")), QStringLiteral("pageTitle")) == BIG_PROJECT
                   && hit_point(task_card_named(big_task_name(0))) && visible("TaskCard").size() < 200;
        });
        // These run in order; each appends its own steps, and each relies on the page and focus
        // the previous one left behind.
        _tie_far_down();
        _hover_goes_with_the_wheel();
        _keyboard_session();
        _focus_follows_the_user();
        _arrange_by_drag();
        _save_fails_then_recovers();
    }

    // In the matter that was there before: its first task dragged below the second, its third person
    // between the first two; then on the list its card dragged below the next one, and Ctrl+Z.
    void _arrange_by_drag()
    {
        // A click gives the field the focus, so that the Esc which follows reaches it.
        _click(QStringLiteral("search field (to clear it)"), &search_field);
        _key(QStringLiteral("Esc (clears the search)"), XInput::Key::Escape);
        // Four: the two seeded matters, PROJECT and the one HAND_ADDED put into the file.
        _wait(
            QStringLiteral("every matter listed"), [] { return listed_projects().size() == 4; }, 10000,
            [] { return QStringLiteral("listed: %1").arg(listed_projects().join(u", ")); });
        _click(QStringLiteral("card of the matter that was there before"), [] {
            QWidget *card = project_card(OTHER_PROJECT);
            return card ? card->findChild<QLabel *>(QStringLiteral("projectCardName")) : nullptr;
        });
        // Both the second task and the third person's pill must be hit-testable, since both drags
        // below start or end on them.
        _wait(QStringLiteral("its page, both tasks and the three people in view"), [] {
            return label_text(only(visible("ProjectDetailWidget")), QStringLiteral("pageTitle")) == OTHER_PROJECT
                   && hit_point(task_card_named(OTHER_TASKS[1])) && hit_point(pill_label_named(OTHER_PEOPLE[2]));
        });

        // Below the middle of the second card: it lands after it.
        _drag(
            QStringLiteral("the first task"),
            [] {
                // The drag starts on the name label, so the press lands on the card's text.
                QWidget *card = task_card_named(OTHER_TASKS[0]);
                return hit_point(card ? card->findChild<QLabel *>(QStringLiteral("taskName")) : nullptr);
            },
            QStringLiteral("the lower part of the second task"),
            [] {
                QWidget *card = task_card_named(OTHER_TASKS[1]);
                // A quarter of the way across and 6 px above the bottom edge: the point lies in
                // the lower half of the second card.
                return card ? hit_at(card, QPoint(card->width() / 4, card->height() - 6)) : std::nullopt;
            });
        // Reads the names of a list in file order, so the result depends on the saved order.
        const auto saved_names = [](const char *list) {
            QStringList names;
            for (const QJsonValue &entry : saved_project(OTHER_PROJECT)[QLatin1String(list)].toArray())
                names << entry[QStringLiteral("name")].toString();
            return names;
        };
        _wait(
            QStringLiteral("the tasks in their new order, saved"),
            [=] {
                // The saved tasks must be exactly the second one followed by the first.
                return saved_names("tasks") == QStringList{OTHER_TASKS[1], OTHER_TASKS[0]};
            },
            10000, [=] { return saved_names("tasks").join(u", "); });

        // Over the left part of the second pill: it lands before it.
        _drag(
            QStringLiteral("the third person's pill"), [] { return hit_point(pill_label_named(OTHER_PEOPLE[2])); },
            QStringLiteral("the left part of the second pill"),
            [] {
                // 4 px from the left edge, at mid height: the point lies in the left part of the
                // pill.
                QWidget *pill = pill_named(OTHER_PEOPLE[1]);
                return pill ? hit_at(pill, QPoint(4, pill->height() / 2)) : std::nullopt;
            });
        _wait(
            QStringLiteral("the people in their new order, saved"),
            [=] {
                // The third person must now stand between the first and the second.
                return saved_names("personnel") == QStringList{OTHER_PEOPLE[0], OTHER_PEOPLE[2], OTHER_PEOPLE[1]};
            },
            10000, [=] { return saved_names("personnel").join(u", "); });

        _click(QStringLiteral("back button"), [] { return only(visible("QPushButton", QStringLiteral("backBtn"))); });
        // Unlike listed_projects, this keeps the file's order, which is what the reordering checks
        // compare.
        const auto saved_order = [] {
            QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/data/projects.json"));
            QStringList names;
            if (file.open(QIODevice::ReadOnly))
                for (const QJsonValue &project : QJsonDocument::fromJson(file.readAll()).array())
                    names << project[QStringLiteral("name")].toString();
            return names;
        };
        // The card is dragged by its name label onto the lower part of the big matter's card.
        _drag(
            QStringLiteral("the card of the matter that was there before"),
            [] {
                QWidget *card = project_card(OTHER_PROJECT);
                return hit_point(card ? card->findChild<QLabel *>(QStringLiteral("projectCardName")) : nullptr);
            },
            QStringLiteral("the lower part of the big matter's card"),
            [] {
                QWidget *card = project_card(BIG_PROJECT);
                return card ? hit_at(card, QPoint(card->width() / 2, card->height() - 6)) : std::nullopt;
            });
        _wait(
            QStringLiteral("the matters in their new order, saved"),
            [=] {
                // BIG_PROJECT now comes before OTHER_PROJECT; PROJECT and HAND_ADDED keep their
                // places at the end.
                return saved_order() == QStringList{BIG_PROJECT, OTHER_PROJECT, PROJECT, HAND_ADDED};
            },
            10000, [=] { return saved_order().join(u", "); });
        // Ctrl+Z goes out only once the list page is still the single one on screen.
        _wait(QStringLiteral("still on the list"), [] { return only(visible("ProjectListWidget")) != nullptr; });
        _key(QStringLiteral("Ctrl+Z"), XInput::Key::Undo);
        _wait(
            QStringLiteral("the matters in their old order, saved"),
            [=] {
                return saved_order() == QStringList{OTHER_PROJECT, BIG_PROJECT, PROJECT, HAND_ADDED};
            },
            10000, [=] { return saved_order().join(u", "); });
    }

    // Drags with the left button held all the way, in small motions, and waits until the drag is over.
    void _drag(const QString &what, const std::function<std::optional<QPoint>()> &from, const QString &where,
               const std::function<std::optional<QPoint>()> &to)
    {
        // The start point is found and stored by the wait, because the pointer must go to a point
        // that was hit-testable when checked.
        _wait(QStringLiteral("%1 ready for a drag").arg(what), [this, from] {
            const std::optional<QPoint> p = from();
            if (p)
                _drag_from = *p;
            return p.has_value();
        });
        _act(QStringLiteral("pointer onto %1").arg(what), [this] { _x.move_to(_drag_from); });
        // A press soon after the last click near it would be a double-click: on a name, it renames.
        auto since = std::make_shared<QElapsedTimer>();
        _act(QStringLiteral("pause after the last click"), [since] { since->start(); });
        // elapsed() must exceed the platform's double-click interval, which QApplication reports.
        _wait(QStringLiteral("longer than a double-click apart"),
              [since] { return since->elapsed() > QApplication::doubleClickInterval(); });
        // The button stays down from here until the release act, through every motion.
        _act(QStringLiteral("press on %1").arg(what), [this] { _x.left_button(true); });
        // Past the drag distance (10 pixels by default) at once.
        _act(QStringLiteral("first motion"), [this] { _x.move_to(_drag_from + QPoint(10, 6)); });
        // Confirms the drag started before any target is sought, so the motions go to a drag and
        // not to a plain press.
        _wait(QStringLiteral("drag started from %1").arg(what), [] { return drag_running(); });
        // The target is found only once the drag is running, because dragging can rearrange or
        // scroll what lies below.
        _wait(QStringLiteral("%1 under the drag").arg(where), [this, to] {
            const std::optional<QPoint> p = to();
            if (p)
                _drag_to = *p;
            return p.has_value();
        });
        // Motion i goes to start + (to - start) * i / 8. For example, from (100,106) to (100,266),
        // motion 3 lands at (100,166) and motion 8 at the target.
        constexpr int motions = 8;
        for (int i = 1; i <= motions; ++i)
            _act(QStringLiteral("drag motion %1").arg(i), [this, i] {
                const QPoint start = _drag_from + QPoint(10, 6);
                _x.move_to(start + (_drag_to - start) * i / motions);
            });
        _act(QStringLiteral("release over %1").arg(where), [this] { _x.left_button(false); });
        // Waits until the QDrag is gone and no button is held, so the next step's press is not
        // taken by the drag's loop.
        _wait(QStringLiteral("drag over"),
              [] { return !drag_running() && QGuiApplication::mouseButtons() == Qt::NoButton; });
    }

    // The disk refuses writes (a file-size limit on this process): a deletion is kept on screen and
    // told, Ctrl+Q asks instead of quitting and Esc keeps the window; once writes work again the
    // change reaches the file by itself, and Ctrl+Z brings the matter back, saved.
    void _save_fails_then_recovers()
    {
        // Down is pressed until the focus widget is HAND_ADDED's card itself, one press per change
        // seen in focus_name().
        _step_keys(
            QStringLiteral("↓ to the card of the matter another program added"),
            [] { return project_card(HAND_ADDED) && QApplication::focusWidget() == project_card(HAND_ADDED); },
            [] { return XInput::Key::Down; }, [] { return QVariant(focus_name()); });
        _act(QStringLiteral("the disk takes no more writes"), [this] {
            // Without this, a write past the limit would raise SIGXFSZ, whose default action ends
            // the process.
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG instead
            // The old limits are kept in _file_size_limit; the act at "the disk takes writes
            // again" and _finish both put them back.
            getrlimit(RLIMIT_FSIZE, &_file_size_limit);
            rlimit tiny = _file_size_limit;
            // Only the soft limit is lowered, to 512 bytes, so the process can raise it again
            // later with setrlimit.
            tiny.rlim_cur = 512;
            setrlimit(RLIMIT_FSIZE, &tiny);
        });
        _key(QStringLiteral("Delete (deletes the matter)"), XInput::Key::Delete);
        // qt_msgbox_label is the object name of a QMessageBox's text label; the check reads the
        // start of that text.
        _wait(QStringLiteral("the failed save told in a box"), [] {
            QWidget *box = QApplication::activeModalWidget();
            return box && label_text(box, QStringLiteral("qt_msgbox_label")).startsWith(QStringLiteral("保存失败："));
        });
        _key(QStringLiteral("Enter (closes the box)"), XInput::Key::Return);
        _wait(QStringLiteral("the box closed"), [] { return !QApplication::activeModalWidget(); });
        // Without a window manager, closing the box leaves no window active, and the keys that
        // follow would reach nothing.
        _activate_main_window();
        // Looks for a single UnsavedBar whose unsavedText label begins with the given prefix.
        const auto unsaved_shown = [] {
            QWidget *bar = only(visible("UnsavedBar"));
            return bar && label_text(bar, QStringLiteral("unsavedText")).startsWith(QStringLiteral("有修改尚未保存："));
        };
        _wait(
            QStringLiteral("the change kept on screen and the unsaved strip shown, the file as it was"),
            [=] {
                // The card must be gone while the file still holds HAND_ADDED with its id: the
                // change is on screen but not on disk.
                return !QApplication::activeModalWidget() && !project_card(HAND_ADDED) && unsaved_shown()
                       && saved_project(HAND_ADDED)[QStringLiteral("id")] == HAND_ADDED_ID;
            },
            10000, [] { return QStringLiteral("listed: %1").arg(listed_projects().join(u", ")); });
        // The quit shortcut must open the unsavedCloseBox rather than end the program; the failure
        // message reports focus and window count.
        _key(QStringLiteral("Ctrl+Q"), XInput::Key::Quit);
        _wait(
            QStringLiteral("closing asks what to do with the unsaved change"),
            [] {
                QWidget *box = QApplication::activeModalWidget();
                return box && box->objectName() == QStringLiteral("unsavedCloseBox");
            },
            10000,
            [] {
                return QStringLiteral("focus: %1; windows: %2")
                    .arg(focus_name())
                    .arg(QApplication::topLevelWidgets().size());
            });
        // Esc rejects the box; the list page and the unsaved strip must both remain.
        _key(QStringLiteral("Esc (cancels the closing)"), XInput::Key::Escape);
        _wait(QStringLiteral("the window stays, still unsaved"), [=] {
            return !QApplication::activeModalWidget() && only(visible("ProjectListWidget")) && unsaved_shown();
        });
        _activate_main_window();
        // Restores the limits saved earlier; no input follows, so the next save must start on its
        // own.
        _act(QStringLiteral("the disk takes writes again"), [this] { setrlimit(RLIMIT_FSIZE, &_file_size_limit); });
        // A 30000 ms budget, since the save has to happen without any key or click to set it off.
        _wait(
            QStringLiteral("the deletion saved by itself, the strip gone"),
            [] { return visible("UnsavedBar").isEmpty() && saved_project(HAND_ADDED).isEmpty(); }, 30000,
            [] { return QStringLiteral("%1 unsaved strips").arg(visible("UnsavedBar").size()); });
        // Undo after a recovered save: the matter's card comes back and the file holds its id
        // again.
        _key(QStringLiteral("Ctrl+Z"), XInput::Key::Undo);
        _wait(QStringLiteral("the matter back in its place, saved"), [] {
            return project_card(HAND_ADDED) && saved_project(HAND_ADDED)[QStringLiteral("id")] == HAND_ADDED_ID;
        });
    }

    // The material's pill lies below all the tasks: End on the first task's card goes to the last
    // one, the wheel reaches the pill, which is dragged up to the 4,000th task, the view scrolling by
    // itself while the pointer rests near its top edge; the card is built as it comes into view.
    void _tie_far_down()
    {
        // Clicks the name label so that the card takes the focus before End is pressed.
        _click(QStringLiteral("name of the first task (focuses its card)"), [] {
            QWidget *card = task_card_named(big_task_name(0));
            return card ? card->findChild<QLabel *>(QStringLiteral("taskName")) : nullptr;
        });
        _wait(
            QStringLiteral("first task's card focused"), [] { return focused(task_card_named(big_task_name(0))); },
            10000, focus_name);
        // End must move the focus to the last task and scroll its card into view; both are
        // checked.
        _key(QStringLiteral("End (to the last task)"), XInput::Key::End);
        _wait(
            QStringLiteral("last task's card focused and in view"),
            [] {
                return focused(task_card_named(big_task_name(BIG_TASKS - 1)))
                       && hit_point(task_card_named(big_task_name(BIG_TASKS - 1)));
            },
            10000, focus_name);
        // The viewport's centre is stored as where the wheel is turned.
        _wait(QStringLiteral("view of the big matter ready"), [this] {
            const std::optional<QPoint> centre = hit_point(detail_scroll() ? detail_scroll()->viewport() : nullptr);
            if (centre)
                _click_at = *centre;
            return centre.has_value();
        });
        _act(QStringLiteral("pointer onto the view"), [this] { _x.move_to(_click_at); });
        // Appended directly rather than through _wait: each poll either finds the pill
        // hit-testable and passes, or sends one wheel notch down and returns false. At 10 ms
        // ticks, the 20000 ms budget allows about 2000 notches.
        _steps.append({QStringLiteral("wheel down to the material's pill"),
                       [this] {
                           if (hit_point(pill_label_named(BIG_MATERIAL)))
                               return true;
                           _x.wheel(false);
                           return false;
                       },
                       20000, [] { return QStringLiteral("view at %1").arg(detail_scroll_value()); }});
        _wait(QStringLiteral("pill ready for a drag"), [this] {
            const std::optional<QPoint> from = hit_point(pill_label_named(BIG_MATERIAL));
            if (from)
                _drag_from = *from;
            return from.has_value();
        });
        // Shows that the far task's card does not exist yet, so the drag must bring it into being.
        _wait(QStringLiteral("the 4,000th task not built yet"),
              [] { return !task_card_named(big_task_name(BIG_TARGET)); });
        _act(QStringLiteral("pointer onto the pill"), [this] { _x.move_to(_drag_from); });
        _act(QStringLiteral("press on the pill"), [this] { _x.left_button(true); });
        // A small first motion of (6,3) sets the drag off; the wait that follows confirms it.
        _act(QStringLiteral("first motion"), [this] { _x.move_to(_drag_from + QPoint(6, 3)); });
        _wait(QStringLiteral("drag started from the pill"), [] { return drag_running(); });

        // The wheel scrolls while the drag runs, with the pointer in the middle of the view.
        _act(QStringLiteral("pointer to the middle of the view"), [this] {
            // The pointer is moved to the middle of the viewport so that the wheel acts on the
            // view during the drag.
            QWidget *view = detail_scroll()->viewport();
            _x.move_to(view->mapToGlobal(view->rect().center()));
        });
        // Out of the edge bands the view rests: the same position on two polls in a row.
        _wait(QStringLiteral("view at rest"), [this] {
            // _scroll_before holds the value of the previous poll: the first poll compares with -1
            // and fails, and the next passes if the value is unchanged and above 0.
            const int now = detail_scroll_value();
            const bool resting = now > 0 && now == _scroll_before;
            _scroll_before = now;
            return resting;
        });
        // Three separate acts, so three notches go out on three consecutive ticks.
        for (int i = 0; i < 3; ++i)
            _act(QStringLiteral("wheel up during the drag"), [this] { _x.wheel(true); });
        // Compared with the value at rest, which the previous step left in _scroll_before.
        _wait(
            QStringLiteral("view scrolled up by the wheel"), [this] { return detail_scroll_value() < _scroll_before; },
            5000,
            [this] { return QStringLiteral("view at %1, was %2").arg(detail_scroll_value()).arg(_scroll_before); });

        // 6 px below the viewport's top edge, in the band where the view scrolls up by itself
        // during a drag.
        _act(QStringLiteral("pointer near the top edge of the view"), [this] {
            QWidget *view = detail_scroll()->viewport();
            _x.move_to(view->mapToGlobal(QPoint(view->width() / 2, 6)));
        });
        // Well inside the view, below the band where it scrolls: there the pointer lets it rest.
        _wait(
            QStringLiteral("the 4,000th task scrolled into view"),
            [] {
                // The card's top must be more than 80 px below the viewport's top, so it has come
                // well into the view.
                QWidget *card = task_card_named(big_task_name(BIG_TARGET));
                QWidget *view = detail_scroll() ? detail_scroll()->viewport() : nullptr;
                return card && view && card->mapTo(view, QPoint(0, 0)).y() > 80;
            },
            30000, [] { return QStringLiteral("view at %1").arg(detail_scroll_value()); });
        // The pointer leaves the edge band and the point becomes the start of the final motions,
        // stored in _drag_from.
        _act(QStringLiteral("pointer to the middle of the view, where it rests"), [this] {
            QWidget *view = detail_scroll()->viewport();
            _drag_from = view->mapToGlobal(view->rect().center());
            _x.move_to(_drag_from);
        });
        _wait(QStringLiteral("the 4,000th task's card under the drag"), [this] {
            const std::optional<QPoint> to = hit_point(task_card_named(big_task_name(BIG_TARGET)));
            if (to)
                _drag_to = *to;
            return to.has_value();
        });
        // Motion i goes to _drag_from + (_drag_to - _drag_from) * i / 6, from the middle of the
        // view onto the card.
        constexpr int motions = 6;
        for (int i = 1; i <= motions; ++i)
            _act(QStringLiteral("drag motion %1 onto the 4,000th task").arg(i),
                 [this, i] { _x.move_to(_drag_from + (_drag_to - _drag_from) * i / motions); });
        _act(QStringLiteral("release over the 4,000th task"), [this] { _x.left_button(false); });
        _wait(
            QStringLiteral("the 4,000th task shows the material tied to it"),
            [] {
                // Exactly one tie pill on the target card, and its text names the material.
                QWidget *pill = only(tie_pills(task_card_named(big_task_name(BIG_TARGET))));
                return pill && qobject_cast<QLabel *>(pill)->text().contains(BIG_MATERIAL);
            },
            10000,
            [] {
                return QStringLiteral("%1 tie pills").arg(tie_pills(task_card_named(big_task_name(BIG_TARGET))).size());
            });
        // The tie is checked while the drag may still be ending; this waits for it to end before
        // the file check.
        _wait(QStringLiteral("drag over"),
              [] { return !drag_running() && QGuiApplication::mouseButtons() == Qt::NoButton; });
        // The file must still hold all BIG_TASKS tasks, with the material's id on index BIG_TARGET
        // alone.
        _wait(QStringLiteral("tie saved"), [] {
            const QJsonArray tasks = saved_project(BIG_PROJECT)[QStringLiteral("tasks")].toArray();
            return tasks.size() == BIG_TASKS
                   && tasks[BIG_TARGET][QStringLiteral("material_ids")].toArray() == QJsonArray{BIG_MATERIAL_ID};
        });
    }

    // The session goes on with the keyboard alone: back to the list, into the barbecue, where a
    // second task is added, tied to the material through the pill's menu, ticked, deleted and
    // brought back with Ctrl+Z; then back to the list. Every key waits for what it did to show.
    void _keyboard_session()
    {
        // Out of the way, so that no hover picks an entry of a menu that opens under it.
        _act(QStringLiteral("pointer off the window"), [this] { _x.move_to(outside_windows()); });
        // Esc is sent only once the focus is inside the detail page, where it leads back to the
        // list.
        _wait(
            QStringLiteral("focus on the big matter's page"), [] { return focus_in_page("ProjectDetailWidget"); },
            10000, focus_name);
        // The search typed earlier stays: the list must show BIG_PROJECT alone, with the focus on
        // the list page.
        _key(QStringLiteral("Esc (back to the list)"), XInput::Key::Escape);
        _wait(
            QStringLiteral("list page, still searched for the big matter, with the focus on it"),
            [] { return listed_projects() == QStringList{BIG_PROJECT} && focus_in_page("ProjectListWidget"); }, 10000,
            [] { return QStringLiteral("listed: %1; focus: %2").arg(listed_projects().join(u", "), focus_name()); });

        // Ctrl+F must move the focus into the search field; the Esc that follows clears it.
        _key(QStringLiteral("Ctrl+F"), XInput::Key::Find);
        _wait(
            QStringLiteral("search field focused"), [] { return focused(search_field()); }, 10000, focus_name);
        _key(QStringLiteral("Esc (clears the search)"), XInput::Key::Escape);
        // After the search is cleared, all four matters are listed, sorted to match
        // listed_projects().
        QStringList all{OTHER_PROJECT, BIG_PROJECT, PROJECT, HAND_ADDED};
        all.sort();
        _wait(
            QStringLiteral("search cleared, every matter listed"),
            [=] { return search_field() && search_field()->text().isEmpty() && listed_projects() == all; }, 10000,
            [] { return QStringLiteral("listed: %1").arg(listed_projects().join(u", ")); });
        // Tab must land on the card with the smallest y, found by first_listed_card.
        _key(QStringLiteral("Tab (to the cards)"), XInput::Key::Tab);
        _wait(
            QStringLiteral("focus on the top card of the column"),
            [] { return first_listed_card() && QApplication::focusWidget() == first_listed_card(); }, 10000,
            focus_name);
        // The focus widget must be PROJECT's card itself; each Down is sent only after
        // focus_name() has changed.
        _step_keys(
            QStringLiteral("↓ to the barbecue's card"),
            [] { return project_card(PROJECT) && QApplication::focusWidget() == project_card(PROJECT); },
            [] { return XInput::Key::Down; }, [] { return QVariant(focus_name()); });
        // Enter on the focused card opens its page; the wait checks the title and the first task's
        // card.
        _key(QStringLiteral("Enter (opens the matter)"), XInput::Key::Return);
        _wait(QStringLiteral("detail page of the barbecue"), [] {
            return label_text(only(visible("ProjectDetailWidget")), QStringLiteral("pageTitle")) == PROJECT
                   && task_card_named(TASK);
        });
        // The page last had the focus on a pill of the big matter, gone now: the focus must still be in it.
        _wait(
            QStringLiteral("the focus is on the page"), [] { return focus_in_page("ProjectDetailWidget"); }, 5000,
            [] { return QVariant(focus_name()).toString(); });

        _add_task_by_keys();
        _tie_by_menu_keys();

        // Shift+Tab steps back from the material's pill until the focus is on KEYED_TASK's card.
        _step_keys(
            QStringLiteral("Shift+Tab back to the second task's card"),
            [] { return task_card_named(KEYED_TASK) && QApplication::focusWidget() == task_card_named(KEYED_TASK); },
            [] { return XInput::Key::Backtab; }, [] { return QVariant(focus_name()); });
        _key(QStringLiteral("Space (ticks the task)"), XInput::Key::Space);
        const auto progress = [] {
            auto *bar = qobject_cast<QProgressBar *>(only(visible("QProgressBar")));
            return bar ? bar->text() : QString();
        };
        // Besides the tick and the progress text, it stores the saved task in _keyed_task_saved,
        // so the object restored after the undo can be compared with it field by field.
        _wait(
            QStringLiteral("second task ticked, progress full, and saved"),
            [this, progress] {
                auto *box
                    = task_card_named(KEYED_TASK) ? task_card_named(KEYED_TASK)->findChild<QCheckBox *>() : nullptr;
                const QJsonArray tasks = saved_tasks(PROJECT);
                if (!box || !box->isChecked() || progress() != KEYED_PROGRESS || tasks.size() != 2
                    || tasks[1][QStringLiteral("completed")] != true)
                    return false;
                _keyed_task_saved = tasks[1].toObject();
                return true;
            },
            10000, [progress] { return QStringLiteral("progress text: '%1'").arg(progress()); });

        // Delete on the focused card: the card and its saved entry must go, the focus must move to
        // the first task, and the notice must offer its undo button.
        _key(QStringLiteral("Delete (deletes the task)"), XInput::Key::Delete);
        _wait(
            QStringLiteral("second task deleted and saved, the focus on the first, an undo notice"),
            [] {
                QWidget *notice = only(visible("NoticeBar"));
                auto *undo = notice ? notice->findChild<QPushButton *>() : nullptr;
                // label_text with an empty name reads the notice's first QLabel, whatever its
                // object name.
                return !task_card_named(KEYED_TASK) && saved_tasks(PROJECT).size() == 1
                       && QApplication::focusWidget() == task_card_named(TASK) && notice
                       && label_text(notice, QString()) == QStringLiteral("已删除「%1」").arg(KEYED_TASK) && undo
                       && undo->isVisible() && undo->text() == QStringLiteral("撤销");
            },
            10000,
            [] {
                return QStringLiteral("%1 saved tasks; focus: %2; notice: '%3'")
                    .arg(saved_tasks(PROJECT).size())
                    .arg(focus_name(), label_text(only(visible("NoticeBar")), QString()));
            });
        // The undo must bring back the saved task object exactly as _keyed_task_saved holds it,
        // with its tick and tie.
        _key(QStringLiteral("Ctrl+Z"), XInput::Key::Undo);
        _wait(
            QStringLiteral("second task back as it was saved: ticked and tied"),
            [this] {
                QWidget *card = task_card_named(KEYED_TASK);
                auto *box = card ? card->findChild<QCheckBox *>() : nullptr;
                QWidget *tie = only(tie_pills(card));
                const QJsonArray tasks = saved_tasks(PROJECT);
                return box && box->isChecked() && tie && qobject_cast<QLabel *>(tie)->text().contains(MATERIAL)
                       && tasks.size() == 2 && tasks[1].toObject() == _keyed_task_saved;
            },
            10000, [] { return QStringLiteral("%1 saved tasks").arg(saved_tasks(PROJECT).size()); });

        _wait(
            QStringLiteral("focus still on the page"), [] { return focus_in_page("ProjectDetailWidget"); }, 10000,
            focus_name);
        // Alt+Left leaves the page; the card's progress bar then shows KEYED_PROGRESS.
        _key(QStringLiteral("Alt+← (back to the list)"), XInput::Key::Back);
        _wait(
            QStringLiteral("list page: the barbecue's card shows both tasks done"),
            [] {
                auto *bar = project_card(PROJECT) ? project_card(PROJECT)->findChild<QProgressBar *>() : nullptr;
                return !only(visible("ProjectDetailWidget")) && bar && bar->text() == KEYED_PROGRESS;
            },
            10000, [] { return QStringLiteral("listed: %1").arg(listed_projects().join(u", ")); });
    }

    // Ctrl+N, the name typed, "无截止日期" ticked with Tab and Space, Enter.
    void _add_task_by_keys()
    {
        const QString add_task = QStringLiteral("添加任务");
        // Ctrl+N on the detail page opens the add-task dialog with its name field already focused,
        // so no click is made.
        _key(QStringLiteral("Ctrl+N"), XInput::Key::New);
        _wait(
            QStringLiteral("add-task dialog, its name field focused"), [=] { return focused(name_field(add_task)); },
            10000, focus_name);
        // No select-all or erase here: the new dialog's field must already be empty, which the
        // first wait checks.
        _type_into_empty(
            QStringLiteral("task name"), [=] { return name_field(add_task); }, KEYED_TASK);
        const auto no_deadline = [=]() -> QCheckBox * {
            QDialog *dialog = open_dialog(add_task);
            return dialog ? dialog->findChild<QCheckBox *>() : nullptr;
        };
        // One Tab from the name field must reach the checkbox; the wait confirms it before Space.
        _key(QStringLiteral("Tab (to 无截止日期)"), XInput::Key::Tab);
        _wait(
            QStringLiteral("无截止日期 focused"), [=] { return focused(no_deadline()); }, 10000, focus_name);
        _key(QStringLiteral("Space (ticks 无截止日期)"), XInput::Key::Space);
        // The ticked box must disable the date editor, which is found in the same dialog.
        _wait(QStringLiteral("无截止日期 ticked, the date editor off"), [=] {
            QDialog *dialog = open_dialog(add_task);
            auto *date = dialog ? dialog->findChild<QDateEdit *>() : nullptr;
            return no_deadline() && no_deadline()->isChecked() && date && !date->isEnabled();
        });
        _key(QStringLiteral("Enter (accepts)"), XInput::Key::Return);
        _wait_dialog_closed();
        // The dialog has closed, and the next keys need the main window active.
        _activate_main_window();
        _wait(
            QStringLiteral("card of the second task, saved after the first without a deadline"),
            [] {
                // The new task is saved second, with an empty deadline string and completed false.
                QWidget *card = task_card_named(KEYED_TASK);
                const QJsonArray tasks = saved_tasks(PROJECT);
                return card && label_text(card, QStringLiteral("taskDeadline")).isEmpty() && tasks.size() == 2
                       && tasks[0][QStringLiteral("name")] == TASK && tasks[1][QStringLiteral("name")] == KEYED_TASK
                       && tasks[1][QStringLiteral("deadline")] == QString()
                       && tasks[1][QStringLiteral("completed")] == false;
            },
            10000, [] { return QStringLiteral("%1 saved tasks").arg(saved_tasks(PROJECT).size()); });
    }

    // Tab to the material's pill, the Menu key, "关联到任务", the second task.
    void _tie_by_menu_keys()
    {
        // Tab is pressed until the focus widget is the material's pill itself.
        _step_keys(
            QStringLiteral("Tab to the material's pill"),
            [] { return pill_named(MATERIAL) && QApplication::focusWidget() == pill_named(MATERIAL); },
            [] { return XInput::Key::Tab; }, [] { return QVariant(focus_name()); });
        const QString tie_to_task = QStringLiteral("关联到任务");
        // The Menu key opens the pill's context menu; the wait looks for an entry with the text in
        // tie_to_task.
        _key(QStringLiteral("Menu key on the pill"), XInput::Key::Menu);
        _wait(QStringLiteral("the pill's menu open"), [=] { return menu_entry(open_menu(), tie_to_task); });
        // Down moves the highlight; active_entry() changing between polls shows that each press
        // took effect.
        _step_keys(
            QStringLiteral("↓ to %1").arg(tie_to_task), [=] { return active_entry() == tie_to_task; },
            [] { return XInput::Key::Down; }, [] { return QVariant(active_entry()); });
        // Right opens the submenu, which becomes the menu on top.
        _key(QStringLiteral("→ (opens the submenu)"), XInput::Key::Right);
        _wait(
            QStringLiteral("submenu of the tasks: the first ticked, the second not"),
            [=] {
                // The submenu must have exactly two entries: the first task checked, because it is
                // already tied, and the second not.
                QMenu *menu = open_menu();
                QAction *first = menu_entry(menu, TASK);
                QAction *second = menu_entry(menu, KEYED_TASK);
                return menu && menu->title() == tie_to_task && menu->actions().size() == 2 && first
                       && first->isChecked() && second && !second->isChecked();
            },
            10000,
            [] { return QStringLiteral("menu on top: '%1'").arg(open_menu() ? open_menu()->title() : QString()); });
        _step_keys(
            QStringLiteral("↓ to the second task"), [] { return active_entry() == KEYED_TASK; },
            [] { return XInput::Key::Down; }, [] { return QVariant(active_entry()); });
        // Enter triggers the highlighted entry; the menus must then close.
        _key(QStringLiteral("Enter (ties)"), XInput::Key::Return);
        _wait(QStringLiteral("menus closed"), [] { return !QApplication::activePopupWidget(); });
        _wait(
            QStringLiteral("second task shows the material, and the tie is saved"),
            [] {
                // The second task's saved material_ids must be exactly the id of the only saved
                // material, and equal to the first task's list.
                QWidget *tie = only(tie_pills(task_card_named(KEYED_TASK)));
                const QJsonArray tasks = saved_tasks(PROJECT);
                const QJsonArray materials = saved_project(PROJECT)[QStringLiteral("materials")].toArray();
                return tie && qobject_cast<QLabel *>(tie)->text().contains(MATERIAL) && tasks.size() == 2
                       && materials.size() == 1
                       && tasks[1][QStringLiteral("material_ids")].toArray()
                              == QJsonArray{materials[0][QStringLiteral("id")]}
                       && tasks[0][QStringLiteral("material_ids")] == tasks[1][QStringLiteral("material_ids")];
            },
            10000,
            [] {
                return QStringLiteral("%1 tie pills on the second task")
                    .arg(tie_pills(task_card_named(KEYED_TASK)).size());
            });
    }

    // ---- Where the focus and the hover go: steps of their own -------------------------------

    // The wheel turns with the pointer at rest over a task's card: the ✕ shows on the card that is
    // under the pointer now, and not on the one that went from under it.
    void _hover_goes_with_the_wheel()
    {
        // Climbs from the widget under the point to the nearest TaskCard ancestor; nullptr when
        // there is none.
        const auto card_at = [](QPoint global) -> QWidget * {
            QWidget *widget = QApplication::widgetAt(global);
            while (widget && !widget->inherits("TaskCard"))
                widget = widget->parentWidget();
            return widget;
        };
        // Lists the visible cards whose taskDelete child is visible.
        const auto showing_delete = [] {
            QList<QWidget *> cards;
            for (QWidget *card : visible("TaskCard"))
                if (QWidget *cross = card->findChild<QWidget *>(QStringLiteral("taskDelete"));
                    cross && cross->isVisible())
                    cards << card;
            return cards;
        };
        // Gives the scroll value, the number of cards showing their button and the task under the
        // pointer, for the timeout message.
        const auto hover_state = [=] {
            QWidget *under = card_at(QCursor::pos());
            return QStringLiteral("view at %1; %2 cards show their ✕; under the pointer: '%3'")
                .arg(detail_scroll_value())
                .arg(showing_delete().size())
                .arg(label_text(under, QStringLiteral("taskName")));
        };
        // The card is the one under the viewport's centre; its own centre must also be
        // hit-testable.
        _wait(QStringLiteral("a task's card in the middle of the view"), [this, card_at] {
            QWidget *view = detail_scroll() ? detail_scroll()->viewport() : nullptr;
            QWidget *card = view ? card_at(view->mapToGlobal(view->rect().center())) : nullptr;
            const std::optional<QPoint> p = hit_point(card);
            if (p)
                _click_at = *p;
            return p.has_value();
        });
        _act(QStringLiteral("pointer onto that card"), [this] { _x.move_to(_click_at); });
        // The list of cards showing their button must be exactly the one card under the pointer.
        _wait(
            QStringLiteral("that card shows its ✕, and no other"),
            [=] { return card_at(QCursor::pos()) && showing_delete() == QList<QWidget *>{card_at(QCursor::pos())}; },
            5000, hover_state);
        // The value is recorded in the same act that sends the notch, so the next wait compares
        // with the position just before it.
        _act(QStringLiteral("wheel down, the pointer at rest"), [this] {
            _scroll_before = detail_scroll_value();
            _x.wheel(false);
        });
        // Once the view has moved, the cards showing the button must be exactly the card now under
        // the pointer, or none when no card is there.
        _wait(
            QStringLiteral("the view scrolled; the ✕ on the card under the pointer alone"),
            [=, this] {
                if (detail_scroll_value() == _scroll_before)
                    return false;
                QWidget *under = card_at(QCursor::pos());
                return showing_delete() == (under ? QList<QWidget *>{under} : QList<QWidget *>{});
            },
            5000, hover_state);
    }

    // Back on the list after the keyboard session, the focus is on the card of the matter left.
    // There again: Esc in the title's editor cancels the edit and stays; after "+ 添加" the new pill
    // has the focus, and after "撤销" in the notice the pill brought back; Esc goes back to the
    // matter's card.
    void _focus_follows_the_user()
    {
        // True only when the focus widget is PROJECT's card itself, not a widget inside it.
        const auto on_barbecue_card
            = [] { return project_card(PROJECT) && QApplication::focusWidget() == project_card(PROJECT); };
        _wait(QStringLiteral("back from the barbecue, the focus on its card"), on_barbecue_card, 10000, focus_name);
        _key(QStringLiteral("Enter (opens the barbecue again)"), XInput::Key::Return);
        const auto title = []() -> QLabel * {
            QWidget *page = only(visible("ProjectDetailWidget"));
            return page ? page->findChild<QLabel *>(QStringLiteral("pageTitle")) : nullptr;
        };
        // The title must be on the page, read PROJECT and be hit-testable before the pointer goes
        // to it.
        _wait(QStringLiteral("detail page of the barbecue, its title clickable"), [this, title] {
            const std::optional<QPoint> p = title() && title()->text() == PROJECT ? hit_point(title()) : std::nullopt;
            if (p)
                _click_at = *p;
            return p.has_value();
        });
        _act(QStringLiteral("pointer onto the title"), [this] { _x.move_to(_click_at); });
        // Two press and release pairs on four consecutive ticks, about 10 ms apart, which counts
        // as a double-click.
        for (int i = 0; i < 2; ++i) {
            _act(QStringLiteral("double-click on the title: press"), [this] { _x.left_button(true); });
            _act(QStringLiteral("double-click on the title: release"), [this] { _x.left_button(false); });
        }
        // The editor counts only while visible, so a hidden nameEditor left on the page reads as
        // closed.
        const auto editor = []() -> QLineEdit * {
            QWidget *page = only(visible("ProjectDetailWidget"));
            auto *field = page ? page->findChild<QLineEdit *>(QStringLiteral("nameEditor")) : nullptr;
            return field && field->isVisible() ? field : nullptr;
        };
        _wait(
            QStringLiteral("the title's editor, focused"), [=] { return focused(editor()); }, 10000, focus_name);
        // The editor is cleared first, because the next step waits for it to be empty before
        // typing.
        _act(QStringLiteral("title editor: select all"), [this] { _x.tap(XInput::Key::SelectAll); });
        _act(QStringLiteral("title editor: erase"), [this] { _x.tap(XInput::Key::BackSpace); });
        _type_into_empty(QStringLiteral("title editor"), editor, QStringLiteral("改名"));
        // Esc must close the editor, keep the page and leave both the title and the saved name as
        // PROJECT.
        _key(QStringLiteral("Esc (cancels the edit)"), XInput::Key::Escape);
        _wait(
            QStringLiteral("still on the barbecue's page, its title as it was and saved so"),
            [=] {
                return !editor() && title() && title()->isVisible() && title()->text() == PROJECT
                       && saved_project(PROJECT)[QStringLiteral("name")] == PROJECT;
            },
            5000,
            [=] {
                return QStringLiteral("editor %1; title '%2'; focus: %3")
                    .arg(editor() ? QStringLiteral("open") : QStringLiteral("closed"),
                         title() ? title()->text() : QStringLiteral("(no page)"), focus_name());
            });

        const QString add_person = QStringLiteral("添加人员");
        const QString person = QStringLiteral("临时帮手");
        // True when the pill whose label starts with the person's name is the focus widget.
        const auto person_pill_focused
            = [=] { return pill_named(person) && QApplication::focusWidget() == pill_named(person); };
        const auto saved_personnel
            = [] { return saved_project(PROJECT)[QStringLiteral("personnel")].toArray().size(); };
        // The personnel section is found by its title; its add button opens a dialog whose name
        // field takes the focus.
        _click(QStringLiteral("add button of the personnel list"),
               [] { return section_add_button(QStringLiteral("人员清单")); });
        _wait(
            QStringLiteral("add-personnel dialog, its name field focused"),
            [=] { return focused(name_field(add_person)); }, 10000, focus_name);
        _type_into_empty(
            QStringLiteral("person's name"), [=] { return name_field(add_person); }, person);
        _key(QStringLiteral("Enter (accepts)"), XInput::Key::Return);
        _wait_dialog_closed();
        _activate_main_window();
        // After the dialog closes and the window is activated, the new pill must hold the focus
        // and one person must be saved.
        _wait(
            QStringLiteral("the new person's pill has the focus"),
            [=] { return person_pill_focused() && saved_personnel() == 1; }, 10000, focus_name);
        _key(QStringLiteral("Delete (deletes the person)"), XInput::Key::Delete);
        // Returns the notice's first push button only when it is visible and reads the undo text;
        // otherwise nullptr, so the click waits.
        const auto notice_button = []() -> QWidget * {
            QWidget *notice = only(visible("NoticeBar"));
            auto *button = notice ? notice->findChild<QPushButton *>() : nullptr;
            return button && button->isVisible() && button->text() == QStringLiteral("撤销") ? button : nullptr;
        };
        _wait(
            QStringLiteral("person deleted and saved, the notice offering 撤销"),
            [=] { return !pill_named(person) && saved_personnel() == 0 && notice_button(); }, 10000, focus_name);
        // A pointer click on the notice's button, unlike the Ctrl+Z used elsewhere; the
        // brought-back pill must then have the focus.
        _click(QStringLiteral("撤销 in the notice"), notice_button);
        _wait(
            QStringLiteral("the person back, saved, with the focus on its pill"),
            [=] { return person_pill_focused() && saved_personnel() == 1; }, 10000, focus_name);
        // Deleted a second time, without an undo, so the matter is left with no personnel.
        _key(QStringLiteral("Delete (deletes the person again)"), XInput::Key::Delete);
        _wait(
            QStringLiteral("no personnel again, and saved"),
            [=] { return !pill_named(person) && saved_personnel() == 0; }, 10000, focus_name);
        // Esc leaves the page and the focus must return to PROJECT's card.
        _key(QStringLiteral("Esc (back to the list)"), XInput::Key::Escape);
        _wait(QStringLiteral("list page, the focus on the barbecue's card"), on_barbecue_card, 10000, focus_name);
    }

    // ---- End of the focus and hover steps -------------------------------------------------------

    // Drags the material's pill onto the task card with the left button held all the way.
    void _tie_by_drag()
    {
        // Both the pill's label and the task card must be hit-testable on the same poll before the
        // start point is stored.
        _wait(QStringLiteral("pill and task card ready for a drag"), [this] {
            QWidget *pill = only(visible("PillWidget"));
            QWidget *label = pill ? pill->findChild<QLabel *>(QStringLiteral("pillLabel")) : nullptr;
            const std::optional<QPoint> from = hit_point(label);
            if (!from || !hit_point(task_card()))
                return false;
            _drag_from = *from;
            return true;
        });
        _act(QStringLiteral("pointer onto the pill"), [this] { _x.move_to(_drag_from); });
        _act(QStringLiteral("press on the pill"), [this] { _x.left_button(true); });
        _act(QStringLiteral("first motion"), [this] { _x.move_to(_drag_from + QPoint(6, 3)); });
        _wait(QStringLiteral("drag started from the pill"), [] { return drag_running(); });
        _wait(QStringLiteral("task card under the drag"), [this] {
            const std::optional<QPoint> to = hit_point(task_card());
            if (to)
                _drag_to = *to;
            return to.has_value();
        });
        // Motion i goes to start + (_drag_to - start) * i / 12, start being the point after the
        // first motion.
        constexpr int motions = 12;
        for (int i = 1; i <= motions; ++i)
            _act(QStringLiteral("drag motion %1").arg(i), [this, i] {
                const QPoint start = _drag_from + QPoint(6, 3);
                _x.move_to(start + (_drag_to - start) * i / motions);
            });
        _act(QStringLiteral("release over the task card"), [this] { _x.left_button(false); });
        _wait(
            QStringLiteral("task card shows the material tied to it"),
            [] {
                QWidget *pill = only(tie_pills(task_card()));
                return pill && qobject_cast<QLabel *>(pill)->text().contains(MATERIAL) && only(visible("PillWidget"));
            },
            10000, [] { return QStringLiteral("%1 tie pills").arg(tie_pills(task_card()).size()); });
        // The drop is handled inside the drag's own loop; a press before that loop has ended can be
        // swallowed by it (seen under the sanitizers, where the loop ends late).
        _wait(QStringLiteral("drag over"),
              [] { return !drag_running() && QGuiApplication::mouseButtons() == Qt::NoButton; });
    }

    // Steps a date editor to the deadline section by section with Tab / Shift+Tab and Up / Down.
    void _set_date(const std::function<QDateEdit *()> &editor)
    {
        // The editor is clicked to take the focus; Tab, Backtab, Up and Down then act on its
        // sections.
        _click(QStringLiteral("deadline editor"), editor);
        _wait(QStringLiteral("deadline editor focused"), [=] { return focused(editor()); });
        // The day first: the 15th exists in every month, so later steps never clamp it.
        struct Part {
            QString name;
            QDateTimeEdit::Section section;
            int (QDate::*field)() const;
        };
        // Sections are stepped day first, then month, then year.
        const QList<Part> parts{
            {QStringLiteral("day"), QDateTimeEdit::DaySection, &QDate::day},
            {QStringLiteral("month"), QDateTimeEdit::MonthSection, &QDate::month},
            {QStringLiteral("year"), QDateTimeEdit::YearSection, &QDate::year},
        };
        // Each part gets two key walks: one to reach its section, one to bring its value to the
        // deadline's.
        for (const auto &[name, section, field] : parts) {
            _step_keys(
                QStringLiteral("deadline: %1 section").arg(name),
                [=] { return editor() && editor()->currentSection() == section; },
                [=] {
                    // Finds the index of the wanted section and presses Tab when it lies after the
                    // current one, otherwise Backtab. When no section matches, index ends at
                    // sectionCount, which is past the current one, so Tab is chosen.
                    QDateEdit *e = editor();
                    int index = 0;
                    while (index < e->sectionCount() && e->sectionAt(index) != section)
                        ++index;
                    return index > e->currentSectionIndex() ? XInput::Key::Tab : XInput::Key::Backtab;
                },
                [=] { return QVariant(editor() ? editor()->currentSectionIndex() : -1); });
            // Up while the field is below the deadline's, Down while above. Each press is sent
            // only after the previous one has changed the date.
            _step_keys(
                QStringLiteral("deadline: %1 %2").arg(name).arg((DEADLINE.*field)()),
                [=] { return editor() && (editor()->date().*field)() == (DEADLINE.*field)(); },
                [=] { return (editor()->date().*field)() < (DEADLINE.*field)() ? XInput::Key::Up : XInput::Key::Down; },
                [=] { return QVariant(editor() ? editor()->date() : QDate()); });
        }
        // A final check on the whole date, in case a later section changed an earlier one.
        _wait(
            QStringLiteral("deadline set"), [=] { return editor() && editor()->date() == DEADLINE; }, 10000,
            [=] { return editor() ? editor()->date().toString(Qt::ISODate) : QString(); });
    }

    // Clicks into a line edit, clears it and types the text one character at a time, each one
    // confirmed in the field before the next.
    void _type(const QString &what, const std::function<QLineEdit *()> &field, const QString &text)
    {
        // The click gives the focus; select-all and BackSpace then clear whatever text was there.
        _click(what, field);
        _wait(what + QStringLiteral(" focused"), [=] { return focused(field()); });
        _act(what + QStringLiteral(": select all"), [this] { _x.tap(XInput::Key::SelectAll); });
        _act(what + QStringLiteral(": erase"), [this] { _x.tap(XInput::Key::BackSpace); });
        _type_into_empty(what, field, text);
    }

    // Types into the focused field once it is empty.
    void _type_into_empty(const QString &what, const std::function<QLineEdit *()> &field, const QString &text)
    {
        // The field must be empty first, so that the expected prefixes below match its whole text.
        _wait(what + QStringLiteral(" empty"), [=] { return field() && field()->text().isEmpty(); });
        // Characters are counted as UCS-4 code points, so a character outside the Basic
        // Multilingual Plane is typed and checked as one step.
        const QList<uint> chars = text.toUcs4();
        for (int i = 0; i < chars.size(); ++i) {
            // The first i+1 characters of the text. For example, for the text "ab" the first step
            // waits for "a" and the second for "ab".
            const QString expected = QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData()), i + 1);
            _act(what + QStringLiteral(": type ") + expected.right(1), [this, ch = chars[i]] { _x.type_char(ch); });
            _wait(
                what + QStringLiteral(" reads '%1'").arg(expected),
                [=] { return field() && field()->text() == expected; }, 5000,
                [=] { return QStringLiteral("field reads '%1'").arg(field() ? field()->text() : QString()); });
        }
    }

    // The point is found and stored by the wait, then the pointer is moved, pressed and released
    // on three later ticks.
    void _click(const QString &what, const Find &target)
    {
        _wait(what + QStringLiteral(" clickable"), [this, target] {
            const std::optional<QPoint> p = hit_point(target());
            if (p)
                _click_at = *p;
            return p.has_value();
        });
        _act(QStringLiteral("pointer onto ") + what, [this] { _x.move_to(_click_at); });
        _act(QStringLiteral("press on ") + what, [this] { _x.left_button(true); });
        _act(QStringLiteral("release on ") + what, [this] { _x.left_button(false); });
    }

    void _wait_dialog_closed()
    {
        // Any modal widget counts here, not only a dialog with a given title.
        _wait(QStringLiteral("dialog closed"), [] { return !QApplication::activeModalWidget(); });
    }

    // There is no window manager in the private X server to hand the keyboard back to the main
    // window when a dialog closes; a click would, and a keyboard-only user's desktop does.
    void _activate_main_window()
    {
        // The first visible top-level widget that inherits QMainWindow.
        const auto main_window = []() -> QWidget * {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->inherits("QMainWindow"))
                    return top;
            return nullptr;
        };
        _act(QStringLiteral("main window activated, as a window manager would"), [main_window] {
            if (QWidget *window = main_window())
                window->activateWindow();
        });
        // The step waits until QApplication's active window is the main window.
        _wait(
            QStringLiteral("main window active"),
            [main_window] { return main_window() && QApplication::activeWindow() == main_window(); }, 10000,
            focus_name);
    }

    // Presses one key at a time until done() holds, each time waiting until observe() shows that
    // the key took effect, so no press is made on a stale view.
    void _step_keys(const QString &what, const std::function<bool()> &done, const std::function<XInput::Key()> &key,
                    const std::function<QVariant()> &observe)
    {
        // Holds the value observe() gave just before the last key; empty when no key is waiting
        // for its effect.
        auto before = std::make_shared<std::optional<QVariant>>();
        _steps.append({what,
                       [=, this] {
                           // A key was sent and nothing has changed yet: wait, rather than press
                           // again on a stale view.
                           if (*before && observe() == **before)
                               return false;
                           before->reset();
                           // done() is checked only after any earlier key has shown its effect.
                           // For example, with a spin box at 1 and a target of 3: Up is sent and 1
                           // recorded; polls wait until 2 shows; Up again; once 3 shows, done()
                           // passes.
                           if (done())
                               return true;
                           *before = observe();
                           _x.tap(key());
                           return false;
                       },
                       10000, [=] { return QStringLiteral("last seen %1").arg(observe().toString()); }});
    }

    // Steps appended with the default get 10000 ms, and no extra state in the message on timeout.
    void _wait(const QString &what, const std::function<bool()> &condition, int timeout_ms = 10000,
               const std::function<QString()> &state = {})
    {
        _steps.append({what, condition, timeout_ms, state});
    }

    void _key(const QString &what, XInput::Key key)
    {
        // Captures the key by copy, since the act runs later, on a tick.
        _act(what, [this, key] { _x.tap(key); });
    }

    void _act(const QString &what, const std::function<void()> &action)
    {
        // The action runs on the first poll, which then passes, so the 1000 ms timeout is never
        // reached.
        _steps.append({what,
                       [action] {
                           action();
                           return true;
                       },
                       1000,
                       {}});
    }

    void _tick()
    {
        // Past the last step: the run has passed.
        if (_next >= _steps.size())
            return _finish(true, QString());
        const Step &step = _steps[_next];
        // At most one step completes per tick; the next step is first polled on the following
        // tick.
        if (step.poll()) {
            qInfo("[e2e] %6lld ms  %s", static_cast<long long>(_clock.elapsed()), qUtf8Printable(step.what));
            ++_next;
            _step_clock.restart();
            return;
        }
        // The step was not done this poll and has run past its own timeout, so the run ends as a
        // failure.
        if (_step_clock.elapsed() > step.timeout_ms) {
            // The message numbers steps from 1 in the order they were appended, followed by the
            // step's description.
            QString message = QStringLiteral("step %1 timed out after %2 ms: %3")
                                  .arg(_next + 1)
                                  .arg(step.timeout_ms)
                                  .arg(step.what);
            if (step.state)
                message += QStringLiteral(" (%1)").arg(step.state());
            // An open modal dialog's title is added to the message, since a stray dialog is a
            // common cause of a stuck step.
            if (QWidget *modal = QApplication::activeModalWidget())
                message += QStringLiteral(" [open dialog: %1]").arg(modal->windowTitle());
            _finish(false, message);
        }
    }

    void _finish(bool passed, const QString &message)
    {
        // Stopped first, so no further poll runs while the result is being written.
        _ticker.stop();
        // A zero soft limit means the limits were never stored, since the field starts zeroed and
        // holds a value only after getrlimit.
        if (_file_size_limit.rlim_cur != 0)
            setrlimit(RLIMIT_FSIZE, &_file_size_limit); // for the screenshot
        // The screenshot's file name depends on the outcome, and the failure text names it.
        const QString shot = QLatin1String(passed ? FINAL_SHOT : FAILURE_SHOT);
        // grabWindow(0) captures the whole screen, dialogs and menus included.
        if (QScreen *screen = QGuiApplication::primaryScreen(); screen && !_out_dir.isEmpty())
            screen->grabWindow(0).save(QDir(_out_dir).filePath(shot));
        // RESULT_FILE holds PASS, or FAIL with the message and the screenshot's name.
        QFile result(QDir(_out_dir).filePath(QLatin1String(RESULT_FILE)));
        if (result.open(QIODevice::WriteOnly | QIODevice::Truncate))
            result.write(
                (passed ? QStringLiteral("PASS\n") : QStringLiteral("FAIL\n%1\nscreenshot: %2\n").arg(message, shot))
                    .toUtf8());
        // The verdict also goes to the log, next to the step timings.
        qInfo("[e2e] %s %s", passed ? "PASS" : "FAIL", qUtf8Printable(message));
        // Ends the dialog or drag loops too, should one be open.
        QCoreApplication::exit(passed ? 0 : 1);
    }

    QString _out_dir;
    // The connection through which every pointer move, button, wheel notch and key is sent.
    XInput _x;
    QTimer _ticker;
    QElapsedTimer _clock;
    QElapsedTimer _step_clock;
    QList<Step> _steps;
    // Index of the step being polled; it only ever grows.
    qsizetype _next = 0;
    // Points handed from a wait to the acts after it, since an act cannot do its own hit test
    // without risking a miss.
    QPoint _click_at;
    QPoint _drag_from;
    QPoint _drag_to;
    // Scroll position from the previous poll, or from the moment just before a wheel notch; -1
    // until first set.
    int _scroll_before = -1;
    QJsonObject _keyed_task_saved; // the keyed task as saved once ticked, before its deletion
    rlimit _file_size_limit{};     // as it was before the disk was made to refuse writes
};

} // namespace

// Loaded through Qt's generic plugin mechanism; it creates the Driver when the key matches.
class DriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "driver_plugin.json")

public:
    QObject *create(const QString &key, const QString &out_dir) override
    {
        // Compared case-insensitively with PLUGIN_KEY; any other key gives nullptr and no Driver.
        if (key.compare(QLatin1String(PLUGIN_KEY), Qt::CaseInsensitive) != 0)
            return nullptr;
        // The text after the key becomes the output folder; _start checks that it exists.
        return new Driver(out_dir);
    }
};

#include "driver_plugin.moc"
