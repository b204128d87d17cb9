// SPDX-License-Identifier: GPL-3.0-or-later

#include "print/checklist_printer.h"

#include "models/dates.h"

#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr QRgb INK = 0xFF1A1A1A;
constexpr QRgb MUTED = 0xFF555555;
constexpr QRgb FAINT = 0xFF8A8A8A;
constexpr QRgb OVERDUE = 0xFFC0392B;
constexpr QRgb RULE = 0xFFB0B0B0;

// The lists printed after the tasks, in their fixed order.

// Sizes and fonts, in the device's own pixels: a PDF writer and a printer differ in resolution.
struct Style {
    const QPaintDevice *device;
    qreal dpi;
    qreal width;          // of the area inside the margins
    qreal content_height; // of that area less the footer
    QFont title, meta, heading, body, detail, footer;

    qreal mm(qreal length) const { return length * dpi / 25.4; }
    qreal box() const { return mm(3.6); }
    qreal indent() const { return mm(6.5); } // box and the gap after it
};

QFont sized_font(qreal points, bool bold = false)
{
    QFont font = checklist_font();
    font.setPointSizeF(points);
    font.setBold(bold);
    // Unhinted, so that the preview on screen and the page on paper break lines alike.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

Style make_style(const QPagedPaintDevice *device)
{
    Style style{device,
                qreal(device->logicalDpiY()),
                qreal(device->width()),
                0,
                sized_font(18, true),
                sized_font(10),
                sized_font(13, true),
                sized_font(11),
                sized_font(9.5),
                sized_font(9)};
    const QFontMetricsF footer(style.footer, device);
    style.content_height = device->height() - footer.height() - style.mm(4);
    return style;
}

// Plain text laid out to a width: a name prints as typed, never as markup.
class Paragraph
{
public:
    Paragraph(QString text, const QFont &font, qreal width, const QPaintDevice *device,
              Qt::Alignment alignment = Qt::AlignLeft)
    {
        // A line break typed into a name (possible only by editing the file) stays a line break.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        _layout = std::make_shared<QTextLayout>(text, font, device);
        QTextOption option(alignment);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        _layout->setTextOption(option);
        _layout->beginLayout();
        for (QTextLine line = _layout->createLine(); line.isValid(); line = _layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, _height));
            _height += line.height();
        }
        _layout->endLayout();
    }

    qreal height() const { return _height; }
    qreal width() const { return _layout->maximumWidth(); }
    qreal first_ascent() const { return _layout->lineCount() > 0 ? _layout->lineAt(0).ascent() : 0; }
    qreal first_line_middle() const { return _layout->lineCount() > 0 ? _layout->lineAt(0).height() / 2 : 0; }

    void draw(QPainter &painter, QPointF top_left, QRgb colour) const
    {
        painter.setPen(QColor::fromRgba(colour));
        _layout->draw(&painter, top_left);
    }

private:
    std::shared_ptr<QTextLayout> _layout; // shared: rows are copied around, the layout is not
    qreal _height = 0;
};

// A box to tick by hand, or ticked; drawn, since a font may not carry ☐ and ☑.
void draw_box(QPainter &painter, const Style &style, QPointF left_middle, bool ticked)
{
    const qreal side = style.box();
    const QRectF box(left_middle.x(), left_middle.y() - side / 2, side, side);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(INK), style.mm(0.3)));
    painter.drawRect(box);
    if (!ticked)
        return;
    QPen tick(QColor::fromRgba(INK), style.mm(0.5));
    tick.setCapStyle(Qt::RoundCap);
    tick.setJoinStyle(Qt::RoundJoin);
    painter.setPen(tick);
    const auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * side, box.top() + y * side); };
    const QPointF mark[] = {at(0.2, 0.52), at(0.42, 0.76), at(0.82, 0.24)};
    painter.drawPolyline(mark, 3);
}

void draw_rule(QPainter &painter, const Style &style, qreal y, qreal thickness_mm)
{
    painter.setPen(QPen(QColor::fromRgba(RULE), style.mm(thickness_mm)));
    painter.drawLine(QPointF(0, y), QPointF(style.width, y));
}

struct Row {
    qreal height;
    std::function<void(QPainter &, qreal top)> paint;
};

// What stays together on one page: a task with its tied items, a heading with what follows it.
struct Block {
    QList<Row> rows;
    qreal space_before = 0; // dropped at the top of a page
    bool keep_with_next = false;

    qreal height() const
    {
        qreal sum = 0;
        for (const Row &row : rows)
            sum += row.height;
        return sum;
    }
};

QString quantity_text(int quantity, const QString &unit)
{
    return unit.isEmpty() ? QStringLiteral("×%1").arg(quantity) : QStringLiteral("×%1 %2").arg(quantity).arg(unit);
}

// The label of an item as it stands under a task or in its list: the name, and what is needed of it.
struct ItemLabel {
    QString name;
    QString quantity; // empty for kinds without one
};

// Per item kind, in the order of the sections: item id -> label; the first item with an id wins.
using ItemLabels = std::array<QHash<QString, ItemLabel>, ITEM_KINDS.size()>; // by kind_index()

template <typename Item>
ItemLabel label_of(const Item &item)
{
    if constexpr (requires { item.quantity; })
        return {item.name, quantity_text(item.quantity, item.unit)};
    else
        return {item.name, QString()};
}

ItemLabels item_labels(const Project &project)
{
    ItemLabels labels;
    for (const Kind kind : TIE_KINDS)
        visit_item_list(project, kind, [&](const auto &items) {
            QHash<QString, ItemLabel> &kind_labels = labels[kind_index(kind)];
            for (const auto &item : items)
                if (!kind_labels.contains(item.id))
                    kind_labels.insert(item.id, label_of(item));
        });
    return labels;
}

// A box, a name beside it and, right-aligned on the name's first line, a note (deadline or quantity).
Row checked_line(const Style &style, const QString &name, const QFont &name_font, bool ticked, const QString &note,
                 const QFont &note_font, QRgb note_colour)
{
    const qreal gap = style.mm(4);
    std::optional<Paragraph> note_text;
    qreal name_width = style.width - style.indent();
    if (!note.isEmpty()) {
        note_text.emplace(note, note_font, style.width / 2, style.device);
        name_width -= note_text->width() + gap;
    }
    const Paragraph name_text(name, name_font, name_width, style.device);
    const qreal height = std::max(name_text.height(), note_text ? note_text->height() : 0.0);
    return Row{height, [style, name_text, note_text, ticked, note_colour](QPainter &painter, qreal top) {
                   draw_box(painter, style, QPointF(0, top + name_text.first_line_middle()), ticked);
                   name_text.draw(painter, QPointF(style.indent(), top), INK);
                   if (note_text) {
                       // On the name's baseline, though smaller.
                       const qreal baseline = top + name_text.first_ascent();
                       note_text->draw(painter,
                                       QPointF(style.width - note_text->width(), baseline - note_text->first_ascent()),
                                       note_colour);
                   }
               }};
}

Row text_row(const Style &style, const QString &text, const QFont &font, QRgb colour, qreal indent = 0,
             qreal space_after = 0)
{
    const Paragraph paragraph(text, font, style.width - indent, style.device);
    return Row{paragraph.height() + space_after, [paragraph, indent, colour](QPainter &painter, qreal top) {
                   paragraph.draw(painter, QPointF(indent, top), colour);
               }};
}

Block header_block(const Project &project, const Style &style, QDate today)
{
    Block block;
    block.rows.append(text_row(style, project.name, style.title, INK, 0, style.mm(1.5)));

    const Paragraph date(QStringLiteral("打印日期：") + today.toString(QStringLiteral("yyyy-MM-dd")), style.meta,
                         style.width / 2, style.device);
    const Paragraph progress(progress_figure(project).text, style.meta, style.width / 2, style.device, Qt::AlignRight);
    const qreal half = style.width / 2;
    block.rows.append(Row{std::max(date.height(), progress.height()) + style.mm(2),
                          [date, progress, half](QPainter &painter, qreal top) {
                              date.draw(painter, QPointF(0, top), MUTED);
                              progress.draw(painter, QPointF(half, top), MUTED);
                          }});
    block.rows.append(Row{style.mm(1), [style](QPainter &painter, qreal top) { draw_rule(painter, style, top, 0.4); }});
    return block;
}

Block heading_block(const Style &style, const QString &title)
{
    const Paragraph text(title, style.heading, style.width, style.device);
    const qreal gap = style.mm(1.2);
    Block block{{Row{text.height() + gap + style.mm(2),
                     [style, text, gap](QPainter &painter, qreal top) {
                         text.draw(painter, QPointF(0, top), INK);
                         draw_rule(painter, style, top + text.height() + gap / 2, 0.25);
                     }}},
                style.mm(7),
                true};
    return block;
}

Block nothing_block(const Style &style)
{
    return Block{{text_row(style, QStringLiteral("（无）"), style.detail, FAINT)}, 0, false};
}

Block task_block(const Task &task, const ItemLabels &labels, const Style &style, QDate today)
{
    const bool overdue = deadline_passed(task.deadline, task.completed, today);
    QFont deadline_font = style.detail;
    deadline_font.setBold(overdue); // still tells on a printer without colour
    const QString deadline_note = task.deadline.isEmpty() ? QString() : QStringLiteral("截止：") + task.deadline;

    Block block;
    block.space_before = style.mm(2.8);
    block.rows.append(checked_line(style, task.name, style.body, task.completed, deadline_note, deadline_font,
                                   overdue ? OVERDUE : MUTED));
    for (const Kind kind : TIE_KINDS) {
        const QHash<QString, ItemLabel> &kind_labels = labels[kind_index(kind)];
        QStringList tied;
        // Every id on its own, as the task card shows them; ids of items that are gone are skipped.
        for (const QString &id : *task_id_list(task, kind)) {
            const auto found = kind_labels.constFind(id);
            if (found == kind_labels.cend())
                continue;
            tied.append(found->quantity.isEmpty() ? found->name : found->name + QLatin1Char(' ') + found->quantity);
        }
        if (tied.isEmpty())
            continue;
        const QString line
            = QString::fromUtf16(kind_row(kind).word) + QStringLiteral("：") + tied.join(QStringLiteral("、"));
        block.rows.append(text_row(style, line, style.detail, MUTED, style.indent()));
    }
    return block;
}

QList<Block> measure(const Project &project, const Style &style, QDate today)
{
    QList<Block> blocks;
    blocks.append(header_block(project, style, today));

    blocks.append(heading_block(style, QStringLiteral("任务清单")));
    const ItemLabels labels = item_labels(project);
    for (const Task &task : project.tasks)
        blocks.append(task_block(task, labels, style, today));
    if (project.tasks.isEmpty())
        blocks.append(nothing_block(style));

    for (const Kind kind : TIE_KINDS) {
        blocks.append(heading_block(style, QString::fromUtf16(kind_row(kind).title)));
        bool any = false;
        visit_item_list(project, kind, [&](const auto &items) {
            any = !items.isEmpty();
            for (const auto &item : items) {
                const ItemLabel label = label_of(item);
                Block row{
                    {checked_line(style, label.name, style.body, item.completed, label.quantity, style.body, MUTED)},
                    style.mm(1.6),
                    false};
                blocks.append(row);
            }
        });
        if (!any)
            blocks.append(nothing_block(style));
    }
    return blocks;
}

struct Placed {
    const Row *row;
    qreal top;
};
using Page = QList<Placed>;

// Whole blocks onto pages; only a block longer than a page is cut, between its rows.
QList<Page> paginate(const QList<Block> &blocks, qreal page_height)
{
    QList<Page> pages(1);
    qreal y = 0;
    // What must follow a block onto its page: all of the next block, or its first row when it is too long.
    const auto lead = [&](qsizetype i) {
        const Block &next = blocks[i];
        const qreal whole = next.height();
        return next.space_before + (whole <= page_height || next.rows.isEmpty() ? whole : next.rows.first().height);
    };
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const Block &block = blocks[i];
        qreal space = y > 0 ? block.space_before : 0;
        qreal needed = space + block.height();
        if (block.keep_with_next && i + 1 < blocks.size())
            needed += lead(i + 1);
        if (y > 0 && y + needed > page_height) {
            pages.append(Page());
            y = 0;
            space = 0;
        }
        y += space;
        for (const Row &row : block.rows) {
            if (y > 0 && y + row.height > page_height) {
                pages.append(Page());
                y = 0;
            }
            pages.last().append(Placed{&row, y});
            y += row.height;
        }
    }
    return pages;
}

void paint_footer(QPainter &painter, const Style &style, qsizetype page, qsizetype pages)
{
    const Paragraph footer(QStringLiteral("第 %1 页 / 共 %2 页").arg(page).arg(pages), style.footer, style.width,
                           style.device, Qt::AlignHCenter);
    footer.draw(painter, QPointF(0, style.device->height() - footer.height()), FAINT);
}

} // namespace

QFont checklist_font()
{
    // Embedded in a PDF as used, so the file reads alike on any machine.
    return QFont(QStringLiteral("Noto Sans CJK SC"));
}

QPageLayout checklist_page_layout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                       QPageLayout::Millimeter);
}

int paint_checklist(const Project &project, QPagedPaintDevice *device, QDate today)
{
    const Style style = make_style(device);
    const QList<Block> blocks = measure(project, style, today);
    const QList<Page> pages = paginate(blocks, style.content_height);

    QPainter painter;
    if (!painter.begin(device))
        return 0;
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            device->newPage();
        painter.save();
        // A single row longer than a page (a name of thousands of characters) must not run over the footer.
        painter.setClipRect(QRectF(0, 0, style.width, style.content_height));
        for (const Placed &placed : pages[i])
            placed.row->paint(painter, placed.top);
        painter.restore();
        paint_footer(painter, style, i + 1, pages.size());
    }
    return painter.end() ? static_cast<int>(pages.size()) : 0;
}
