// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/section.h"

#include "models/project.h"

#include "widgets/accessible.h"
#include "widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include <array>

namespace {

// A section of a key that names no kind (none is built) gets a grey badge.
const char *badge_colour(const QString &section_type)
{
    const std::optional<Kind> kind = kind_from_key(section_type);
    return kind ? kind_row(*kind).colour : NO_KIND_BADGE_COLOUR;
}

} // namespace

QString section_badge_style(const QString &colour)
{
    return QStringLiteral("background: %1; color: %2; border-radius: 12px; font-size: 12px; "
                          "font-weight: bold;")
        .arg(colour, QLatin1String("white"));
}

SectionWidget::SectionWidget(const QString &title, const QString &section_type, QWidget *parent)
    : QWidget(parent)
    , title(title)
    , section_type(section_type)
{
    auto *outer = new QVBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    title_label = new QLabel(title, this);
    title_label->setObjectName(QStringLiteral("sectionTitle"));
    header->addWidget(title_label);
    badge = new QLabel(QStringLiteral("0"), this);
    badge->setObjectName(QStringLiteral("sectionBadge"));
    badge->setFixedSize(24, 24);
    badge->setAlignment(Qt::AlignCenter);
    header->addWidget(badge);
    header->addStretch();
    menu_btn = new QToolButton(this);
    menu_btn->setObjectName(QStringLiteral("sectionMenuBtn"));
    menu_btn->setText(QStringLiteral("显示"));
    menu_btn->setToolTip(QStringLiteral("显示选项"));
    menu_btn->setFocusPolicy(Qt::TabFocus);
    menu_btn->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(menu_btn);
    hide_done_action = menu->addAction(QStringLiteral("隐藏已完成"));
    hide_done_action->setCheckable(true);
    by_deadline_action = nullptr;
    if (section_type == QLatin1String("task")) {
        by_deadline_action = menu->addAction(QStringLiteral("按截止日期排序"));
        by_deadline_action->setCheckable(true);
    }
    menu_btn->setMenu(menu);
    // The Menu key and Shift+F10 open it too, as they open an entry's menu.
    menu_btn->installEventFilter(this);
    header->addWidget(menu_btn);
    auto *add_btn = new QPushButton(QStringLiteral("+ 添加"), this);
    add_btn->setObjectName(QStringLiteral("sectionAddBtn"));
    add_btn->setToolTip(section_type == QLatin1String("task")
                            ? QStringLiteral("添加任务 (Ctrl+N)")
                            : QStringLiteral("添加") + QString(title).remove(QStringLiteral("清单")));
    connect(add_btn, &QPushButton::clicked, this, &SectionWidget::add_clicked);
    header->addWidget(add_btn);
    outer->addLayout(header);

    if (section_type == QLatin1String("task")) {
        auto *column = new QVBoxLayout;
        column->setSpacing(8);
        item_layout = column;
    } else {
        auto *flow = new FlowLayout(nullptr, 0, 8, 8);
        // A pill with a long name is narrowed to the page rather than widening it.
        flow->set_narrow_to_line(true);
        item_layout = flow;
    }
    outer->addLayout(item_layout);

    _empty_label = new QLabel(QStringLiteral("暂无"), this);
    _empty_label->setObjectName(QStringLiteral("sectionEmpty"));
    _empty_label->setStyleSheet(QStringLiteral("color: #B2BABB; font-size: 12px;"));
    outer->addWidget(_empty_label);

    outer->addStretch();
    setLayout(outer);
}

void SectionWidget::clear_items()
{
    // Deferred: the call usually comes from a handler running inside one of these widgets.
    while (item_layout->count() > 0) {
        QLayoutItem *item = item_layout->takeAt(0);
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

void SectionWidget::add_widget(QWidget *widget)
{
    _deferred_show.add(widget);
    item_layout->addWidget(widget);
    _update_badge();
}

void SectionWidget::set_item_area(QWidget *area)
{
    clear_items();
    auto *outer = static_cast<QVBoxLayout *>(layout());
    outer->insertWidget(outer->indexOf(item_layout) + 1, area);
}

QList<QWidget *> SectionWidget::widgets() const
{
    QList<QWidget *> shown;
    shown.reserve(item_layout->count());
    for (int i = 0; i < item_layout->count(); ++i)
        if (QWidget *widget = item_layout->itemAt(i)->widget())
            shown.append(widget);
    return shown;
}

void SectionWidget::set_widgets(const QList<QWidget *> &wanted)
{
    QList<QWidget *> current = widgets();
    // Not ==: Qt 6.4 compares lists of pointers with a memcmp that is handed null for an empty list.
    if (std::ranges::equal(current, wanted))
        return;
    const QSet<QWidget *> kept(wanted.cbegin(), wanted.cend());
    const QSet<QWidget *> held(current.cbegin(), current.cend());
    // Deferred: the call usually comes from a handler running inside one of these widgets.
    for (QWidget *widget : std::as_const(current))
        if (!kept.contains(widget)) {
            item_layout->removeWidget(widget);
            widget->deleteLater();
        }
    current.removeIf([&](QWidget *widget) { return !kept.contains(widget); });
    // Usually the kept ones are still in order and the new ones come after them.
    const bool in_order = std::ranges::equal(current, wanted.mid(0, current.size()));
    if (!in_order) {
        while (item_layout->count() > 0)
            delete item_layout->takeAt(0);
    }
    for (qsizetype i = in_order ? current.size() : 0; i < wanted.size(); ++i) {
        QWidget *widget = wanted[i];
        if (!held.contains(widget))
            _deferred_show.add(widget);
        item_layout->addWidget(widget);
    }
    _update_badge();
}

void SectionWidget::set_none_shown_text(const QString &text)
{
    if (_none_shown_text == text)
        return;
    _none_shown_text = text;
    _update_badge();
}

void SectionWidget::set_count(int count, int shown)
{
    _count = count;
    _shown = shown;
    _update_badge();
}

bool SectionWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == menu_btn && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            menu_btn->showMenu();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString SectionWidget::spoken_name() const
{
    const bool some_hidden = _shown >= 0 && _shown < _count;
    return some_hidden
               ? QStringLiteral("%1，显示 %2 项，共 %3 项").arg(title, QString::number(_shown), QString::number(_count))
               : QStringLiteral("%1，%2 项").arg(title, QString::number(_count));
}

void SectionWidget::_update_badge()
{
    const bool some_hidden = _shown >= 0 && _shown < _count;
    // Every entry hidden: the list is not empty, and says so.
    _empty_label->setText(_count == 0                  ? QStringLiteral("暂无")
                          : _none_shown_text.isEmpty() ? QStringLiteral("已完成的都已隐藏")
                                                       : _none_shown_text);
    // Hidden explicitly, so that it stays hidden when the section is shown.
    _empty_label->setVisible(_count == 0 || _shown == 0);
    const char *colour = badge_colour(section_type);
    const QString sheet = section_badge_style(QLatin1String(colour));
    // Setting even the same sheet repolishes the badge, once for every widget a rebuild adds.
    if (badge->styleSheet() != sheet)
        badge->setStyleSheet(sheet);
    const QString text = some_hidden ? QStringLiteral("%1/%2").arg(_shown).arg(_count) : QString::number(_count);
    if (badge->text() == text)
        return;
    badge->setText(text);
    tell_name_changed(this);
    // A round badge for a count; "3/10" takes the room its text needs.
    int width = 24;
    if (some_hidden) {
        badge->ensurePolished();
        width = std::max(width, badge->fontMetrics().horizontalAdvance(text) + 12);
    }
    badge->setFixedWidth(width);
}
