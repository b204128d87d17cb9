// SPDX-License-Identifier: GPL-3.0-or-later

#include "print/preview_look.h"

#include <QAction>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QIconEngine>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QToolBar>

#include <array>

namespace {

enum class Glyph : std::uint8_t {
    fit_width,
    fit_page,
    zoom_out,
    zoom_in,
    portrait,
    landscape,
    first_page,
    previous_page,
    next_page,
    last_page,
    single_page,
    facing_pages,
    all_pages,
    page_setup,
    print,
};

// The toolbar's actions with an icon, in the order in which the toolkit adds them.
constexpr std::array<Glyph, 15> TOOLBAR_GLYPHS = {
    Glyph::fit_width,   Glyph::fit_page,     Glyph::zoom_out,      Glyph::zoom_in,    Glyph::portrait,
    Glyph::landscape,   Glyph::first_page,   Glyph::previous_page, Glyph::next_page,  Glyph::last_page,
    Glyph::single_page, Glyph::facing_pages, Glyph::all_pages,     Glyph::page_setup, Glyph::print,
};

// A line drawing on a 24 × 24 grid, drawn at whatever size and scale the button asks for, in the
// text colour (grey when the action is disabled), as the program's other icons are.
class GlyphEngine : public QIconEngine
{
public:
    explicit GlyphEngine(Glyph glyph)
        : _glyph(glyph)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 24.0, rect.height() / 24.0);
        QPen pen(mode == QIcon::Disabled ? QColor(0xAE, 0xB6, 0xBF) : QColor(0x2C, 0x3E, 0x50), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        draw(*painter);
        painter->restore();
    }

    QIconEngine *clone() const override { return new GlyphEngine(_glyph); }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

private:
    static void chevron(QPainter &p, qreal x, bool left)
    {
        const qreal tip = left ? x - 4 : x + 4;
        p.drawPolyline(QPolygonF({{x, 6}, {tip, 12}, {x, 18}}));
    }

    static void magnifier(QPainter &p)
    {
        p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
        p.drawLine(QPointF(8, 10.5), QPointF(13, 10.5));
    }

    static void page(QPainter &p, const QRectF &r) { p.drawRoundedRect(r, 1.5, 1.5); }

    void draw(QPainter &p) const
    {
        switch (_glyph) {
        case Glyph::fit_width:
            p.drawLine(QPointF(3.5, 6), QPointF(3.5, 18));
            p.drawLine(QPointF(20.5, 6), QPointF(20.5, 18));
            p.drawLine(QPointF(7, 12), QPointF(17, 12));
            p.drawPolyline(QPolygonF({{9.5, 9.5}, {7, 12}, {9.5, 14.5}}));
            p.drawPolyline(QPolygonF({{14.5, 9.5}, {17, 12}, {14.5, 14.5}}));
            break;
        case Glyph::fit_page:
            for (const QPointF corner : {QPointF(4, 4), QPointF(20, 4), QPointF(20, 20), QPointF(4, 20)}) {
                const qreal dx = corner.x() < 12 ? 5 : -5;
                const qreal dy = corner.y() < 12 ? 5 : -5;
                p.drawPolyline(QPolygonF({corner + QPointF(0, dy), corner, corner + QPointF(dx, 0)}));
            }
            break;
        case Glyph::zoom_out: magnifier(p); break;
        case Glyph::zoom_in:
            magnifier(p);
            p.drawLine(QPointF(10.5, 8), QPointF(10.5, 13));
            break;
        case Glyph::portrait:
            page(p, QRectF(6.5, 3.5, 11, 17));
            p.drawLine(QPointF(9.5, 8.5), QPointF(14.5, 8.5));
            p.drawLine(QPointF(9.5, 12), QPointF(14.5, 12));
            break;
        case Glyph::landscape:
            page(p, QRectF(3.5, 6.5, 17, 11));
            p.drawLine(QPointF(7, 10), QPointF(17, 10));
            p.drawLine(QPointF(7, 13.5), QPointF(17, 13.5));
            break;
        case Glyph::first_page:
            p.drawLine(QPointF(7, 6), QPointF(7, 18));
            chevron(p, 16, true);
            break;
        case Glyph::previous_page: chevron(p, 14, true); break;
        case Glyph::next_page: chevron(p, 10, false); break;
        case Glyph::last_page:
            p.drawLine(QPointF(17, 6), QPointF(17, 18));
            chevron(p, 8, false);
            break;
        case Glyph::single_page: page(p, QRectF(6.5, 3.5, 11, 17)); break;
        case Glyph::facing_pages:
            page(p, QRectF(3, 5, 8, 14));
            page(p, QRectF(13, 5, 8, 14));
            break;
        case Glyph::all_pages:
            for (const QPointF at : {QPointF(4, 4), QPointF(13, 4), QPointF(4, 13), QPointF(13, 13)})
                page(p, QRectF(at, QSizeF(7, 7)));
            break;
        case Glyph::page_setup:
            page(p, QRectF(5.5, 3.5, 13, 17));
            p.drawLine(QPointF(8.5, 9), QPointF(15.5, 9));
            p.drawLine(QPointF(8.5, 15), QPointF(15.5, 15));
            p.drawEllipse(QPointF(13, 9), 1.3, 1.3);
            p.drawEllipse(QPointF(11, 15), 1.3, 1.3);
            break;
        case Glyph::print: {
            QPainterPath body;
            body.addRoundedRect(QRectF(3.5, 9, 17, 8), 1.5, 1.5);
            p.drawPath(body);
            p.drawRect(QRectF(7.5, 3.5, 9, 5.5));
            p.drawRect(QRectF(7.5, 14, 9, 6.5));
            break;
        }
        }
    }

    Glyph _glyph;
};

// Makes an editable combo box at least as wide as it must be to show `text` whole in its line edit,
// which keeps 2 px a side besides its margins.
void widen_for(QComboBox *combo, const QString &text)
{
    const QLineEdit *edit = combo->lineEdit();
    const QMargins margins = edit->textMargins();
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = true;
    option.frame = combo->hasFrame();
    const QSize contents(edit->fontMetrics().horizontalAdvance(text) + 4 + margins.left() + margins.right(),
                         edit->sizeHint().height());
    const int width = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo).width();
    if (width > combo->minimumWidth())
        combo->setMinimumWidth(width);
}

} // namespace

void give_preview_flat_look(QPrintPreviewDialog *preview)
{
    auto *toolbar = preview->findChild<QToolBar *>();
    if (!toolbar)
        return;
    toolbar->setMovable(false); // no grip at its start
    toolbar->setIconSize(QSize(20, 20));
    QList<QAction *> with_icons;
    for (QAction *action : toolbar->actions())
        if (!action->isSeparator() && !action->icon().isNull())
            with_icons << action;
    // Another toolkit version may add or drop an action: its own icons are then left as they are.
    if (with_icons.size() == qsizetype(TOOLBAR_GLYPHS.size()))
        for (qsizetype i = 0; i < with_icons.size(); ++i)
            with_icons[i]->setIcon(QIcon(new GlyphEngine(TOOLBAR_GLYPHS[size_t(i)])));

    // The pages lie on the program's light grey rather than the toolkit's dark one.
    if (auto *view = preview->findChild<QGraphicsView *>(); view && view->scene())
        view->scene()->setBackgroundBrush(QColor(0xE5, 0xE8, 0xEB));

    // The zoom field is wide enough for "1000.0%", the most that can be typed; its buttons zoom on past
    // that, and the field grows with the text.
    if (auto *zoom = toolbar->findChild<QComboBox *>(); zoom && zoom->lineEdit()) {
        widen_for(zoom, QStringLiteral("1000.0%"));
        QObject::connect(zoom->lineEdit(), &QLineEdit::textChanged, zoom,
                         [zoom](const QString &text) { widen_for(zoom, text); });
    }

    // Wide enough for the whole toolbar (the toolkit's size hides its last buttons behind "»"), and
    // as tall as the screen comfortably allows.
    const QRect screen
        = (preview->screen() ? preview->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const int width = std::max(toolbar->sizeHint().width() + 24, 760);
    preview->resize(std::min(width, screen.width()), std::min(screen.height() * 9 / 10, 900));
}
