// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/project_document.h"
#include "pages/project_detail.h"
#include "store/settings_file.h"
#include "store/view_options.h"
#include "ui_test_support.h"
#include "widgets/dialogs.h"
#include "widgets/lazy_entry_area.h"
#include "widgets/pill.h"
#include "widgets/section.h"
#include "widgets/task_card.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDragMoveEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QUndoStack>
#include <QWheelEvent>
#include <QWindow>

#include <memory>

namespace {

// Id of the project in the fixture that OpenPage writes and loads; the helpers below look it up on
// disk by this id.
const QString TRIP = QStringLiteral("00000001");
// Names with no place to break at a word.
const QString LATIN_RUN = QStringLiteral("abcdefghij").repeated(20);
// The phrase has 12 characters, so 17 repeats give 204 and the cut leaves exactly 200, the same
// length as LATIN_RUN's 10 × 20.
const QString CHINESE_RUN = QStringLiteral("没有空格的很长很长的名字").repeated(17).left(200);
// A URL-like string with no space in it, so it too can only break inside a word.
const QString LINK
    = QStringLiteral("https://example.com/very/long/path/that/goes/on/and/on/without/any/spaces/index.html"
                     "?query=parameter&another=value&yet_another=some_more_text_here_1234567890");

// qFatal ends the run when no section has that type, so callers use the result without a null
// check.
SectionWidget *section(ProjectDetailWidget &page, const QString &kind)
{
    for (auto *s : page.findChildren<SectionWidget *>())
        if (s->section_type == kind)
            return s;
    qFatal("no section %s", qPrintable(kind));
}

// Deferred deletes are flushed first so cards removed by a rebuild are not returned next to their
// replacements; sorting by y makes index 0 the topmost card.
QList<TaskCard *> cards(ProjectDetailWidget &page)
{
    flush_deferred_deletes();
    QCoreApplication::processEvents(); // lets the rebuilt column lay out, so clicks land where a user's would
    QList<TaskCard *> found = section(page, QStringLiteral("task"))->findChildren<TaskCard *>();
    std::sort(found.begin(), found.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    return found;
}

// Null when no card carries the id, as for a deleted task or one whose card is not built.
TaskCard *card(ProjectDetailWidget &page, const QString &task_id)
{
    for (TaskCard *c : cards(page))
        if (c->task_id == task_id)
            return c;
    return nullptr;
}

// Like card(), null when the section holds no pill with that id; no layout pass runs first.
PillWidget *pill(ProjectDetailWidget &page, const QString &kind, const QString &item_id)
{
    flush_deferred_deletes();
    for (auto *p : section(page, kind)->findChildren<PillWidget *>())
        if (p->item_id == item_id)
            return p;
    return nullptr;
}

// The card's tie label texts in child order, decoration included, as the tests compare them.
QStringList tie_texts(TaskCard *c)
{
    QStringList texts;
    for (auto *label : c->findChildren<QLabel *>(QStringLiteral("assocPill")))
        texts << label->text();
    return texts;
}

// Reads the saved file, not the page, so a change counts only once written; without the project it
// returns one named "missing" with no id and no entries.
Project trip_on_disk()
{
    for (const Project &p : saved_projects())
        if (p.id == TRIP)
            return p;
    return Project{.name = QStringLiteral("missing"), .id = QString()};
}

// Which version of the file is on disk: every save puts a new file in place (a new inode), so a
// handler that writes is seen even when it writes the same bytes.
struct WriteWatch {
    // Taken when the watch is made, so only saves after that point count.
    FileStamp before = current_file_stamp();
    // Once the saves under way have ended.
    bool written() const
    {
        // Waiting first makes a save still under way count here instead of being seen by a later
        // check.
        ProjectDocument::wait_for_every_save();
        return !(current_file_stamp() == before);
    }
};

// Sends enter and drop straight to the card, with the item id as text and the kind under
// ITEM_TYPE_MIME, without a real drag.
void drop_on(TaskCard *target, const QString &item_id, const QByteArray &kind)
{
    QMimeData mime;
    mime.setText(item_id);
    // The kind bytes go in as given, so rows can pass unknown, empty or malformed kinds.
    mime.setData(QString::fromLatin1(ITEM_TYPE_MIME), kind);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Every kind the tests pass, foreign ones included, must be accepted on enter; refusing is
    // left to the drop.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The page rebuilds inside this call while the card is still running its handler.
    QApplication::sendEvent(target, &drop);
}

// What choose_in_menu saw; `shown` tells whether a menu opened at all.
struct MenuSeen {
    bool shown = false;
    QStringList entries; // of the last menu on the path, "✓" after ticked ones
};

// Follows `path` through the next context menu and its submenus by the keyboard, as a user would,
// and takes the last entry; the entries of the last menu are recorded. An unknown caption closes
// the menu.
std::shared_ptr<MenuSeen> choose_in_menu(const QStringList &path)
{
    // Shared, so the record outlives this call and the callback that fills it later.
    auto seen = std::make_shared<MenuSeen>();
    answer_next_modal([seen, path](QWidget *window) {
        auto *menu = qobject_cast<QMenu *>(window);
        // Any other window leaves `shown` false and is only closed below.
        seen->shown = menu != nullptr;
        // Entries are cleared at each level, so only the last menu reached is recorded.
        for (qsizetype level = 0; menu && level < path.size(); ++level) {
            QAction *found = nullptr;
            seen->entries.clear();
            for (QAction *action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                seen->entries << action->text() + (action->isChecked() ? QStringLiteral(" ✓") : QString());
                if (action->text() == path[level])
                    found = action;
            }
            // A caption that matches nothing, or a disabled entry, ends the walk; the menus are
            // then closed below.
            if (!found || !found->isEnabled())
                break;
            // Making the entry active and pressing Return triggers it as a user's keypress would.
            menu->setActiveAction(found);
            if (level + 1 == path.size()) {
                QTest::keyClick(menu, Qt::Key_Return);
                // Returning here skips the closing loop, as the chosen action closes the menu
                // itself.
                return;
            }
            // Right opens the entry's submenu, which becomes the menu of the next level.
            QTest::keyClick(menu, Qt::Key_Right);
            menu = found->menu();
        }
        // Closes every popup, each in turn as it becomes the active one, so a failed walk leaves
        // no menu blocking the next step.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    return seen;
}

// Answers the next dialog of that type, whatever menu opens before it: `fill` sets its fields,
// then OK. Given up after 5 s.
template <typename Dialog>
void answer_dialog(std::function<void(Dialog *)> fill)
{
    // Parented to the application so it survives the caller's return; it polls every 10 ms because
    // the dialog opens only after any menu before it has closed.
    auto *timer = new QTimer(qApp);
    QDeadlineTimer deadline(5000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fill, deadline] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        // The timer stops and deletes itself once it finds the dialog, or after 5 s with none
        // found.
        if ((dialog && dialog->isVisible()) || deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
        // Fields are filled before accept(), so the dialog hands back the filled values.
        if (dialog && dialog->isVisible()) {
            fill(dialog);
            dialog->accept();
        }
    });
    timer->start(10);
}

// Opens the inline editor by a double-click, types `typed` over the name and ends with `key`.
void edit_in_place(QLabel *label, const QString &typed, Qt::Key key)
{
    // The editor is looked up in the label's parent, where the double-click puts it.
    QTest::mouseDClick(label, Qt::LeftButton);
    auto *editor = label->parentWidget()->findChild<QLineEdit *>(QStringLiteral("nameEditor"));
    QVERIFY(editor);
    type_text(editor, typed);
    // Return keeps the typed name and Escape drops it, as renaming_the_matter_by_its_title checks.
    QTest::keyClick(editor, key);
}

// Everything a person can see of the page, section by section, widget by widget.
QStringList shown_state(ProjectDetailWidget &page)
{
    // Flushes deferred deletes so only widgets in use are described; title, bar text and value
    // come first, then each section's badge and entries.
    flush_deferred_deletes();
    QStringList lines{page.project_name_label->text(), page.progress_bar->format(),
                      QString::number(page.progress_bar->value())};
    for (const char *kind : {"task", "personnel", "material", "tool", "other"}) {
        SectionWidget *s = section(page, QString::fromLatin1(kind));
        lines << QStringLiteral("section %1 %2").arg(QLatin1String(kind), s->badge->text());
        // The entries as they stand on the page, row by row.
        QList<QWidget *> entries;
        // Hidden widgets are left out, so entries hidden by a view option do not appear.
        for (QWidget *widget : s->findChildren<QWidget *>())
            if ((qobject_cast<TaskCard *>(widget) || qobject_cast<PillWidget *>(widget)) && !widget->isHidden())
                entries.append(widget);
        // Sorting by row, then column, reads pills sharing a row from left to right.
        std::sort(entries.begin(), entries.end(),
                  [](QWidget *a, QWidget *b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
        for (QWidget *widget : std::as_const(entries)) {
            // A card gives its id, style, tick state, name and name style, its deadline and
            // completion labels, and its ties.
            if (auto *c = qobject_cast<TaskCard *>(widget)) {
                QStringList parts{c->task_id, c->styleSheet(), c->checkbox->isChecked() ? "done" : "open",
                                  c->name_label->text(), c->name_label->styleSheet()};
                for (auto *label : c->findChildren<QLabel *>())
                    if (label->objectName() == u"taskDeadline" || label->objectName() == u"taskCompletedAt")
                        parts << label->objectName() + u'=' + label->text() + u'|' + label->styleSheet();
                parts << tie_texts(c);
                lines << parts.join(u' ');
            } else if (auto *p = qobject_cast<PillWidget *>(widget)) {
                lines << QStringList{p->item_id, p->name_label->text(), p->name_label->styleSheet(),
                                     p->circle_btn->styleSheet(), p->styleSheet()}
                             .join(u' ');
            }
        }
    }
    return lines;
}

// The cards and pills of the page by the id of their entry.
QHash<QString, QWidget *> entry_widgets(ProjectDetailWidget &page)
{
    // Cards and pills share one hash, so ids are taken as unique across sections; a repeated id
    // keeps the last widget found.
    flush_deferred_deletes();
    QHash<QString, QWidget *> widgets;
    for (TaskCard *c : page.findChildren<TaskCard *>())
        widgets.insert(c->task_id, c);
    for (PillWidget *p : page.findChildren<PillWidget *>())
        widgets.insert(p->item_id, p);
    return widgets;
}

// A drag of a pill as the window gets it from the platform; the page's own widgets do the rest.
struct WindowDrag {
    // The top-level window the events go to; Qt hands them on to the widget under the point, as
    // for a drag coming from the platform.
    QWindow *window;
    // The drag carries the one material that many_tasks adds.
    std::unique_ptr<QMimeData> payload = make_pill_mime_data(QStringLiteral("m0000001"), QStringLiteral("material"));

    // Points are given in `over`'s coordinates and mapped into the window's, where the window
    // expects them.
    void move(QWidget *over, QPoint at)
    {
        QDragMoveEvent event(over->mapTo(over->window(), at), Qt::MoveAction, payload.get(), Qt::LeftButton,
                             Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    }
    void drop(QWidget *over, QPoint at)
    {
        QDropEvent event(QPointF(over->mapTo(over->window(), at)), Qt::MoveAction, payload.get(), Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    }
    void wheel(QWidget *over, QPoint at, int notches)
    {
        const QPointF local(over->mapTo(over->window(), at));
        // One wheel notch is 120 units of angle delta; a negative count turns the wheel towards
        // the user, which moves the view down.
        QWheelEvent event(local, over->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120 * notches), Qt::LeftButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
    }
};

// A matter with 60 tasks and one material, whose pill lies below all of them.
Project many_tasks()
{
    Project big{.name = QStringLiteral("很多任务"), .id = QStringLiteral("00000009")};
    // Ids pad to seven digits: i = 5 gives id "t0000005" and name "任务 6".
    for (int i = 0; i < 60; ++i)
        big.tasks.append(
            Task{.name = QStringLiteral("任务 %1").arg(i + 1), .id = QStringLiteral("t%1").arg(i, 7, 10, QChar(u'0'))});
    // Added after the tasks, so its section sits below all 60 cards.
    big.materials.append(Material{.name = QStringLiteral("绳子"), .id = QStringLiteral("m0000001")});
    return big;
}

// A matter of awkward entries, each many times over, so that most of it lies out of view: names
// long, short, CJK, Latin, mixed, markup-like, with emoji and line breaks, long runs with no place
// to break at a word; deadlines overdue, due
// and not dates; tasks with no ties, some, and so many that they wrap; pills wider than a line.
Project awkward_matter()
{
    // Twelve names, cycled through by index below.
    const QStringList names{
        QStringLiteral("短"),
        QStringLiteral("这是一个非常非常长的任务名称，").repeated(6),
        QStringLiteral("Prepare the quarterly report for the regional meeting and send it to everyone involved"),
        QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis"),
        QStringLiteral("买 3 箱 water 和 snacks"),
        QStringLiteral("<b>x</b>"),
        QStringLiteral("准备 🎉🎂 生日"),
        QStringLiteral("两行\n名字"),
        QStringLiteral("i"),
        LATIN_RUN,
        CHINESE_RUN,
        LINK,
    };
    Project p{.name = QStringLiteral("古怪的名字"), .id = QStringLiteral("0000000a")};
    // 27 entries of each item kind; i = 13 takes names[1], the long Chinese sentence.
    for (int i = 0; i < 27; ++i) {
        const QString name = names[i % names.size()];
        // Every fourth person from p1 on (p1, p5, …) is completed.
        p.personnel.append(Personnel{.name = name, .id = QStringLiteral("p%1").arg(i), .completed = i % 4 == 1});
        // Quantities run 0, 1, 2; every fifth material has no unit; materials with even i are
        // completed.
        p.materials.append(Material{.name = name,
                                    .quantity = i % 3,
                                    .unit = i % 5 == 0 ? QString() : QStringLiteral("袋"),
                                    .id = QStringLiteral("m%1").arg(i),
                                    .completed = i % 2 == 0});
        // Tool names are doubled, so their pills are the widest.
        p.tools.append(Tool{.name = name + name, .id = QStringLiteral("x%1").arg(i)});
        p.others.append(OtherItem{.name = name, .id = QStringLiteral("o%1").arg(i)});
    }
    // One extra person, p-wide, brings personnel to 28; tasks below can tie it.
    p.personnel.append(Personnel{.name = QStringLiteral("很长的人名").repeated(30), .id = QStringLiteral("p-wide")});
    // Empty, past, future, a word that is no date and an ISO week date, taken in turn by index.
    const QStringList deadlines{QString(), QStringLiteral("2020-01-01"), QStringLiteral("2099-05-05"),
                                QStringLiteral("下周五"), QStringLiteral("2099-W10-2")};
    // Ids pad to three digits, t000 to t089.
    for (int i = 0; i < 90; ++i) {
        Task task{.name = names[i % names.size()],
                  .deadline = deadlines[i % deadlines.size()],
                  .id = QStringLiteral("t%1").arg(i, 3, 10, QChar(u'0'))};
        // Tasks t003, t010, t017, … are completed, all at one fixed time.
        if (i % 7 == 3) {
            task.completed = true;
            task.completed_at = QStringLiteral("2026-03-04T05:06:07");
        }
        // Ties by i % 4: none, two, fourteen or one; i = 2 ties p2 to p15 and, at t = 0, 3, 6, 9,
        // 12, the others o0, o6, o12, o18, o24.
        const int ties = i % 4 == 0 ? 0 : i % 4 == 1 ? 2 : i % 4 == 2 ? 14 : 1;
        for (int t = 0; t < ties; ++t) {
            // Indices wrap over all 28 personnel, so i = 26 at t = 1 reaches p-wide at index 27.
            task.personnel_ids.append(p.personnel[(i + t) % p.personnel.size()].id);
            if (t % 3 == 0)
                task.other_ids.append(p.others[(i * t) % p.others.size()].id);
        }
        // Tasks with i % 4 == 3 get p-wide besides their single tie.
        if (i % 4 == 3)
            task.personnel_ids.append(QStringLiteral("p-wide"));
        p.tasks.append(task);
    }
    return p;
}

// Changes all over the awkward matter, each a step of its own: entries gone, added and changed
// above, in and below the middle of the page; cards that grow and shrink, items renamed that tasks
// tie, pills whose lines fill anew, steps undone and done again.
void change_awkward_matter(ProjectDocument &document, const Project &matter)
{
    const QString &id = matter.id;
    // Each call below is a document step of its own, so the page follows them one at a time.
    document.delete_task(id, QStringLiteral("t005"));
    // A long new name with an overdue deadline, appended at the end of the task list.
    document.add_task(id, QStringLiteral("新加的任务，名字很长很长，长到在窄的页面上要折成好几行才放得下"),
                      QStringLiteral("2020-01-01"));
    document.set_task_completed(id, QStringLiteral("t040"), true);
    // t048 had no ties (48 % 4 == 0), so fourteen at once make its card grow by several lines.
    for (int i = 0; i < 14; ++i)
        document.tie(id, QStringLiteral("t048"), Kind::personnel, matter.personnel[i].id);
    // t001 ties p1 and p2, so this removes one of its two personnel ties.
    document.untie(id, QStringLiteral("t001"), Kind::personnel, QStringLiteral("p1"));
    // p2 is tied by several tasks, whose tie labels must then show the long new name.
    document.edit_item(id, Kind::personnel, QStringLiteral("p2"),
                       ItemFields{QStringLiteral("改过的名字").repeated(9), {}, {}});
    // p3 is tied too, so its deletion touches cards as well as its own pill.
    document.delete_item(id, Kind::personnel, QStringLiteral("p3"));
    document.add_item(id, Kind::material, ItemFields{QStringLiteral("新材料"), 3, QStringLiteral("袋")});
    // m10 gets a long name and a new quantity and unit.
    document.edit_item(id, Kind::material, QStringLiteral("m10"),
                       ItemFields{QStringLiteral("很长的材料名字").repeated(8), 2, QStringLiteral("个")});
    document.delete_item(id, Kind::tool, QStringLiteral("x0"));
    document.set_item_completed(id, Kind::other, QStringLiteral("o5"), true);
    document.undo(); // o5 open again
    document.undo(); // x0 back
    document.redo(); // and gone again
    document.set_task_deadline(id, QStringLiteral("t070"), QString());
    // t080 goes from the one-letter "i" to 200 letters, so its card grows.
    document.rename_task(id, QStringLiteral("t080"), LATIN_RUN);
    // t003 goes from the long Latin word to one character, so its card shrinks.
    document.rename_task(id, QStringLiteral("t003"), QStringLiteral("短"));
}

// What a card or a pill shows, in one line.
QString entry_line(QWidget *widget)
{
    // Unlike shown_state, the line also carries object names and a pill's tooltips.
    if (auto *c = qobject_cast<TaskCard *>(widget)) {
        QStringList parts{c->task_id,
                          c->objectName(),
                          c->styleSheet(),
                          c->checkbox->isChecked() ? "done" : "open",
                          c->name_label->text(),
                          c->name_label->styleSheet()};
        for (auto *label : c->findChildren<QLabel *>())
            if (label->objectName() == u"taskDeadline" || label->objectName() == u"taskCompletedAt")
                parts << label->objectName() + u'=' + label->text() + u'|' + label->styleSheet();
        parts << tie_texts(c);
        return parts.join(u' ');
    }
    // Anything that is not a card is taken to be a pill.
    auto *p = qobject_cast<PillWidget *>(widget);
    return QStringList{p->item_id,
                       p->name_label->objectName(),
                       p->name_label->text(),
                       p->name_label->styleSheet(),
                       p->circle_btn->styleSheet(),
                       p->styleSheet(),
                       p->toolTip(),
                       p->name_label->toolTip()}
        .join(u' ');
}

QString entry_id(QWidget *widget)
{
    if (auto *c = qobject_cast<TaskCard *>(widget))
        return c->task_id;
    return qobject_cast<PillWidget *>(widget)->item_id;
}

struct SeenEntry {
    // Relative to the section, so it stays the same however far the page is scrolled.
    QRect rect; // in its section
    QString line;
};

// A section with a widget for every entry, laid out at this width: the page as it was built before.
std::unique_ptr<SectionWidget> full_section(const Project &project, const QString &kind, int width)
{
    // Builds every entry at once, the reference for the lazily built page at the same width.
    auto section = std::make_unique<SectionWidget>(QStringLiteral("清单"), kind);
    // Tie names are looked up by kind key plus id; only personnel and others are gathered, and
    // awkward_matter's tasks tie only those.
    QHash<QString, QString> names;
    visit_item_list(project, Kind::personnel, [&](const auto &items) {
        for (const auto &item : items)
            names.insert(QStringLiteral("personnel") + item.id, item.name);
    });
    visit_item_list(project, Kind::other, [&](const auto &items) {
        for (const auto &item : items)
            names.insert(QStringLiteral("other") + item.id, item.name);
    });
    if (kind == u"task") {
        for (const Task &task : project.tasks) {
            // All four tie kinds are present even when empty.
            AssociationMap ties{{QStringLiteral("personnel"), {}},
                                {QStringLiteral("material"), {}},
                                {QStringLiteral("tool"), {}},
                                {QStringLiteral("other"), {}}};
            for (const Kind tie_kind : TIE_KINDS)
                for (const QString &id : *task_id_list(task, tie_kind))
                    ties[kind_key(tie_kind)].append(TieEntry{id, names.value(kind_key(tie_kind) + id)});
            section->add_widget(new TaskCard(task.id, task.name, task.deadline, task.completed, task.completed_at, ties,
                                             section.get()));
        }
    } else {
        // `kind` must be a key that kind_from_key knows, as the result is dereferenced.
        visit_item_list(project, *kind_from_key(kind), [&](const auto &items) {
            for (const auto &item : items) {
                int quantity = 1;
                QString unit;
                // Only item types with a quantity member pass it on; the rest show a quantity of 1
                // and no unit.
                if constexpr (requires { item.quantity; }) {
                    quantity = item.quantity;
                    unit = item.unit;
                }
                section->add_widget(
                    new PillWidget(item.id, item.name, kind, quantity, unit, item.completed, section.get()));
            }
        });
    }
    // The badge shows the plain count, as an unarranged section does.
    section->set_count(int(section->widgets().size()));
    // heightForWidth gives the height the section needs at that width, as the page's layout would
    // give it.
    section->resize(width, section->heightForWidth(width));
    section->show();
    // Lets the layout place the children before their geometry is read.
    QCoreApplication::processEvents();
    return section;
}

QWidget *focused_entry()
{
    QWidget *focus = QApplication::focusWidget();
    // Null when the focus is on a checkbox, a button or nothing.
    return qobject_cast<TaskCard *>(focus) || qobject_cast<PillWidget *>(focus) ? focus : nullptr;
}

bool in_view(ProjectDetailWidget &page, QWidget *widget)
{
    // The whole widget must lie inside the viewport; a partly visible entry does not count.
    const QRect view = page.scroll->viewport()->rect();
    return view.contains(QRect(widget->mapTo(page.scroll->viewport(), QPoint(0, 0)), widget->size()));
}

// The ids of a section's entries as a person sees them, row by row, and its badge.
QStringList shown_ids(ProjectDetailWidget &page, const QString &kind)
{
    // Flushing and a layout pass first let rebuilt or rearranged entries report their new places.
    flush_deferred_deletes();
    QCoreApplication::processEvents();
    QList<QWidget *> entries;
    for (QWidget *widget : section(page, kind)->findChildren<QWidget *>())
        if ((qobject_cast<TaskCard *>(widget) || qobject_cast<PillWidget *>(widget)) && !widget->isHidden())
            entries.append(widget);
    std::sort(entries.begin(), entries.end(),
              [](QWidget *a, QWidget *b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
    QStringList ids;
    for (QWidget *widget : std::as_const(entries))
        ids << (qobject_cast<TaskCard *>(widget) ? static_cast<TaskCard *>(widget)->task_id
                                                 : static_cast<PillWidget *>(widget)->item_id);
    return ids;
}

// Tasks with every kind of deadline, some done, and materials some done.
Project view_matter()
{
    const auto task = [](const char *id, const char *deadline, bool done) {
        // Only completed tasks get a completion time.
        return Task{.name = QStringLiteral("任务") + QLatin1String(id),
                    .deadline = QString::fromUtf8(deadline),
                    .id = QLatin1String(id),
                    .completed_at = done ? std::optional<QString>(QStringLiteral("2026-01-01T08:00:00")) : std::nullopt,
                    .completed = done};
    };
    Project matter{.name = QStringLiteral("视图"), .id = QStringLiteral("v1")};
    // c and g share a date, e is a week date, d a word, b has none and f is 30 February; c and f
    // are done.
    matter.tasks = {task("a", "2026-03-10", false), task("b", "", false),           task("c", "2026-01-05", true),
                    task("d", "下周", false),       task("e", "2026-W02-1", false), task("f", "2026-02-30", true),
                    task("g", "2026-01-05", false)};
    // Materials m1 and m3 are done, m2 open.
    for (int i = 1; i <= 3; ++i)
        matter.materials.append(Material{.name = QStringLiteral("物品%1").arg(i),
                                         .quantity = 1,
                                         .id = QStringLiteral("m%1").arg(i),
                                         .completed = i != 2});
    return matter;
}

// A section's view option chosen as a click in its menu does it.
void choose_view(ProjectDetailWidget &page, const QString &kind, bool by_deadline = false)
{
    // The actions are checkable, so each call toggles its option and a second call turns it off
    // again.
    SectionWidget *s = section(page, kind);
    (by_deadline ? s->by_deadline_action : s->hide_done_action)->trigger();
}

// The page opened on the fixture at 900 × 700.
struct OpenPage {
    // Declared before the page, so it is destroyed after it and whatever the page writes on its
    // way out still has its folder.
    TempStore store;
    ProjectDetailWidget page;
    OpenPage()
    {
        store.write_fixture(QStringLiteral("detail_trip.json"));
        page.resize(900, 700);
        page.show();
        page.load_project(TRIP);
    }
};

} // namespace

class TestProjectDetail : public QObject
{
    Q_OBJECT

private slots:
    void opening_shows_the_project()
    {
        OpenPage o;
        // The markup in the name must show as literal text.
        QCOMPARE(o.page.project_name_label->text(), QStringLiteral("<b>周末露营</b>"));
        QCOMPARE(o.page.project_name_label->textFormat(), Qt::PlainText);
        // 2 of 3 is 66.7 %, shown as 66: truncated, not rounded.
        QCOMPARE(o.page.progress_bar->value(), 66);
        QCOMPARE(o.page.progress_bar->format(), QStringLiteral("任务进度: 2/3  (66%)"));
        QCOMPARE(o.page.progress_bar->text(), QStringLiteral("任务进度: 2/3  (66%)"));

        // Badge texts per section, in their fixed order.
        const QList<std::pair<QString, QString>> sections{
            {"task", "3"}, {"personnel", "1"}, {"material", "2"}, {"tool", "1"}, {"other", "1"}};
        for (const auto &[kind, count] : sections)
            QCOMPARE(section(o.page, kind)->badge->text(), count);

        QList<TaskCard *> shown = cards(o.page);
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0]->task_id, QStringLiteral("t0000001"));
        // Duplicates give two pills; the stale id gives none; kinds in their fixed order.
        QCOMPARE(tie_texts(shown[0]), (QStringList{"  张三  ✕  ", "  矿泉水  ✕  ", "  矿泉水  ✕  "}));
        QCOMPARE(tie_texts(shown[1]), (QStringList{"  矿泉水  ✕  ", "  帐篷  ✕  "}));

        // A pill's name is cut to its room once laid out; it has room enough here.
        QTRY_COMPARE(pill(o.page, "material", "m0000001")->name_label->text(), QStringLiteral("矿泉水 ×3箱"));
        QCOMPARE(pill(o.page, "material", "m0000002")->name_label->text(), QStringLiteral("零食"));
        QVERIFY(pill(o.page, "material", "m0000002")->completed());
    }

    void task_toggle_stores_and_clears_the_completion_time()
    {
        OpenPage o;
        // A click on the checkbox, as a user makes it; the file is read back afterwards.
        QTest::mouseClick(card(o.page, "t0000001")->checkbox, Qt::LeftButton);
        Task t = trip_on_disk().tasks[0];
        QVERIFY(t.completed);
        // The time is stored to the second, 19 characters as in 2026-03-04T05:06:07, or with a
        // point and six fractional digits, 26.
        QVERIFY(t.completed_at && (t.completed_at->size() == 26 || t.completed_at->size() == 19));
        QCOMPARE(o.page.progress_bar->value(), 100);
        QVERIFY(card(o.page, "t0000001")->checkbox->isChecked());

        QTest::mouseClick(card(o.page, "t0000001")->checkbox, Qt::LeftButton);
        t = trip_on_disk().tasks[0];
        QVERIFY(!t.completed);
        QVERIFY(!t.completed_at.has_value());
        // The cleared time is written as null, not left out of the file.
        QVERIFY(o.store.read().contains("\"completed_at\": null"));
    }

    void deleting_a_task_touches_no_item()
    {
        OpenPage o;
        TaskCard *doomed = card(o.page, "t0000002");
        // The delete button removes the task; materials and tools keep their counts.
        QTest::mouseClick(doomed->del_btn, Qt::LeftButton);
        const Project p = trip_on_disk();
        QCOMPARE(p.tasks.size(), 2);
        QCOMPARE(p.materials.size(), 2);
        QCOMPARE(p.tools.size(), 1);
        QCOMPARE(cards(o.page).size(), 2);
        QCOMPARE(section(o.page, "task")->badge->text(), QStringLiteral("2"));
    }

    void item_toggle_and_delete()
    {
        OpenPage o;
        QTest::mouseClick(pill(o.page, "tool", "x0000001")->circle_btn, Qt::LeftButton);
        QVERIFY(trip_on_disk().tools[0].completed);
        QVERIFY(pill(o.page, "tool", "x0000001")->completed());

        // Deleting the material drops it and the first occurrence of its id from every task.
        QTest::mouseClick(pill(o.page, "material", "m0000001")->del_btn, Qt::LeftButton);
        const Project p = trip_on_disk();
        QCOMPARE(p.materials.size(), 1);
        // One of the two occurrences is gone; the other and the stale id stay.
        QCOMPARE(p.tasks[0].material_ids, (QStringList{"gone0001", "m0000001"}));
        QCOMPARE(p.tasks[1].material_ids, QStringList());
        // The task that tied the material shows only its tool now.
        QCOMPARE(tie_texts(card(o.page, "t0000002")), QStringList{"  帐篷  ✕  "});
        QCOMPARE(section(o.page, "material")->badge->text(), QStringLiteral("1"));
    }

    void dropping_ties_the_item_once()
    {
        OpenPage o;
        // t0000003 had no tool before.
        drop_on(card(o.page, "t0000003"), QStringLiteral("x0000001"), "tool");
        flush_deferred_deletes();
        QCOMPARE(trip_on_disk().tasks[2].tool_ids, QStringList{"x0000001"});
        QCOMPARE(tie_texts(card(o.page, "t0000003")), (QStringList{"  帐篷  ✕  ", "  护照  ✕  "}));

        // Already tied: unchanged, yet the held list is written again.
        const WriteWatch watch;
        drop_on(card(o.page, "t0000003"), QStringLiteral("x0000001"), "tool");
        flush_deferred_deletes();
        // The drop changed nothing and still saved the file.
        QVERIFY(watch.written());
        QCOMPARE(trip_on_disk().tasks[2].tool_ids, QStringList{"x0000001"});

        // An id that names no item is stored all the same, and shows no pill.
        drop_on(card(o.page, "t0000003"), QStringLiteral("nothing1"), "personnel");
        flush_deferred_deletes();
        QCOMPARE(trip_on_disk().tasks[2].personnel_ids, QStringList{"nothing1"});
        QCOMPARE(tie_texts(card(o.page, "t0000003")).size(), 2);
    }

    // Kinds that name no item list; each must be turned away at the drop.
    void foreign_drops_change_nothing_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("task kind") << QByteArray("task");
        QTest::newRow("unknown kind") << QByteArray("gadget");
        QTest::newRow("empty kind") << QByteArray("");
        QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe\xc3");
    }

    void foreign_drops_change_nothing()
    {
        QFETCH(QByteArray, kind);
        OpenPage o;
        const WriteWatch watch;
        // The item id exists, so only the kind decides.
        drop_on(card(o.page, "t0000001"), QStringLiteral("x0000001"), kind);
        flush_deferred_deletes();
        QVERIFY(!watch.written());
        // No rebuild lost a card: all three are still there.
        QCOMPARE(cards(o.page).size(), 3);
    }

    void untying_removes_the_first_occurrence()
    {
        OpenPage o;
        // The card's second tie label, the second occurrence of the same material.
        QLabel *second_water = card(o.page, "t0000001")->findChildren<QLabel *>(QStringLiteral("assocPill"))[1];
        QTest::mousePress(second_water, Qt::RightButton); // any button unties
        flush_deferred_deletes();
        // A press on the second occurrence removes the first, leaving the same list the deletion
        // above left.
        QCOMPARE(trip_on_disk().tasks[0].material_ids, (QStringList{"gone0001", "m0000001"}));
        QCOMPARE(tie_texts(card(o.page, "t0000001")), (QStringList{"  张三  ✕  ", "  矿泉水  ✕  "}));
    }

    void missing_task_returns_at_once()
    {
        OpenPage o;
        const WriteWatch watch;
        TaskCard *c = card(o.page, "t0000001");
        // Emitted by hand with a task id the project lacks; the page handles them as if a card
        // sent them.
        emit c->item_dropped(QStringLiteral("nope0000"), QStringLiteral("x0000001"), QStringLiteral("tool"));
        emit c->association_removed(QStringLiteral("nope0000"), QStringLiteral("p0000001"),
                                    QStringLiteral("personnel"));
        // Neither the drop nor the untie handler saves when the task is missing.
        QVERIFY(!watch.written());

        // Other handlers still write the held list when nothing matches.
        emit c->toggled(QStringLiteral("nope0000"), true);
        QVERIFY(watch.written());
        QCOMPARE(trip_on_disk().tasks.size(), 3);
    }

    void without_a_current_project_nothing_is_written()
    {
        OpenPage o;
        // An unknown id leaves no current project, while the page keeps showing the old one.
        o.page.load_project(QStringLiteral("nope0000"));
        QCOMPARE(o.page.project_name_label->text(), QStringLiteral("<b>周末露营</b>")); // keeps what it showed
        const WriteWatch watch;
        QTest::mouseClick(card(o.page, "t0000001")->checkbox, Qt::LeftButton);
        QTest::mouseClick(pill(o.page, "tool", "x0000001")->del_btn, Qt::LeftButton);
        drop_on(card(o.page, "t0000001"), QStringLiteral("x0000001"), "tool");
        bool dialog_opened = false;
        // The returned timer is deleted after the wait so it cannot answer a dialog of a later
        // step.
        QTimer *answer = answer_next_modal([&](QWidget *w) {
            dialog_opened = true;
            w->close();
        });
        QTest::mouseClick(section(o.page, "personnel")->findChild<QPushButton *>(QStringLiteral("sectionAddBtn")),
                          Qt::LeftButton);
        // Gives a dialog time to open, were the click to open one.
        QTest::qWait(100);
        delete answer;
        // Without a project the add button opens no dialog.
        QVERIFY(!dialog_opened);
        QVERIFY(!watch.written());
    }

    void adding_through_the_dialogs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("written");
        // The name is trimmed, so the spaces around it are not stored.
        QTest::newRow("task") << "task"
                              << "  生火  " << true << true;
        QTest::newRow("task cancelled") << "task"
                                        << "生火" << false << false;
        // An ideographic space and a space count as blank and are refused.
        QTest::newRow("task blank name") << "task"
                                         << "\u3000 " << true << false;
        QTest::newRow("material") << "material"
                                  << "木炭" << true << true;
        QTest::newRow("personnel") << "personnel"
                                   << "李四" << true << true;
        QTest::newRow("other blank name") << "other"
                                          << "   " << true << false;
    }

    void adding_through_the_dialogs()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(bool, accept);
        QFETCH(bool, written);
        OpenPage o;
        const WriteWatch watch;
        answer_next_modal([&](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            // Filled by dialog type; only some item kinds have the spin box and unit combo.
            if (auto *task_dialog = qobject_cast<AddTaskDialog *>(w)) {
                task_dialog->name_edit->setText(name);
                task_dialog->no_deadline_cb->setChecked(true);
            } else if (auto *item_dialog = qobject_cast<AddItemDialog *>(w)) {
                item_dialog->name_edit->setText(name);
                // These are null for kinds without a quantity, hence the checks.
                if (item_dialog->qty_spin)
                    item_dialog->qty_spin->setValue(3);
                if (item_dialog->unit_combo)
                    item_dialog->unit_combo->setCurrentText(QStringLiteral("箱"));
            }
            // A rejected dialog must write nothing.
            accept ? dialog->accept() : dialog->reject();
        });
        QTest::mouseClick(section(o.page, kind)->findChild<QPushButton *>(QStringLiteral("sectionAddBtn")),
                          Qt::LeftButton);
        QCOMPARE(watch.written(), written);
        if (!written)
            return;
        const Project p = trip_on_disk();
        if (kind == u"task") {
            QCOMPARE(p.tasks.size(), 4);
            QCOMPARE(p.tasks.last().name, QStringLiteral("生火"));
            QCOMPARE(p.tasks.last().deadline, QString());
            QCOMPARE(cards(o.page).last()->task_id, p.tasks.last().id);
        } else if (kind == u"material") {
            QCOMPARE(p.materials.last().name, name);
            QCOMPARE(p.materials.last().quantity, 3);
            QCOMPARE(p.materials.last().unit, QStringLiteral("箱"));
            // The name with quantity and unit is set only after layout, hence the retry.
            QTRY_COMPARE(pill(o.page, kind, p.materials.last().id)->name_label->text(), QStringLiteral("木炭 ×3箱"));
        } else {
            QCOMPARE(p.personnel.last().name, name);
            QVERIFY(pill(o.page, kind, p.personnel.last().id));
        }
    }

    // After "+ 添加" and OK the keyboard goes on with the new entry, wherever it lands in a long list.
    void adding_puts_the_focus_on_the_new_entry_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("task") << "task";
        QTest::newRow("material") << "material";
        QTest::newRow("personnel") << "personnel";
    }

    void adding_puts_the_focus_on_the_new_entry()
    {
        QFETCH(QString, kind);
        TempStore store;
        // 60 tasks push the new entry of any kind far down the page.
        QVERIFY(save_projects({many_tasks()}).ok);
        ProjectDetailWidget page;
        page.resize(800, 500);
        page.show();
        page.load_project(QStringLiteral("00000009"));
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        answer_next_modal([](QWidget *w) {
            if (auto *task_dialog = qobject_cast<AddTaskDialog *>(w))
                task_dialog->name_edit->setText(QStringLiteral("新的任务"));
            else if (auto *item_dialog = qobject_cast<AddItemDialog *>(w))
                item_dialog->name_edit->setText(QStringLiteral("新的条目"));
            qobject_cast<QDialog *>(w)->accept();
        });
        QTest::mouseClick(section(page, kind)->findChild<QPushButton *>(QStringLiteral("sectionAddBtn")),
                          Qt::LeftButton);
        flush_deferred_deletes();
        const Project saved = saved_projects()[0];
        QString id;
        visit_item_list(saved, *kind_from_key(kind), [&](const auto &items) { id = items.last().id; });
        // For tasks the id is the task list's last.
        if (kind == u"task")
            id = saved.tasks.last().id;
        QWidget *entry = page.focusWidget();
        QVERIFY2(qobject_cast<TaskCard *>(entry) || qobject_cast<PillWidget *>(entry),
                 entry ? entry->metaObject()->className() : "no focus");
        QCOMPARE(entry_id(entry), id);
        // The new entry must be wholly in view, not only focused.
        QVERIFY(in_view(page, entry));
    }

    void task_with_a_deadline()
    {
        OpenPage o;
        answer_next_modal([&](QWidget *w) {
            auto *dialog = qobject_cast<AddTaskDialog *>(w);
            dialog->name_edit->setText(QStringLiteral("出发"));
            // The date is stored and shown as year-month-day.
            dialog->deadline_edit->setDate(QDate(2030, 5, 1));
            dialog->accept();
        });
        QTest::mouseClick(section(o.page, "task")->findChild<QPushButton *>(QStringLiteral("sectionAddBtn")),
                          Qt::LeftButton);
        QCOMPARE(trip_on_disk().tasks.last().deadline, QStringLiteral("2030-05-01"));
        QCOMPARE(cards(o.page).last()->deadline_label->text(), QStringLiteral("2030-05-01"));
    }

    void changes_touch_only_their_entries_and_show_what_a_fresh_page_shows_data()
    {
        QTest::addColumn<QString>("step");
        // Sorted tasks and hidden completed items: the entries' places on the page are not theirs
        // in the lists. (Tasks stay shown: several steps reach a completed one.)
        QTest::addColumn<bool>("arranged");
        // Every step runs twice: plain, and with the sections arranged.
        QStringList steps;
        for (const char *step : {"tick task",
                                 "untick task",
                                 "delete task",
                                 "add task",
                                 "tick item",
                                 "delete tied item",
                                 "add item",
                                 "tie",
                                 "untie",
                                 "undo a deletion",
                                 "rename matter",
                                 "rename task",
                                 "rename task by menu",
                                 "change deadline",
                                 "remove deadline",
                                 "edit material",
                                 "edit other by menu",
                                 "tie by menu",
                                 "untie by menu",
                                 "tie by the task's menu",
                                 "undo a tie",
                                 "undo deleting a tied item",
                                 "redo deleting a tied item",
                                 "delete an item whose twin stays",
                                 "undo deleting an item whose twin stays"})
            steps << QString::fromLatin1(step);
        for (const QString &step : std::as_const(steps))
            QTest::newRow(qPrintable(step)) << step << false;
        for (const QString &step : std::as_const(steps))
            QTest::newRow(qPrintable(step + QStringLiteral(", arranged"))) << step << true;
    }

    void changes_touch_only_their_entries_and_show_what_a_fresh_page_shows()
    {
        QFETCH(QString, step);
        QFETCH(bool, arranged);
        OpenPage o;
        // Steps with no click path call the document directly.
        ProjectDocument *document = o.page.document();
        if (arranged) {
            // Tasks sorted by deadline; completed items hidden in the four item sections.
            choose_view(o.page, "task", true);
            for (const char *kind : {"personnel", "material", "tool", "other"})
                choose_view(o.page, QString::fromLatin1(kind));
            // One of the two materials is completed, so one of two shows.
            QCOMPARE(section(o.page, "material")->badge->text(), QStringLiteral("1/2"));
            // The page writes the choices for the next one once it has shown them.
            QTRY_VERIFY(
                read_view_options(machine_settings_file(), o.store.data_dir())[kind_index(Kind::other)].hide_done);
        }
        // Only the twin steps add a second material with the first one's id.
        if (step.contains(u"twin")) {
            // A second material with the first one's id (a merged file): the ties name the first.
            QList<Project> projects = saved_projects();
            projects[0].materials.append(Material{.name = QStringLiteral("桶装水"),
                                                  .quantity = 1,
                                                  .unit = QStringLiteral("桶"),
                                                  .id = QStringLiteral("m0000001")});
            // Saved, then reloaded so the page shows both twins.
            QVERIFY(save_projects(projects).ok);
            o.page.load_project(TRIP);
        }
        // The entry that a step takes away and its undo brings back, as a new widget.
        const QString back_anew = step == u"undo a deletion" ? QStringLiteral("t0000002")
                                  : step.startsWith(u"undo deleting") || step.contains(u"twin")
                                      ? QStringLiteral("m0000001")
                                      : QString();
        // Widgets by id before the step, to check afterwards that untouched entries kept theirs.
        const QHash<QString, QWidget *> before = entry_widgets(o.page);
        // t0000001 is the one open task and t0000002 a completed one, so the first two steps tick
        // and untick.
        if (step == u"tick task")
            QTest::mouseClick(card(o.page, "t0000001")->checkbox, Qt::LeftButton);
        else if (step == u"untick task")
            QTest::mouseClick(card(o.page, "t0000002")->checkbox, Qt::LeftButton);
        else if (step == u"delete task")
            QTest::mouseClick(card(o.page, "t0000002")->del_btn, Qt::LeftButton);
        else if (step == u"add task")
            document->add_task(TRIP, QStringLiteral("生火"), QStringLiteral("2000-01-02"));
        else if (step == u"tick item")
            QTest::mouseClick(pill(o.page, "tool", "x0000001")->circle_btn, Qt::LeftButton);
        else if (step == u"delete tied item")
            QTest::mouseClick(pill(o.page, "material", "m0000001")->del_btn, Qt::LeftButton);
        else if (step == u"add item")
            document->add_item(TRIP, Kind::tool, ItemFields{QStringLiteral("锅"), 2, QStringLiteral("口")});
        else if (step == u"tie")
            drop_on(card(o.page, "t0000003"), QStringLiteral("x0000001"), "tool");
        else if (step == u"untie")
            QTest::mousePress(card(o.page, "t0000001")->findChildren<QLabel *>(QStringLiteral("assocPill"))[0],
                              Qt::LeftButton);
        else if (step == u"undo a deletion") {
            // Deleted and brought back by undo, so t0000002 returns as a new widget and is left
            // out of the identity check.
            QTest::mouseClick(card(o.page, "t0000002")->del_btn, Qt::LeftButton);
            document->undo();
        } else if (step == u"rename matter")
            edit_in_place(o.page.project_name_label, QStringLiteral("周末野营"), Qt::Key_Return);
        else if (step == u"rename task")
            edit_in_place(card(o.page, "t0000002")->name_label, QStringLiteral("订营位"), Qt::Key_Return);
        else if (step == u"rename task by menu") {
            // The answer is armed before the press, since the menu runs modally inside
            // right_press.
            choose_in_menu({QStringLiteral("重命名")});
            right_press(card(o.page, "t0000002")->name_label);
            auto *editor = card(o.page, "t0000002")->findChild<QLineEdit *>(QStringLiteral("nameEditor"));
            QVERIFY(editor);
            type_text(editor, QStringLiteral("订营位"));
            // Keypad Enter commits like Return.
            QTest::keyClick(editor, Qt::Key_Enter);
        } else if (step == u"change deadline" || step == u"remove deadline") {
            // Armed before the menu, as the dialog opens only once the menu's entry is chosen; it
            // keeps polling for 5 s.
            answer_dialog<DeadlineDialog>([step](DeadlineDialog *dialog) {
                if (step == u"remove deadline")
                    dialog->no_deadline_cb->setChecked(true);
                else
                    dialog->deadline_edit->setDate(QDate(2000, 1, 9));
            });
            choose_in_menu({QStringLiteral("修改截止日期…")});
            right_press(card(o.page, "t0000001"));
        } else if (step == u"edit material") {
            answer_dialog<AddItemDialog>([](AddItemDialog *dialog) {
                dialog->name_edit->setText(QStringLiteral("纯净水"));
                dialog->qty_spin->setValue(5);
            });
            // A double-click on a pill's name opens its edit dialog.
            QTest::mouseDClick(pill(o.page, "material", "m0000001")->name_label, Qt::LeftButton);
        } else if (step == u"edit other by menu") {
            answer_dialog<AddItemDialog>(
                [](AddItemDialog *dialog) { dialog->name_edit->setText(QStringLiteral("身份证")); });
            choose_in_menu({QStringLiteral("编辑…")});
            right_press(pill(o.page, "other", "o0000001"));
        } else if (step == u"tie by menu") {
            // 收拾行李 does not yet tie the tool, so choosing it ties.
            choose_in_menu({QStringLiteral("关联到任务"), QStringLiteral("收拾行李")});
            right_press(pill(o.page, "tool", "x0000001"));
        } else if (step == u"untie by menu") {
            // 订营地 ties the tool already, so choosing it unties.
            choose_in_menu({QStringLiteral("关联到任务"), QStringLiteral("订营地")});
            right_press(pill(o.page, "tool", "x0000001"));
        } else if (step == u"tie by the task's menu") {
            // The task's menu goes by kind, then item.
            choose_in_menu({QStringLiteral("关联物品"), QStringLiteral("人员"), QStringLiteral("张三")});
            right_press(card(o.page, "t0000003"));
        } else if (step == u"undo a tie") {
            drop_on(card(o.page, "t0000003"), QStringLiteral("x0000001"), "tool");
            document->undo();
        } else if (step.endsWith(u"deleting a tied item")) {
            QTest::mouseClick(pill(o.page, "material", "m0000001")->del_btn, Qt::LeftButton);
            document->undo();
            if (step.startsWith(u"redo"))
                document->redo();
        } else if (step.endsWith(u"an item whose twin stays")) {
            // The twin whose name the ties show goes; they show the other's.
            const QString tied = tie_texts(card(o.page, "t0000002")).first();
            // The last argument picks which same-id material goes: index 2, the one appended
            // above, when the ties show its name, else index 0.
            document->delete_item(TRIP, Kind::material, QStringLiteral("m0000001"),
                                  tied.contains(QStringLiteral("桶装水")) ? 2 : 0);
            QVERIFY(tie_texts(card(o.page, "t0000002")).first() != tied);
            if (step.startsWith(u"undo"))
                document->undo();
        }
        // A step leaves something to undo unless it was itself an undo.
        QVERIFY(document->undo_stack()->canUndo() || step.startsWith(u"undo"));
        // The text of the step on top of the undo stack, checked for the menu-driven steps.
        const QString done = document->undo_stack()->undoText();
        if (step == u"rename task by menu")
            QCOMPARE(done, QStringLiteral("重命名任务「订营地」为「订营位」"));
        else if (step == u"untie by menu")
            QCOMPARE(done, QStringLiteral("取消关联「帐篷」与任务「订营地」"));
        else if (step == u"tie by the task's menu")
            QCOMPARE(done, QStringLiteral("关联「张三」到任务「收拾行李」"));
        else if (step == u"edit other by menu")
            QCOMPARE(done, QStringLiteral("编辑其他条目「护照」"));

        // Every entry that is still there is shown by the very widget that showed it before.
        const QHash<QString, QWidget *> after = entry_widgets(o.page);
        // Counts entries present before and after, except the one brought back anew.
        int kept = 0;
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (after.contains(it.key()) && it.key() != back_anew) {
                QCOMPARE(after.value(it.key()), it.value());
                ++kept;
            }
        // At most one entry of before may be missing: the one a step deleted.
        QVERIFY(kept >= before.size() - 1);

        // And the page looks exactly like one built afresh from the file (and the same view options).
        ProjectDocument::wait_for_every_save(); // the file as the steps left it
        // A second page on the same store reads the same view options as o.page.
        ProjectDetailWidget fresh;
        fresh.resize(900, 700);
        fresh.show();
        fresh.load_project(TRIP);
        // Once both are laid out: a name is cut short only when its room is known.
        QTRY_COMPARE(shown_state(o.page), shown_state(fresh));
    }

    void renaming_the_matter_by_its_title_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("Enter keeps") << "周末野营" << int(Qt::Key_Return) << "周末野营";
        QTest::newRow("Esc drops") << "周末野营" << int(Qt::Key_Escape) << "<b>周末露营</b>";
        QTest::newRow("blank is refused") << "  " << int(Qt::Key_Return) << "<b>周末露营</b>";
    }

    void renaming_the_matter_by_its_title()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, name);
        OpenPage o;
        // The raw file before, to check that refused or dropped edits write nothing.
        const QByteArray before = o.store.read();
        edit_in_place(o.page.project_name_label, typed, Qt::Key(key));
        flush_deferred_deletes();
        QCOMPARE(trip_on_disk().name, name);
        QCOMPARE(o.page.project_name_label->text(), name);
        // The title returns in place of the editor.
        QVERIFY(!o.page.project_name_label->isHidden());
        QVERIFY(!o.page.findChild<QLineEdit *>(QStringLiteral("nameEditor")));
        // When the typed text was not kept, the file must match byte for byte.
        if (name != typed)
            QCOMPARE(o.store.read(), before); // nothing written
    }

    void tie_menus_tick_what_is_tied_and_untying_offers_undo()
    {
        OpenPage o;
        // Counts the document's notices for the whole test.
        QSignalSpy notices(o.page.document(), &ProjectDocument::notice);
        // The null last caption matches no entry, so the submenu's entries are recorded and the
        // menus closed.
        auto seen = choose_in_menu({QStringLiteral("关联到任务"), QString()});
        right_press(pill(o.page, "material", "m0000001"));
        QVERIFY(seen->shown);
        // Ticks mark the tasks that already tie this material.
        QCOMPARE(seen->entries, (QStringList{"买票 ✓", "订营地 ✓", "收拾行李"}));

        seen = choose_in_menu({QStringLiteral("关联物品"), QStringLiteral("物品"), QString()});
        right_press(card(o.page, "t0000001"));
        QCOMPARE(seen->entries, (QStringList{"矿泉水 ✓", "零食"}));

        // A ticked one unties, as a press on the tie does, and the notice offers to undo it.
        const WriteWatch watch;
        // 张三 is tied, so choosing it unties instead of tying again.
        choose_in_menu({QStringLiteral("关联物品"), QStringLiteral("人员"), QStringLiteral("张三")});
        right_press(card(o.page, "t0000001"));
        QVERIFY(watch.written());
        QCOMPARE(trip_on_disk().tasks[0].personnel_ids, QStringList());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0], (QVariantList{QStringLiteral("已取消关联「张三」与任务「买票」"), true}));

        // Untied, it shows without its tick.
        seen = choose_in_menu({QStringLiteral("关联物品"), QStringLiteral("人员"), QString()});
        right_press(card(o.page, "t0000001"));
        // The one person, now without a tick.
        QCOMPARE(seen->entries, (QStringList{"张三"}));
    }

    // Mouse users have the menus, not only the ✕ that shows on hover: "删除" comes last, set apart.
    void deleting_from_the_menus_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<QString>("notice");
        // "—" stands for a separator in the expected menu.
        QTest::newRow("task") << "task"
                              << "t0000002" << QStringList{"重命名", "修改截止日期…", "—", "关联物品", "—", "删除"}
                              << "已删除「订营地」";
        QTest::newRow("item") << "material"
                              << "m0000001" << QStringList{"编辑…", "—", "关联到任务", "—", "删除"}
                              << "已删除「矿泉水」";
    }

    void deleting_from_the_menus()
    {
        QFETCH(QString, kind);
        QFETCH(QString, id);
        QFETCH(QStringList, menu);
        QFETCH(QString, notice);
        OpenPage o;
        QSignalSpy notices(o.page.document(), &ProjectDocument::notice);
        QStringList shown;
        // Records every entry, separators as "—", and closes the menu unless its last entry is the
        // delete entry.
        answer_next_modal([&](QWidget *window) {
            auto *opened = qobject_cast<QMenu *>(window);
            for (QAction *action : opened->actions())
                shown << (action->isSeparator() ? QStringLiteral("—") : action->text());
            if (shown.last() != u"删除") {
                opened->close();
                return;
            }
            // Chooses the last entry by keyboard.
            opened->setActiveAction(opened->actions().last());
            QTest::keyClick(opened, Qt::Key_Return);
        });
        // The cast gives both branches of the conditional one type.
        right_press(kind == u"task" ? static_cast<QWidget *>(card(o.page, id)) : pill(o.page, kind, id));
        QCOMPARE(shown, menu);
        const Project saved = trip_on_disk();
        if (kind == u"task") {
            QCOMPARE(saved.tasks.size(), 2);
            QVERIFY(!card(o.page, id));
        } else {
            QCOMPARE(saved.materials.size(), 1);
            QVERIFY(!pill(o.page, kind, id));
        }
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0], (QVariantList{notice, true}));
    }

    void a_press_on_a_tie_unties_and_offers_undo()
    {
        OpenPage o;
        QSignalSpy notices(o.page.document(), &ProjectDocument::notice);
        // t0000003's only tie, the other item 护照.
        QLabel *tie = card(o.page, "t0000003")->findChild<QLabel *>(QStringLiteral("assocPill"));
        QCOMPARE(tie->toolTip(), QStringLiteral("点击取消关联"));
        QTest::mousePress(tie, Qt::LeftButton);
        QCOMPARE(trip_on_disk().tasks[2].other_ids, QStringList());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0], (QVariantList{QStringLiteral("已取消关联「护照」与任务「收拾行李」"), true}));
    }

    void edit_dialogs_start_from_the_entry()
    {
        OpenPage o;
        QString title, name, unit;
        int quantity = 0;
        answer_next_modal([&](QWidget *window) {
            auto *dialog = qobject_cast<AddItemDialog *>(window);
            // Reads what the edit dialog starts with, then rejects it.
            title = dialog->windowTitle();
            name = dialog->name_edit->text();
            quantity = dialog->qty_spin->value();
            unit = dialog->unit_combo->currentText();
            dialog->reject();
        });
        const WriteWatch watch;
        QTest::mouseDClick(pill(o.page, "material", "m0000001")->name_label, Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("编辑物品"));
        QCOMPARE(name, QStringLiteral("矿泉水"));
        QCOMPARE(quantity, 3);
        QCOMPARE(unit, QStringLiteral("箱"));

        // Accepted as it came: nothing changes, nothing is written.
        answer_dialog<AddItemDialog>([](AddItemDialog *) {});
        QTest::mouseDClick(pill(o.page, "tool", "x0000001")->name_label, Qt::LeftButton);
        answer_dialog<DeadlineDialog>([](DeadlineDialog *) {});
        choose_in_menu({QStringLiteral("修改截止日期…")});
        right_press(card(o.page, "t0000001"));
        // Unchanged dialogs write nothing and push nothing onto the undo stack.
        QVERIFY(!watch.written());
        QVERIFY(!o.page.document()->undo_stack()->canUndo());
    }

    void focus_stays_on_the_entry_after_a_tick()
    {
        OpenPage o;
        o.page.activateWindow();
        // Key events reach the focus widget only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(&o.page));
        QCheckBox *box = card(o.page, "t0000001")->checkbox;
        box->setFocus();
        // Space toggles the focused checkbox.
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(trip_on_disk().tasks[0].completed);
        flush_deferred_deletes();
        // The same checkbox widget keeps the focus after the page updates.
        QCOMPARE(QApplication::focusWidget(), box);
    }

    // Entries that move under a pointer at rest take no hover with them: the ✕ shows on the card
    // under the pointer, not on the one that went from under it.
    void the_hover_goes_with_the_pointer_data()
    {
        QTest::addColumn<bool>("scrolled");
        QTest::newRow("the view scrolls") << true;
        QTest::newRow("the list closes up") << false;
    }

    void the_hover_goes_with_the_pointer()
    {
        QFETCH(bool, scrolled);
        TempStore store;
        const Project matter = many_tasks();
        QVERIFY(save_projects({matter}).ok);
        ProjectDetailWidget page;
        page.resize(800, 500);
        page.show();
        page.load_project(matter.id);
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The fifth task's card, in view at 800 × 500.
        TaskCard *hovered = card(page, matter.tasks[4].id);
        QVERIFY(hovered && in_view(page, hovered));
        if (QGuiApplication::mouseButtons() != Qt::NoButton) // a press of an earlier test, never released
            QTest::mouseRelease(page.windowHandle(), Qt::LeftButton, {}, QPoint(1, 1));
        // Puts the real pointer on the card's centre, so the hover comes from the platform.
        QCursor::setPos(hovered->mapToGlobal(hovered->rect().center()));
        QTRY_VERIFY(hovered->del_btn->isVisible());

        if (scrolled) {
            QScrollBar *bar = page.scroll->verticalScrollBar();
            // Two card heights plus 16 pixels bring another card under the resting pointer.
            bar->setValue(bar->value() + 2 * hovered->height() + 16); // as a turn of the wheel does
        } else {
            // Deleting a task above the hovered one moves the cards below it up, so another comes
            // under the pointer.
            page.document()->delete_task(matter.id, matter.tasks[1].id);
        }
        // Walks up from the widget under the pointer to the card that holds it.
        const auto under_pointer = [] {
            QWidget *widget = QApplication::widgetAt(QCursor::pos());
            while (widget && !qobject_cast<TaskCard *>(widget))
                widget = widget->parentWidget();
            return qobject_cast<TaskCard *>(widget);
        };
        // Retried, as the hover reaches the new card only through events.
        QTRY_VERIFY(under_pointer() && under_pointer() != hovered && under_pointer()->del_btn->isVisible());
        QVERIFY(!hovered->del_btn->isVisible());
        // The pointer leaves, so that no later page finds an entry under it.
        QCursor::setPos(QPoint(-1000, -1000));
    }

    void scroll_position_survives_a_rebuild()
    {
        TempStore store;
        Project big{.name = QStringLiteral("很多任务"), .id = QStringLiteral("00000009")};
        for (int i = 0; i < 60; ++i)
            big.tasks.append(Task{.name = QStringLiteral("任务 %1").arg(i)});
        QVERIFY(save_projects({big}).ok);
        ProjectDetailWidget page;
        page.resize(800, 500);
        page.show();
        page.load_project(big.id);
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QScrollBar *bar = page.scroll->verticalScrollBar();
        // Waits until the layout makes the page tall enough to scroll to 900.
        QTRY_VERIFY(bar->maximum() > 1000);
        bar->setValue(900);
        // A card in the middle of what the view shows now.
        QList<TaskCard *> in_view = cards(page);
        // Drops cards wholly out of view, leaving those the viewport shows.
        in_view.removeIf([](TaskCard *c) { return c->visibleRegion().isEmpty(); });
        QVERIFY(in_view.size() > 3);
        // The middle one, so a jump either way would move it.
        TaskCard *target = in_view[in_view.size() / 2];
        const qsizetype at
            = std::find_if(big.tasks.cbegin(), big.tasks.cend(), [&](const Task &t) { return t.id == target->task_id; })
              - big.tasks.cbegin();
        // Far from the top of the list, so a jump to the top would show.
        QVERIFY(at > 10);
        QTest::mouseClick(target->checkbox, Qt::LeftButton);
        // Checked at once and after 50 ms, so a delayed jump shows too.
        QCOMPARE(bar->value(), 900);
        QTest::qWait(50);
        QCOMPARE(bar->value(), 900);
        // The click reached the task at the card's place in the list.
        QVERIFY(saved_projects()[0].tasks[at].completed);
    }

    void dragging_near_an_edge_scrolls_the_page()
    {
        TempStore store;
        QVERIFY(save_projects({many_tasks()}).ok);
        ProjectDetailWidget page;
        page.resize(800, 600);
        page.show();
        page.load_project(QStringLiteral("00000009"));
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QScrollBar *bar = page.scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 2000);
        // Starting at the bottom leaves room to scroll up.
        bar->setValue(bar->maximum());
        QWidget *view = page.scroll->viewport();
        WindowDrag drag{page.windowHandle()};

        // Over the pill, then at the inner border of the top band: slowly; at the very edge: fast.
        drag.move(pill(page, "material", "m0000001"), QPoint(10, 10));
        // Moves the drag to y in the viewport, waits 300 ms and returns how far the view went up.
        const auto scrolled_in = [&](int y) {
            drag.move(view, QPoint(100, y));
            const int before = bar->value();
            QTest::qWait(300);
            return before - bar->value();
        };
        const int slow = scrolled_in(46);
        const int fast = scrolled_in(1);
        // The edge must scroll more than four times as fast as the band's inner border.
        QVERIFY2(slow > 0 && fast > 4 * slow, qPrintable(QStringLiteral("%1 then %2").arg(slow).arg(fast)));
        // Past the edge, over the bar above the view: as fast as at the edge.
        drag.move(page.progress_bar, QPoint(100, 5));
        // Up to 10 s to reach the top.
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 0, 10000);
        // Out of the bands it stops; the wheel still scrolls.
        drag.move(view, QPoint(100, view->height() / 2));
        // Two notches down; the wheel scrolls even during a drag.
        drag.wheel(view, QPoint(100, view->height() / 2), -2);
        const int wheeled = bar->value();
        QVERIFY(wheeled > 0);
        // A drag resting outside the bands must not keep scrolling.
        QTest::qWait(100);
        QCOMPARE(bar->value(), wheeled);

        // Scrolled under a resting pointer, the drop goes to the card under it now.
        bar->setValue(0);
        // 20 pixels from the bottom edge, inside the bottom band.
        drag.move(view, QPoint(100, view->height() - 20));
        QTest::qWait(200);
        QVERIFY(bar->value() > 0);
        drag.move(view, QPoint(100, view->height() / 2)); // out of the band: the view rests
        // The card under the resting point, found before the drop.
        QWidget *under = view->childAt(QPoint(100, view->height() / 2));
        while (under && !qobject_cast<TaskCard *>(under))
            under = under->parentWidget();
        QVERIFY(under);
        drag.drop(view, QPoint(100, view->height() / 2));
        const QString target = qobject_cast<TaskCard *>(under)->task_id;
        const QList<Project> saved = saved_projects(); // held: a loop over a temporary's member outlives it
        // Only the card under the point gets the material.
        for (const Task &task : saved[0].tasks)
            QCOMPARE(task.material_ids, task.id == target ? QStringList{"m0000001"} : QStringList());
    }

    void a_drop_on_the_page_outside_the_cards_ties_nothing()
    {
        OpenPage o;
        QVERIFY(QTest::qWaitForWindowExposed(&o.page));
        const WriteWatch watch;
        WindowDrag drag{o.page.windowHandle()};
        // The bar lies above the scroll view, outside every card.
        drag.move(o.page.progress_bar, QPoint(5, 5));
        drag.drop(o.page.progress_bar, QPoint(5, 5));
        flush_deferred_deletes();
        QVERIFY(!watch.written());
    }

    void long_names_stay_inside_the_page_data()
    {
        QTest::addColumn<QString>("long_name");
        QTest::newRow("a Chinese sentence") << QStringLiteral("第12件很长很长的物品名称，为了看清楚换行").repeated(4);
        QTest::newRow("200 letters without a space") << LATIN_RUN;
        QTest::newRow("200 Chinese characters") << CHINESE_RUN;
        QTest::newRow("a link") << LINK;
    }

    // The matter, a task and the last of twelve long ties named alike, at the smallest window size:
    // the ties wrap inside the page, the names break where they must, and nothing of the card or
    // the sections is pushed out of view.
    void long_names_stay_inside_the_page()
    {
        QFETCH(QString, long_name);
        TempStore store;
        // The application style holds for this test's lifetime.
        const AppStyle style;
        Project matter{.name = long_name, .id = QStringLiteral("0000000a")};
        // The task ties all twelve materials; the last is named long_name.
        Task task{.name = long_name, .deadline = QStringLiteral("2030-06-01"), .id = QStringLiteral("t0000001")};
        for (int i = 0; i < 12; ++i) {
            const QString id = QStringLiteral("m%1").arg(i, 7, 10, QChar(u'0'));
            const QString name
                = i == 11 ? long_name : QStringLiteral("第%1件很长很长的物品名称，为了看清楚换行").arg(i + 1);
            matter.materials.append(Material{.name = name, .id = id});
            task.material_ids.append(id);
        }
        matter.tasks.append(task);
        QVERIFY(save_projects({matter}).ok);
        ProjectDetailWidget page;
        page.resize(800, 600);
        page.show();
        page.load_project(matter.id);
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::processEvents();

        TaskCard *c = card(page, "t0000001");
        const QWidget *view = page.scroll->viewport();
        // Retried until the card's right edge lies within the viewport's.
        QTRY_VERIFY(c->mapTo(&page, QPoint(c->width(), 0)).x() <= view->mapTo(&page, QPoint(view->width(), 0)).x());
        // Long names may not raise the page's minimum width above the window's 800.
        QVERIFY(page.minimumSizeHint().width() <= 800);
        QCOMPARE(page.width(), 800);
        QCOMPARE(page.scroll->horizontalScrollBar()->maximum(), 0);
        const auto inside_page = [&](const QWidget *widget) {
            // A widget counts only if shown and its right edge within the page.
            return widget->isVisible() && widget->mapTo(&page, QPoint(widget->width(), 0)).x() <= page.width();
        };
        // Whole, in lines no wider than its room, and given the height of all of them.
        const auto wrapped_whole = [&](const QLabel *label, const QWidget *room) {
            return inside_page(label) && label->text() == long_name
                   && label->mapTo(room, QPoint(label->width(), 0)).x() <= room->width()
                   && label->height() >= label->heightForWidth(label->width());
        };
        QVERIFY(inside_page(c->deadline_label));
        QVERIFY(wrapped_whole(c->name_label, c));
        for (auto *button : page.findChildren<QPushButton *>(QStringLiteral("sectionAddBtn")))
            QVERIFY(inside_page(button));
        QSet<int> lines;
        for (auto *tie : c->findChildren<QLabel *>(QStringLiteral("assocPill"))) {
            QVERIFY(inside_page(tie));
            lines.insert(tie->y());
        }
        // Twelve ties wrap onto at least four lines.
        QVERIFY2(lines.size() >= 4, qPrintable(QString::number(lines.size())));
        const QLabel *longest = c->findChildren<QLabel *>(QStringLiteral("assocPill")).last();
        // The longest tie is cut with an ellipsis before the ✕ decoration.
        QVERIFY2(longest->text().endsWith(QStringLiteral("…  ✕  ")), qPrintable(longest->text()));
        // The tooltip has the full name, then the hint on its own line.
        QCOMPARE(longest->toolTip(), long_name + QStringLiteral("\n点击取消关联"));
        auto *materials = section(page, QStringLiteral("material"))->findChild<LazyEntryArea *>();
        // Index 11 is the pill named long_name; ensure_built gives it a widget even out of view.
        auto *long_pill = qobject_cast<PillWidget *>(materials->ensure_built(11));
        page.scroll->ensureWidgetVisible(long_pill);
        QCoreApplication::processEvents();
        QVERIFY(inside_page(long_pill));
        // The pill's name is cut, with the full name in its label's tooltip.
        QVERIFY2(long_pill->name_label->text().contains(u'…'), qPrintable(long_pill->name_label->text()));
        QCOMPARE(long_pill->name_label->toolTip(), long_name);

        // The title takes the room between the back button and the undo button; too long for a few
        // lines there, it is cut short and shows whole in its tooltip.
        const QLabel *title = page.project_name_label;
        const auto *back = page.findChild<QPushButton *>(QStringLiteral("backBtn"));
        const auto *undo = page.findChild<QPushButton *>(QStringLiteral("undoBtn"));
        // The title lies between the back and undo buttons.
        QVERIFY(back->geometry().right() < title->x() && title->geometry().right() < undo->x());
        QCOMPARE(title->text(), long_name);
        // The label is at least as tall as its wrapped lines need.
        QVERIFY(title->height() >= title->heightForWidth(title->width()));
        QVERIFY(title->geometry().bottom() < page.progress_bar->y());
        // A tooltip help event at the title's centre, as a hover sends.
        QHelpEvent hover(QEvent::ToolTip, title->rect().center(), title->mapToGlobal(title->rect().center()));
        QCoreApplication::sendEvent(page.project_name_label, &hover);
        QTRY_COMPARE(QToolTip::text(), long_name);
        // Hides the tooltip so none stays for later tests.
        QToolTip::hideText();

        // For a look: TARNWICK_SCREENSHOTS=<folder> keeps the picture.
        if (const QString folder = qEnvironmentVariable("TARNWICK_SCREENSHOTS"); !folder.isEmpty())
            QVERIFY(page.grab().save(folder + QStringLiteral("/long_names_%1.png").arg(QTest::currentDataTag())));
    }

    void failed_save_is_reported_and_kept_in_memory()
    {
        OpenPage o;
        const QByteArray before = o.store.read();
        // A non-empty directory at the file's path plus .tmp makes the save fail.
        QVERIFY(QDir().mkpath(o.store.file() + QStringLiteral(".tmp/blocker")));
        QString warning;
        answer_next_modal([&](QWidget *box) {
            // The message box's text, read by the helper, then the box is closed.
            warning = message_text(box);
            box->close();
        });
        QTest::mouseClick(pill(o.page, "other", "o0000001")->circle_btn, Qt::LeftButton);
        // Retried, as the warning comes only once the save has failed.
        QTRY_VERIFY2(warning.startsWith(QStringLiteral("提示|保存失败：")), qPrintable(warning));
        QCOMPARE(o.store.read(), before);
        // The change stays in memory though it was not saved.
        QVERIFY(pill(o.page, "other", "o0000001")->completed());

        // Once saving works again, the held change goes to disk with the next one.
        QVERIFY(QDir(o.store.file() + QStringLiteral(".tmp")).removeRecursively());
        // This save writes the held change along with the new one.
        QTest::mouseClick(pill(o.page, "tool", "x0000001")->circle_btn, Qt::LeftButton);
        QVERIFY(trip_on_disk().others[0].completed);
        QVERIFY(trip_on_disk().tools[0].completed);
    }

    void a_lazy_page_shows_what_a_full_one_shows_data()
    {
        // Rows span widths from 380 to 1,300 pixels, with and without the application style, two
        // of them with changes made before the scroll.
        QTest::addColumn<bool>("styled");
        QTest::addColumn<int>("page_width");
        QTest::addColumn<bool>("edited");
        QTest::newRow("plain, narrower than a card can be") << false << 420 << false;
        QTest::newRow("plain, wide") << false << 1100 << false;
        QTest::newRow("styled, narrow") << true << 560 << false;
        QTest::newRow("styled, narrower than a card can be") << true << 380 << false;
        QTest::newRow("styled, middle") << true << 760 << false;
        QTest::newRow("styled, wide") << true << 1300 << false;
        QTest::newRow("plain, narrow, after changes") << false << 560 << true;
        QTest::newRow("styled, middle, after changes") << true << 760 << true;
    }

    // Scrolled from top to bottom, the page shows every entry once, in its place, as it is on a page
    // that has a widget for every entry; and it never had them all at once. So it does after
    // changes above, in and below the view, each of which the page followed by itself: the entries
    // untouched by them kept their widgets.
    void a_lazy_page_shows_what_a_full_one_shows()
    {
        QFETCH(bool, styled);
        QFETCH(int, page_width);
        QFETCH(bool, edited);
        // The style is applied only for styled rows and lasts as long as the optional.
        std::optional<AppStyle> style;
        if (styled)
            style.emplace();
        TempStore store;
        Project matter = awkward_matter();
        QVERIFY(save_projects({matter}).ok);
        ProjectDetailWidget page;
        page.resize(page_width, 600);
        page.show();
        page.load_project(matter.id);
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::processEvents();
        QScrollBar *bar = page.scroll->verticalScrollBar();
        // 90 tasks, 28 personnel and 27 each of the other three: 199 entries.
        const int entries = int(matter.tasks.size() + matter.personnel.size() + matter.materials.size()
                                + matter.tools.size() + matter.others.size());
        if (edited) {
            // A third of the way down, so the changes fall above, in and below the view.
            bar->setValue(bar->maximum() / 3);
            QCoreApplication::processEvents();
            flush_deferred_deletes();
            // QPointer turns null if a widget is deleted, so survivors can be told apart.
            QHash<QString, QPointer<QWidget>> built;
            for (QWidget *widget : page.findChildren<QWidget *>())
                if (qobject_cast<TaskCard *>(widget) || qobject_cast<PillWidget *>(widget))
                    built.insert(entry_id(widget), widget);
            QVERIFY(built.size() > 10);
            change_awkward_matter(*page.document(), matter);
            flush_deferred_deletes();
            // The three entries the changes delete.
            const QSet<QString> gone{QStringLiteral("t005"), QStringLiteral("p3"), QStringLiteral("x0")};
            for (auto it = built.cbegin(); it != built.cend(); ++it)
                if (!gone.contains(it.key()))
                    QVERIFY2(it.value() && entry_id(it.value()) == it.key(), qPrintable(it.key()));
            // The document's current state is the reference for the comparison below.
            matter = *page.document()->find_project(matter.id);
            QCoreApplication::processEvents();
        }

        QHash<QString, QHash<QString, SeenEntry>> seen; // kind -> id -> where and what
        int most_built = 0;
        // Steps a third of the viewport at a time, clamped to the maximum, ending once the maximum
        // was shown.
        for (int value = 0;; value = std::min(value + page.scroll->viewport()->height() / 3, bar->maximum())) {
            bar->setValue(value);
            QCoreApplication::processEvents();
            flush_deferred_deletes();
            int built = 0;
            for (const char *kind : {"task", "personnel", "material", "tool", "other"}) {
                SectionWidget *s = section(page, QString::fromLatin1(kind));
                for (QWidget *widget : s->findChildren<QWidget *>()) {
                    if (!qobject_cast<TaskCard *>(widget) && !qobject_cast<PillWidget *>(widget))
                        continue;
                    ++built;
                    // Built entries out of view are counted but not recorded.
                    if (widget->visibleRegion().isEmpty())
                        continue;
                    const SeenEntry entry{QRect(widget->mapTo(s, QPoint(0, 0)), widget->size()), entry_line(widget)};
                    const QString id = entry_id(widget);
                    // An entry seen at two scroll positions must have the same place and look at
                    // both.
                    if (seen[kind].contains(id)) {
                        QCOMPARE(seen[kind][id].rect, entry.rect);
                        QCOMPARE(seen[kind][id].line, entry.line);
                    }
                    seen[kind].insert(id, entry);
                }
            }
            most_built = std::max(most_built, built);
            if (value == bar->maximum())
                break;
        }
        // Never more than half built at once: with 199 entries, fewer than 99.
        QVERIFY2(most_built < entries / 2, qPrintable(QStringLiteral("%1 of %2 built").arg(most_built).arg(entries)));
        QCOMPARE(page.scroll->horizontalScrollBar()->maximum(), 0); // no name widens the page

        for (const char *kind : {"task", "personnel", "material", "tool", "other"}) {
            SectionWidget *lazy = section(page, QString::fromLatin1(kind));
            // A full section at the lazy one's width gives the reference geometry.
            const auto full = full_section(matter, QString::fromLatin1(kind), lazy->width());
            const QList<QWidget *> widgets = full->widgets();
            // Every entry of the list was seen while scrolling.
            QCOMPARE(seen[kind].size(), widgets.size());
            for (QWidget *widget : widgets) {
                const QString id = entry_id(widget);
                QVERIFY2(seen[kind].contains(id), qPrintable(id));
                const QRect rect(widget->mapTo(full.get(), QPoint(0, 0)), widget->size());
                QVERIFY2(seen[kind][id].rect == rect,
                         qPrintable(QStringLiteral("%1 %2: %3,%4 %5x%6 instead of %7,%8 %9x%10")
                                        .arg(QLatin1String(kind), id)
                                        .arg(seen[kind][id].rect.x())
                                        .arg(seen[kind][id].rect.y())
                                        .arg(seen[kind][id].rect.width())
                                        .arg(seen[kind][id].rect.height())
                                        .arg(rect.x())
                                        .arg(rect.y())
                                        .arg(rect.width())
                                        .arg(rect.height())));
                QCOMPARE(seen[kind][id].line, entry_line(widget));
            }
            // The lazy section reserves the full height, so the scroll range is the same.
            QCOMPARE(lazy->height(), full->height());
        }
    }

    // ↑/↓, Home/End and Tab reach entries that had no widget, and the view follows the focus.
    // A scroll builds what comes into view before the next paint; what lies a little ahead of the
    // view is built once the page has a rest, and what is far away goes.
    void the_view_is_built_at_once_and_the_band_ahead_at_rest()
    {
        TempStore store;
        Project matter = awkward_matter();
        // 1,500 more materials make the material section far taller than the view.
        for (int i = 0; i < 1500; ++i)
            matter.materials.append(
                Material{.name = QStringLiteral("材料%1").arg(i), .id = QStringLiteral("mm%1").arg(i)});
        QVERIFY(save_projects({matter}).ok);
        ProjectDetailWidget page;
        page.resize(900, 600);
        page.show();
        page.load_project(matter.id);
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *area = section(page, QStringLiteral("material"))->findChild<LazyEntryArea *>();
        QVERIFY(area);
        QScrollBar *bar = page.scroll->verticalScrollBar();
        QWidget *viewport = page.scroll->viewport();
        // The viewport's rect in the area's coordinates, stretched up and down.
        const auto band = [&](int above, int below) {
            QRect view(area->mapFrom(viewport, QPoint(0, 0)), viewport->size());
            return view.adjusted(0, -above, 0, below);
        };
        // Indices of entries meeting the region that have no widget, as a readable list.
        const auto unbuilt_in = [&](const QRect &where) {
            QStringList missing;
            for (int i = 0; i < area->count(); ++i)
                if (area->entry_rect(i).intersects(where) && !area->widget_at(i))
                    missing << QString::number(i);
            return missing.join(u' ');
        };
        const auto built_outside = [&](const QRect &where) {
            int count = 0;
            for (int i = 1; i < area->count() - 1; ++i) // the ends stay for Tab
                count += area->widget_at(i) && !area->entry_rect(i).intersects(where) ? 1 : 0;
            return count;
        };
        // Where the material area begins in the scrolled content.
        const int top_of_area = area->mapTo(page.scroll->widget(), QPoint(0, 0)).y();
        // Steps of one and three viewport heights, then 40 px, then one again: big jumps and a
        // small move.
        for (const int step : {viewport->height(), viewport->height() * 3, 40, viewport->height()}) {
            // The max puts the first step already inside the material area.
            bar->setValue(std::max(bar->value(), top_of_area) + step);
            // Nothing has run since: the view has its widgets already.
            QCOMPARE(unbuilt_in(band(0, 0)), QString());
            // At rest (a slow machine may need many turns for it).
            QTRY_COMPARE(unbuilt_in(band(viewport->height() / 2, viewport->height() / 2)), QString());
            // At rest, widgets farther than 1.5 viewport heights plus 50 px from the view are
            // gone.
            QTRY_COMPARE(built_outside(band(3 * viewport->height() / 2 + 50, 3 * viewport->height() / 2 + 50)), 0);
        }
    }

    void the_keyboard_crosses_into_entries_never_built()
    {
        TempStore store;
        Project matter = awkward_matter();
        QVERIFY(save_projects({matter}).ok);
        ProjectDetailWidget page;
        page.resize(800, 600); // the window at its least: room for the tallest card
        page.show();
        page.load_project(matter.id);
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        const auto expect_focus = [&](const QString &id) {
            QWidget *entry = focused_entry();
            QVERIFY2(entry && entry_id(entry) == id, qPrintable(entry ? entry_id(entry) : QStringLiteral("none")));
            QVERIFY2(in_view(page, entry), qPrintable(entry_id(entry)));
        };

        // Tab as the reason, as the keyboard would give it.
        card(page, "t000")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        expect_focus(QStringLiteral("t089"));
        QVERIFY(!card(page, "t010")); // the top is far away now
        for (int i = 88; i >= 70; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
            expect_focus(matter.tasks[i].id);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        expect_focus(QStringLiteral("t000"));
        for (int i = 1; i <= 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            expect_focus(matter.tasks[i].id);
        }
        // Tab from a task goes to the next task.
        for (int i = 21; i <= 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            expect_focus(matter.tasks[i].id);
        }
        // From the last task on to the next list's menu and add buttons, then into its pills, and back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        expect_focus(QStringLiteral("t089"));
        // After the last task, Tab goes to the personnel section's menu button, then its add
        // button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("sectionMenuBtn"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("sectionAddBtn"));
        // All 28 people, p-wide included, in list order.
        for (const Personnel &person : matter.personnel) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            expect_focus(person.id);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        expect_focus(matter.personnel.first().id);
        for (int i = 0; i < 3; ++i) // the add and menu buttons between
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        expect_focus(QStringLiteral("t089"));
        for (int i = 88; i >= 60; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            expect_focus(matter.tasks[i].id);
        }

        // Space ticks the focused entry and the focus stays; Delete hands it to the next one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(saved_projects()[0].tasks[60].completed, !matter.tasks[60].completed);
        flush_deferred_deletes();
        expect_focus(matter.tasks[60].id);
        // Deletes t060; the focus goes to the task after it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        flush_deferred_deletes();
        expect_focus(matter.tasks[61].id);
    }

    // An undone or redone change to an entry far out of view brings it into view, showing the change.
    void undo_brings_the_changed_entry_into_view()
    {
        TempStore store;
        Project matter = awkward_matter();
        // A unique name, so the tie menu can choose this task.
        matter.tasks[30].name = QStringLiteral("远处的任务");
        QVERIFY(save_projects({matter}).ok);
        ProjectDetailWidget page;
        page.resize(800, 500);
        page.show();
        page.load_project(matter.id);
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // A change high up, whose undo will be far out of view.
        QTest::mouseClick(card(page, "t001")->checkbox, Qt::LeftButton);
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus(); // a focused entry is kept, wherever it is
        QScrollBar *bar = page.scroll->verticalScrollBar();
        // At the bottom, t001 has no card any more.
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        flush_deferred_deletes();
        QVERIFY(!card(page, "t001"));

        page.document()->undo();
        flush_deferred_deletes();
        TaskCard *undone = card(page, "t001");
        QVERIFY(undone && in_view(page, undone));
        // Undo shows the change: unticked.
        QVERIFY(!undone->checkbox->isChecked());

        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        flush_deferred_deletes();
        page.document()->redo();
        flush_deferred_deletes();
        TaskCard *redone = card(page, "t001");
        QVERIFY(redone && in_view(page, redone));
        QVERIFY(redone->checkbox->isChecked());

        // A tie made from a pill's menu to a task far away: undone and redone, its card comes into view.
        page.scroll->ensureWidgetVisible(pill(page, "personnel", "p0"));
        QCoreApplication::processEvents();
        flush_deferred_deletes();
        QVERIFY(!card(page, "t030"));
        choose_in_menu({QStringLiteral("关联到任务"), QStringLiteral("远处的任务")});
        right_press(pill(page, "personnel", "p0"));
        // Retried until the tie is in the file.
        QTRY_VERIFY(saved_projects()[0].tasks[30].personnel_ids.contains(QStringLiteral("p0")));
        // The tie label text, ✕ decoration included.
        const QString tie = QStringLiteral("  %1  \u2715  ").arg(matter.personnel[0].name);
        // The tie itself brings the task into view, showing it.
        flush_deferred_deletes();
        QVERIFY(card(page, "t030") && in_view(page, card(page, "t030")));
        QVERIFY(tie_texts(card(page, "t030")).contains(tie));
        page.document()->undo();
        flush_deferred_deletes();
        QVERIFY(card(page, "t030") && in_view(page, card(page, "t030")));
        const qsizetype before = tie_texts(card(page, "t030")).count(tie); // other items share the name
        // Away from t030 again before redo.
        page.scroll->ensureWidgetVisible(pill(page, "personnel", "p0"));
        QCoreApplication::processEvents();
        page.document()->redo();
        flush_deferred_deletes();
        QVERIFY(card(page, "t030") && in_view(page, card(page, "t030")));
        QCOMPARE(tie_texts(card(page, "t030")).count(tie), before + 1);
    }

    // Hiding the completed entries and sorting the tasks by deadline, as a person sees them: the
    // entries in order, the badges; the file and the undo history stay as they were.
    void hide_and_sort_show_in_order_and_write_nothing()
    {
        TempStore store;
        QVERIFY(save_projects({view_matter()}).ok);
        // The raw file, to compare at the end.
        const QByteArray bytes = store.read();
        const WriteWatch watch;
        ProjectDetailWidget page;
        page.resize(900, 700);
        page.show();
        page.load_project(QStringLiteral("v1"));
        const QStringList file_order{"a", "b", "c", "d", "e", "f", "g"};
        QCOMPARE(shown_ids(page, "task"), file_order);
        // Nothing arranged on opening.
        QVERIFY(!page.section_arranged(Kind::task));

        // The menu opens from the keyboard on its button: the Menu key, and Shift+F10.
        QToolButton *button = section(page, "task")->menu_btn;
        QCOMPARE(button->objectName(), QStringLiteral("sectionMenuBtn"));
        QCOMPARE(button->toolTip(), QStringLiteral("显示选项"));
        // Reachable by Tab.
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
        button->setFocus();
        auto seen = choose_in_menu({QStringLiteral("按截止日期排序")});
        // The Menu key on the focused button opens the menu.
        QTest::keyClick(button, Qt::Key_Menu);
        QVERIFY(seen->shown);
        QCOMPARE(seen->entries, (QStringList{"隐藏已完成", "按截止日期排序"}));
        // Dated by date (a week date is a date; one day in file order), then the rest in file order:
        // no deadline, one that is no date ("下周"), an impossible day.
        const QStringList sorted{"c", "e", "g", "a", "b", "d", "f"};
        // e is Monday of ISO week 2 of 2026, 5 January, the day of c and g, so the three keep file
        // order; a follows on 10 March, then b, d and f in file order.
        QCOMPARE(shown_ids(page, "task"), sorted);
        QCOMPARE(section(page, "task")->badge->text(), QStringLiteral("7"));
        QVERIFY(page.section_arranged(Kind::task));

        seen = choose_in_menu({QStringLiteral("隐藏已完成")});
        // Shift+F10 opens the same menu.
        QTest::keyClick(button, Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY(seen->shown);
        QCOMPARE(seen->entries, (QStringList{"隐藏已完成", "按截止日期排序 ✓"}));
        // c and f are done and hidden: five of seven show.
        QCOMPARE(shown_ids(page, "task"), (QStringList{"e", "g", "a", "b", "d"}));
        QCOMPARE(section(page, "task")->badge->text(), QStringLiteral("5/7"));

        // An item section offers hiding alone.
        seen = choose_in_menu({QStringLiteral("隐藏已完成")});
        QTest::keyClick(section(page, "material")->menu_btn, Qt::Key_Menu);
        QCOMPARE(seen->entries, QStringList{"隐藏已完成"});
        // m1 and m3 are done, leaving m2.
        QCOMPARE(shown_ids(page, "material"), QStringList{"m2"});
        QCOMPARE(section(page, "material")->badge->text(), QStringLiteral("1/3"));
        QVERIFY(page.section_arranged(Kind::material));
        QVERIFY(!page.section_arranged(Kind::tool));

        // A second trigger turns sorting off while hiding stays on.
        choose_view(page, "task", true);
        QCOMPARE(shown_ids(page, "task"), (QStringList{"a", "b", "d", "e", "g"}));
        choose_view(page, "task");
        choose_view(page, "material");
        QCOMPARE(shown_ids(page, "task"), file_order);
        QCOMPARE(section(page, "task")->badge->text(), QStringLiteral("7"));
        QCOMPARE(shown_ids(page, "material"), (QStringList{"m1", "m2", "m3"}));
        QCOMPARE(section(page, "material")->badge->text(), QStringLiteral("3"));
        QVERIFY(!page.section_arranged(Kind::task));

        // Arranging writes neither the file nor anything to undo.
        QVERIFY(!watch.written());
        QCOMPARE(store.read(), bytes);
        QVERIFY(!page.document()->undo_stack()->canUndo());
    }

    // In a section that hides and sorts, each change finds its entry's place: a tick hides it, its
    // undo brings it back where the order puts it, a new deadline moves it, and what a person does
    // to an entry reaches that entry even among twins.
    void changes_follow_the_arranged_order()
    {
        TempStore store;
        QVERIFY(save_projects({view_matter()}).ok);
        ProjectDetailWidget page;
        page.resize(900, 700);
        page.show();
        page.load_project(QStringLiteral("v1"));
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        ProjectDocument *document = page.document();
        // Hides completed tasks, so c and f go.
        choose_view(page, "task");
        QCOMPARE(shown_ids(page, "task"), (QStringList{"a", "b", "d", "e", "g"}));

        // A tick hides the task; its undo shows it again in file order, focused.
        card(page, "d")->setFocus();
        QTest::keyClick(card(page, "d"), Qt::Key_Space);
        QVERIFY(saved_projects()[0].tasks[3].completed);
        QCOMPARE(shown_ids(page, "task"), (QStringList{"a", "b", "e", "g"}));
        QCOMPARE(section(page, "task")->badge->text(), QStringLiteral("4/7"));
        // The tick hid d, and the focus moved to another entry.
        QVERIFY(focused_entry()); // the focus went on to a neighbour
        document->undo();
        QCOMPARE(shown_ids(page, "task"), (QStringList{"a", "b", "d", "e", "g"}));
        // Undo shows d in file order and gives it the focus.
        QCOMPARE(focused_entry(), card(page, "d"));
        // Redone, it hides again, and nothing takes the focus to it.
        document->redo();
        QCOMPARE(shown_ids(page, "task"), (QStringList{"a", "b", "e", "g"}));
        QVERIFY(!card(page, "d"));
        // Unticked elsewhere (a completed task shows nowhere here), it comes back in its place.
        document->set_task_completed(QStringLiteral("v1"), QStringLiteral("c"), false);
        QCOMPARE(shown_ids(page, "task"), (QStringList{"a", "b", "c", "e", "g"}));
        QCOMPARE(section(page, "task")->badge->text(), QStringLiteral("5/7"));
        // A new task that is done already changes only the badge.
        document->add_task(QStringLiteral("v1"), QStringLiteral("新"), QString());
        const QString added = saved_projects()[0].tasks.last().id;
        document->set_task_completed(QStringLiteral("v1"), added, true);
        QCOMPARE(shown_ids(page, "task"), (QStringList{"a", "b", "c", "e", "g"}));
        // Eight tasks now, five shown.
        QCOMPARE(section(page, "task")->badge->text(), QStringLiteral("5/8"));

        // Sorted too: a new deadline moves the task, a deadline that is no date puts it among the
        // undated in file order.
        choose_view(page, "task", true);
        // Sorted with d and f hidden: the three of 5 January, then a, then b.
        QCOMPARE(shown_ids(page, "task"), (QStringList{"c", "e", "g", "a", "b"}));
        document->set_task_deadline(QStringLiteral("v1"), QStringLiteral("a"), QStringLiteral("2025-12-31"));
        // 31 December 2025 puts a first.
        QCOMPARE(shown_ids(page, "task"), (QStringList{"a", "c", "e", "g", "b"}));
        document->set_task_deadline(QStringLiteral("v1"), QStringLiteral("e"), QStringLiteral("明天"));
        // A word as deadline puts e among the undated, after b by file order.
        QCOMPARE(shown_ids(page, "task"), (QStringList{"a", "c", "g", "b", "e"}));
        // The page shows what one opened afresh shows.
        ProjectDocument::wait_for_every_save(); // the file as the steps left it
        ProjectDetailWidget fresh;
        fresh.resize(900, 700);
        fresh.show();
        fresh.load_project(QStringLiteral("v1"));
        QTRY_COMPARE(shown_state(page), shown_state(fresh));

        // Twins: the same id twice, the later one first by date. Each card's delete button deletes
        // its own task, the one at its place in the file.
        Project twins = view_matter();
        twins.tasks
            = {Task{.name = QStringLiteral("后"), .deadline = QStringLiteral("2026-05-01"), .id = QStringLiteral("t")},
               Task{.name = QStringLiteral("先"), .deadline = QStringLiteral("2026-01-01"), .id = QStringLiteral("t")}};
        QVERIFY(save_projects({twins}).ok);
        page.load_project(QStringLiteral("v1"));
        QList<TaskCard *> shown = cards(page);
        QCOMPARE(shown.size(), 2);
        // 先 sorts first, though second in the file.
        QCOMPARE(shown[0]->name_label->text(), QStringLiteral("先"));
        QTest::mouseClick(shown[0]->del_btn, Qt::LeftButton);
        QCOMPARE(saved_projects()[0].tasks.size(), 1);
        // The button deleted 先, its own task at file index 1, not the first task with the id.
        QCOMPARE(saved_projects()[0].tasks[0].name, QStringLiteral("后"));
        QCOMPARE(cards(page).size(), 1);
    }

    // The choices are this machine's for the data folder: a page made later (the next start) shows
    // them, for every matter; another data folder has its own.
    void view_options_are_kept_per_data_folder()
    {
        TempStore store;
        QVERIFY(save_projects({view_matter()}).ok);
        {
            ProjectDetailWidget page;
            page.load_project(QStringLiteral("v1"));
            choose_view(page, "task", true);
            // Written once the page has shown it; the next choice is written as the page goes.
            QTRY_VERIFY(
                read_view_options(machine_settings_file(), store.data_dir())[kind_index(Kind::task)].by_deadline);
            choose_view(page, "material");
        }
        // In the settings of this machine, not in the data folder.
        QVERIFY(QFileInfo::exists(store.base() + QStringLiteral("/config/tarnwick/settings.ini")));
        QVERIFY(!QFileInfo::exists(store.data_dir() + QStringLiteral("/settings.ini")));
        const ViewOptions kept = read_view_options(machine_settings_file(), store.data_dir());
        // Sort alone for tasks, hiding alone for materials, defaults for tools.
        QVERIFY((kept[kind_index(Kind::task)] == SectionView{.hide_done = false, .by_deadline = true}));
        QVERIFY((kept[kind_index(Kind::material)] == SectionView{.hide_done = true}));
        QVERIFY((kept[kind_index(Kind::tool)] == SectionView{}));

        ProjectDetailWidget later;
        later.resize(900, 700);
        later.show();
        later.load_project(QStringLiteral("v1"));
        // The kept sort; completed tasks show, as task hiding is off.
        QCOMPARE(shown_ids(later, "task"), (QStringList{"c", "e", "g", "a", "b", "d", "f"}));
        QCOMPARE(shown_ids(later, "material"), QStringList{"m2"});
        QCOMPARE(section(later, "material")->badge->text(), QStringLiteral("1/3"));
        QVERIFY(section(later, "task")->by_deadline_action->isChecked());
        QVERIFY(section(later, "material")->hide_done_action->isChecked());
        QVERIFY(!section(later, "task")->hide_done_action->isChecked());

        // Every matter of the folder is shown so.
        Project other = view_matter();
        other.id = QStringLiteral("v2");
        // a and c swap places in the file; by date the order is still c, e, g, a, then b, d, f in
        // file order.
        other.tasks.swapItemsAt(0, 2);
        QVERIFY(save_projects({view_matter(), other}).ok);
        later.load_project(QStringLiteral("v2"));
        QCOMPARE(shown_ids(later, "task"), (QStringList{"c", "e", "g", "a", "b", "d", "f"}));
        QCOMPARE(section(later, "material")->badge->text(), QStringLiteral("1/3"));

        // Another data folder starts with everything shown in file order.
        QTemporaryDir elsewhere;
        // A new data folder has no stored options.
        set_data_dir(elsewhere.path());
        QVERIFY(save_projects({view_matter()}).ok);
        ProjectDetailWidget there;
        there.resize(900, 700);
        there.show();
        there.load_project(QStringLiteral("v1"));
        QCOMPARE(shown_ids(there, "task"), (QStringList{"a", "b", "c", "d", "e", "f", "g"}));
        QVERIFY(!there.section_arranged(Kind::material));
        // Restores the store's folder for later tests.
        set_data_dir(store.data_dir());
    }
};

QTEST_MAIN(TestProjectDetail)
#include "test_project_detail.moc"
