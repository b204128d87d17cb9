// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "widgets/deferred_show.h"

#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QLayout;
class QMenu;
class QToolButton;

// The count badge's look in its kind's colour; grey for a key that names no kind.
QString section_badge_style(const QString &colour);
inline constexpr char NO_KIND_BADGE_COLOUR[] = "#95A5A6";

// The titled container of one list on the detail page: title, count badge and add button above
// an item area (a column of task cards for "task", wrapping rows of pills for the item kinds).
class SectionWidget : public QWidget
{
    Q_OBJECT

public:
    SectionWidget(const QString &title, const QString &section_type, QWidget *parent = nullptr);

    void clear_items();
    void add_widget(QWidget *widget);
    // The list holds `count` entries; `shown` of them show (all when -1): then the badge reads
    // "shown/count".
    void set_count(int count, int shown = -1);
    // What the section says when it holds entries and shows none of them; empty: that the
    // completed ones are hidden.
    void set_none_shown_text(const QString &text);
    // Makes the item area hold exactly these widgets in this order; the ones it held and no longer
    // does go by deferred deletion, the new ones are added, the others stay as they are.
    void set_widgets(const QList<QWidget *> &widgets);
    QList<QWidget *> widgets() const;
    // What a screen reader reads for the section: its title and its count ("任务清单，3 项", or
    // "任务清单，显示 2 项，共 5 项" when some are hidden).
    QString spoken_name() const;
    // Hands the item area to one widget that places the entries itself, across the section's
    // width, below the header; the item layout's widgets go.
    void set_item_area(QWidget *area);

    QString title;
    QString section_type;
    QLabel *title_label;
    QLabel *badge;
    QLayout *item_layout;
    // The header's "显示选项" menu: checkable choices of what the list shows (view only).
    QToolButton *menu_btn;
    QAction *hide_done_action;
    QAction *by_deadline_action; // in the task section only; nullptr elsewhere

signals:
    void add_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _update_badge();

    QLabel *_empty_label; // a faint "暂无" while the list is empty
    int _count = 0;
    int _shown = -1;
    QString _none_shown_text;
    DeferredShow _deferred_show{this};
};
