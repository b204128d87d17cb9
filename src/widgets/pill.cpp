// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/pill.h"

#include "models/project.h"
#include "widgets/accessible.h"
#include "widgets/elided_label.h"

#include <QDrag>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

namespace {

QMap<QString, QMap<QString, QPair<QString, QString>>> colour_map()
{
    QMap<QString, QMap<QString, QPair<QString, QString>>> map;
    for (const ItemKind &kind : ITEM_KINDS) {
        if (!kind.id_list)
            continue; // tasks have cards, not pills
        map.insert(
            QString::fromLatin1(kind.key),
            {{QStringLiteral("incomplete"), {QLatin1String(kind.tie_background), QLatin1String(kind.tie_text)}},
             {QStringLiteral("complete"), {QLatin1String(kind.done_background), QLatin1String(kind.done_text)}}});
    }
    return map;
}

} // namespace

const QMap<QString, QMap<QString, QPair<QString, QString>>> COLOR_MAP = colour_map();

QString pill_frame_style(const QString &background)
{
    return QStringLiteral("\n"
                          "            PillWidget {\n"
                          "                background: %1;\n"
                          "                border: 1px solid transparent;\n"
                          "                border-radius: 16px;\n"
                          "            }\n"
                          "        ")
        .arg(background);
}

QString pill_name_style(const QString &colour, bool completed)
{
    return QStringLiteral("color: %1; font-size: 13px; text-decoration: %2;")
        .arg(colour, completed ? QStringLiteral("line-through") : QStringLiteral("none"));
}

QString pill_circle_style(bool completed)
{
    return QStringLiteral("border-radius: 10px; border: 2px solid #95A5A6; background: %1;")
        .arg(completed ? QStringLiteral("#27AE60") : QStringLiteral("#BDC3C7"));
}

std::unique_ptr<QMimeData> make_pill_mime_data(const QString &item_id, const QString &item_type)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setText(item_id);
    mime->setData(QString::fromLatin1(ITEM_TYPE_MIME), item_type.toUtf8());
    return mime;
}

PillWidget::PillWidget(const QString &item_id, const QString &name, const QString &item_type, int quantity,
                       const QString &unit, bool completed, QWidget *parent)
    : QFrame(parent)
    , item_id(item_id)
    , item_type(item_type)
    , _name(name)
    , _quantity(quantity)
    , _unit(unit)
    , _completed(completed)
{
    setFixedHeight(38);
    setCursor(Qt::OpenHandCursor);
    // The pill's own sheet before its children exist: set after them, it is handed down to each again.
    setStyleSheet(_frame_style());
    _setup_ui();
    _apply_style();
}

bool PillWidget::completed() const
{
    return _completed;
}

void PillWidget::update_item(const QString &name, int quantity, const QString &unit, bool completed)
{
    if (name != _name || quantity != _quantity || unit != _unit) {
        _name = name;
        _quantity = quantity;
        _unit = unit;
        _show_name();
        tell_name_changed(this);
    }
    if (completed != _completed) {
        _completed = completed;
        _apply_style();
        tell_checked_changed(this);
    }
}

QString PillWidget::spoken_name() const
{
    return _name + amount_text(_quantity, _unit);
}

QString PillWidget::spoken_description() const
{
    if (!tied_tasks)
        return QString();
    const int count = tied_tasks();
    return count == 0 ? QStringLiteral("未关联任务") : QStringLiteral("关联 %1 项任务").arg(count);
}

void PillWidget::mouseMoveEvent(QMouseEvent *event)
{
    // The held buttons, not the one that caused the event; no start threshold on purpose.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(make_pill_mime_data(item_id, item_type).release());
    // The pill as it looks, at the screen's pixel ratio, without the hover's ✕ (its room stays).
    const bool showing_delete = !del_btn->isHidden();
    del_btn->hide();
    drag->setPixmap(grab());
    del_btn->setVisible(showing_delete);
    drag->setHotSpot(QPoint(-10, -10));
    drag->exec(Qt::MoveAction);
    // Nothing after exec: a drop makes the page rebuild and schedule this pill for deletion.
}

void PillWidget::enterEvent(QEnterEvent *event)
{
    del_btn->show();
    QFrame::enterEvent(event);
}

void PillWidget::leaveEvent(QEvent *event)
{
    del_btn->hide();
    QFrame::leaveEvent(event);
}

bool PillWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == name_label && event->type() == QEvent::MouseButtonDblClick) {
        emit edit_requested(item_id); // last: the edit may update this pill
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void PillWidget::_setup_ui()
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(8, 3, 6, 3);
    layout->setSpacing(6);

    circle_btn = new QPushButton(this);
    circle_btn->setFixedSize(20, 20);
    // Neither button has an icon: a set icon size spares a style sheet look-up at every size hint.
    circle_btn->setIconSize(QSize(16, 16));
    connect(circle_btn, &QPushButton::clicked, this, &PillWidget::_on_toggle);
    layout->addWidget(circle_btn);

    // A long name is cut short rather than widening its section past the page.
    name_label = new ElidedLabel(this);
    name_label->setObjectName(QStringLiteral("pillLabel"));
    _show_name();
    name_label->installEventFilter(this);
    layout->addWidget(name_label);

    layout->addStretch();

    del_btn = new QPushButton(QStringLiteral("✕"), this);
    del_btn->setFixedSize(24, 24);
    del_btn->setIconSize(QSize(16, 16));
    del_btn->setObjectName(QStringLiteral("pillDelete"));
    del_btn->setToolTip(QStringLiteral("删除 (Delete)"));
    // Its room is kept while hidden, so the pill does not grow when the pointer comes.
    QSizePolicy keep_room = del_btn->sizePolicy();
    keep_room.setRetainSizeWhenHidden(true);
    del_btn->setSizePolicy(keep_room);
    connect(del_btn, &QPushButton::clicked, this, &PillWidget::_on_delete);
    del_btn->hide();
    layout->addWidget(del_btn);

    setLayout(layout);
}

QString PillWidget::amount_text(int quantity, const QString &unit)
{
    return quantity > 0 && !unit.isEmpty() ? QStringLiteral(" ×%1%2").arg(QString::number(quantity), unit) : QString();
}

void PillWidget::_show_name()
{
    name_label->set_parts(QString(), _name, amount_text(_quantity, _unit));
}

QPair<QString, QString> PillWidget::_colours() const
{
    const auto row = COLOR_MAP.value(item_type, COLOR_MAP.value(QStringLiteral("other")));
    return row.value(_completed ? QStringLiteral("complete") : QStringLiteral("incomplete"));
}

QString PillWidget::_frame_style() const
{
    return pill_frame_style(_colours().first);
}

void PillWidget::_apply_style()
{
    const auto [bg, fg] = _colours();
    // Setting a sheet, even the one a widget has, polishes it and all its children again.
    const auto set_sheet = [](QWidget *widget, const QString &sheet) {
        if (widget->styleSheet() != sheet)
            widget->setStyleSheet(sheet);
    };
    set_sheet(this, _frame_style());
    set_sheet(name_label, pill_name_style(fg, _completed));
    set_sheet(circle_btn, pill_circle_style(_completed));
}

void PillWidget::_on_toggle()
{
    _completed = !_completed;
    _apply_style();
    tell_checked_changed(this);
    emit toggled(item_id, _completed); // last: the page's handler replaces this pill
}

void PillWidget::_on_delete()
{
    emit deleted(item_id);
}
