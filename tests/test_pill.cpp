// SPDX-License-Identifier: GPL-3.0-or-later

#include "models/project.h"
#include "ui_test_support.h"
#include "widgets/elided_label.h"
#include "widgets/pill.h"

#include <QDrag>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Records the mouse moves that reach it, to see whether the pill handed one on.
class MoveRecorder : public QWidget
{
public:
    // Starts at 0. A move that the child pill ignores propagates to its parent in Qt, so any
    // increase means the pill let a move through.
    int moves = 0;

protected:
    // Accepts the event without calling the base class, so counting is the only effect.
    void mouseMoveEvent(QMouseEvent *) override { ++moves; }
};

// Delivers one synthetic move at (5, 5) straight to the widget, with no press before it. The
// buttons held are `buttons`, and the button that caused the event is NoButton, as it always is
// for moves.
void send_move(QWidget *widget, Qt::MouseButtons buttons)
{
    const QPointF pos(5, 5);
    // The global position is mapped from the same local point, so handlers that read either
    // position see one consistent spot.
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    // sendEvent delivers synchronously. By the time it returns, any drag the pill started has
    // already gone through exec and ended.
    QApplication::sendEvent(widget, &move);
}

} // namespace

// Each private slot is a Qt Test case. A slot ending in _data supplies the rows that QFETCH reads
// in the slot of the same name without the suffix, and that slot runs once per row.
class TestPill : public QObject
{
    Q_OBJECT

private slots:
    // The size hint is taken while the delete button is hidden and compared after it is shown.
    // Revealing the button on hover must not change the pill's size, so the row never reflows
    // under the pointer.
    void the_delete_button_has_its_room_before_it_shows()
    {
        PillWidget pill(QStringLiteral("m1"), QStringLiteral("木炭"), QStringLiteral("material"), 3,
                        QStringLiteral("箱"));
        pill.show();
        const QSize hidden = pill.sizeHint();
        pill.del_btn->show();
        QCOMPARE(pill.sizeHint(), hidden);
    }

    // The meta-object must report exactly PillWidget, and no object name is set, so the class name
    // is the only thing identifying the widget. The id and kind are kept verbatim.
    void reports_its_class_name_to_the_style_engine()
    {
        PillWidget pill(QStringLiteral("0a1b2c3d"), QStringLiteral("张三"), QStringLiteral("personnel"));
        QCOMPARE(pill.metaObject()->className(), "PillWidget");
        QVERIFY(pill.objectName().isEmpty());
        QCOMPARE(pill.item_id, QStringLiteral("0a1b2c3d"));
        QCOMPARE(pill.item_type, QStringLiteral("personnel"));
    }

    // Pins the fixed geometry: a 38 px height (minimum and maximum), margins of 8/3/6/3 and 6 px
    // spacing. The layout holds exactly four items, in the order circle, name, spacer, delete
    // button.
    void builds_its_parts()
    {
        PillWidget pill(QStringLiteral("0a1b2c3d"), QStringLiteral("张三"), QStringLiteral("personnel"));
        QCOMPARE(pill.minimumHeight(), 38);
        QCOMPARE(pill.maximumHeight(), 38);
        QCOMPARE(pill.cursor().shape(), Qt::OpenHandCursor);
        // Without mouse tracking, Qt delivers moves only while a button is held, which is all the
        // drag needs.
        QVERIFY(!pill.hasMouseTracking());

        auto *layout = qobject_cast<QHBoxLayout *>(pill.layout());
        QVERIFY(layout);
        QCOMPARE(layout->contentsMargins(), QMargins(8, 3, 6, 3));
        QCOMPARE(layout->spacing(), 6);
        QCOMPARE(layout->count(), 4);
        QCOMPARE(layout->itemAt(0)->widget(), pill.circle_btn);
        QCOMPARE(layout->itemAt(1)->widget(), pill.name_label);
        // Index 2 is a spacer item, not a widget, so the delete button sits after the free space
        // rather than next to the name.
        QVERIFY(layout->itemAt(2)->spacerItem());
        QCOMPARE(layout->itemAt(3)->widget(), pill.del_btn);

        QVERIFY(pill.circle_btn->text().isEmpty());
        QCOMPARE(pill.circle_btn->size(), QSize(20, 20));
        QCOMPARE(pill.findChild<QLabel *>(QStringLiteral("pillLabel")), pill.name_label);
        auto *del = pill.findChild<QPushButton *>(QStringLiteral("pillDelete"));
        QCOMPARE(del, pill.del_btn);
        // The delete button shows a single cross glyph, U+2715, at a fixed 24×24. It stays hidden
        // until hover.
        QCOMPARE(del->text(), QStringLiteral("\u2715"));
        QCOMPARE(del->size(), QSize(24, 24));
        QVERIFY(del->isHidden());
    }

    // The amount suffix appears only when the quantity is above 0 and the unit is non-empty. For
    // example, 3 with a unit gives the name, a space, U+00D7, 3 and the unit. A lone space counts
    // as a unit, so 2 with " " ends in a trailing space.
    void display_text_data()
    {
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("expected");

        QTest::newRow("quantity and unit") << 3 << QStringLiteral("个") << QStringLiteral("水泥 \u00d73个");
        QTest::newRow("empty unit: name alone") << 3 << QString() << QStringLiteral("水泥");
        QTest::newRow("quantity 0: name alone") << 0 << QStringLiteral("个") << QStringLiteral("水泥");
        QTest::newRow("negative quantity: name alone") << -2 << QStringLiteral("个") << QStringLiteral("水泥");
        QTest::newRow("white-space unit is not empty") << 2 << QStringLiteral(" ") << QStringLiteral("水泥 \u00d72 ");
        QTest::newRow("defaults: name alone") << 1 << QString() << QStringLiteral("水泥");
    }

    void display_text()
    {
        QFETCH(int, quantity);
        QFETCH(QString, unit);
        QFETCH(QString, expected);

        // The kind is fixed to material and only quantity and unit vary, so any difference in the
        // label comes from them alone.
        PillWidget pill(QStringLiteral("0a1b2c3d"), QStringLiteral("水泥"), QStringLiteral("material"), quantity, unit);
        QCOMPARE(pill.name_label->text(), expected);
    }

    // A name that looks like markup must display literally. The label is in PlainText format, so
    // the tags are shown rather than rendered, and completed() starts false when no state is
    // passed.
    void default_arguments_show_the_name_alone()
    {
        PillWidget pill(QStringLiteral("0a1b2c3d"), QStringLiteral("<b>锤子</b>"), QStringLiteral("tool"));
        QCOMPARE(pill.name_label->text(), QStringLiteral("<b>锤子</b>"));
        QCOMPARE(pill.name_label->textFormat(), Qt::PlainText);
        QVERIFY(!pill.completed());
    }

    // COLOR_MAP must mirror the kinds table. Its keys are exactly the four kinds, in that
    // alphabetical order. For each tie kind, "incomplete" is the pair (tie background, tie text)
    // and "complete" is the pair (done background, done text).
    void color_map_holds_the_table()
    {
        using Pair = QPair<QString, QString>;
        QCOMPARE(COLOR_MAP.keys(), (QStringList{"material", "other", "personnel", "tool"}));
        for (const Kind tie_kind : TIE_KINDS) {
            const ItemKind &kind = kind_row(tie_kind);
            const char *key = kind.key;
            QCOMPARE(COLOR_MAP[key]["incomplete"], Pair(kind.tie_background, kind.tie_text));
            QCOMPARE(COLOR_MAP[key]["complete"], Pair(kind.done_background, kind.done_text));
        }
    }

    // There are two rows per tie kind, open and done, each coloured by its own row of the table.
    // An unknown kind such as vehicle must take other's colours in both states.
    void style_follows_kind_and_state_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("colours_of"); // the row of the kinds table that colours the pill

        for (const Kind kind : TIE_KINDS) {
            const char *key = kind_row(kind).key;
            QTest::addRow("%s open", key) << QString::fromLatin1(key) << false << QString::fromLatin1(key);
            QTest::addRow("%s done", key) << QString::fromLatin1(key) << true << QString::fromLatin1(key);
        }
        QTest::newRow("unknown kind: other's colours") << "vehicle" << false << "other";
        QTest::newRow("unknown kind done") << "vehicle" << true << "other";
    }

    void style_follows_kind_and_state()
    {
        QFETCH(QString, kind);
        QFETCH(bool, complete);
        QFETCH(QString, colours_of);
        // colours_of always names a kind that exists in the table, so the result of kind_from_key
        // is dereferenced without a check.
        const ItemKind *colours = &kind_row(*kind_from_key(colours_of));
        // The expected colours are picked by state: done colours when complete, tie colours
        // otherwise. For example, an open material pill expects material's tie_background and
        // tie_text.
        const QString bg = QLatin1String(complete ? colours->done_background : colours->tie_background);
        const QString fg = QLatin1String(complete ? colours->done_text : colours->tie_text);

        // Quantity 1 with an empty unit keeps the label to the bare name. The last argument sets
        // the starting completed state.
        PillWidget pill(QStringLiteral("0a1b2c3d"), QStringLiteral("名字"), kind, 1, QString(), complete);
        QCOMPARE(pill.completed(), complete);
        // All three sheets must equal exactly what pill_frame_style, pill_name_style and
        // pill_circle_style produce for these colours and this state.
        QCOMPARE(pill.styleSheet(), pill_frame_style(bg));
        QCOMPARE(pill.name_label->styleSheet(), pill_name_style(fg, complete));
        QCOMPARE(pill.circle_btn->styleSheet(), pill_circle_style(complete));
    }

    // The circle is clicked twice. The first click sets completed and emits toggled(id, true); the
    // second emits toggled(id, false). Each time the frame, name and circle sheets switch to
    // material's colours for that state, and the amount text is left as it was.
    void circle_switches_state_and_look()
    {
        const ItemKind &material = kind_row(Kind::material);
        PillWidget pill(QStringLiteral("0a1b2c3d"), QStringLiteral("钢管"), QStringLiteral("material"), 4,
                        QStringLiteral("根"));
        QSignalSpy spy(&pill, &PillWidget::toggled);
        // The new look is there by the time the signal arrives.
        QString style_at_signal;
        // The lambda is a direct connection on the same thread, so it runs inside the emit.
        // Whatever sheet it reads is therefore the one set before toggled was emitted.
        connect(&pill, &PillWidget::toggled, this, [&] { style_at_signal = pill.name_label->styleSheet(); });

        QTest::mouseClick(pill.circle_btn, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0), (QVariantList{QStringLiteral("0a1b2c3d"), true}));
        QVERIFY(pill.completed());
        QCOMPARE(style_at_signal, pill_name_style(QLatin1String(material.done_text), true));
        QCOMPARE(pill.styleSheet(), pill_frame_style(QLatin1String(material.done_background)));
        QCOMPARE(pill.circle_btn->styleSheet(), pill_circle_style(true));

        QTest::mouseClick(pill.circle_btn, Qt::LeftButton);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1), (QVariantList{QStringLiteral("0a1b2c3d"), false}));
        QVERIFY(!pill.completed());
        QCOMPARE(pill.styleSheet(), pill_frame_style(QLatin1String(material.tie_background)));
        QCOMPARE(pill.name_label->styleSheet(), pill_name_style(QLatin1String(material.tie_text), false));
        QCOMPARE(pill.circle_btn->styleSheet(), pill_circle_style(false));
        // Toggling leaves the text alone: the name, a space, U+00D7, 4 and the unit.
        QCOMPARE(pill.name_label->text(), QStringLiteral("钢管 \u00d74根"));
    }

    // Hover is driven by explicit Leave and Enter events rather than real pointer moves. The
    // delete button follows them, and clicking it emits deleted(id) with the id alone.
    void delete_button_shows_on_hover_and_emits()
    {
        PillWidget pill(QStringLiteral("0a1b2c3d"), QStringLiteral("李四"), QStringLiteral("personnel"));
        pill.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pill));
        QEvent leave(QEvent::Leave); // the pointer may rest where the window opened
        QApplication::sendEvent(&pill, &leave);
        QVERIFY(!pill.del_btn->isVisible());

        // QEnterEvent takes local, scene and global points. All three name (5, 5) inside the pill,
        // mapped to global for the last.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), pill.mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(&pill, &enter);
        QVERIFY(pill.del_btn->isVisible());

        QSignalSpy spy(&pill, &PillWidget::deleted);
        QTest::mouseClick(pill.del_btn, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0), (QVariantList{QStringLiteral("0a1b2c3d")}));
        QVERIFY(pill.isVisible()); // the page removes it, not the pill itself

        QApplication::sendEvent(&pill, &leave);
        QVERIFY(!pill.del_btn->isVisible());
    }

    // Given less room than its name needs, the pill cuts the name, keeps the amount and shows the
    // whole name in the tooltip; given room again, it shows the name whole.
    void a_long_name_is_cut_to_the_room()
    {
        const QString name = QStringLiteral("一根非常非常非常长的钢管，名字长得放不下");
        PillWidget pill(QStringLiteral("0a1b2c3d"), name, QStringLiteral("material"), 4, QStringLiteral("根"));
        pill.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pill));
        // The minimum width must be well under half the natural width, so a layout can squeeze the
        // pill far enough to force a cut.
        QVERIFY(pill.minimumSizeHint().width() < pill.sizeHint().width() / 2);
        // 160 px cannot hold the long name. The label must keep the amount suffix whole and end
        // the cut name with an ellipsis just before it.
        pill.resize(160, 38);
        // The wait is needed because the cut is applied after the resize reaches the label, which
        // can take event processing.
        QTRY_VERIFY(pill.name_label->text().endsWith(QStringLiteral("… \u00d74根")));
        QCOMPARE(pill.name_label->toolTip(), name);
        // Back at its size-hint width, the name shows whole and the tooltip clears, since nothing
        // is hidden.
        pill.resize(pill.sizeHint().width(), 38);
        QTRY_COMPARE(pill.name_label->text(), name + QStringLiteral(" \u00d74根"));
        QCOMPARE(pill.name_label->toolTip(), QString());

        // A name that looks like markup shows in the tooltip as typed, not as markup.
        pill.update_item(QStringLiteral("<b>粗</b>") + name, 4, QStringLiteral("根"), false);
        // Shrinking again cuts the new, longer name and brings a tooltip. Qt may treat a tooltip
        // as rich text, so the check looks for the entity-escaped tags rather than the raw ones.
        pill.resize(160, 38);
        QTRY_VERIFY(!pill.name_label->toolTip().isEmpty());
        QVERIFY(pill.name_label->toolTip().contains(QStringLiteral("&lt;b&gt;粗&lt;/b&gt;")));
    }

    // The label's hints are kept between changes: after a change of text, style sheet or font they
    // must be those of a label made afresh in that state, shown or not, laid out or not.
    void name_hints_follow_text_and_font_changes()
    {
        const QString long_name = QStringLiteral("一根非常非常非常长的钢管，名字长得放不下");
        QWidget holder;
        auto *layout = new QHBoxLayout(&holder);
        auto *label = new ElidedLabel(&holder);
        layout->addWidget(label);
        label->set_parts(QString(), QStringLiteral("钢管"), QStringLiteral(" \u00d74根"));
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        holder.resize(120, 40); // cut, so that the shown text is not the whole one

        // Builds a second label in the same state: the same sheet and font, and the full text (the
        // tooltip when cut, otherwise the shown text). It requires equal sizeHint and
        // minimumSizeHint, and `step` names the change under test in the failure message.
        const auto same_as_fresh = [&](const char *step) {
            ElidedLabel fresh(&holder);
            fresh.setStyleSheet(label->styleSheet());
            fresh.setFont(label->font());
            fresh.set_parts(QString(), label->toolTip().isEmpty() ? label->text() : label->toolTip(),
                            QStringLiteral(" \u00d74根"));
            // Polishing applies the style sheet now. Without it, the fresh label's hints would
            // ignore a sheet that the kept label already has.
            fresh.ensurePolished();
            QVERIFY2(label->sizeHint() == fresh.sizeHint(), step);
            QVERIFY2(label->minimumSizeHint() == fresh.minimumSizeHint(), step);
        };
        label->set_parts(QString(), long_name, QStringLiteral(" \u00d74根"));
        // Each change is awaited until the label shows an ellipsis again, so the comparison sees
        // the recomputed cut, not the previous one.
        QTRY_VERIFY(label->text().contains(QStringLiteral("…")));
        same_as_fresh("new text");
        label->setStyleSheet(QStringLiteral("font-size: 24px;"));
        QTRY_VERIFY(label->text().contains(QStringLiteral("…")));
        same_as_fresh("style sheet");
        QFont font = label->font();
        font.setPixelSize(9);
        // The sheet is cleared before the font is set, because a style-sheet font size overrides
        // setFont.
        label->setStyleSheet(QString());
        label->setFont(font);
        same_as_fresh("font");
        // The hint must follow the new 9 px font rather than stay at a size from the default or 24
        // px font. The whole name at this font plus 40 px bounds it from above.
        QVERIFY(label->sizeHint().width() < QFontMetrics(font).horizontalAdvance(long_name) + 40);
    }

    // A label cut short keeps its cut and its hints through a change that leaves its room alone, as
    // a tie's colours under the pointer; a change of its margins cuts it as a label made with them.
    // Both are those of a label made afresh in the new state, whatever text was shown before.
    void a_cut_follows_the_room_not_the_text_shown()
    {
        // Only the colour varies between uses of this sheet. Padding and font size stay the same,
        // so a colour change alone leaves the label's room as it was.
        const QString sheet = QStringLiteral("color: %1; padding: 1px 4px; font-size: 11px;");
        QWidget holder;
        holder.resize(500, 40);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        // Packs the shown text and both hint widths into one string, so a mismatch prints all
        // three at once.
        const auto shows = [](const ElidedLabel &label) {
            return QStringLiteral("%1 hint %2 least %3")
                .arg(label.text())
                .arg(label.sizeHint().width())
                .arg(label.minimumSizeHint().width());
        };
        // Makes the reference label for a target state: the same prefix, name and suffix, the
        // sheet in `colour`, margins grown by `more`, shown and resized to `width`.
        const auto fresh = [&](const QString &name, const QString &colour, const QMargins &more, int width) {
            ElidedLabel label(&holder);
            label.setStyleSheet(sheet.arg(colour));
            label.set_parts(QStringLiteral("  "), name, QStringLiteral("  ✕  "));
            label.ensurePolished(); // the sheet's padding is in the margins
            // Added after polishing, so the extra margin stacks on the sheet's padding instead of
            // being replaced when the sheet applies.
            label.setContentsMargins(label.contentsMargins() + more);
            label.show();
            label.resize(width, 20);
            return shows(label);
        };
        // The three names are a Latin run with no spaces, a CJK run with no spaces, and a mixed
        // run with spaces, a sharp s and letter pairs such as fi and ff. Each is repeated to be
        // long.
        const QString names[]
            = {QStringLiteral("abcdefghij").repeated(12), QStringLiteral("没有空格的很长很长的名字").repeated(4),
               QStringLiteral("Straße 12 号，fi ff Wj ").repeated(6)};
        int cut = 0;
        int cases = 0;
        for (const QString &name : names) {
            // Widths run from 60 to 411 in steps of 13. That is 28 widths per name and 84 cases in
            // all.
            for (int width = 60; width < 420; width += 13, ++cases) {
                ElidedLabel label(&holder);
                label.setStyleSheet(sheet.arg(QStringLiteral("#6C3483")));
                label.set_parts(QStringLiteral("  "), name, QStringLiteral("  ✕  "));
                label.show();
                label.resize(width, 20);
                const QString before = shows(label);
                // A bool adds 0 or 1, so this counts the cases whose shown text is cut.
                cut += label.text().contains(QStringLiteral("…"));

                // Switching to another colour must leave the text and both hints exactly as
                // before. It must also match a fresh label made in that colour at the same width.
                label.setStyleSheet(sheet.arg(QStringLiteral("#C0392B")));
                QCOMPARE(shows(label), before);
                QCOMPARE(shows(label), fresh(name, QStringLiteral("#C0392B"), QMargins(), width));
                // Switching back must again leave everything as first shown.
                label.setStyleSheet(sheet.arg(QStringLiteral("#6C3483")));
                QCOMPARE(shows(label), before);

                // Growing the margins by 6 px on each side narrows the room for text. The label
                // must recut exactly as a fresh label made with those margins.
                label.setContentsMargins(label.contentsMargins() + QMargins(6, 0, 6, 0));
                QCOMPARE(shows(label), fresh(name, QStringLiteral("#6C3483"), QMargins(6, 0, 6, 0), width));
            }
        }
        // With 84 cases, 84 * 3 / 4 = 63, so more than 63 must have been cut. Otherwise the
        // comparisons above would mostly have been checking uncut text.
        QVERIFY2(cut > cases * 3 / 4, qPrintable(QString::number(cut))); // the widths above cut nearly every name
    }

    // A double click on the circle must not emit edit_requested. A double click on the name label
    // emits it once, carrying the id.
    void double_click_on_the_name_asks_for_an_edit()
    {
        PillWidget pill(QStringLiteral("0a1b2c3d"), QStringLiteral("钢管"), QStringLiteral("material"), 4,
                        QStringLiteral("根"));
        QSignalSpy spy(&pill, &PillWidget::edit_requested);
        QTest::mouseDClick(pill.circle_btn, Qt::LeftButton); // the circle is not the name
        QCOMPARE(spy.count(), 0);
        QTest::mouseDClick(pill.name_label, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0), (QVariantList{QStringLiteral("0a1b2c3d")}));
    }

    void drag_payload_data()
    {
        QTest::addColumn<QString>("kind");

        QTest::newRow("material") << QStringLiteral("material");
        QTest::newRow("unknown kind travels unchanged") << QStringLiteral("vehicle");
        QTest::newRow("non-ASCII kind as UTF-8") << QStringLiteral("物料");
    }

    // make_pill_mime_data hands back ownership in a unique_ptr. The data must hold exactly two
    // formats: text/plain with the id, and the item-type format with the kind as UTF-8 bytes,
    // unknown or non-ASCII kinds included.
    void drag_payload()
    {
        QFETCH(QString, kind);

        const std::unique_ptr<QMimeData> mime = make_pill_mime_data(QStringLiteral("0a1b2c3d"), kind);
        // Pins the constant's value, because the lookups below use the literal string and the two
        // must agree.
        QCOMPARE(QString::fromLatin1(ITEM_TYPE_MIME), QStringLiteral("application/x-item-type"));
        QStringList formats = mime->formats();
        // formats() makes no promise about order, so the list is sorted before comparing.
        formats.sort();
        QCOMPARE(formats, (QStringList{"application/x-item-type", "text/plain"}));
        QVERIFY(mime->hasText());
        QCOMPARE(mime->text(), QStringLiteral("0a1b2c3d"));
        QCOMPARE(mime->data(QStringLiteral("application/x-item-type")), kind.toUtf8());
    }

    // The offscreen platform ends a drag at once, so mouseMoveEvent runs through exec; the drag
    // object is scheduled for deletion afterwards and is still there to be looked at.
    void move_starts_a_drag_only_with_the_left_button_held_data()
    {
        QTest::addColumn<Qt::MouseButtons>("buttons");
        QTest::addColumn<bool>("drags");

        // Any set of buttons that includes LeftButton must drag. Sets without it must not.
        QTest::newRow("left") << Qt::MouseButtons(Qt::LeftButton) << true;
        QTest::newRow("left and right") << (Qt::LeftButton | Qt::RightButton) << true;
        QTest::newRow("right only") << Qt::MouseButtons(Qt::RightButton) << false;
        QTest::newRow("middle only") << Qt::MouseButtons(Qt::MiddleButton) << false;
        QTest::newRow("no button") << Qt::MouseButtons(Qt::NoButton) << false;
    }

    // The test runs once per row.
    void move_starts_a_drag_only_with_the_left_button_held()
    {
        QFETCH(Qt::MouseButtons, buttons);
        QFETCH(bool, drags);

        // The parent owns the pill, so the pill is destroyed with it at the end of the test.
        MoveRecorder parent;
        // The pill starts completed, so the checks at the end can show that a drag changes neither
        // its state nor its style sheet.
        auto *pill = new PillWidget(QStringLiteral("0a1b2c3d"), QStringLiteral("扳手"), QStringLiteral("tool"), 2,
                                    QStringLiteral("把"), true, &parent);
        const QString style = pill->styleSheet();
        const QPoint pos = pill->pos();
        // The pointer on it: the ✕ shows; the drag image leaves it out.
        pill->del_btn->hide();
        // A reference image of the pill without its delete button. The drag pixmap must match it
        // pixel for pixel, and the button is shown again before the move.
        const QImage without_delete = pill->grab().toImage();
        pill->del_btn->show();

        send_move(pill, buttons);  // the first move, with no travel at all
        QCOMPARE(parent.moves, 0); // never handed on, drag or not

        // Drags are created as children of the pill and linger until deferred deletion. Counting
        // them tells whether a drag began without hooking into exec.
        const QList<QDrag *> started = pill->findChildren<QDrag *>();
        QCOMPARE(started.size(), drags ? 1 : 0);
        if (drags) {
            const QDrag *drag = started.first();
            QCOMPARE(drag->source(), pill);
            QCOMPARE(drag->supportedActions(), Qt::MoveAction);
            // The drag carries a hot spot of exactly (-10, -10).
            QCOMPARE(drag->hotSpot(), QPoint(-10, -10));
            // A copy of the pill at its own size and pixel ratio, not a blurred shrink.
            QCOMPARE(drag->pixmap().deviceIndependentSize().toSize(), pill->size());
            // An equal pixel ratio means the image was grabbed at device resolution, so it is not
            // scaled down on a high-DPI screen.
            QCOMPARE(drag->pixmap().devicePixelRatio(), pill->devicePixelRatioF());
            QCOMPARE(drag->pixmap().toImage(), without_delete);
            QVERIFY(!pill->del_btn->isHidden()); // and back as it was
            QStringList formats = drag->mimeData()->formats();
            formats.sort();
            QCOMPARE(formats, (QStringList{"application/x-item-type", "text/plain"}));
            QCOMPARE(drag->mimeData()->text(), QStringLiteral("0a1b2c3d"));
            // The kind travels as its bytes, here "tool".
            QCOMPARE(drag->mimeData()->data(QStringLiteral("application/x-item-type")), QByteArray("tool"));
        }
        // The pill stays as it was.
        QVERIFY(pill->completed());
        QCOMPARE(pill->styleSheet(), style);
        QCOMPARE(pill->pos(), pos);
        // After flush_deferred_deletes the drag child must be gone, so the pill keeps no drag
        // object once the drag ends.
        flush_deferred_deletes();
        QVERIFY(pill->findChildren<QDrag *>().isEmpty());
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot in declaration
// order.
QTEST_MAIN(TestPill)
#include "test_pill.moc"
