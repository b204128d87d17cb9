// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/search_hit_row.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace {

constexpr int PADDING = 10; // left and right of the row, and between its tag and its text
// Added on each side of the kind word, so a tag is the word's advance plus 12 pixels wide.
constexpr int TAG_PADDING = 6;
constexpr int RADIUS = 6;
const QColor TEXT(0x2C, 0x3E, 0x50);
const QColor MATTER_TEXT(0x7F, 0x8C, 0x8D);
// Painted only behind the run that holds the matched part of the name.
const QColor MATCH_BACKGROUND(0xFC, 0xF3, 0xCF);

// The dash between an entry's name and its matter's.
const QString SEPARATOR = QStringLiteral(" — ");

} // namespace

// The accessible name is the plain "name — matter" text, so a screen reader gets the whole row
// even though painting splits it into runs. WA_Hover lets enterEvent and leaveEvent keep _hovered
// for the frame's fill.
SearchHitRow::SearchHitRow(Content content, QWidget *parent)
    : QWidget(parent)
    , _content(std::move(content))
{
    setObjectName(QStringLiteral("searchHitRow"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(text());
}

// Refreshes the accessible name together with the content and schedules a repaint; the size hint
// needs no update, as it depends on the font alone.
void SearchHitRow::set_content(Content content)
{
    _content = std::move(content);
    setAccessibleName(text());
    update();
}

QString SearchHitRow::text() const
{
    return _content.name + SEPARATOR + _content.matter;
}

// At least 32 pixels: a font 16 high gives max(32, 30) = 32, one 20 high gives 34.
int SearchHitRow::height_for(const QFontMetrics &metrics)
{
    return std::max(32, metrics.height() + 14);
}

QSize SearchHitRow::sizeHint() const
{
    return {200, height_for(fontMetrics())};
}

void SearchHitRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so that the one-pixel antialiased border falls on whole pixels rather
    // than blurring across two.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QColor(0xE3, 0xE7, 0xEB));
    painter.setBrush(_hovered ? QColor(0xF4, 0xF9, 0xFD) : QColor(Qt::white));
    painter.drawRoundedRect(frame, RADIUS, RADIUS);

    const QColor kind_colour(QLatin1String(kind_row(_content.kind).colour));
    QFont tag_font = font();
    tag_font.setBold(true);
    // Two pixels under the row's font, but never under 10: a 13 px font gives 11, an 11 px font
    // gives 10.
    tag_font.setPixelSize(std::max(10, QFontInfo(font()).pixelSize() - 2));
    const QFontMetrics tag_metrics(tag_font);
    const QString word = QString::fromUtf16(kind_row(_content.kind).word);
    // Centred vertically, 4 pixels taller than its text: in a row 32 high with tag text 14 high,
    // the tag is 18 high at y = 7.
    const QRect tag(PADDING, (height() - tag_metrics.height() - 4) / 2,
                    tag_metrics.horizontalAdvance(word) + 2 * TAG_PADDING, tag_metrics.height() + 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kind_colour);
    painter.drawRoundedRect(tag, 4, 4);
    painter.setFont(tag_font);
    painter.setPen(Qt::white);
    painter.drawText(tag, Qt::AlignCenter, word);

    // The name before, in and after its match, then the matter: drawn in turn, the one that does not
    // fit cut with "…" and nothing after it.
    QFont bold = font();
    bold.setBold(true);
    const QString &name = _content.name;
    const NameSpan match = _content.match;
    struct Run {
        QString text;
        const QFont *font;
        QColor colour;
        bool marked;
    };
    QList<Run> runs;
    // A negative start means no match, and the name is one plain run; a match at the start or end
    // leaves an empty run, which the loop skips.
    if (match.start >= 0) {
        runs.append({name.left(match.start), &font(), TEXT, false});
        runs.append({name.mid(match.start, match.length), &bold, TEXT, true});
        runs.append({name.mid(match.start + match.length), &font(), TEXT, false});
    } else {
        runs.append({name, &font(), TEXT, false});
    }
    runs.append({SEPARATOR + _content.matter, &font(), MATTER_TEXT, false});

    // QRect::right() is left + width - 1, hence the +1 before the gap.
    int x = tag.right() + 1 + PADDING;
    const int right = width() - PADDING;
    for (const Run &run : std::as_const(runs)) {
        if (run.text.isEmpty())
            continue;
        const QFontMetrics metrics(*run.font);
        const int room = right - x;
        if (room <= 0)
            break;
        const int advance = metrics.horizontalAdvance(run.text);
        // Elided only when it overflows: with 50 pixels of room, a run 80 wide is cut to fit 50
        // and drawing stops after it.
        const QString shown = advance <= room ? run.text : metrics.elidedText(run.text, Qt::ElideRight, room);
        const int shown_width = metrics.horizontalAdvance(shown);
        const QRect box(x, 0, shown_width, height());
        if (run.marked) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(MATCH_BACKGROUND);
            // The highlight reaches one pixel past the text on each side and is as tall as the
            // bold font's line, centred in the row.
            painter.drawRoundedRect(QRect(x - 1, (height() - metrics.height()) / 2, shown_width + 2, metrics.height()),
                                    3, 3);
        }
        painter.setFont(*run.font);
        painter.setPen(run.colour);
        painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
        x += shown_width;
        if (advance > room)
            break;
    }
}

void SearchHitRow::mousePressEvent(QMouseEvent *event)
{
    // Only a left press arms a click; accepting keeps the press from reaching the parent.
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void SearchHitRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The flag is cleared whatever happens, so a release outside the row does not leave a later
    // release counting as a click.
    const bool was_pressed = std::exchange(_pressed, false);
    if (was_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activated();
}

void SearchHitRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    _hovered = true;
    update();
}

void SearchHitRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    _hovered = false;
    update();
}
