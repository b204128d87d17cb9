// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui_test_support.h"
#include "widgets/flow_layout.h"
#include "widgets/pill.h"
#include "widgets/task_card.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Collects the card's pill labels in the order pill_area holds them, skipping any item that is not
// a QLabel (itemAt(i)->widget() is null for a non-widget item, and qobject_cast of null gives
// null). Tests that index the result, such as at(2) for the tool, rely on the card adding pills in
// kind order.
QList<QLabel *> tie_pills(const TaskCard &card)
{
    QList<QLabel *> labels;
    for (int i = 0; i < card.pill_area->count(); ++i) {
        if (auto *label = qobject_cast<QLabel *>(card.pill_area->itemAt(i)->widget()))
            labels.append(label);
    }
    return labels;
}

// Turns the labels into their texts in the same order, so a whole row of pills can be compared
// with one QStringList.
QStringList texts(const QList<QLabel *> &labels)
{
    QStringList result;
    for (const QLabel *label : labels)
        result.append(label->text());
    return result;
}

// Counts the presses that reach a widget, to see whether a child handed one on.
class PressCounter : public QObject
{
public:
    // Number of MouseButtonPress events seen on the watched object since the filter was installed.
    int presses = 0;

protected:
    // Returns false, so the press still reaches the widget: the counter only observes and never
    // changes what the widget receives.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

// Counts the times a widget's style is applied anew.
class StyleChangeCounter : public QObject
{
public:
    // Number of StyleChange events seen on the watched object since the filter was installed.
    int changes = 0;

protected:
    // Also returns false. Each StyleChange marks one re-polish, so a test can tell whether a sheet
    // was set again or left alone.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++changes;
        return false;
    }
};

// The drag of an item pill as the card receives it: enter, move, then drop or leave.
struct PillDrag {
    // Takes ownership of the payload. Every event this struct sends points at the same QMimeData,
    // so enter, move and drop all carry one id and one kind.
    explicit PillDrag(std::unique_ptr<QMimeData> payload)
        : mime(std::move(payload))
    {
    }

    // Returns true only if the card accepts the enter event and leaves its drop action at
    // MoveAction. The move at (12, 12) is sent only after an accepted enter. The result reads the
    // enter event's drop action, which the card's enter handler sets.
    bool enter(QWidget *card)
    {
        QDragEnterEvent event(QPoint(10, 10), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(card, &event);
        // A refused enter ends the drag here. The card gets no move, so a refused drag can be
        // checked for side effects alone.
        if (!event.isAccepted())
            return false;
        QDragMoveEvent move(QPoint(12, 12), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(card, &move);
        return event.dropAction() == Qt::MoveAction;
    }

    // Ends a drag without a drop. The card should then restore the look it had before the enter.
    void leave(QWidget *card)
    {
        QDragLeaveEvent event;
        QApplication::sendEvent(card, &event);
    }

    // Drops at the same point as the last move. Send it only after enter() returned true, as every
    // caller here does.
    void drop(QWidget *card)
    {
        QDropEvent event(QPointF(12, 12), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(card, &event);
    }

    // Outlives every event built from it, because the events hold only the raw pointer from get().
    std::unique_ptr<QMimeData> mime;
};

// Kinds are listed out of display order. The two personnel entries keep their listed order even
// though the second has the smaller id. material is empty and task is a kind the card ignores.
// tie_pills_in_kind_order shows the result: four pills, personnel, personnel, tool, other, so
// neither the empty list nor the task key yields a pill.
AssociationMap sample_ties()
{
    return AssociationMap{
        {QStringLiteral("other"), {{QStringLiteral("00000004"), QStringLiteral("雨布")}}},
        {QStringLiteral("tool"), {{QStringLiteral("00000003"), QStringLiteral("扳手")}}},
        {QStringLiteral("personnel"),
         {{QStringLiteral("00000001"), QStringLiteral("张三")}, {QStringLiteral("00000000"), QStringLiteral("李四")}}},
        {QStringLiteral("material"), {}},
        {QStringLiteral("task"), {{QStringLiteral("00000009"), QStringLiteral("不该出现")}}},
    };
}

} // namespace

// Qt Test cases for TaskCard and for the free functions parse_iso_date and format_completed_at.
// Each private slot is one test. A slot ending in _data supplies the rows that QFETCH reads in the
// slot of the same name without the suffix.
class TestTaskCard : public QObject
{
    Q_OBJECT

private slots:
    // Puts the card in a laid-out page and checks that neither hovering nor dragging a pill over
    // it moves the card or its labels. Positions are mapped to the page, so a shift anywhere in
    // the row shows.
    void nothing_moves_on_hover_or_under_a_drag()
    {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *card = new TaskCard(QStringLiteral("t1"), QStringLiteral("买票"), QStringLiteral("2031-07-15"), false,
                                  std::nullopt, AssociationMap{}, &page);
        layout->addWidget(card);
        page.resize(600, 200);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Processing pending events lets any deferred layout or polish run before positions are
        // measured again.
        const auto settle = [] { QCoreApplication::processEvents(); };
        const QRect card_before = card->geometry();
        const QPoint name_before = card->name_label->mapTo(&page, QPoint());
        const QPoint deadline_before = card->deadline_label->mapTo(&page, QPoint());

        // The pointer comes: the ✕ shows, the deadline stays.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(card, &enter);
        settle();
        // The ✕ becomes visible, yet the deadline keeps its page position. Showing the button must
        // not re-lay out the first row.
        QVERIFY(card->del_btn->isVisible());
        QCOMPARE(card->deadline_label->mapTo(&page, QPoint()), deadline_before);
        QCOMPARE(card->geometry(), card_before);

        // A pill dragged over it: the drop look, and nothing moves.
        QMimeData mime;
        mime.setText(QStringLiteral("p1"));
        // A text id plus kind bytes under ITEM_TYPE_MIME is what the card accepts.
        // foreign_drags_are_refused shows that either one alone is refused.
        mime.setData(QString::fromLatin1(ITEM_TYPE_MIME), "personnel");
        QDragEnterEvent drag(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card, &drag);
        settle();
        // The drag-hover sheet replaces the card's own, and the card's geometry and the name's
        // position must stay as they were.
        QCOMPARE(card->styleSheet(), TASK_CARD_DRAG_HOVER_STYLE);
        QCOMPARE(card->geometry(), card_before);
        QCOMPARE(card->name_label->mapTo(&page, QPoint()), name_before);
    }

    // Setting a sheet, even the one a widget has, polishes it again: a look is set only when it
    // changes. A drag over a card and away changes the card's own sheet twice and its name's never.
    void a_look_that_stays_is_not_set_again()
    {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *card = new TaskCard(QStringLiteral("t1"), QStringLiteral("买票"), QStringLiteral("2031-07-15"), false,
                                  std::nullopt, sample_ties(), &page);
        layout->addWidget(card);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Watches the name label rather than the card. Setting the card's sheet re-polishes its
        // children, so counting on the name measures how often the card sheet changes.
        StyleChangeCounter name_polished;
        card->name_label->installEventFilter(&name_polished);
        // The drag uses the same mime builder that the card's pills use, so the card accepts it.
        PillDrag drag(make_pill_mime_data(QStringLiteral("00000003"), QStringLiteral("tool")));

        QVERIFY(drag.enter(card));
        // by_the_card is how many StyleChange events one change of the card's sheet causes on the
        // name. The doubling checks below are built on it.
        const int by_the_card = name_polished.changes;
        QVERIFY(by_the_card > 0); // the card's sheet reaches its children
        drag.leave(card);
        // Leaving restores the card sheet, which is exactly one more change. Exactly twice the
        // count means the name's own sheet was never set during the drag.
        QCOMPARE(name_polished.changes, 2 * by_the_card);
        // update_task with the same name, deadline, state and ties sets no sheet at all, so the
        // count stays where it was.
        card->update_task(QStringLiteral("买票"), QStringLiteral("2031-07-15"), false, std::nullopt, sample_ties());
        QCOMPARE(name_polished.changes, 2 * by_the_card);
    }

    // Rows for parse_iso_date. Extended and basic calendar dates and week dates are accepted; a
    // week without a weekday means its Monday. Worked example: week 1 of 2026 begins Monday
    // 2025-12-29, so W10 begins 63 days later on 2026-03-02, and weekday 2 gives 2026-03-03. 2026
    // starts on a Thursday and so has a week 53, while 2025 has none. Ordinal dates, mixed forms,
    // surrounding spaces, times, year 0 and non-ASCII digits are all rejected.
    void parse_iso_date_data()
    {
        QTest::addColumn<QString>("text");
        // An invalid QDate in this column stands for "not parsed".
        QTest::addColumn<QDate>("expected"); // invalid: not a date

        QTest::newRow("extended calendar date") << "2026-03-03" << QDate(2026, 3, 3);
        QTest::newRow("basic calendar date") << "20260303" << QDate(2026, 3, 3);
        QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29);
        QTest::newRow("week date with weekday") << "2026-W10-2" << QDate(2026, 3, 3);
        QTest::newRow("basic week date with weekday") << "2026W102" << QDate(2026, 3, 3);
        QTest::newRow("week without weekday: Monday") << "2026-W10" << QDate(2026, 3, 2);
        QTest::newRow("basic week without weekday") << "2026W10" << QDate(2026, 3, 2);
        QTest::newRow("week 1 may start in the year before") << "2026-W01-1" << QDate(2025, 12, 29);
        QTest::newRow("week 53 of a long year") << "2026-W53-7" << QDate(2027, 1, 3);
        QTest::newRow("week 53 of a short year") << "2025-W53" << QDate();
        QTest::newRow("week 54") << "2026-W54" << QDate();
        QTest::newRow("week 00") << "2026-W00" << QDate();
        QTest::newRow("weekday 8") << "2026-W10-8" << QDate();
        QTest::newRow("weekday 0") << "2026-W10-0" << QDate();
        QTest::newRow("week date mixing the forms") << "2026-W102" << QDate();
        QTest::newRow("calendar date mixing the forms") << "2026-0303" << QDate();
        QTest::newRow("year and month alone") << "2026-03" << QDate();
        QTest::newRow("ordinal date") << "2026-062" << QDate();
        QTest::newRow("basic ordinal date") << "2026062" << QDate();
        QTest::newRow("date with a time") << "2026-03-03T00:00" << QDate();
        QTest::newRow("leading space") << " 2026-03-03" << QDate();
        QTest::newRow("trailing space") << "2026-03-03 " << QDate();
        QTest::newRow("30 February") << "2026-02-30" << QDate();
        QTest::newRow("month 13") << "2026-13-01" << QDate();
        QTest::newRow("year 0") << "0000-01-01" << QDate();
        QTest::newRow("one-digit month and day") << "2026-3-3" << QDate();
        QTest::newRow("slashes") << "2026/03/03" << QDate();
        QTest::newRow("full-width digits") << "２０２６-０３-０３" << QDate();
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("free text") << "下周五" << QDate();
    }

    // The parse must succeed exactly when the row's expected date is valid, and only then is the
    // date itself compared.
    void parse_iso_date()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);

        // The leading :: reaches the free function. Unqualified, the name would find this slot of
        // the same name.
        const std::optional<QDate> parsed = ::parse_iso_date(text);
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed)
            QCOMPARE(*parsed, expected);
    }

    // Rows for format_completed_at. A parsed timestamp prints as MM-dd HH:mm of the wall-clock
    // time as written. A zone suffix is read but never applied, and seconds are dropped, not
    // rounded: 23:59:59.5+08:00 stays 23:59. Missing parts count as zero, so a date alone gives
    // 00:00. Text that does not parse comes back cut to its first 16 characters. For example,
    // 2026-03-03T24:00:00 gives 2026-03-03T24:00, while shorter text such as 2026-03-03Z is
    // returned whole.
    void format_completed_at_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("stored with microseconds") << "2026-03-03T09:05:07.123456"
                                                  << "03-03 09:05";
        QTest::newRow("stored without fraction") << "2026-03-03T09:05:07"
                                                 << "03-03 09:05";
        QTest::newRow("hours and minutes only") << "2026-03-03T09:05"
                                                << "03-03 09:05";
        QTest::newRow("hours only") << "2026-03-03T09"
                                    << "03-03 09:00";
        QTest::newRow("space for T") << "2026-03-03 21:40:00"
                                     << "03-03 21:40";
        QTest::newRow("date alone: midnight") << "2026-03-03"
                                              << "03-03 00:00";
        QTest::newRow("one-digit fraction") << "2026-03-03T09:05:07.1"
                                            << "03-03 09:05";
        QTest::newRow("nine-digit fraction") << "2026-03-03T09:05:07.123456789"
                                             << "03-03 09:05";
        QTest::newRow("comma fraction") << "2026-03-03T09:05:07,5"
                                        << "03-03 09:05";
        QTest::newRow("zone Z does not shift") << "2026-03-03T09:05:07Z"
                                               << "03-03 09:05";
        QTest::newRow("zone +08:00 does not shift") << "2026-03-03T23:59:59.5+08:00"
                                                    << "03-03 23:59";
        QTest::newRow("zone +0800") << "2026-03-03T09:05+0800"
                                    << "03-03 09:05";
        QTest::newRow("zone +08") << "2026-03-03T09:05:07+08"
                                  << "03-03 09:05";
        QTest::newRow("zone -05:30") << "2026-12-31T23:30:00-05:30"
                                     << "12-31 23:30";
        QTest::newRow("basic form") << "20260303T090507"
                                    << "03-03 09:05";
        QTest::newRow("week date and time") << "2026-W10-2T09:05"
                                            << "03-03 09:05";
        QTest::newRow("hour 24") << "2026-03-03T24:00:00"
                                 << "2026-03-03T24:00";
        QTest::newRow("minute 60") << "2026-03-03T09:60"
                                   << "2026-03-03T09:60";
        QTest::newRow("second 60") << "2026-03-03T09:05:60"
                                   << "2026-03-03T09:05";
        QTest::newRow("mixed time forms") << "2026-03-03T09:0507"
                                          << "2026-03-03T09:05";
        QTest::newRow("fraction without seconds") << "2026-03-03T09:05.5"
                                                  << "2026-03-03T09:05";
        QTest::newRow("zone hour 24") << "2026-03-03T09:05+24:00"
                                      << "2026-03-03T09:05";
        QTest::newRow("zone after a date alone") << "2026-03-03Z"
                                                 << "2026-03-03Z";
        QTest::newRow("empty time") << "2026-03-03T"
                                    << "2026-03-03T";
        QTest::newRow("impossible date") << "2026-02-30T09:05:07"
                                         << "2026-02-30T09:05";
        QTest::newRow("lower-case t") << "2026-03-03t09:05"
                                      << "2026-03-03t09:05";
        QTest::newRow("trailing text") << "2026-03-03T09:05:07 左右"
                                       << "2026-03-03T09:05";
        QTest::newRow("leading space") << " 2026-03-03T09:05"
                                       << " 2026-03-03T09:0";
        QTest::newRow("free text, long") << "三月初的某个上午九点多一些的时候吧"
                                         << "三月初的某个上午九点多一些的时候";
        QTest::newRow("free text, short") << "昨天"
                                          << "昨天";
    }

    // Qualified with :: for the same shadowing reason as parse_iso_date.
    void format_completed_at()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);

        QCOMPARE(::format_completed_at(text), expected);
    }

    // Checks the metaobject class name, the fixed object name, drop acceptance and the stored id
    // of a card built from only an id and a name.
    void reports_its_class_name_and_takes_drops()
    {
        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("搭架子"));
        QCOMPARE(card.metaObject()->className(), "TaskCard");
        QCOMPARE(card.objectName(), QStringLiteral("taskCard"));
        QVERIFY(card.acceptDrops());
        QCOMPARE(card.task_id, QStringLiteral("0a1b2c3d"));
    }

    // The name holds markup on purpose, and the test expects it shown literally as plain text. The
    // completion time is shown through format_completed_at's short form.
    void builds_the_first_row()
    {
        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("<i>搭架子</i>"), QStringLiteral("2099-01-01"), true,
                      QStringLiteral("2026-03-03T09:05:07.123456"));
        QCOMPARE(card.findChild<QLabel *>(QStringLiteral("taskName")), card.name_label);
        QCOMPARE(card.name_label->text(), QStringLiteral("<i>搭架子</i>"));
        QCOMPARE(card.name_label->textFormat(), Qt::PlainText);
        QCOMPARE(card.findChild<QLabel *>(QStringLiteral("taskDeadline")), card.deadline_label);
        QCOMPARE(card.deadline_label->text(), QStringLiteral("2099-01-01"));
        QCOMPARE(card.findChild<QLabel *>(QStringLiteral("taskCompletedAt")), card.completed_label);
        QCOMPARE(card.completed_label->text(), QStringLiteral("03-03 09:05"));
        auto *del = card.findChild<QPushButton *>(QStringLiteral("taskDelete"));
        QCOMPARE(del, card.del_btn);
        QCOMPARE(del->text(), QStringLiteral("\u2715"));
        QCOMPARE(del->size(), QSize(20, 20));
        // isHidden, not isVisible, because the card is never shown here. isVisible would be false
        // for every child, while isHidden is true only for an explicit hide.
        QVERIFY(del->isHidden());
        QVERIFY(card.checkbox->text().isEmpty());

        // Layout contract: a vertical column with margins 12/8/12/8 and spacing 6. Its first item
        // is the row of six items, checkbox, name with stretch 1, deadline, completion, spacer, ✕.
        // Its second item is pill_area, empty when there are no ties.
        auto *layout = qobject_cast<QVBoxLayout *>(card.layout());
        QVERIFY(layout);
        QCOMPARE(layout->contentsMargins(), QMargins(12, 8, 12, 8));
        QCOMPARE(layout->spacing(), 6);
        auto *row = qobject_cast<QHBoxLayout *>(layout->itemAt(0)->layout());
        QVERIFY(row);
        QCOMPARE(row->spacing(), 8);
        QCOMPARE(row->count(), 6);
        QCOMPARE(row->itemAt(0)->widget(), card.checkbox);
        QCOMPARE(row->itemAt(1)->widget(), card.name_label);
        QCOMPARE(row->stretch(1), 1);
        QCOMPARE(row->itemAt(2)->widget(), card.deadline_label);
        QCOMPARE(row->itemAt(3)->widget(), card.completed_label);
        QVERIFY(row->itemAt(4)->spacerItem());
        QCOMPARE(row->itemAt(5)->widget(), card.del_btn);
        QCOMPARE(layout->itemAt(1)->layout(), card.pill_area);
        QCOMPARE(card.pill_area->count(), 0);
    }

    // A deadline label exists only for a non-empty deadline. A completion label exists only when
    // completed_at holds a non-empty string, even on a completed card. An empty string in the
    // optional counts the same as no value.
    void optional_labels_data()
    {
        QTest::addColumn<QString>("deadline");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<std::optional<QString>>("completed_at");
        QTest::addColumn<bool>("has_deadline");
        QTest::addColumn<bool>("has_completion");

        QTest::newRow("nothing") << QString() << false << std::optional<QString>() << false << false;
        QTest::newRow("empty completion time")
            << QString() << true << std::optional<QString>(QString()) << false << false;
        QTest::newRow("completed without a stored time")
            << QStringLiteral("2026-03-03") << true << std::optional<QString>() << true << false;
        QTest::newRow("both") << QStringLiteral("2026-03-03") << true
                              << std::optional<QString>(QStringLiteral("2026-03-03T09:05:07")) << true << true;
    }

    void optional_labels()
    {
        QFETCH(QString, deadline);
        QFETCH(bool, completed);
        QFETCH(std::optional<QString>, completed_at);
        QFETCH(bool, has_deadline);
        QFETCH(bool, has_completion);

        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"), deadline, completed, completed_at);
        // Both the member pointer and a lookup by object name are checked, so a missing member
        // with a stray child, or the reverse, fails.
        QCOMPARE(card.deadline_label != nullptr, has_deadline);
        QCOMPARE(card.findChild<QLabel *>(QStringLiteral("taskDeadline")) != nullptr, has_deadline);
        QCOMPARE(card.completed_label != nullptr, has_completion);
        QCOMPARE(card.findChild<QLabel *>(QStringLiteral("taskCompletedAt")) != nullptr, has_completion);
    }

    // Dates are built from today when the rows are made. A deadline before today on an open card
    // gets the overdue style. Today, later dates and completed cards get the plain deadline style.
    // The basic and week forms count because the date goes through parse_iso_date. Text that does
    // not parse, including a date with a time, leaves the label with an empty sheet.
    void deadline_colour_data()
    {
        QTest::addColumn<QString>("deadline");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("style");

        const QDate today = QDate::currentDate();
        const QString yesterday = today.addDays(-1).toString(Qt::ISODate);
        QTest::newRow("yesterday, open: red") << yesterday << false << TASK_OVERDUE_STYLE;
        QTest::newRow("yesterday, completed: grey") << yesterday << true << TASK_DEADLINE_STYLE;
        QTest::newRow("today: grey") << today.toString(Qt::ISODate) << false << TASK_DEADLINE_STYLE;
        QTest::newRow("tomorrow: grey") << today.addDays(1).toString(Qt::ISODate) << false << TASK_DEADLINE_STYLE;
        QTest::newRow("long ago in basic form: red") << QStringLiteral("20200101") << false << TASK_OVERDUE_STYLE;
        QTest::newRow("long ago as a week date: red") << QStringLiteral("2020-W01-3") << false << TASK_OVERDUE_STYLE;
        QTest::newRow("unparsable: no own style") << QStringLiteral("下周五") << false << QString();
        QTest::newRow("old date with a time: no own style") << QStringLiteral("2020-01-01T08:00") << false << QString();
    }

    void deadline_colour()
    {
        QFETCH(QString, deadline);
        QFETCH(bool, completed);
        QFETCH(QString, style);

        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"), deadline, completed);
        QCOMPARE(card.deadline_label->text(), deadline);
        QCOMPARE(card.deadline_label->styleSheet(), style);
    }

    // A card starts with the normal or completed sheet on both itself and its name, matching the
    // completed argument.
    void looks_at_construction_data()
    {
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("card_style");
        QTest::addColumn<QString>("name_style");

        QTest::newRow("open") << false << TASK_CARD_NORMAL_STYLE << TASK_NAME_NORMAL_STYLE;
        QTest::newRow("completed") << true << TASK_CARD_COMPLETED_STYLE << TASK_NAME_COMPLETED_STYLE;
    }

    // Also checks that the checkbox state follows the constructor's completed flag.
    void looks_at_construction()
    {
        QFETCH(bool, completed);
        QFETCH(QString, card_style);
        QFETCH(QString, name_style);

        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"), QString(), completed);
        QCOMPARE(card.styleSheet(), card_style);
        QCOMPARE(card.name_label->styleSheet(), name_style);
        QCOMPARE(card.checkbox->isChecked(), completed);
    }

    void a_completed_card_starts_ticked_and_quiet()
    {
        // The box is ticked before it is connected (the toggle handler would meet a half-built
        // card), and every later completed look ticks it with its signals blocked.
        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"), QString(), true,
                      QStringLiteral("2026-03-03T09:05:07"));
        QVERIFY(card.checkbox->isChecked());
        // The spy listens on the card's own toggled signal. The drag over and away below
        // re-applies the completed look, and that must neither untick the box nor emit.
        QSignalSpy spy(&card, &TaskCard::toggled);
        PillDrag drag(make_pill_mime_data(QStringLiteral("00000002"), QStringLiteral("material")));
        QVERIFY(drag.enter(&card));
        drag.leave(&card);
        QVERIFY(card.checkbox->isChecked());
        QCOMPARE(spy.count(), 0);
    }

    // A deadline of 2020-01-01 makes the deadline overdue from the start, so the check after
    // ticking shows that the deadline style is not recomputed by the card.
    void ticking_and_unticking()
    {
        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"), QStringLiteral("2020-01-01"));
        QSignalSpy spy(&card, &TaskCard::toggled);
        // Real mouse clicks need an exposed window.
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));

        QTest::mouseClick(card.checkbox, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        // toggled carries the card's id and the new checked state.
        QCOMPARE(spy.at(0), (QVariantList{QStringLiteral("0a1b2c3d"), true}));
        QCOMPARE(card.styleSheet(), TASK_CARD_COMPLETED_STYLE);
        QCOMPARE(card.name_label->styleSheet(), TASK_NAME_COMPLETED_STYLE);
        QCOMPARE(card.deadline_label->styleSheet(), TASK_OVERDUE_STYLE); // left to the page's rebuild

        // A second click unticks, emits false and brings back both normal sheets.
        QTest::mouseClick(card.checkbox, Qt::LeftButton);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1), (QVariantList{QStringLiteral("0a1b2c3d"), false}));
        QVERIFY(!card.checkbox->isChecked());
        QCOMPARE(card.styleSheet(), TASK_CARD_NORMAL_STYLE);
        QCOMPARE(card.name_label->styleSheet(), TASK_NAME_NORMAL_STYLE);
    }

    void delete_button_shows_on_hover_and_emits()
    {
        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"));
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QEvent leave(QEvent::Leave); // the pointer may rest where the window opened
        QApplication::sendEvent(&card, &leave);
        QVERIFY(!card.del_btn->isVisible());

        // The global position is mapped from the card, so the enter event is placed where the card
        // really is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), card.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&card, &enter);
        QVERIFY(card.del_btn->isVisible());

        // deleted carries only the task id.
        QSignalSpy spy(&card, &TaskCard::deleted);
        QTest::mouseClick(card.del_btn, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0), (QVariantList{QStringLiteral("0a1b2c3d")}));

        // The same Leave event hides the ✕ again.
        QApplication::sendEvent(&card, &leave);
        QVERIFY(!card.del_btn->isVisible());
    }

    // Each pill reads two spaces, the name, two spaces, ✕ and two spaces. Pills are named
    // assocPill, show plain text and use a pointing-hand cursor. Each gets its kind's sheet from
    // tie_style with false as the second argument. Exactly four pills come from sample_ties,
    // matching the pill_area count.
    void tie_pills_in_kind_order()
    {
        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"), QString(), false, std::nullopt,
                      sample_ties());
        const QList<QLabel *> pills = tie_pills(card);
        QCOMPARE(texts(pills), (QStringList{QStringLiteral("  张三  \u2715  "), QStringLiteral("  李四  \u2715  "),
                                            QStringLiteral("  扳手  \u2715  "), QStringLiteral("  雨布  \u2715  ")}));
        QCOMPARE(card.findChildren<QLabel *>(QStringLiteral("assocPill")).size(), 4);
        QCOMPARE(card.pill_area->count(), 4);

        // Expected kind for each pill index, in the order tie_pills returns them.
        const Kind kinds[] = {Kind::personnel, Kind::personnel, Kind::tool, Kind::other};
        for (qsizetype i = 0; i < pills.size(); ++i) {
            QCOMPARE(pills[i]->objectName(), QStringLiteral("assocPill"));
            QCOMPARE(pills[i]->textFormat(), Qt::PlainText);
            QCOMPARE(pills[i]->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(pills[i]->styleSheet(), tie_style(kinds[i], false));
        }
    }

    // A single material tie gets tie_style for material. sample_ties cannot show this because its
    // material list is empty.
    void material_colours()
    {
        const AssociationMap map{{QStringLiteral("material"), {{QStringLiteral("00000002"), QStringLiteral("水泥")}}}};
        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"), QString(), false, std::nullopt, map);
        const QList<QLabel *> pills = tie_pills(card);
        QCOMPARE(pills.size(), 1);
        QCOMPARE(pills[0]->styleSheet(), tie_style(Kind::material, false));
    }

    // A completed card's pale green is as light as every kind's tie (a tool's is the same green): the
    // tie's edge stands out from the card, and the tie keeps its size.
    void ties_stand_out_on_a_completed_card_data()
    {
        // One row per kind the card shows as a pill.
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"personnel", "material", "tool", "other"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    // Compares a card ticked after construction with one built completed, both with one tie. The
    // tie's size hint must not change when the card is ticked. On both cards, the tie's left edge
    // must differ from the card background by at least 64 in some colour channel.
    void ties_stand_out_on_a_completed_card()
    {
        QFETCH(QString, kind);
        const AssociationMap ties{{kind, {{QStringLiteral("00000002"), QStringLiteral("木炭")}}}};
        TaskCard ticked(QStringLiteral("0a1b2c3d"), QStringLiteral("生火"), QString(), false, std::nullopt, ties);
        TaskCard built_done(QStringLiteral("0a1b2c3e"), QStringLiteral("生火"), QString(), true, std::nullopt, ties);
        const QSize size = tie_pills(ticked).at(0)->sizeHint();
        ticked.checkbox->click();
        // Deletes any widget the tick scheduled with deleteLater, so only current widgets remain
        // when the card is shown and grabbed.
        flush_deferred_deletes();
        for (TaskCard *card : {&ticked, &built_done}) {
            // Sized by heightForWidth, because the pill area wraps and its height depends on the
            // width. At 400 px wide the card gets the height its pills need.
            card->resize(400, card->heightForWidth(400));
            card->show();
            QVERIFY(QTest::qWaitForWindowExposed(card));
            QLabel *tie = tie_pills(*card).at(0);
            QCOMPARE(tie->sizeHint(), size);
            const QImage shot = card->grab().toImage();
            // The point lies inside the card's bottom-right margins (12 right, 8 bottom), so it
            // samples background, not a child. At width 400, x is 392.
            const QColor inside = shot.pixelColor(card->width() - 8, card->height() - 6); // the card's own green
            const QColor edge = shot.pixelColor(tie->mapTo(card, QPoint(0, tie->height() / 2)));
            // The contrast is the largest single-channel difference. Channel differences of 70, 10
            // and 5 give 70, which passes.
            const int contrast = std::max({std::abs(edge.red() - inside.red()), std::abs(edge.green() - inside.green()),
                                           std::abs(edge.blue() - inside.blue())});
            QVERIFY2(contrast >= 64, qPrintable(QStringLiteral("edge %1 on %2").arg(edge.name(), inside.name())));
        }
    }

    // Left, right and middle presses are all expected to remove a tie.
    void any_button_unties_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");

        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
    }

    // The filter sits on the card, not the pill, so it counts only presses that the pill passes on
    // to its parent.
    void any_button_unties()
    {
        QFETCH(Qt::MouseButton, button);

        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"), QString(), false, std::nullopt,
                      sample_ties());
        PressCounter card_presses;
        card.installEventFilter(&card_presses);
        QSignalSpy spy(&card, &TaskCard::association_removed);

        // Index 2 is the tool pill, after the two personnel pills. It was built from the id
        // 00000003 that the signal must carry.
        QTest::mousePress(tie_pills(card).at(2), button);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0),
                 (QVariantList{QStringLiteral("0a1b2c3d"), QStringLiteral("00000003"), QStringLiteral("tool")}));
        QCOMPARE(card_presses.presses, 0); // the press went no further than the pill
    }

    void changed_ties_rebuild_the_pills()
    {
        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"), QString(), false, std::nullopt,
                      sample_ties());
        // A QPointer becomes null once the label is destroyed. That is how the deferred deletion
        // is observed.
        QPointer<QLabel> old_pill = tie_pills(card).first();

        card.update_task(QStringLiteral("任务"), QString(), false, std::nullopt,
                         {{QStringLiteral("material"), {{QStringLiteral("00000002"), QStringLiteral("水泥")}}}});
        QVERIFY(old_pill); // deferred: the press that asked may still be running inside it
        // pill_area already holds only the new pill, even though the old one still exists.
        QCOMPARE(texts(tie_pills(card)), QStringList{QStringLiteral("  水泥  \u2715  ")});
        QCOMPARE(card.pill_area->count(), 1);

        // Once deferred deletes run, the old pill is destroyed and exactly one assocPill child is
        // left.
        flush_deferred_deletes();
        QVERIFY(!old_pill);
        QCOMPARE(card.findChildren<QLabel *>(QStringLiteral("assocPill")).size(), 1);

        // An empty map clears the area entirely.
        card.update_task(QStringLiteral("任务"), QString(), false, std::nullopt, {});
        flush_deferred_deletes();
        QCOMPARE(card.pill_area->count(), 0);
        QVERIFY(card.findChildren<QLabel *>(QStringLiteral("assocPill")).isEmpty());
    }

    void pill_drop_ties_the_item_data()
    {
        // The card's and the name's looks expected after the drag is over.
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("look");
        QTest::addColumn<QString>("name_look");

        QTest::newRow("open card") << false << TASK_CARD_NORMAL_STYLE << TASK_NAME_NORMAL_STYLE;
        QTest::newRow("completed card") << true << TASK_CARD_COMPLETED_STYLE << TASK_NAME_COMPLETED_STYLE;
    }

    void pill_drop_ties_the_item()
    {
        QFETCH(bool, completed);
        QFETCH(QString, look);
        QFETCH(QString, name_look);

        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"), QString(), completed);
        QSignalSpy spy(&card, &TaskCard::item_dropped);
        PillDrag drag(make_pill_mime_data(QStringLiteral("00000002"), QStringLiteral("material")));

        // The hover sheet replaces only the card's own sheet. The name keeps its sheet and the box
        // keeps its state.
        QVERIFY(drag.enter(&card));
        QCOMPARE(card.styleSheet(), TASK_CARD_DRAG_HOVER_STYLE);
        QCOMPARE(card.name_label->styleSheet(), name_look); // a completed name stays struck through
        QCOMPARE(card.checkbox->isChecked(), completed);

        // The hover look is still there while the signal is handled, and gone afterwards.
        QString look_at_signal;
        // Connected after the spy, so it runs during the emit. It records the card's sheet at the
        // moment the signal is handled.
        connect(&card, &TaskCard::item_dropped, this, [&] { look_at_signal = card.styleSheet(); });
        drag.drop(&card);
        QCOMPARE(spy.count(), 1);
        // item_dropped carries the task id, the dropped item's id and its kind.
        QCOMPARE(spy.at(0),
                 (QVariantList{QStringLiteral("0a1b2c3d"), QStringLiteral("00000002"), QStringLiteral("material")}));
        QCOMPARE(look_at_signal, TASK_CARD_DRAG_HOVER_STYLE);
        // After the drop, the look matches the card's state: normal for an open card, completed
        // for a completed one.
        QCOMPARE(card.styleSheet(), look);
        QCOMPARE(card.name_label->styleSheet(), name_look);

        // The same item again: the card emits again, the page decides.
        QVERIFY(drag.enter(&card));
        drag.drop(&card);
        // The card does not remember what was already tied. A repeat drop emits a second time.
        QCOMPARE(spy.count(), 2);
    }

    // Same rows as the drop test: the look before a drag is the look expected after leaving.
    void drag_in_and_out_restores_the_look_data() { pill_drop_ties_the_item_data(); }

    // A drag that enters and leaves restores both sheets and emits nothing.
    void drag_in_and_out_restores_the_look()
    {
        QFETCH(bool, completed);
        QFETCH(QString, look);
        QFETCH(QString, name_look);

        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"), QString(), completed);
        QSignalSpy spy(&card, &TaskCard::item_dropped);
        PillDrag drag(make_pill_mime_data(QStringLiteral("00000003"), QStringLiteral("tool")));

        QVERIFY(drag.enter(&card));
        QCOMPARE(card.styleSheet(), TASK_CARD_DRAG_HOVER_STYLE);
        drag.leave(&card);
        QCOMPARE(card.styleSheet(), look);
        QCOMPARE(card.name_label->styleSheet(), name_look);
        QCOMPARE(spy.count(), 0);
    }

    // The card needs both the text id and the kind data. Each row lacks at least one of them.
    void foreign_drags_are_refused_data()
    {
        QTest::addColumn<bool>("with_text");
        QTest::addColumn<bool>("with_kind");

        QTest::newRow("plain text only") << true << false;
        QTest::newRow("kind only, no text") << false << true;
        QTest::newRow("neither") << false << false;
    }

    void foreign_drags_are_refused()
    {
        QFETCH(bool, with_text);
        QFETCH(bool, with_kind);

        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"));
        QSignalSpy spy(&card, &TaskCard::item_dropped);
        auto mime = std::make_unique<QMimeData>();
        if (with_text)
            mime->setText(QStringLiteral("00000002"));
        if (with_kind)
            mime->setData(QString::fromLatin1(ITEM_TYPE_MIME), "material");
        // With neither part set, the payload still carries HTML, so the refusal comes from what is
        // missing and not from an empty payload.
        if (!with_text && !with_kind)
            mime->setHtml(QStringLiteral("<b>x</b>"));
        PillDrag drag(std::move(mime));

        // enter returns false on refusal and no move is sent. The card keeps its normal sheet and
        // never emits.
        QVERIFY(!drag.enter(&card));
        QCOMPARE(card.styleSheet(), TASK_CARD_NORMAL_STYLE);
        QCOMPARE(spy.count(), 0);
    }

    // Kind bytes that are not valid UTF-8 still count as a kind. The drop emits, and the kind
    // equals QString::fromUtf8 of the same bytes.
    void kind_bytes_that_are_not_utf8_do_not_fail()
    {
        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"));
        QSignalSpy spy(&card, &TaskCard::item_dropped);
        auto mime = std::make_unique<QMimeData>();
        mime->setText(QStringLiteral("00000002"));
        mime->setData(QString::fromLatin1(ITEM_TYPE_MIME), QByteArray("\xff\xfe\xc3", 3));
        PillDrag drag(std::move(mime));

        QVERIFY(drag.enter(&card));
        drag.drop(&card);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("00000002"));
        QCOMPARE(spy.at(0).at(2).toString(), QString::fromUtf8(QByteArray("\xff\xfe\xc3", 3)));
        // The drop still ends by restoring the normal sheet.
        QCOMPARE(card.styleSheet(), TASK_CARD_NORMAL_STYLE);
    }

    // Like the page: the handler of item_dropped schedules the card for deletion, and the card
    // goes on with its own drop handler.
    void drop_survives_a_handler_that_disposes_of_the_card()
    {
        QWidget section;
        // QPointer shows whether the card has been destroyed. The handler below only schedules
        // that with deleteLater.
        QPointer<TaskCard> card = new TaskCard(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"), QString(), true,
                                               std::nullopt, sample_ties(), &section);
        QPointer<TaskCard> replacement;
        // The handler replaces the card the way a page rebuild might: it schedules the old card's
        // deletion and makes a new one with the same parent.
        connect(card, &TaskCard::item_dropped, &section, [&](const QString &task_id) {
            card->deleteLater();
            replacement
                = new TaskCard(task_id, QStringLiteral("任务"), QString(), true, std::nullopt, sample_ties(), &section);
        });
        PillDrag drag(make_pill_mime_data(QStringLiteral("00000002"), QStringLiteral("material")));

        QVERIFY(drag.enter(card));
        drag.drop(card);
        // deleteLater runs only once deferred deletes are processed, so the card is still alive
        // after the drop. It has restored its completed sheet after the handler returned.
        QVERIFY(card);
        QCOMPARE(card->styleSheet(), TASK_CARD_COMPLETED_STYLE);
        QVERIFY(replacement);

        // Now the old card is destroyed, and the replacement stays.
        flush_deferred_deletes();
        QVERIFY(!card);
        QVERIFY(replacement);
    }

    // Many ties with long names: wrapping lines inside the card, a name too long for a line cut
    // short and whole in the tooltip, and names that fit exactly as before.
    void ties_wrap_and_long_names_are_cut()
    {
        // A name long enough that a pill holding it cannot fit on one 400 px line.
        const QString long_name
            = QStringLiteral("一个名字非常非常长的物品，长到一行都放不下它的全部文字，还要更长一些才行");
        AssociationMap map;
        map[QStringLiteral("personnel")] = {{QStringLiteral("00000001"), QStringLiteral("绳")}};
        // Eleven material ties share the long name. Their ids are made by appending i, so each one
        // differs.
        for (int i = 0; i < 11; ++i)
            map[QStringLiteral("material")].append({QStringLiteral("1000000%1").arg(i), long_name});
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *card = new TaskCard(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"), QStringLiteral("2030-01-01"),
                                  false, std::nullopt, map, &page);
        column->addWidget(card);
        page.resize(400, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        // The card's minimum width must not exceed the page, so cut pills rather than long names
        // set the width.
        QVERIFY(card->minimumSizeHint().width() <= 400);
        QVERIFY(card->geometry().right() < page.width());
        const QList<QLabel *> pills = tie_pills(*card);
        QCOMPARE(pills.size(), 12);
        QSet<int> lines;
        for (QLabel *pill : pills) {
            // Every pill ends inside the card. The pill's text is printed if one does not.
            QVERIFY2(pill->geometry().right() < card->width(), qPrintable(pill->text()));
            lines.insert(pill->y());
        }
        QCOMPARE(lines.size(), 12); // each long one on a line of its own, the short one with none
        QCOMPARE(pills[0]->text(), QStringLiteral("  绳  \u2715  "));
        // An uncut pill's tooltip is only the hint line.
        QCOMPARE(pills[0]->toolTip(), QStringLiteral("点击取消关联"));
        // A cut pill ends with an ellipsis before the ✕, keeps the start of the name, and gets the
        // full name in its tooltip above the hint.
        QVERIFY2(pills[1]->text().endsWith(QStringLiteral("…  \u2715  ")), qPrintable(pills[1]->text()));
        QVERIFY(pills[1]->text().startsWith(QStringLiteral("  一个名字")));
        QCOMPARE(pills[1]->toolTip(), long_name + QStringLiteral("\n点击取消关联"));

        // Room enough again: the whole name, several to a line.
        page.resize(2400, 300);
        QTRY_COMPARE(tie_pills(*card)[1]->text(), QStringLiteral("  %1  \u2715  ").arg(long_name));
        QCOMPARE(tie_pills(*card)[1]->toolTip(), QStringLiteral("点击取消关联"));
        // The short pill and the first long pill now share a line.
        QCOMPARE(tie_pills(*card)[1]->y(), tie_pills(*card)[0]->y());
    }

    void hovering_a_tie_shows_that_a_press_removes_it()
    {
        TaskCard card(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"), QString(), false, std::nullopt,
                      sample_ties());
        // Index 2 is the tool pill. Its kind sheet is kept so it can be compared after the hover.
        QLabel *pill = tie_pills(card).at(2); // the tool
        const QString own_look = pill->styleSheet();
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(pill, &enter);
        // Hover swaps in the shared hover sheet. Leave brings back the pill's kind sheet.
        QCOMPARE(pill->styleSheet(), TIE_HOVER_STYLE);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(pill, &leave);
        QCOMPARE(pill->styleSheet(), own_look);

        // The right button's press unties; the card's menu does not open on top of that.
        card.setContextMenuPolicy(Qt::CustomContextMenu);
        // With CustomContextMenu, the card emits customContextMenuRequested for a context menu
        // event it receives. An event the pill leaves unaccepted would reach the card as its
        // parent.
        QSignalSpy menus(&card, &QWidget::customContextMenuRequested);
        QContextMenuEvent menu_event(QContextMenuEvent::Mouse, QPoint(2, 2), pill->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(pill, &menu_event);
        QCOMPARE(menus.count(), 0);
    }

    // Rows pair typed text and the way editing ends with the names rename_requested must carry.
    // Text is trimmed, so an ideographic space plus a space counts as blank and is refused. Enter
    // with the name untouched emits nothing.
    void renaming_by_keys_data()
    {
        QTest::addColumn<QString>("typed"); // replaces the selected name; "" types nothing
        QTest::addColumn<QString>("how");   // "enter", "escape" or "focus elsewhere"
        QTest::addColumn<QStringList>("renamed");
        QTest::newRow("Enter keeps") << "新名字"
                                     << "enter" << QStringList{"新名字"};
        QTest::newRow("Esc drops") << "新名字"
                                   << "escape" << QStringList{};
        QTest::newRow("leaving the field keeps") << "新名字"
                                                 << "focus elsewhere" << QStringList{"新名字"};
        QTest::newRow("blank is refused") << "\u3000 "
                                          << "enter" << QStringList{};
        QTest::newRow("trimmed") << "  新名字 "
                                 << "enter" << QStringList{"新名字"};
        QTest::newRow("untouched") << ""
                                   << "enter" << QStringList{};
    }

    // A double-click replaces the hidden name label with an editor named nameEditor that holds the
    // whole name, selected and focused. Afterwards the editor is gone, the label is back unchanged
    // and focus returns to the widget that had it.
    void renaming_by_keys()
    {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(QStringList, renamed);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *other = new QLineEdit(&window);
        auto *card = new TaskCard(QStringLiteral("0a1b2c3d"), QStringLiteral("旧名字"), QString(), false, std::nullopt,
                                  std::nullopt, &window);
        column->addWidget(other);
        column->addWidget(card);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus starts on the other field, so the test can check it goes back there.
        other->setFocus();
        QSignalSpy spy(card, &TaskCard::rename_requested);

        QTest::mouseDClick(card->name_label, Qt::LeftButton);
        auto *editor = card->findChild<QLineEdit *>(QStringLiteral("nameEditor"));
        QVERIFY(editor);
        QVERIFY(card->name_label->isHidden());
        QCOMPARE(editor->text(), QStringLiteral("旧名字"));
        QCOMPARE(editor->selectedText(), QStringLiteral("旧名字"));
        QCOMPARE(QApplication::focusWidget(), editor);
        // Typing replaces the selected name, and the empty row types nothing.
        if (!typed.isEmpty())
            type_text(editor, typed);
        if (how == u"enter")
            QTest::keyClick(editor, Qt::Key_Return);
        else if (how == u"escape")
            QTest::keyClick(editor, Qt::Key_Escape);
        else
            other->setFocus(Qt::MouseFocusReason);

        QStringList names;
        // Every emission must carry the card's id. The names are gathered in order to compare with
        // the row.
        for (const QList<QVariant> &args : spy) {
            QCOMPARE(args[0].toString(), QStringLiteral("0a1b2c3d"));
            names << args[1].toString();
        }
        QCOMPARE(names, renamed);
        // Runs deferred deletes first, so the check below finds no editor left.
        flush_deferred_deletes();
        QVERIFY(!card->findChild<QLineEdit *>(QStringLiteral("nameEditor")));
        QVERIFY(!card->name_label->isHidden());
        QCOMPARE(card->name_label->text(), QStringLiteral("旧名字")); // the page's update renames it
        QCOMPARE(QApplication::focusWidget(), other);                 // back where it was
    }

    // A tie press whose handler schedules the card's deletion must still finish inside the pill
    // and the card without touching the dying card. The card is gone only after deferred deletes
    // run.
    void tie_press_survives_a_handler_that_disposes_of_the_card()
    {
        QWidget section;
        QPointer<TaskCard> card = new TaskCard(QStringLiteral("0a1b2c3d"), QStringLiteral("任务"), QString(), false,
                                               std::nullopt, sample_ties(), &section);
        connect(card, &TaskCard::association_removed, &section, [&] { card->deleteLater(); });
        QSignalSpy spy(card, &TaskCard::association_removed);

        QTest::mousePress(tie_pills(*card).at(0), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        flush_deferred_deletes();
        QVERIFY(!card);
    }
};

// QTEST_MAIN builds the application object and runs every private slot. The moc include follows
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestTaskCard)
#include "test_task_card.moc"
