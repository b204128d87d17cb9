// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/flow_layout.h"

#include <QPointer>
#include <QSpacerItem>
#include <QTest>
#include <QWidget>
#include <QWidgetItem>

namespace {

// A widget item that counts the geometries it is given, so that a dry run can be told apart.
class ProbeItem : public QWidgetItem
{
public:
    using QWidgetItem::QWidgetItem;

    // Counts each geometry the layout hands to this item before passing it on, so a call to
    // heightForWidth can be shown to place nothing.
    void setGeometry(const QRect &rect) override
    {
        ++geometry_calls;
        QWidgetItem::setGeometry(rect);
    }

    int geometry_calls = 0;
};

// Counts its own destruction, to see what the layout deletes.
class CountedSpacer : public QSpacerItem
{
public:
    // The pointed-to counter must outlive the spacer; each destruction adds one to it.
    CountedSpacer(int *destroyed)
        : QSpacerItem(10, 10)
        , _destroyed(destroyed)
    {
    }
    ~CountedSpacer() override { ++*_destroyed; }

private:
    int *_destroyed;
};

// Every widget starts at this point; one still found there after setGeometry was never placed.
const QPoint NO_GEOMETRY(-1000, -1000);

// A widget that asks for a given size but can be given less.
class HintWidget : public QWidget
{
public:
    // Preferred width lets the layout give less than the hint, down to the minimum width; the
    // height stays fixed.
    HintWidget(QSize hint, QWidget *parent)
        : QWidget(parent)
        , _hint(hint)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return _hint; }

private:
    QSize _hint;
};

} // namespace

class TestFlowLayout : public QObject
{
    Q_OBJECT

private slots:
    // The worked examples of the flow layout, one row each.
    void places_items_data()
    {
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<int>("hidden"); // index of the item whose widget is hidden, -1 for none
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QList<QPoint>>("positions");
        QTest::addColumn<int>("height");

        // The rectangle has height 0; only its width and origin matter for placement.
        const QRect width100(0, 0, 100, 0);
        // 45 + 8 puts the second item at x 53; it ends at 98, within the 100-pixel line, so it
        // stays on the first line.
        QTest::newRow("ends one pixel short of the width: same line")
            << 0 << 8 << QList<QSize>{{45, 38}, {45, 38}} << -1 << width100 << QList<QPoint>{{0, 0}, {53, 0}} << 38;
        // 46 + 8 = 54 and 54 + 46 = 100, which reaches the width, so the item wraps to y 38 + 8 =
        // 46, and the height becomes 46 + 38 = 84.
        QTest::newRow("ends exactly at the width: wraps")
            << 0 << 8 << QList<QSize>{{46, 38}, {46, 38}} << -1 << width100 << QList<QPoint>{{0, 0}, {0, 46}} << 84;
        // A first item wider than the line is not moved down, so no empty line comes before it.
        QTest::newRow("first item wider than the line stays on it")
            << 0 << 8 << QList<QSize>{{150, 38}} << -1 << width100 << QList<QPoint>{{0, 0}} << 38;
        QTest::newRow("no items, margin 0") << 0 << 8 << QList<QSize>{} << -1 << width100 << QList<QPoint>{} << 0;
        // x 4, then 4 + 40 + 6 = 50; the third would end at 96 + 40 = 136 and wraps to y 4 + 20 +
        // 6 = 30; height 30 + 20 + 4 = 54.
        QTest::newRow("defaults: three items, the third wraps")
            << 4 << 6 << QList<QSize>{{40, 20}, {40, 20}, {40, 20}} << -1 << width100
            << QList<QPoint>{{4, 4}, {50, 4}, {4, 30}} << 54;
        QTest::newRow("defaults: same items in a moved rectangle")
            << 4 << 6 << QList<QSize>{{40, 20}, {40, 20}, {40, 20}} << -1 << QRect(10, 50, 100, 0)
            << QList<QPoint>{{14, 54}, {60, 54}, {14, 80}} << 54;
        // The hidden widget is never given a geometry, and the third item takes its slot at x 50,
        // so one line: 4 + 20 + 4 = 28.
        QTest::newRow("defaults: a hidden widget takes no room")
            << 4 << 6 << QList<QSize>{{40, 20}, {40, 20}, {40, 20}} << 1 << width100
            << QList<QPoint>{{4, 4}, NO_GEOMETRY, {50, 4}} << 28;
        // With no items the height is just the two margins, 4 + 4.
        QTest::newRow("defaults: no items") << 4 << 6 << QList<QSize>{} << -1 << width100 << QList<QPoint>{} << 8;
        // Wrapping needs a line that already has height; items of height 0 leave it at 0, so even
        // the third item stays, at 80 + 8 + 80 + 8 = 176.
        QTest::newRow("a line of zero-height items never wraps")
            << 0 << 8 << QList<QSize>{{80, 0}, {80, 0}, {30, 10}} << -1 << width100
            << QList<QPoint>{{0, 0}, {88, 0}, {176, 0}} << 10;
    }

    void places_items()
    {
        QFETCH(int, margin);
        QFETCH(int, spacing);
        QFETCH(QList<QSize>, sizes);
        QFETCH(int, hidden);
        QFETCH(QRect, rect);
        QFETCH(QList<QPoint>, positions);
        QFETCH(int, height);

        QWidget container;
        // Built without a parent widget, with the same spacing passed for both directions, so
        // placement is driven by setGeometry alone.
        FlowLayout layout(nullptr, margin, spacing, spacing);
        QList<ProbeItem *> items;
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            auto *widget = new QWidget(&container);
            widget->setFixedSize(sizes[i]);
            widget->move(NO_GEOMETRY);
            if (i == hidden)
                widget->hide();
            auto *item = new ProbeItem(widget);
            items.append(item);
            layout.addItem(item);
        }

        // The dry run measures only.
        QCOMPARE(layout.heightForWidth(rect.width()), height);
        for (const ProbeItem *item : items)
            QCOMPARE(item->geometry_calls, 0);

        layout.setGeometry(rect);
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QWidget *widget = items[i]->widget();
            QCOMPARE(widget->pos(), positions[i]);
            if (positions[i] == NO_GEOMETRY)
                QCOMPARE(items[i]->geometry_calls, 0);
            else
                QCOMPARE(widget->size(), sizes[i]); // never stretched or shrunk
        }
        // The layout keeps the given rectangle as its geometry, height 0 included.
        QCOMPARE(layout.geometry(), rect);
    }

    void narrowed_to_the_line_when_asked()
    {
        QWidget container;
        FlowLayout layout(nullptr, 4, 6, 6);
        layout.set_narrow_to_line(true);
        const auto add = [&](QSize hint, int minimum_width) {
            auto *widget = new HintWidget(hint, &container);
            widget->setMinimumWidth(minimum_width);
            layout.addWidget(widget);
            return widget;
        };
        // Line width 100 − 4 − 4 = 92: the 300-wide hint is cut to 92, on y 4 + 20 + 6 = 30; the
        // 150 minimum exceeds 92 and keeps 150, on y 56; height 56 + 20 + 4 = 80.
        QWidget *small = add({40, 20}, 40);
        QWidget *wide = add({300, 20}, 30);      // narrowed to the line, on a line of its own
        QWidget *stubborn = add({150, 20}, 150); // no narrower than its minimum: sticks out

        QCOMPARE(layout.heightForWidth(100), 80);
        layout.setGeometry(QRect(0, 0, 100, 0));
        QCOMPARE(small->geometry(), QRect(4, 4, 40, 20));
        QCOMPARE(wide->geometry(), QRect(4, 30, 92, 20));
        QCOMPARE(stubborn->geometry(), QRect(4, 56, 150, 20));
    }

    void items_without_widget_are_never_skipped()
    {
        FlowLayout layout(nullptr, 0, 8, 8);
        // Spacers have no widget, yet they are placed: 60 + 8 + 60 = 128 exceeds 100, so the
        // second wraps to y 10 + 8 = 18, and the height is 28.
        auto *first = new QSpacerItem(60, 10, QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto *second = new QSpacerItem(60, 10, QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout.addItem(first);
        layout.addItem(second);
        layout.setGeometry(QRect(0, 0, 100, 0));
        QCOMPARE(first->geometry(), QRect(0, 0, 60, 10));
        QCOMPARE(second->geometry(), QRect(0, 18, 60, 10));
        QCOMPARE(layout.heightForWidth(100), 28);
    }

    void minimum_size_data()
    {
        QTest::addColumn<int>("margin");
        QTest::addColumn<QList<QSize>>("minimums");
        QTest::addColumn<QSize>("expected");

        QTest::newRow("defaults, no items: 7 x 7") << 4 << QList<QSize>{} << QSize(7, 7);
        // Margin 0 with no items gives an invalid size of −1 by −1.
        QTest::newRow("margin 0, no items: invalid") << 0 << QList<QSize>{} << QSize(-1, -1);
        // Widest minimum 60 + 4 + 4 = 68, tallest 50 + 4 + 4 = 58.
        QTest::newRow("largest item minimum per direction, not the sum")
            << 4 << QList<QSize>{{40, 20}, {30, 50}, {60, 10}} << QSize(68, 58);
        QTest::newRow("margin 0, one item") << 0 << QList<QSize>{{45, 38}} << QSize(45, 38);
    }

    void minimum_size()
    {
        QFETCH(int, margin);
        QFETCH(QList<QSize>, minimums);
        QFETCH(QSize, expected);

        FlowLayout layout(nullptr, margin, 6, 6);
        for (const QSize &minimum : minimums)
            layout.addItem(new QSpacerItem(minimum.width(), minimum.height(), QSizePolicy::Fixed, QSizePolicy::Fixed));
        QCOMPARE(layout.minimumSize(), expected);
        // In each row the size hint equals the minimum size.
        QCOMPARE(layout.sizeHint(), expected);
    }

    void answers_the_layout_protocol()
    {
        FlowLayout layout;
        // A default-built layout has margins of 4, grows in no direction and reports
        // height-for-width; at index 0 of an empty layout it returns null.
        QCOMPARE(layout.contentsMargins(), QMargins(4, 4, 4, 4));
        QCOMPARE(layout.expandingDirections(), Qt::Orientations());
        QVERIFY(layout.hasHeightForWidth());
        QCOMPARE(layout.count(), 0);
        QCOMPARE(layout.itemAt(0), nullptr);
        QCOMPARE(layout.takeAt(0), nullptr);
    }

    void item_at_and_take_at_keep_to_the_bounds()
    {
        FlowLayout layout(nullptr, 0, 8, 8);
        auto *first = new QSpacerItem(10, 10);
        auto *second = new QSpacerItem(20, 20);
        layout.addItem(first);
        layout.addItem(second);

        QCOMPARE(layout.count(), 2);
        QCOMPARE(layout.itemAt(-1), nullptr);
        QCOMPARE(layout.itemAt(0), first);
        QCOMPARE(layout.itemAt(1), second);
        QCOMPARE(layout.itemAt(2), nullptr);

        // Out-of-range indices return null and leave the item count unchanged.
        QCOMPARE(layout.takeAt(-1), nullptr);
        QCOMPARE(layout.takeAt(2), nullptr);
        QCOMPARE(layout.count(), 2);

        QLayoutItem *taken = layout.takeAt(0);
        QCOMPARE(taken, first);
        // takeAt gives up the item, so deleting it is the caller's job.
        delete taken; // passed to the caller
        QCOMPARE(layout.count(), 1);
        QCOMPARE(layout.itemAt(0), second);
    }

    void hidden_widgets_still_count()
    {
        QWidget container;
        FlowLayout layout(nullptr, 0, 8, 8);
        auto *widget = new QWidget(&container);
        widget->hide();
        layout.addItem(new QWidgetItem(widget));
        // A hidden widget's item still counts, although it is never placed.
        QCOMPARE(layout.count(), 1);
    }

    void deletes_the_items_it_still_holds_but_not_their_widgets()
    {
        int destroyed = 0;
        QWidget container;
        auto *widget = new QWidget(&container);
        {
            FlowLayout layout(nullptr, 0, 8, 8);
            layout.addItem(new CountedSpacer(&destroyed));
            layout.addItem(new CountedSpacer(&destroyed));
            layout.addItem(new QWidgetItem(widget));
            // The spacer taken out is deleted by the test itself: one destruction.
            delete layout.takeAt(0);
            QCOMPARE(destroyed, 1);
        }
        // The layout's destruction deleted the one spacer it still held; the widget item was
        // deleted too but is not counted, while its widget stays a child of the container.
        QCOMPARE(destroyed, 2);
        QCOMPARE(container.findChildren<QWidget *>().size(), 1);
        QVERIFY(widget->parent() == &container);
    }

    // As the toolkit drives it: the layout of a shown widget with addWidget and a resize.
    void lays_out_the_widgets_of_its_parent()
    {
        QWidget container;
        // Given the container as parent, the layout reparents each added widget into it.
        auto *layout = new FlowLayout(&container, 0, 8, 8);
        QList<QWidget *> pills;
        for (int i = 0; i < 3; ++i) {
            auto *pill = new QWidget;
            pill->setFixedSize(45, 38);
            layout->addWidget(pill);
            pills.append(pill);
        }
        QCOMPARE(pills[0]->parentWidget(), &container);
        container.resize(100, 200);
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        // activate lays the widgets out at once, so positions can be checked without waiting for
        // events.
        layout->activate();
        QCOMPARE(pills[0]->pos(), QPoint(0, 0));
        QCOMPARE(pills[1]->pos(), QPoint(53, 0));
        QCOMPARE(pills[2]->pos(), QPoint(0, 46));

        // Removing a widget takes its item out of the layout; once that widget is deleted, the
        // third pill moves up into the freed slot at x 53.
        layout->removeWidget(pills[1]);
        QCOMPARE(layout->count(), 2);
        delete pills[1];
        layout->activate();
        QCOMPARE(pills[2]->pos(), QPoint(53, 0));
    }
};

// Creates the application object and runs every private slot, each data-driven slot once per row.
QTEST_MAIN(TestFlowLayout)
#include "test_flow_layout.moc"
