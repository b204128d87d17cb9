// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/project_document.h"
#include "pages/project_list.h"
#include "ui_test_support.h"
#include "widgets/clock.h"
#include "widgets/dialogs.h"
#include "widgets/lazy_entry_area.h"
#include "widgets/overview_button.h"
#include "widgets/project_card.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <memory>

namespace {

// The area that holds the column's cards.
LazyEntryArea *column_area(const ProjectListWidget &page)
{
    // Relies on the card area being item 0 of card_layout; qobject_cast yields null when that
    // widget is of another type, which expect_column checks before using it.
    return qobject_cast<LazyEntryArea *>(page.card_layout->itemAt(0)->widget());
}

// What a person sees in the column, after the replaced cards are really gone.
void expect_column(const ProjectListWidget &page, const QStringList &names)
{
    // The area for the cards, then what the search found inside the matters, then a stretch.
    QLayout *layout = page.card_layout;
    // Exactly three items, so any extra widget or leftover card added straight to the layout fails
    // here.
    QCOMPARE(layout->count(), 3);
    QVERIFY(column_area(page));
    QCOMPARE(layout->itemAt(1)->widget()->objectName(), QStringLiteral("searchHits"));
    QVERIFY2(layout->itemAt(2)->spacerItem(), "the column ends in a stretch");
    QCOMPARE(card_names(page), names);
    // The area's own entry count must agree with the names, whether or not every entry has a built
    // card.
    QCOMPARE(column_area(page)->count(), names.size());
    // Cards that went may wait for their deletion, but none of them shows.
    int visible = 0;
    // A card that was never shown also reports isHidden, but only one hidden by an explicit hide()
    // carries WA_WState_ExplicitShowHide, so only such cards are left out of the count. For
    // example, two matching names plus one filtered-out card that was hidden gives 2.
    for (ProjectCard *card : page.findChildren<ProjectCard *>())
        visible += card->isHidden() && card->testAttribute(Qt::WA_WState_ExplicitShowHide) ? 0 : 1;
    QCOMPARE(visible, names.size());
}

// Names of the saved projects in the order saved_projects returns them, for comparing against
// expected lists.
QStringList names_on_disk()
{
    QStringList names;
    for (const Project &project : saved_projects())
        names << project.name;
    return names;
}

// Waits until the window is exposed, so that later geometry, focus and scrolling checks see a
// laid-out page; 800x600 unless the test asks for another size.
void show_page(ProjectListWidget &page, QSize size = QSize(800, 600))
{
    page.resize(size);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
}

// Filled in by the callback of choose_from_menu; shown stays false if no menu appeared, which
// callers check with QVERIFY.
struct MenuSeen {
    bool shown = false;
    QStringList actions;
    QWidget *parent = nullptr;
};

// Picks `caption` in the next context menu; an empty caption dismisses it with Escape.
std::shared_ptr<MenuSeen> choose_from_menu(const QString &caption)
{
    // Shared between the caller and the queued callback, so the test can read what the callback
    // recorded after the menu has closed.
    auto seen = std::make_shared<MenuSeen>();
    answer_next_modal([seen, caption](QWidget *window) {
        auto *menu = qobject_cast<QMenu *>(window);
        // Any other modal window is closed so the test does not block on it, and shown stays false
        // for the caller to catch.
        if (!menu) {
            window->close();
            return;
        }
        seen->shown = true;
        seen->parent = menu->parentWidget();
        QAction *chosen = nullptr;
        // Separators are skipped, so actions lists only the captions a person can pick.
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            seen->actions << action->text();
            // If two actions share the caption, the later one is the one clicked.
            if (action->text() == caption)
                chosen = action;
        }
        // A real click at the centre of the action's rectangle, so the menu triggers it the same
        // way a mouse would.
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            QTest::keyClick(menu, Qt::Key_Escape);
    });
    return seen;
}

// Filled in by the callback of answer_new_project, read by the test once the dialog is gone.
struct DialogSeen {
    bool shown = false;
    QString title;
    QWidget *parent = nullptr;
};

// Types `typed` into the next new-project dialog, then presses OK or Cancel.
std::shared_ptr<DialogSeen> answer_new_project(const QString &typed, bool accept)
{
    auto seen = std::make_shared<DialogSeen>();
    answer_next_modal([seen, typed, accept](QWidget *window) {
        // Only a NewProjectDialog is answered; any other modal window is closed and leaves shown
        // false.
        auto *dialog = qobject_cast<NewProjectDialog *>(window);
        if (!dialog) {
            window->close();
            return;
        }
        seen->shown = true;
        seen->title = dialog->windowTitle();
        seen->parent = dialog->parentWidget();
        type_text(dialog->name_edit, typed);
        auto *box = dialog->findChild<QDialogButtonBox *>();
        // The dialog's first button box; OK or Cancel is clicked depending on accept, after the
        // name was typed.
        QTest::mouseClick(box->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    return seen;
}

// Found by object name, the same name that page_is_built_as_laid_out checks.
void press_new_project(ProjectListWidget &page)
{
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("newProjectBtn")), Qt::LeftButton);
}

// Every message box that opens while this lives, answered with its OK button.
class MessageBoxLog
{
public:
    // A snapshot of one box taken before it is answered, so the fields stay readable after the box
    // is gone.
    struct Box {
        QString title;
        QString text;
        QWidget *parent;
        QMessageBox::StandardButtons buttons;
    };

    MessageBoxLog()
    {
        // Polls the active modal widget, which picks up boxes run modally inside a click, since
        // the timer fires from the box's own event loop. Only a visible QMessageBox is logged; one
        // without an OK button is closed instead.
        QObject::connect(&poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            boxes << Box{box->windowTitle(), box->text(), box->parentWidget(), box->standardButtons()};
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->close();
        });
        // Polled every 10 ms while the log lives.
        poll.start(10);
    }

    // In the order the boxes were seen; an empty list means no box opened.
    QList<Box> boxes;

private:
    // Owned by the log; when it is destroyed the timer and its connection go too, so no later box
    // is answered.
    QTimer poll;
};

// A long list with names that wrap in every way a name can, and runs that break only inside a word.
QList<Project> long_list(int count)
{
    // Eleven names; the loop below cycles through them and appends " i", so every name in the list
    // differs from the others. For example, i = 13 gives names[2] plus " 13", that is "<b>x</b>
    // 13".
    const QStringList names = {
        QStringLiteral("露营"),
        QStringLiteral("A rather long English name that wraps over more than one line of a card at this width"),
        QStringLiteral("<b>x</b>"),
        QStringLiteral("周末带孩子去郊外露营需要提前准备的帐篷睡袋炊具和一些零食以及急救药品清单"),
        QStringLiteral("x"),
        QStringLiteral("Ünïcödé 混合 mixed ÅÄÖ 名称 and a few more words"),
        QStringLiteral("two\nlines"),
        QStringLiteral("Supercalifragilisticexpialidociousnessandsomemorelettersthatneverbreak"),
        QStringLiteral("abcdefghij").repeated(20),
        QStringLiteral("没有空格的很长很长的名字").repeated(17).left(200),
        QStringLiteral("https://example.com/very/long/path/that/goes/on/and/on/without/any/spaces/index.html"
                       "?query=parameter&another=value&yet_another=some_more_text_here_1234567890"),
    };
    QList<Project> projects;
    for (int i = 0; i < count; ++i)
        projects.append(Project(names[i % names.size()] + QStringLiteral(" %1").arg(i)));
    return projects;
}

// Found by object name; null if the page has no such label.
QLabel *empty_hint(const ProjectListWidget &page)
{
    return page.findChild<QLabel *>(QStringLiteral("emptyHint"));
}

QScrollArea *scroll_of(const ProjectListWidget &page)
{
    return page.findChild<QScrollArea *>(QStringLiteral("projectScroll"));
}

// Cards that a person can see in the scroll area now, top to bottom.
QList<ProjectCard *> cards_in_view(const ProjectListWidget &page)
{
    // Each card's rectangle is mapped into viewport coordinates and kept when it overlaps the
    // viewport at all, so a card cut by the edge still counts.
    QWidget *viewport = scroll_of(page)->viewport();
    QList<ProjectCard *> cards;
    for (ProjectCard *card : column_cards(page))
        if (card->isVisible() && QRect(card->mapTo(viewport, QPoint()), card->size()).intersects(viewport->rect()))
            cards << card;
    return cards;
}

ProjectCard *focused_card()
{
    // Null when nothing has focus or the focus is on a widget that is not a card.
    return qobject_cast<ProjectCard *>(QApplication::focusWidget());
}

// Fails a card that paints anywhere but at its place in the column.
class PaintWhereLaidOut : public QObject
{
public:
    // The filter is installed on the whole application so every card's paint events pass through
    // it; the destructor removes it again.
    explicit PaintWhereLaidOut(const ProjectListWidget &page)
        : _page(page)
    {
        qApp->installEventFilter(this);
    }
    ~PaintWhereLaidOut() override { qApp->removeEventFilter(this); }

    int paints = 0;
    QStringList misplaced;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only paint events sent to a ProjectCard are looked at; everything else passes through.
        auto *card = event->type() == QEvent::Paint ? qobject_cast<ProjectCard *>(watched) : nullptr;
        if (!card)
            return false;
        ++paints;
        const LazyEntryArea *area = column_area(_page);
        // A card not in the area (index below zero) or painted with a geometry other than its
        // entry's rectangle is recorded by name. The event is never consumed, so painting goes on
        // as normal.
        if (const int at = area->index_of(card); at < 0 || area->entry_rect(at) != card->geometry())
            misplaced << card_name(card);
        return false;
    }

private:
    // Held by reference, so the page must outlive the spy; the test declares the page first so the
    // spy is destroyed before it.
    const ProjectListWidget &_page;
};

} // namespace

// Each private slot is run as one test by QTEST_MAIN; a slot ending in _data supplies the rows for
// the slot of the same name.
class TestProjectList : public QObject
{
    Q_OBJECT

private slots:
    void page_is_built_as_laid_out()
    {
        TempStore store;
        ProjectListWidget page;
        // Checked before the page is shown: an empty store still gives the area, the search-hit
        // widget and the stretch.
        expect_column(page, {});
        QVERIFY(!store.exists()); // reading creates nothing

        auto *title = page.findChild<QLabel *>(QStringLiteral("pageTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("待办事情管理"));
        QCOMPARE(title->textFormat(), Qt::PlainText);
        QVERIFY(page.findChild<ClockWidget *>(QStringLiteral("clock")));
        auto *button = page.findChild<QPushButton *>(QStringLiteral("newProjectBtn"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("+ 新建待办事情"));
        QCOMPARE(page.search_edit->placeholderText(), QStringLiteral("搜索待办事情..."));
        QVERIFY(page.search_edit->isClearButtonEnabled());
        auto *scroll = page.findChild<QScrollArea *>(QStringLiteral("projectScroll"));
        QVERIFY(scroll);
        QVERIFY(scroll->widgetResizable());
        QCOMPARE(scroll->widget(), page.card_container);
        QCOMPARE(page.card_container->layout(), page.card_layout);
        QCOMPARE(page.card_layout->spacing(), 12);

        auto *rows = qobject_cast<QVBoxLayout *>(page.layout());
        QVERIFY(rows);
        QCOMPARE(rows->contentsMargins(), QMargins(24, 16, 24, 16));
        QCOMPARE(rows->spacing(), 16);
        QCOMPARE(rows->count(), 4); // and at the foot, the way into the archive
        auto *top_bar = qobject_cast<QHBoxLayout *>(rows->itemAt(0)->layout());
        QVERIFY(top_bar);
        QCOMPARE(top_bar->itemAt(0)->widget(), title);
        // The spacer pushes the remaining top-bar widgets to the right edge.
        QVERIFY(top_bar->itemAt(1)->spacerItem());
        // Then the way to the deadlines, the undo and redo buttons, and the clock at the right.
        QCOMPARE(top_bar->itemAt(2)->widget(), static_cast<QWidget *>(page.overview_button));
        QCOMPARE(top_bar->itemAt(3)->widget()->objectName(), QStringLiteral("undoBtn"));
        QCOMPARE(top_bar->itemAt(4)->widget()->objectName(), QStringLiteral("redoBtn"));
        QVERIFY(qobject_cast<ClockWidget *>(top_bar->itemAt(5)->widget()));
        auto *action_row = qobject_cast<QHBoxLayout *>(rows->itemAt(1)->layout());
        QVERIFY(action_row);
        QCOMPARE(action_row->spacing(), 12);
        QCOMPARE(action_row->itemAt(0)->widget(), button);
        QCOMPARE(action_row->itemAt(1)->widget(), page.search_edit);
        // Stretch 1 lets the search field take the width the button leaves.
        QCOMPARE(action_row->stretch(1), 1);
        QCOMPARE(rows->itemAt(2)->widget(), scroll);
        // Stretch 1 lets the scroll area take the height the bars and the foot leave.
        QCOMPARE(rows->stretch(2), 1);
    }

    void search_filters_by_name_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        // The names as list_search.json is expected to hold them, in that order; every row expects
        // its matches in this same order.
        const QStringList all{"Abc 计划", "搬家", "xABCx", "ab c", "İstanbul 行程", "Mist", "b and c"};
        // Spaces alone trim to nothing, so every name stays.
        QTest::newRow("only spaces") << "   " << all;
        QTest::newRow("ABC with spaces around, any case, file order") << "  ABC  " << QStringList{"Abc 计划", "xABCx"};
        // Only the ends are trimmed, so "b c" matches "ab c" but not "b and c".
        QTest::newRow("a space inside is part of the text") << "b c" << QStringList{"ab c"};
        QTest::newRow("Chinese") << "搬家" << QStringList{"搬家"};
        // The match may span the Latin and Chinese parts of a name.
        QTest::newRow("Chinese after Latin") << "c 计" << QStringList{"Abc 计划"};
        // Full lower-casing turns İ into i + U+0307 on both sides ...
        QTest::newRow("dotted capital I") << "İST" << QStringList{"İstanbul 行程"};
        // ... so a plain "ist" is not inside "i̇stanbul".
        QTest::newRow("plain i does not match dotted I") << "ist" << QStringList{"Mist"};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }

    void search_filters_by_name()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        // The İ rows rely on Qt giving the full mapping, not the one-letter one.
        QCOMPARE(QStringLiteral("İ").toLower(), QStringLiteral("i\u0307"));

        TempStore store;
        store.write_fixture(QStringLiteral("list_search.json"));
        ProjectListWidget page;
        show_page(page);
        type_text(page.search_edit, typed);
        // The field keeps exactly what was typed; only the filter trims it.
        QCOMPARE(page.search_edit->text(), typed);
        expect_column(page, shown);
    }

    void clear_button_shows_all_again()
    {
        TempStore store;
        store.write_fixture(QStringLiteral("list_search.json"));
        ProjectListWidget page;
        show_page(page);
        type_text(page.search_edit, QStringLiteral("搬家"));
        expect_column(page, {"搬家"});

        // The line edit's clear button is a child QToolButton; the visible one is taken, as it
        // shows only while there is text.
        QToolButton *clear = nullptr;
        for (QToolButton *button : page.search_edit->findChildren<QToolButton *>()) {
            if (button->isVisible())
                clear = button;
        }
        QVERIFY(clear);
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(page.search_edit->text(), QString());
        // Clearing brings back every name in the file order, without a refresh.
        expect_column(page, {"Abc 计划", "搬家", "xABCx", "ab c", "İstanbul 行程", "Mist", "b and c"});
    }

    void typing_filters_in_memory_and_refresh_keeps_the_filter()
    {
        TempStore store;
        store.write_fixture(QStringLiteral("list_search.json"));
        ProjectListWidget page;
        show_page(page);
        type_text(page.search_edit, QStringLiteral("abc"));
        expect_column(page, {"Abc 计划", "xABCx"});

        // The file changes under the page; the space typed next re-filters only the list already
        // in memory, so the new file is not yet seen.
        store.write_fixture(QStringLiteral("list_refresh.json"));
        type_text(page.search_edit, QStringLiteral(" ")); // the same filter once trimmed, from the list in memory
        expect_column(page, {"Abc 计划", "xABCx"});

        page.refresh();
        // The field still holds the trailing space typed before; refresh rereads the file without
        // touching the search text.
        QCOMPARE(page.search_edit->text(), QStringLiteral("abc "));
        expect_column(page, {"ABC 新", "xABCx"});
    }

    void empty_column_says_how_to_begin_or_what_matched_nothing()
    {
        TempStore store;
        ProjectListWidget page;
        show_page(page);
        QVERIFY(empty_hint(page)->isVisible());
        QCOMPARE(empty_hint(page)->text(), QStringLiteral("还没有待办事情，点击「+ 新建待办事情」开始"));
        // Where a person sees it: inside the column, as wide as the column allows, all of it.
        const QRect hint = empty_hint(page)->geometry();
        // Wider than half the container, at least as tall as its size hint so no wrapped line is
        // cut off, and inside the container's rectangle; the message prints the actual geometry on
        // failure.
        QVERIFY2(hint.width() > page.card_container->width() / 2
                     && hint.height() >= empty_hint(page)->sizeHint().height()
                     && page.card_container->rect().contains(hint),
                 qPrintable(QStringLiteral("hint at %1,%2 %3x%4")
                                .arg(hint.x())
                                .arg(hint.y())
                                .arg(hint.width())
                                .arg(hint.height())));

        store.write_fixture(QStringLiteral("list_search.json"));
        page.refresh();
        QVERIFY(!empty_hint(page)->isVisible());
        // The spaces around the search text are left out of the message below.
        type_text(page.search_edit, QStringLiteral(" 没有这个 "));
        QVERIFY(empty_hint(page)->isVisible());
        QCOMPARE(empty_hint(page)->text(), QStringLiteral("没有名称包含「没有这个」的待办事情"));
        // Clearing the filter shows the cards again and hides the hint.
        page.search_edit->clear();
        QVERIFY(!empty_hint(page)->isVisible());
    }

    void replaced_cards_go_by_deferred_deletion()
    {
        TempStore store;
        store.write_fixture(QStringLiteral("list_search.json"));
        ProjectListWidget page;
        show_page(page);
        // A QPointer turns null once the card is destroyed, which is how the checks below tell
        // deferred deletion apart from hiding.
        const QPointer<ProjectCard> old_card = column_cards(page).first();
        // Filtered out: out of the column and hidden, kept for the next keystroke.
        type_text(page.search_edit, QStringLiteral("x"));
        // Flushed so that a card scheduled with deleteLater would be gone by the next check.
        flush_deferred_deletes();
        QVERIFY(old_card);
        QVERIFY(!column_cards(page).contains(old_card.data()));
        QVERIFY(old_card->isHidden());
        // The search widened again: the same card, back in its place.
        page.search_edit->clear();
        // The same widget, not a new one, as the first card again.
        QCOMPARE(column_cards(page).first(), old_card.data());
        QVERIFY(old_card->isVisible());

        // Its matter deleted: the card goes, but only once the event loop gets back.
        type_text(page.search_edit, QStringLiteral("x"));
        // The project is deleted while its card is filtered out of the column.
        page.document()->delete_project(old_card->project_id);
        // Still alive right after the call: the card has been handed to deferred deletion, not
        // deleted at once.
        QVERIFY(old_card);
        flush_deferred_deletes();
        QVERIFY(!old_card);
    }

    void new_project_is_saved_and_shown_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("on_disk");
        QTest::addColumn<QStringList>("shown");
        // U+3000 and the ordinary spaces around the name are trimmed, so the file and the card
        // hold the bare name.
        QTest::newRow("first project, no file yet") << QString() << QString() << QStringLiteral("\u3000 新项目  ")
                                                    << QStringList{"新项目"} << QStringList{"新项目"};
        QTest::newRow("markup shown as typed, appended last")
            << "list_refresh.json" << QString() << "<b>x</b>" << QStringList{"ABC 新", "xABCx", "别的", "<b>x</b>"}
            << QStringList{"ABC 新", "xABCx", "别的", "<b>x</b>"};
        QTest::newRow("same name twice gives two cards")
            << "list_refresh.json" << QString() << "别的" << QStringList{"ABC 新", "xABCx", "别的", "别的"}
            << QStringList{"ABC 新", "xABCx", "别的", "别的"};
        // With "abc" as the filter the new project is written to the file but gets no place in the
        // shown column.
        QTest::newRow("saved but filtered out")
            << "list_refresh.json"
            << "abc"
            << "搬家" << QStringList{"ABC 新", "xABCx", "别的", "搬家"} << QStringList{"ABC 新", "xABCx"};
    }

    void new_project_is_saved_and_shown()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QStringList, on_disk);
        QFETCH(QStringList, shown);

        TempStore store;
        if (!fixture.isEmpty())
            store.write_fixture(fixture);
        // Read before the page exists, to check below that the older projects keep their ids and
        // order.
        const QList<Project> before = saved_projects();
        ProjectListWidget page;
        show_page(page);
        type_text(page.search_edit, filter);

        // Set up before the click, because the dialog runs modally inside the click and only the
        // queued callback answers it.
        const auto dialog = answer_new_project(typed, true);
        press_new_project(page);
        QVERIFY(dialog->shown);
        QCOMPARE(dialog->title, QStringLiteral("新建待办事情"));
        QCOMPARE(dialog->parent, &page);

        const QList<Project> after = saved_projects();
        QCOMPARE(names_on_disk(), on_disk);
        // Compared index by index, so the new project must come after all the older ones.
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(after[i].id, before[i].id); // the old ones untouched, in their order
        const Project &created = after.last();
        // The new id is eight lower-case hex digits.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(created.id).hasMatch());
        // A new project starts with no tasks, personnel or other entries.
        QVERIFY(created.tasks.isEmpty() && created.personnel.isEmpty() && created.others.isEmpty());

        QCOMPARE(page.search_edit->text(), filter);
        expect_column(page, shown);
        // When the new project passes the filter, it is the last card, since projects are appended
        // at the end.
        if (shown.contains(created.name)) {
            QLabel *name = column_cards(page).last()->findChild<QLabel *>(QStringLiteral("projectCardName"));
            QCOMPARE(name->textFormat(), Qt::PlainText);
            QCOMPARE(column_cards(page).last()->project_id, created.id);
            QCOMPARE(page.focusWidget(), column_cards(page).last()); // the keyboard goes on with it
        }
    }

    void new_project_without_a_name_changes_nothing_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancelled") << "list_refresh.json"
                                   << "有名字" << false;
        QTest::newRow("blank name") << "list_refresh.json"
                                    << "   " << true;
        QTest::newRow("ideographic blank name") << "list_refresh.json" << QStringLiteral("\u3000\u3000") << true;
        // With no file at all, an accepted empty name must not create one.
        QTest::newRow("empty name, no file yet") << QString() << QString() << true;
    }

    void new_project_without_a_name_changes_nothing()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, typed);
        QFETCH(bool, accept);

        TempStore store;
        if (!fixture.isEmpty())
            store.write_fixture(fixture);
        // The file's bytes before the dialog; read again afterwards to prove nothing was written.
        const QByteArray bytes = store.read();
        ProjectListWidget page;
        show_page(page);
        // Flushed so that the card pointers taken next are the settled ones, not ones still
        // waiting for deletion.
        flush_deferred_deletes();
        const QList<ProjectCard *> cards = column_cards(page);

        MessageBoxLog boxes;
        const auto dialog = answer_new_project(typed, accept);
        press_new_project(page);
        QVERIFY(dialog->shown);

        QCOMPARE(store.exists(), !fixture.isEmpty());
        QCOMPARE(store.read(), bytes);
        // The same card pointers, so not even a rebuild happened.
        QCOMPARE(column_cards(page), cards); // not even rebuilt
        QVERIFY(boxes.boxes.isEmpty());
    }

    void failed_save_is_reported_and_keeps_the_change_on_screen()
    {
        TempStore store;
        store.write_fixture(QStringLiteral("list_refresh.json"));
        ProjectListWidget page;
        show_page(page);
        flush_deferred_deletes();
        const QList<ProjectCard *> cards = column_cards(page);

        // A plain file where the data folder belongs: the folder cannot be made, the save fails.
        QVERIFY(QDir(store.data_dir()).removeRecursively());
        QFile blocker(store.data_dir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        MessageBoxLog boxes;
        const auto dialog = answer_new_project(QStringLiteral("新项目"), true);
        press_new_project(page);
        QVERIFY(dialog->shown);

        // QTRY_COMPARE keeps the event loop running until the box has been logged or the wait
        // times out, since the box may come only after the click returned.
        QTRY_COMPARE(boxes.boxes.size(), 1); // told once the save, beside the window, has failed
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("提示"));
        QVERIFY2(boxes.boxes[0].text.startsWith(QStringLiteral("保存失败：")), qPrintable(boxes.boxes[0].text));
        QCOMPARE(boxes.boxes[0].parent, &page);
        // The new matter stays in memory and on screen; the next save that succeeds writes it.
        QCOMPARE(column_cards(page).mid(0, 3), cards);
        expect_column(page, {"ABC 新", "xABCx", "别的", "新项目"});
        // Still a plain file, so no save replaced it with a folder.
        QVERIFY(QFileInfo(store.data_dir()).isFile());
    }

    void left_click_on_a_card_asks_to_open_it()
    {
        TempStore store;
        store.write_fixture(QStringLiteral("list_refresh.json"));
        ProjectListWidget page;
        show_page(page);
        QSignalSpy selected(&page, &ProjectListWidget::project_selected);
        QSignalSpy deleted(&page, &ProjectListWidget::project_deleted);

        ProjectCard *card = card_named(page, QStringLiteral("xABCx"));
        QVERIFY(card);
        // Clicked at the card's centre, away from its edges.
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QCOMPARE(selected.size(), 1);
        // The id list_refresh.json gives xABCx, as the first argument of the signal.
        QCOMPARE(selected.first().first().toString(), QStringLiteral("a0000003"));
        QCOMPARE(deleted.size(), 0);
    }

    void context_menu_delete_or_dismiss_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("deleted_ids");
        QTest::newRow("删除") << "删除" << QStringList{"a0000003"};
        // An empty caption makes choose_from_menu dismiss the menu with Escape.
        QTest::newRow("dismissed") << QString() << QStringList{};
    }

    void context_menu_delete_or_dismiss()
    {
        QFETCH(QString, choice);
        QFETCH(QStringList, deleted_ids);

        TempStore store;
        store.write_fixture(QStringLiteral("list_refresh.json"));
        const QByteArray bytes = store.read();
        ProjectListWidget page;
        show_page(page);
        flush_deferred_deletes();
        const QList<ProjectCard *> cards = column_cards(page);
        QSignalSpy selected(&page, &ProjectListWidget::project_selected);
        QSignalSpy deleted(&page, &ProjectListWidget::project_deleted);

        MessageBoxLog boxes;
        const auto menu = choose_from_menu(choice);
        right_press(card_named(page, QStringLiteral("xABCx")));
        QVERIFY(menu->shown);
        // The captions in the menu's order, separators left out.
        QCOMPARE(menu->actions, (QStringList{"删除", "标记完成", "重命名", "导出 PDF…", "复制为新事情…", "归档"}));
        QCOMPARE(menu->parent, &page);

        QStringList ids;
        // The first argument of each project_deleted emission, in emission order.
        for (const QList<QVariant> &args : deleted)
            ids << args.first().toString();
        QCOMPARE(ids, deleted_ids);
        QCOMPARE(selected.size(), 0);   // a right press opens nothing
        QVERIFY(boxes.boxes.isEmpty()); // no confirmation asked
        QCOMPARE(store.read(), bytes);  // deleting is the window's business
        // The column is not rebuilt; only the signal carries the deletion on.
        QCOMPARE(column_cards(page), cards);
    }

    void renaming_a_card_data()
    {
        QTest::addColumn<QString>("start"); // "F2" or "menu"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("name"); // on disk and on the card afterwards
        // The spaces around the typed name are trimmed before it is saved.
        QTest::newRow("F2, Enter") << "F2"
                                   << "  新名字 " << int(Qt::Key_Return) << "新名字";
        QTest::newRow("menu, Enter") << "menu"
                                     << "新名字" << int(Qt::Key_Enter) << "新名字";
        QTest::newRow("F2, Esc") << "F2"
                                 << "新名字" << int(Qt::Key_Escape) << "xABCx";
        // A name of U+3000 alone trims to nothing, so the old name stays and nothing is written.
        QTest::newRow("F2, blank name") << "F2"
                                        << "\u3000" << int(Qt::Key_Return) << "xABCx";
    }

    // The card is renamed in place: the same card, in its place, with the focus back on it.
    void renaming_a_card()
    {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, name);
        TempStore store;
        store.write_fixture(QStringLiteral("list_refresh.json"));
        const QByteArray bytes = store.read();
        ProjectListWidget page;
        show_page(page);
        // The window must be active for QApplication::focusWidget to report the editor and the
        // card in the checks below.
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        flush_deferred_deletes();
        const QList<ProjectCard *> cards = column_cards(page);
        ProjectCard *card = card_named(page, QStringLiteral("xABCx"));
        // The card gets focus first, so F2 and the focus checks after the rename start from it.
        card->setFocus(Qt::TabFocusReason);

        if (start == u"F2") {
            QTest::keyClick(card, Qt::Key_F2);
        } else {
            const auto menu = choose_from_menu(QStringLiteral("重命名"));
            right_press(card);
            QVERIFY(menu->shown);
        }
        auto *editor = card->findChild<QLineEdit *>(QStringLiteral("nameEditor"));
        QVERIFY(editor);
        QCOMPARE(QApplication::focusWidget(), editor);
        // The whole old name is selected, so the typed text replaces it rather than being added to
        // it.
        QCOMPARE(editor->selectedText(), QStringLiteral("xABCx"));
        type_text(editor, typed);
        QTest::keyClick(editor, Qt::Key(key));

        flush_deferred_deletes();
        // The renamed project keeps its place, second in the file.
        QCOMPARE(names_on_disk(), (QStringList{"ABC 新", name, "别的"}));
        if (name == u"xABCx")
            QCOMPARE(store.read(), bytes); // nothing written
        else
            QCOMPARE(page.document()->undo_stack()->undoText(), QStringLiteral("重命名待办事情「xABCx」为「新名字」"));
        QCOMPARE(column_cards(page), cards);
        QCOMPARE(card_name(card), name);
        QVERIFY(!card->findChild<QLineEdit *>(QStringLiteral("nameEditor")));
        // The editor is gone and the focus is back on the same card, not on a rebuilt one.
        QCOMPARE(QApplication::focusWidget(), card);

        // Undone, the same card shows the old name again.
        if (name != u"xABCx") {
            // Undoing through the document updates the same card in place.
            page.document()->undo();
            QCOMPARE(card_name(card), QStringLiteral("xABCx"));
            QCOMPARE(column_cards(page), cards);
        }
    }

    void delete_then_refresh_inside_the_menu()
    {
        TempStore store;
        store.write_fixture(QStringLiteral("list_refresh.json"));
        ProjectListWidget page;
        show_page(page);
        // What the main window does: drop the project from the file and refresh, all before the
        // menu handler of the card that is being replaced has returned.
        bool saved = false;
        // Runs synchronously inside the emission, so the file is saved and the page refreshed
        // while the menu handler of the card being deleted is still on the stack.
        connect(&page, &ProjectListWidget::project_deleted, &page, [&](const QString &project_id) {
            QList<Project> projects = saved_projects();
            // Removes every project with the emitted id, then saves the rest.
            projects.removeIf([&](const Project &project) { return project.id == project_id; });
            saved = save_projects(projects).ok;
            page.refresh();
        });

        const auto menu = choose_from_menu(QStringLiteral("删除"));
        right_press(card_named(page, QStringLiteral("xABCx")));
        QVERIFY(menu->shown);
        QVERIFY(saved);
        QCOMPARE(names_on_disk(), (QStringList{"ABC 新", "别的"}));
        // The refresh done inside the handler shows only the two remaining cards once the menu has
        // returned.
        expect_column(page, {"ABC 新", "别的"});
    }

    void mark_complete_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file_now"); // the file as it is when the menu opens, if changed
        QTest::addColumn<QString>("outcome");
        // outcome is "green" for a bar styled as complete, "warning" for one message box,
        // "nothing" for neither.
        QTest::newRow("every task done") << "全部完成" << QString() << "green";
        QTest::newRow("one task open") << "还差一个" << QString() << "warning";
        QTest::newRow("no tasks") << "没有任务" << QString() << "warning";
        // The file is rewritten after the card was built, so the check must read the file as it is
        // when the menu opens, not the card's data.
        QTest::newRow("done since the card was built") << "还差一个"
                                                       << "list_complete_later.json"
                                                       << "green";
        // The target is absent from the later file, so neither a box nor the complete style
        // appears.
        QTest::newRow("gone from the file") << "全部完成"
                                            << "list_complete_later.json"
                                            << "nothing";
    }

    void mark_complete()
    {
        QFETCH(QString, target);
        QFETCH(QString, file_now);
        QFETCH(QString, outcome);

        TempStore store;
        store.write_fixture(QStringLiteral("list_complete.json"));
        ProjectListWidget page;
        show_page(page);
        flush_deferred_deletes();
        ProjectCard *card = card_named(page, target);
        QVERIFY(card);
        // The card's first progress bar; its value and text are recorded to prove that only its
        // style changes.
        QProgressBar *bar = card->findChild<QProgressBar *>();
        const QString bar_text = bar->text();
        const int bar_value = bar->value();
        if (!file_now.isEmpty())
            store.write_fixture(file_now);
        // The bytes after any rewrite, so the check below compares against the file as the menu
        // found it.
        const QByteArray bytes = store.read();

        MessageBoxLog boxes;
        const auto menu = choose_from_menu(QStringLiteral("标记完成"));
        right_press(card);
        QVERIFY(menu->shown);

        if (outcome == u"warning") {
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes[0].title, QStringLiteral("提示"));
            QCOMPARE(boxes.boxes[0].text, QStringLiteral("你还有未完成事情"));
            QCOMPARE(boxes.boxes[0].parent, &page);
            // The box offers only OK.
            QCOMPARE(boxes.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        } else {
            QCOMPARE(boxes.boxes.size(), 0);
        }
        // Only a "green" outcome sets the complete style; every other outcome leaves the style
        // sheet empty.
        QCOMPARE(bar->styleSheet(), outcome == u"green" ? MARKED_COMPLETE_BAR_STYLE : QString());
        QCOMPARE(bar->value(), bar_value);
        QCOMPARE(bar->text(), bar_text);
        // No other card's bar is styled.
        for (ProjectCard *other : column_cards(page)) {
            if (other != card)
                QCOMPARE(other->findChild<QProgressBar *>()->styleSheet(), QString());
        }
        QCOMPARE(store.read(), bytes); // the check writes nothing

        if (outcome == u"green") {
            // Typing the first character of the target forces a rebuild that still keeps the
            // target in the column.
            type_text(page.search_edit, target.left(1)); // any rebuild brings back the normal look
            flush_deferred_deletes();
            ProjectCard *rebuilt = card_named(page, target);
            QVERIFY(rebuilt);
            QCOMPARE(rebuilt->findChild<QProgressBar *>()->styleSheet(), QString());
        }
    }

    void a_long_column_builds_near_the_view_and_shows_what_a_full_one_would_data()
    {
        // Page widths in pixels; the height is 700 for every row.
        QTest::addColumn<int>("page_width");
        QTest::newRow("narrow") << 560;
        QTest::newRow("the window at its least") << 800;
        QTest::newRow("wide") << 1300;
    }

    // Scrolled from top to bottom, the column shows every matter where a fully built one has it,
    // and no name makes it wider than the view.
    void a_long_column_builds_near_the_view_and_shows_what_a_full_one_would()
    {
        QFETCH(int, page_width);
        TempStore store;
        const AppStyle style;
        const QList<Project> projects = long_list(400);
        QVERIFY(save_projects(projects).ok);
        ProjectListWidget page;
        show_page(page, QSize(page_width, 700));
        QCOMPARE(page.width(), page_width);
        // With 400 projects, fewer than 40 cards exist right after showing.
        QVERIFY(page.findChildren<ProjectCard *>().size() < 40);

        // The column as it would be with every card built, at the same width.
        QWidget full;
        // A reference column built eagerly with every card, the same spacing and margins, and a
        // closing stretch, to compare positions against.
        auto *column = new QVBoxLayout(&full);
        column->setSpacing(page.card_layout->spacing());
        column->setContentsMargins(page.card_layout->contentsMargins());
        QHash<QString, ProjectCard *> full_cards;
        for (const Project &project : projects)
            column->addWidget(full_cards[project.id] = new ProjectCard(project, &full));
        column->addStretch();
        const int width = page.card_container->width();
        // totalHeightForWidth gives the height with every name wrapped at that width; activate
        // then places every card in the reference column.
        full.resize(width, column->totalHeightForWidth(width));
        column->activate();
        // The lazy container is as tall as the fully built column would be.
        QCOMPARE(page.card_container->height(), full.height()); // the scroll bar stands for all

        QScrollBar *bar = scroll_of(page)->verticalScrollBar();
        QStringList seen;
        // Half a page per step, clamped to the maximum, with a last pass at the maximum. For
        // example, a pageStep of 600 gives 0, 300, 600 and so on, so each view overlaps the one
        // before and every card passes through at least one view.
        for (int value = 0;; value = qMin(value + bar->pageStep() / 2, bar->maximum())) {
            bar->setValue(value);
            QCoreApplication::processEvents();
            const QList<ProjectCard *> in_view = cards_in_view(page);
            QVERIFY(!in_view.isEmpty());
            // A zero horizontal maximum means no card made the content wider than the view.
            QCOMPARE(scroll_of(page)->horizontalScrollBar()->maximum(), 0);
            for (ProjectCard *card : in_view) {
                // Each card in view, mapped into the container, sits exactly where the reference
                // column placed its twin.
                QCOMPARE(QRect(card->mapTo(page.card_container, QPoint()), card->size()),
                         full_cards[card->project_id]->geometry());
                if (!seen.contains(card->project_id))
                    seen << card->project_id;
            }
            if (value == bar->maximum())
                break;
        }
        QStringList all;
        for (const Project &project : projects)
            all << project.id;
        // Ids are recorded in the order first seen, which must equal the list order, since the
        // scrolling goes from top to bottom.
        QCOMPARE(seen, all);
    }

    // ↑/↓, Home/End and Tab reach cards that were never built, and bring them into view.
    void the_keyboard_walks_the_whole_long_column()
    {
        TempStore store;
        const AppStyle style;
        const QList<Project> projects = long_list(300);
        QVERIFY(save_projects(projects).ok);
        ProjectListWidget page;
        show_page(page, QSize(560, 700));
        // Made the active window so that key clicks move the focus and focusWidget reports it.
        QApplication::setActiveWindow(&page);

        page.search_edit->setFocus();
        // Tab from the search field lands on the first card in the list.
        QTest::keyClick(page.search_edit, Qt::Key_Tab);
        QVERIFY(focused_card());
        QCOMPARE(focused_card()->project_id, projects.first().id);

        // Checks the focused card against projects[index], then lets events run so that the scroll
        // following the focus change lands before the view is read.
        const auto expect_focus_in_view = [&](int index) {
            ProjectCard *card = focused_card();
            QVERIFY(card);
            QCOMPARE(card->project_id, projects[index].id);
            QCoreApplication::processEvents();
            QVERIFY(cards_in_view(page).contains(card));
        };
        QTest::keyClick(focused_card(), Qt::Key_End);
        expect_focus_in_view(299);
        QTest::keyClick(focused_card(), Qt::Key_Up);
        expect_focus_in_view(298);
        QTest::keyClick(focused_card(), Qt::Key_Home);
        expect_focus_in_view(0);
        // Twenty-five Down presses from index 0 reach index 25.
        for (int i = 1; i <= 25; ++i)
            QTest::keyClick(focused_card(), Qt::Key_Down);
        expect_focus_in_view(25);
        // Fifteen Tab presses, for 26 to 40, move from index 25 to index 40.
        for (int i = 26; i <= 40; ++i)
            QTest::keyClick(focused_card(), Qt::Key_Tab);
        expect_focus_in_view(40);
        QTest::keyClick(focused_card(), Qt::Key_Backtab);
        expect_focus_in_view(39);

        // Its matter deleted far down: the focus takes the next card there.
        page.document()->delete_project(projects[39].id);
        // After the deletion, projects[40] sits at index 39 and has taken the focus.
        expect_focus_in_view(40);

        // Undone from the top of the column: the matter comes back into view.
        QTest::keyClick(focused_card(), Qt::Key_Home);
        // Undone while the view is at the top, so the restored project at index 39 must be
        // scrolled into view.
        page.document()->undo();
        QCoreApplication::processEvents();
        bool back_in_view = false;
        for (ProjectCard *card : cards_in_view(page))
            back_in_view |= card->project_id == projects[39].id;
        QVERIFY(back_in_view);
    }

    void the_column_follows_each_change_at_its_index_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("touched"); // the one card the step may replace
        // Renamed to 丙 b, p2 no longer matches the search and its card leaves the column.
        QTest::newRow("renamed out of the search")
            << "rename p2" << QStringList{"甲 a", "戊 a", "己 a", "庚 a"} << "丙 a";
        QTest::newRow("renamed into the search")
            << "rename p3" << QStringList{"甲 a", "丙 a", "丁 a", "戊 a", "己 a", "庚 a"} << "丁 a";
        // The id twin appears at indices 4 and 6; the rename is given index 6, so only 庚 a changes
        // and 戊 a keeps its card.
        QTest::newRow("the second of two twins renamed")
            << "rename twin" << QStringList{"甲 a", "丙 a", "戊 a", "己 a"} << "庚 a";
        // Moved from index 0 to 7, p0 ends after the hidden 辛 b, which is last among the shown
        // cards.
        QTest::newRow("moved down past hidden ones")
            << "move p0" << QStringList{"丙 a", "戊 a", "己 a", "庚 a", "甲 a"} << "甲 a";
        // Moving p5 from 5 to 1 puts 己 a right after 甲 a, ahead of the hidden 乙 b.
        QTest::newRow("the focused card moved up")
            << "move p5" << QStringList{"甲 a", "己 a", "丙 a", "戊 a", "庚 a"} << "己 a";
        // Only a hidden project moves, so the shown order stays and no card is expected to be
        // replaced.
        QTest::newRow("a hidden one moved") << "move p1" << QStringList{"甲 a", "丙 a", "戊 a", "己 a", "庚 a"} << "";
        QTest::newRow("deleted") << "delete p2" << QStringList{"甲 a", "戊 a", "己 a", "庚 a"} << "丙 a";
        QTest::newRow("added") << "add" << QStringList{"甲 a", "丙 a", "戊 a", "己 a", "庚 a", "壬 a"} << "";
        QTest::newRow("deleted and undone")
            << "delete p5, undo" << QStringList{"甲 a", "丙 a", "戊 a", "己 a", "庚 a"} << "己 a";
    }

    // Each change of the document reaches the column at its own index: the column shows what the
    // search shows of the new list, the cards that the change left alone stay the same widgets, and
    // the focus stays with its matter.
    void the_column_follows_each_change_at_its_index()
    {
        QFETCH(QString, step);
        QFETCH(QStringList, shown);
        QFETCH(QString, touched);
        TempStore store;
        QList<Project> projects;
        const QStringList names{"甲 a", "乙 b", "丙 a", "丁 b", "戊 a", "己 a", "庚 a", "辛 b"};
        // The id twin is given to two projects, to test renaming by index.
        const QStringList ids{"p0", "p1", "p2", "p3", "twin", "p5", "twin", "p7"};
        for (int i = 0; i < names.size(); ++i)
            projects.append(Project{.name = names[i], .id = ids[i]});
        QVERIFY(save_projects(projects).ok);
        ProjectListWidget page;
        show_page(page);
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        // The search "A" matches every name containing a lower-case a, as the next check shows.
        type_text(page.search_edit, QStringLiteral("A"));
        QCOMPARE(card_names(page), (QStringList{"甲 a", "丙 a", "戊 a", "己 a", "庚 a"}));
        // Cards keyed by name, which is unique among the five shown names.
        QHash<QString, ProjectCard *> before;
        for (ProjectCard *card : column_cards(page))
            before.insert(card_name(card), card);
        // Focus on 己 a, so the steps can check that it stays with that project.
        before.value(QStringLiteral("己 a"))->setFocus(Qt::TabFocusReason);

        ProjectDocument *document = page.document();
        if (step == u"rename p2")
            document->rename_project(QStringLiteral("p2"), QStringLiteral("丙 b"));
        else if (step == u"rename p3")
            document->rename_project(QStringLiteral("p3"), QStringLiteral("丁 a"));
        else if (step == u"rename twin")
            document->rename_project(QStringLiteral("twin"), QStringLiteral("庚 b"), 6);
        else if (step == u"move p0")
            document->move_project(QStringLiteral("p0"), 0, 7);
        else if (step == u"move p5")
            document->move_project(QStringLiteral("p5"), 5, 1);
        else if (step == u"move p1")
            document->move_project(QStringLiteral("p1"), 1, 6);
        else if (step == u"delete p2")
            document->delete_project(QStringLiteral("p2"));
        else if (step == u"add")
            document->add_project(QStringLiteral("壬 a"));
        else if (step == u"delete p5, undo") {
            document->delete_project(QStringLiteral("p5"));
            QCOMPARE(card_names(page), (QStringList{"甲 a", "丙 a", "戊 a", "庚 a"}));
            QCOMPARE(card_name(focused_card()), QStringLiteral("庚 a")); // the card that took its place
            document->undo();
        } else
            QFAIL("no such step");

        QCOMPARE(card_names(page), shown);
        const QList<ProjectCard *> cards = column_cards(page);
        for (ProjectCard *card : cards) {
            const QString name = card_name(card);
            // Every card other than the touched one that was already shown must be the very same
            // widget.
            if (name != touched && before.contains(name))
                QCOMPARE(card, before.value(name));
        }
        if (shown.contains(QStringLiteral("己 a"))) // an undone deletion brings the focus back with it
            QCOMPARE(card_name(focused_card()), QStringLiteral("己 a"));
        // Stacked as the column stacks them, each at its matter's place in the list.
        for (int i = 1; i < cards.size(); ++i)
            QCOMPARE(cards[i]->y(), cards[i - 1]->geometry().bottom() + 1 + page.card_layout->spacing());
        // The area's height for its width ends exactly at the bottom of the last card, leaving no
        // space for entries that are not shown.
        QCOMPARE(column_area(page)->heightForWidth(column_area(page)->width()), cards.last()->geometry().bottom() + 1);
    }

    void cards_paint_only_where_the_column_placed_them()
    {
        TempStore store;
        const AppStyle style;
        // 200 projects, so only part of the column can be built at once.
        QVERIFY(save_projects(long_list(200)).ok);
        ProjectListWidget page;
        // Installed before the page is shown, so the very first paints are checked too.
        PaintWhereLaidOut spy(page);
        show_page(page, QSize(560, 700));
        QScrollBar *bar = scroll_of(page)->verticalScrollBar();
        // Jumps to a third of the way down, then to the bottom, then back to the top, with events
        // processed after each jump.
        for (int value : {bar->maximum() / 3, bar->maximum(), 0}) {
            bar->setValue(value);
            QCoreApplication::processEvents();
        }
        type_text(page.search_edit, QStringLiteral("露营"));
        QCoreApplication::processEvents();
        // The filter has two characters, so two Backspace presses clear it and bring back the
        // whole column.
        QTest::keyClick(page.search_edit, Qt::Key_Backspace);
        QTest::keyClick(page.search_edit, Qt::Key_Backspace);
        QCoreApplication::processEvents();
        // At least one card was painted, so an empty misplaced list means something.
        QVERIFY(spy.paints > 0);
        QCOMPARE(spy.misplaced, QStringList());
    }
};

// QTEST_MAIN creates the application and runs every test slot; the moc include is needed because a
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestProjectList)
#include "test_project_list.moc"
