// SPDX-License-Identifier: GPL-3.0-or-later

#include "models/project.h"
#include "ui_test_support.h"
#include "widgets/flow_layout.h"
#include "widgets/section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Finds the header's add button by object name. findChild returns null when no child has that
// name, so a test that dereferences the result would crash rather than fail an assertion.
QPushButton *add_button(const SectionWidget &section)
{
    return section.findChild<QPushButton *>(QStringLiteral("sectionAddBtn"));
}

// The faint "暂无" under an empty list.
QLabel *empty_hint(const SectionWidget &section)
{
    return section.findChild<QLabel *>(QStringLiteral("sectionEmpty"));
}

// Collects the entries of item_layout in layout order. An entry holding a spacer or a nested
// layout appears as null, so comparing the result against a widget list also catches stray
// non-widget entries.
QList<QWidget *> items_of(const SectionWidget &section)
{
    QList<QWidget *> widgets;
    for (int i = 0; i < section.item_layout->count(); ++i)
        widgets.append(section.item_layout->itemAt(i)->widget());
    return widgets;
}

} // namespace

class TestSection : public QObject
{
    Q_OBJECT

private slots:
    // Checks a freshly built section. The header holds the title, the 24x24 centred badge reading
    // "0" with no style sheet, a stretch, the menu button and the add button. Below it the outer
    // layout holds the item area, the empty hint and a closing stretch.
    void builds_header_and_item_area()
    {
        SectionWidget section(QStringLiteral("人员"), QStringLiteral("personnel"));
        QCOMPARE(section.title, QStringLiteral("人员"));
        QCOMPARE(section.section_type, QStringLiteral("personnel"));

        auto *title = section.findChild<QLabel *>(QStringLiteral("sectionTitle"));
        QCOMPARE(title, section.title_label);
        QCOMPARE(title->text(), QStringLiteral("人员"));
        auto *badge = section.findChild<QLabel *>(QStringLiteral("sectionBadge"));
        QCOMPARE(badge, section.badge);
        QCOMPARE(badge->text(), QStringLiteral("0"));
        QCOMPARE(badge->styleSheet(), QString()); // no per-kind colours yet
        QCOMPARE(badge->minimumSize(), QSize(24, 24));
        QCOMPARE(badge->maximumSize(), QSize(24, 24));
        QCOMPARE(badge->alignment(), Qt::AlignCenter);
        QCOMPARE(add_button(section)->text(), QStringLiteral("+ 添加"));

        auto *outer = qobject_cast<QVBoxLayout *>(section.layout());
        QVERIFY(outer);
        QCOMPARE(outer->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(outer->spacing(), 6);
        QCOMPARE(outer->count(), 4); // header, item area, the empty hint, closing stretch
        auto *header = qobject_cast<QHBoxLayout *>(outer->itemAt(0)->layout());
        QVERIFY(header);
        QCOMPARE(header->spacing(), 8);
        QCOMPARE(header->count(), 5);
        QCOMPARE(header->itemAt(0)->widget(), section.title_label);
        QCOMPARE(header->itemAt(1)->widget(), section.badge);
        QVERIFY(header->itemAt(2)->spacerItem());
        QCOMPARE(header->itemAt(3)->widget(), section.menu_btn);
        QCOMPARE(header->itemAt(4)->widget(), add_button(section));
        QCOMPARE(outer->itemAt(1)->layout(), section.item_layout);
        QCOMPARE(outer->itemAt(2)->widget(), empty_hint(section));
        QVERIFY(outer->itemAt(3)->spacerItem());
    }

    // Only the "task" key gets a vertical column with spacing 8. Every other key, including an
    // empty one, gets a flow layout.
    void item_area_follows_the_kind_data()
    {
        QTest::addColumn<QString>("section_type");
        QTest::addColumn<bool>("is_column");

        QTest::newRow("task: a column") << QStringLiteral("task") << true;
        QTest::newRow("personnel: flow") << QStringLiteral("personnel") << false;
        QTest::newRow("material: flow") << QStringLiteral("material") << false;
        QTest::newRow("tool: flow") << QStringLiteral("tool") << false;
        QTest::newRow("other: flow") << QStringLiteral("other") << false;
        QTest::newRow("empty key: flow") << QString() << false;
    }

    void item_area_follows_the_kind()
    {
        QFETCH(QString, section_type);
        QFETCH(bool, is_column);

        SectionWidget section(QStringLiteral("标题"), section_type);
        if (is_column) {
            auto *column = qobject_cast<QVBoxLayout *>(section.item_layout);
            QVERIFY(column);
            QCOMPARE(column->spacing(), 8);
        } else {
            QVERIFY(dynamic_cast<FlowLayout *>(section.item_layout));
            QCOMPARE(section.item_layout->contentsMargins(), QMargins(0, 0, 0, 0));
            // Spacings 8 and 8: two 46-wide items do not share a 100-wide line.
            for (int i = 0; i < 2; ++i) {
                auto *pill = new QWidget;
                pill->setFixedSize(46, 38);
                // add_widget hands each fixed-size pill to the section's item layout, so the
                // height checks below measure exactly these two entries.
                section.add_widget(pill);
            }
            // At width 100 the second pill would start at 46 + 8 = 54 and end exactly at the right
            // edge. The test expects that to wrap, giving two 38-high rows plus the 8 vertical
            // spacing. One pixel more keeps both pills on a single 38-high line.
            QCOMPARE(section.item_layout->heightForWidth(100), 38 + 8 + 38);
            QCOMPARE(section.item_layout->heightForWidth(101), 38);
        }
    }

    void badge_colours_follow_the_kind_data()
    {
        QTest::addColumn<QString>("section_type");
        QTest::addColumn<QString>("bg");

        // One row per ITEM_KINDS entry, named by its own key, expecting that kind's colour in the
        // badge style.
        for (const ItemKind &kind : ITEM_KINDS)
            QTest::newRow(kind.key) << QString::fromLatin1(kind.key) << QString::fromLatin1(kind.colour);
        QTest::newRow("empty key: grey") << QString() << QString::fromLatin1(NO_KIND_BADGE_COLOUR);
        // Key lookup is case-sensitive. "Task" does not match "task" and falls back to the grey
        // no-kind colour.
        QTest::newRow("unknown key: grey") << QStringLiteral("Task") << QString::fromLatin1(NO_KIND_BADGE_COLOUR);
    }

    void badge_colours_follow_the_kind()
    {
        QFETCH(QString, section_type);
        QFETCH(QString, bg);

        SectionWidget section(QStringLiteral("标题"), section_type);
        // The style is compared after set_count, because a new badge has no style sheet until its
        // count is rendered.
        section.set_count(7);
        QCOMPARE(section.badge->text(), QStringLiteral("7"));
        QCOMPARE(section.badge->styleSheet(), section_badge_style(bg));
    }

    // add_widget re-renders the badge from the stored count, not from how many items the layout
    // holds. After one label the text stays "0" but gains the task colour. After set_count(3),
    // five more labels still show "3" while the layout holds 6 entries.
    void add_widget_renews_the_badge_from_the_unchanged_count()
    {
        SectionWidget section(QStringLiteral("任务"), QStringLiteral("task"));
        section.add_widget(new QLabel(QStringLiteral("a")));
        QCOMPARE(section.badge->text(), QStringLiteral("0"));
        QCOMPARE(section.badge->styleSheet(), section_badge_style(QLatin1String(kind_row(Kind::task).colour)));

        section.set_count(3);
        for (int i = 0; i < 5; ++i)
            section.add_widget(new QLabel(QString::number(i)));
        QCOMPARE(section.badge->text(), QStringLiteral("3"));
        QCOMPARE(section.item_layout->count(), 6);
    }

    // While entries are hidden the badge reads "shown/total" in room enough for it, and a list whose
    // every entry is hidden says so rather than "暂无".
    void the_badge_tells_what_is_hidden()
    {
        SectionWidget section(QStringLiteral("任务"), QStringLiteral("task"));
        // The second argument is the shown count. With 3 of 1234 shown, the badge reads "3/1234"
        // and grows wider than the text needs. The hint stays hidden because at least one entry is
        // shown.
        section.set_count(1234, 3);
        QCOMPARE(section.badge->text(), QStringLiteral("3/1234"));
        QVERIFY(section.badge->width() > section.badge->fontMetrics().horizontalAdvance(section.badge->text()));
        QVERIFY(!empty_hint(section)->isVisibleTo(&section));
        // Zero shown out of a non-zero total shows the hint with the hidden-entries text instead
        // of the plain empty text.
        section.set_count(4, 0);
        QCOMPARE(section.badge->text(), QStringLiteral("0/4"));
        QVERIFY(empty_hint(section)->isVisibleTo(&section));
        QCOMPARE(empty_hint(section)->text(), QStringLiteral("已完成的都已隐藏"));
        // With one argument nothing counts as hidden. The badge shows the plain total and returns
        // to 24 wide, and the hint hides again.
        section.set_count(4);
        QCOMPARE(section.badge->text(), QStringLiteral("4"));
        QCOMPARE(section.badge->width(), 24);
        QVERIFY(!empty_hint(section)->isVisibleTo(&section));
    }

    void add_widget_appends_in_order()
    {
        SectionWidget section(QStringLiteral("工具"), QStringLiteral("tool"));
        auto *first = new QLabel(QStringLiteral("first"));
        auto *second = new QLabel(QStringLiteral("second"));
        section.add_widget(first);
        section.add_widget(second);
        QCOMPARE(items_of(section), (QList<QWidget *>{first, second}));
        // add_widget reparents each item to the section itself.
        QCOMPARE(first->parentWidget(), &section);
    }

    void clear_items_leaves_the_count_and_defers_deletion()
    {
        SectionWidget section(QStringLiteral("物料"), QStringLiteral("material"));
        section.set_count(2);
        QPointer<QLabel> first = new QLabel(QStringLiteral("a"));
        QPointer<QLabel> second = new QLabel(QStringLiteral("b"));
        section.add_widget(first);
        section.add_widget(second);
        const QString style = section.badge->styleSheet();

        // clear_items empties the layout but only schedules the widgets for deletion. It leaves
        // both the badge text and its style untouched.
        section.clear_items();
        QCOMPARE(section.item_layout->count(), 0);
        QVERIFY(first && second); // the handler that asked may still be running inside them
        QCOMPARE(section.badge->text(), QStringLiteral("2"));
        QCOMPARE(section.badge->styleSheet(), style);

        // After the pending deletions run, both QPointers read null.
        flush_deferred_deletes();
        QVERIFY(!first && !second);

        // The same item area takes the next render.
        section.set_count(1);
        // Items added after a clear go into the same item_layout object, which the count check
        // below relies on.
        section.add_widget(new QLabel(QStringLiteral("c")));
        QCOMPARE(section.item_layout->count(), 1);
        QCOMPARE(section.badge->text(), QStringLiteral("1"));
    }

    void an_empty_list_says_so()
    {
        SectionWidget section(QStringLiteral("人员清单"), QStringLiteral("personnel"));
        // show() is needed because isVisible() looks at the whole parent chain. The hidden-entries
        // test uses isVisibleTo to avoid showing a window.
        section.show();
        QCOMPARE(empty_hint(section)->text(), QStringLiteral("暂无"));
        QVERIFY(empty_hint(section)->isVisible());
        // The hint follows the count alone. No item is ever added here, yet set_count(1) hides the
        // hint and set_count(0) shows it again.
        section.set_count(1);
        QVERIFY(!empty_hint(section)->isVisible());
        section.set_count(0);
        QVERIFY(empty_hint(section)->isVisible());
    }

    void clear_items_on_an_empty_area_does_nothing()
    {
        SectionWidget section(QStringLiteral("其他"), QStringLiteral("other"));
        // With no items and no count set, clear_items leaves the badge without a style sheet,
        // whereas add_widget applies one.
        section.clear_items();
        QCOMPARE(section.item_layout->count(), 0);
        QCOMPARE(section.badge->text(), QStringLiteral("0"));
        QCOMPARE(section.badge->styleSheet(), QString());
    }

    void a_widget_left_out_goes_later_and_the_badge_is_renewed()
    {
        SectionWidget section(QStringLiteral("任务"), QStringLiteral("task"));
        QPointer<QLabel> keep = new QLabel(QStringLiteral("keep"));
        QPointer<QLabel> gone = new QLabel(QStringLiteral("gone"));
        section.add_widget(keep);
        section.add_widget(gone);
        section.set_count(5);
        // Overwriting the badge text shows that set_widgets re-renders it from the stored count of
        // 5.
        section.badge->setText(QStringLiteral("stale"));

        // set_widgets keeps only the listed widgets, in the given order, and schedules the rest
        // for deferred deletion. gone therefore still exists until the flush.
        section.set_widgets({keep});
        QCOMPARE(items_of(section), (QList<QWidget *>{keep}));
        QVERIFY(gone);
        QCOMPARE(section.badge->text(), QStringLiteral("5"));

        flush_deferred_deletes();
        QVERIFY(!gone);
        QVERIFY(keep);
    }

    void each_click_on_add_emits_once()
    {
        SectionWidget section(QStringLiteral("人员"), QStringLiteral("personnel"));
        // The spy counts add_clicked emissions. A click only emits the signal: the section adds no
        // item and leaves the badge at "0".
        QSignalSpy spy(&section, &SectionWidget::add_clicked);
        QTest::mouseClick(add_button(section), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QTest::mouseClick(add_button(section), Qt::LeftButton);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(section.item_layout->count(), 0);
        QCOMPARE(section.badge->text(), QStringLiteral("0"));
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot as a test,
// feeding rows from a slot's matching _data slot.
QTEST_MAIN(TestSection)
#include "test_section.moc"
