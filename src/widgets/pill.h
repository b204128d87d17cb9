// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "widgets/elided_label.h"

#include <QFrame>
#include <QMap>
#include <QMimeData>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class QEnterEvent;
class QMouseEvent;
class QPushButton;

// Kind key -> state ("incomplete" or "complete") -> (background, text colour).
// A kind key that the table lacks takes the "other" row. Made from the kinds table of the model.
extern const QMap<QString, QMap<QString, QPair<QString, QString>>> COLOR_MAP;

// A pill's looks, by its colours in COLOR_MAP and its state: its own frame, its name, its circle.
QString pill_frame_style(const QString &background);
QString pill_name_style(const QString &colour, bool completed);
QString pill_circle_style(bool completed);

// MIME format of the kind key in a pill's drag payload; the payload's text is the item id.
inline constexpr char ITEM_TYPE_MIME[] = "application/x-item-type";

// The drag payload of an item pill: exactly the item id as text and the kind key as UTF-8 bytes
// under ITEM_TYPE_MIME, nothing else.
std::unique_ptr<QMimeData> make_pill_mime_data(const QString &item_id, const QString &item_type);

// The pill-shaped tag of one personnel, material, tool or other item; the drag source that ties
// an item to a task card.
class PillWidget : public QFrame
{
    Q_OBJECT

public:
    PillWidget(const QString &item_id, const QString &name, const QString &item_type, int quantity = 1,
               const QString &unit = QString(), bool completed = false, QWidget *parent = nullptr);

    bool completed() const;
    // What follows the name: " ×{quantity}{unit}", or nothing without a unit or a quantity.
    static QString amount_text(int quantity, const QString &unit);
    // Shows another state of the item in place, as a pill built from it would.
    void update_item(const QString &name, int quantity, const QString &unit, bool completed);
    // What a screen reader reads for the pill: its name as it shows ("帐篷 ×3个"), then how many
    // tasks it is tied to, counted only when asked through `tied_tasks`.
    QString spoken_name() const;
    QString spoken_description() const;
    std::function<int()> tied_tasks;

    QString item_id;
    QString item_type;
    QPushButton *circle_btn;
    ElidedLabel *name_label;
    QPushButton *del_btn;

signals:
    void toggled(const QString &item_id, bool completed);
    void deleted(const QString &item_id);
    // A double-click on the name: the user wants to edit the item.
    void edit_requested(const QString &item_id);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _setup_ui();
    void _show_name();
    QPair<QString, QString> _colours() const; // (background, text colour) for the current state
    QString _frame_style() const;
    void _apply_style();
    void _on_toggle();
    void _on_delete();

    QString _name;
    int _quantity;
    QString _unit;
    bool _completed;
};
