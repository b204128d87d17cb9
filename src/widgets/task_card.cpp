// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/task_card.h"

#include "widgets/accessible.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/inline_editor.h"
#include "widgets/pill.h"
#include "widgets/wrapping_label.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTime>
#include <QVBoxLayout>

#include <array>

namespace {

const QString TIE_STYLE
    = QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 1px 4px; font-size: 11px;");
// On a completed card, whose pale green is as light as every tie's colour, a tie is outlined in its
// text colour; the outline takes a pixel of the padding, so the tie keeps its size.
const QString DONE_CARD_TIE_STYLE = QStringLiteral(
    "background: %1; color: %2; border: 1px solid %2; border-radius: 8px; padding: 0px 3px; font-size: 11px;");

// Setting a sheet, even the one a widget has, polishes it and all its children again: only a change
// is set.
void set_sheet(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// A whole label is the control: a press with any button unties the item, and the press goes no
// further (not to QLabel, nor up to the card).
class TiePill : public ElidedLabel
{
    Q_OBJECT

public:
    TiePill(const QString &name, const QString &style, QWidget *parent)
        : ElidedLabel(parent)
        , _style(style)
    {
        setStyleSheet(_style);
        set_parts(TaskCardTies::before(), name, TaskCardTies::after());
        set_tip(QStringLiteral("点击取消关联"));
        setAccessibleName(QStringLiteral("取消关联「%1」").arg(name));
    }

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        emit pressed(); // last: the page's handler replaces the card and this label
    }
    // The right button's press has untied already; no menu of the card on top of that.
    void contextMenuEvent(QContextMenuEvent *event) override { event->accept(); }
    void enterEvent(QEnterEvent *event) override
    {
        set_sheet(this, TIE_HOVER_STYLE);
        ElidedLabel::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        set_sheet(this, _style);
        ElidedLabel::leaveEvent(event);
    }

private:
    QString _style;
};

} // namespace

const QString TASK_CARD_NORMAL_STYLE
    = QStringLiteral("TaskCard { background: white; border: 1px solid #D5D8DC; border-radius: 8px; }");
const QString TASK_CARD_COMPLETED_STYLE
    = QStringLiteral("TaskCard { background: #D5F5E3; border: 1px solid #27AE60; border-radius: 8px; }");
const QString TASK_CARD_DRAG_HOVER_STYLE
    = QStringLiteral("TaskCard { background: #EBF5FB; border: 2px dashed #3498DB; border-radius: 8px; }");
const QString TASK_NAME_NORMAL_STYLE = QStringLiteral("font-size: 14px; font-weight: bold; color: #2C3E50;");
const QString TASK_NAME_COMPLETED_STYLE
    = QStringLiteral("font-size: 14px; font-weight: bold; text-decoration: line-through; color: #1E8449;");
const QString TASK_DEADLINE_STYLE = QStringLiteral("color: #7F8C8D; font-size: 12px;");
const QString TASK_OVERDUE_STYLE = QStringLiteral("color: #E74C3C; font-weight: bold; font-size: 12px;");
const QString TIE_HOVER_STYLE = TIE_STYLE.arg(QStringLiteral("#FADBD8"), QStringLiteral("#C0392B"));

QString tie_style(Kind kind, bool on_completed_card)
{
    const ItemKind &row = kind_row(kind);
    return (on_completed_card ? DONE_CARD_TIE_STYLE : TIE_STYLE)
        .arg(QLatin1String(row.tie_background), QLatin1String(row.tie_text));
}

TaskCard::TaskCard(const QString &task_id, const QString &name, const QString &deadline, bool completed,
                   const std::optional<QString> &completed_at, const std::optional<AssociationMap> &associations,
                   QWidget *parent)
    : QFrame(parent)
    , task_id(task_id)
    , _name(name)
    , _deadline(deadline)
    , _completed(completed)
    , _completed_at(completed_at)
    , _associations(associations.value_or(AssociationMap()))
{
    setObjectName(QStringLiteral("taskCard"));
    setAcceptDrops(true);
    // The card's own sheet before its children exist: set after them, it is handed down to each again.
    setStyleSheet(_completed ? TASK_CARD_COMPLETED_STYLE : TASK_CARD_NORMAL_STYLE);
    _setup_ui();
    _apply_style();
}

void TaskCard::update_task(const QString &name, const QString &deadline, bool completed,
                           const std::optional<QString> &completed_at, const AssociationMap &ties)
{
    // The name says whether the deadline has passed, which a tick changes.
    const bool renamed = name != _name || deadline != _deadline || (completed != _completed && !deadline.isEmpty())
                         || ties != _associations;
    const bool ticked = completed != _completed;
    const bool redescribed = completed_at != _completed_at;
    if (name != _name) {
        _name = name;
        name_label->setText(name);
    }
    if (deadline != _deadline) {
        _deadline = deadline;
        if (_deadline.isEmpty()) {
            _drop_label(deadline_label);
        } else if (!deadline_label) {
            deadline_label = new QLabel(this);
            deadline_label->setObjectName(QStringLiteral("taskDeadline"));
            deadline_label->setTextFormat(Qt::PlainText);
            _first_row->insertWidget(_first_row->indexOf(name_label) + 1, deadline_label);
        }
        if (deadline_label)
            deadline_label->setText(_deadline);
    }
    if (completed_at != _completed_at) {
        _completed_at = completed_at;
        const bool shown = _completed_at && !_completed_at->isEmpty();
        if (!shown && completed_label) {
            _drop_label(completed_label);
        } else if (shown && !completed_label) {
            completed_label = new QLabel(this);
            completed_label->setObjectName(QStringLiteral("taskCompletedAt"));
            completed_label->setTextFormat(Qt::PlainText);
            QWidget *before = deadline_label ? static_cast<QWidget *>(deadline_label) : name_label;
            _first_row->insertWidget(_first_row->indexOf(before) + 1, completed_label);
        }
        if (completed_label)
            completed_label->setText(format_completed_at(*_completed_at));
    }
    if (completed != _completed || checkbox->isChecked() != completed) {
        _completed = completed;
        const QSignalBlocker blocker(checkbox);
        checkbox->setChecked(completed);
        _apply_style();
    }
    if (deadline_label)
        _update_deadline_style();
    if (ties != _associations) {
        _associations = ties;
        _rebuild_pill_area();
    }
    if (ticked)
        tell_checked_changed(this);
    if (renamed)
        tell_name_changed(this);
    if (redescribed)
        tell_description_changed(this);
}

QString TaskCard::spoken_name() const
{
    QString text = _name;
    if (!_deadline.isEmpty()) {
        text += QStringLiteral("，截止 ") + _deadline;
        if (deadline_passed(_deadline, _completed, QDate::currentDate()))
            text += QStringLiteral("，已过期");
    }
    QStringList tied;
    for (const Kind kind : TIE_KINDS)
        for (const TieEntry &entry : _associations.value(kind_key(kind)))
            tied << entry.name;
    if (!tied.isEmpty())
        text += QStringLiteral("，关联：") + tied.join(u'、');
    return text;
}

QString TaskCard::spoken_description() const
{
    return _completed_at && !_completed_at->isEmpty() ? QStringLiteral("完成于 ") + format_completed_at(*_completed_at)
                                                      : QString();
}

void TaskCard::start_rename()
{
    if (name_label->isHidden())
        return; // already being edited
    auto *editor = new InlineNameEditor(name_label, _name);
    connect(editor, &InlineNameEditor::accepted, this,
            [this](const QString &name) { emit rename_requested(task_id, name); });
}

bool TaskCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == name_label && event->type() == QEvent::MouseButtonDblClick) {
        start_rename();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void TaskCard::_drop_label(QLabel *&label)
{
    _first_row->removeWidget(label);
    label->hide();
    label->deleteLater();
    label = nullptr;
}

void TaskCard::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!mime || !mime->hasText() || !mime->hasFormat(QString::fromLatin1(ITEM_TYPE_MIME))) {
        event->ignore(); // refused: no hover look, and no drop can follow
        return;
    }
    event->acceptProposedAction();
    _drag_hovering = true;
    _apply_style();
}

void TaskCard::dragLeaveEvent(QDragLeaveEvent *)
{
    _drag_hovering = false;
    _apply_style();
}

void TaskCard::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    const QString item_id = mime->text();
    // Bytes that are not UTF-8 decode to replacement characters; the page rejects unknown kinds.
    const QString item_type = QString::fromUtf8(mime->data(QString::fromLatin1(ITEM_TYPE_MIME)));
    event->acceptProposedAction();
    // The page saves and rebuilds inside this emit; it only schedules this card for deletion,
    // so the card is still whole afterwards.
    emit item_dropped(task_id, item_id, item_type);
    _drag_hovering = false;
    _apply_style();
}

void TaskCard::enterEvent(QEnterEvent *event)
{
    del_btn->show();
    QFrame::enterEvent(event);
}

void TaskCard::leaveEvent(QEvent *event)
{
    del_btn->hide();
    QFrame::leaveEvent(event);
}

void TaskCard::_setup_ui()
{
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);

    _first_row = new QHBoxLayout;
    _first_row->setSpacing(TaskCardRow::spacing);

    checkbox = new QCheckBox(this);
    checkbox->setChecked(_completed); // before connecting, so that building the card emits nothing
    connect(checkbox, &QCheckBox::toggled, this, &TaskCard::_on_toggle);
    _first_row->addWidget(checkbox);

    // A long name wraps, inside a word where it must, rather than pushing the deadline and ✕ out of
    // the page.
    name_label = new WrappingLabel(_name, this);
    name_label->setObjectName(QStringLiteral("taskName"));
    name_label->installEventFilter(this); // a double-click renames
    _first_row->addWidget(name_label, 1);

    if (!_deadline.isEmpty()) {
        deadline_label = new QLabel(_deadline, this);
        deadline_label->setObjectName(QStringLiteral("taskDeadline"));
        deadline_label->setTextFormat(Qt::PlainText);
        _update_deadline_style();
        _first_row->addWidget(deadline_label);
    }

    if (_completed_at && !_completed_at->isEmpty()) {
        completed_label = new QLabel(format_completed_at(*_completed_at), this);
        completed_label->setObjectName(QStringLiteral("taskCompletedAt"));
        completed_label->setTextFormat(Qt::PlainText);
        _first_row->addWidget(completed_label);
    }

    _first_row->addStretch();

    del_btn = new QPushButton(QStringLiteral("✕"), this);
    del_btn->setFixedSize(20, 20);
    del_btn->setObjectName(QStringLiteral("taskDelete"));
    del_btn->setToolTip(QStringLiteral("删除任务 (Delete)"));
    QSizePolicy keep_room = del_btn->sizePolicy();
    keep_room.setRetainSizeWhenHidden(true); // the deadline stays put when the ✕ appears
    del_btn->setSizePolicy(keep_room);
    del_btn->hide();
    connect(del_btn, &QPushButton::clicked, this, [this] { emit deleted(task_id); });
    _first_row->addWidget(del_btn);

    layout->addLayout(_first_row);

    // Wrapping lines, each pill no wider than a line: many or long ties never widen the card.
    pill_area = new FlowLayout(nullptr, 0, TaskCardTies::spacing, TaskCardTies::spacing);
    pill_area->set_narrow_to_line(true);
    layout->addLayout(pill_area);

    setLayout(layout);
    _rebuild_pill_area();
}

void TaskCard::_update_deadline_style()
{
    // Unparsable: shown as stored, with the look the application style sheet gives taskDeadline.
    const QString sheet = !parse_iso_date(_deadline)                                     ? QString()
                          : deadline_passed(_deadline, _completed, QDate::currentDate()) ? TASK_OVERDUE_STYLE
                                                                                         : TASK_DEADLINE_STYLE;
    set_sheet(deadline_label, sheet);
}

void TaskCard::_rebuild_pill_area()
{
    _ties_outlined = _completed;
    // Deferred: the call can come from a press on one of these very labels.
    while (pill_area->count() > 0) {
        QLayoutItem *item = pill_area->takeAt(0);
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }

    for (const Kind kind : TIE_KINDS) {
        const QString key = kind_key(kind);
        for (const TieEntry &entry : _associations.value(key)) {
            auto *label = new TiePill(entry.name, tie_style(kind, _completed), this);
            label->setObjectName(QStringLiteral("assocPill"));
            label->setCursor(Qt::PointingHandCursor);
            connect(label, &TiePill::pressed, this,
                    [this, id = entry.id, key] { emit association_removed(task_id, id, key); });
            pill_area->addWidget(label);
        }
    }
}

void TaskCard::_apply_style()
{
    // The drop look's border is a pixel wider; the margins give that pixel back, so nothing moves.
    if (QLayout *card_layout = layout())
        card_layout->setContentsMargins(_drag_hovering ? QMargins(11, 7, 11, 7) : QMargins(12, 8, 12, 8));
    if (_drag_hovering) {
        set_sheet(this, TASK_CARD_DRAG_HOVER_STYLE);
    } else if (_completed) {
        set_sheet(this, TASK_CARD_COMPLETED_STYLE);
        set_sheet(name_label, TASK_NAME_COMPLETED_STYLE);
        const QSignalBlocker blocker(checkbox);
        checkbox->setChecked(true);
    } else {
        set_sheet(this, TASK_CARD_NORMAL_STYLE);
        set_sheet(name_label, TASK_NAME_NORMAL_STYLE);
    }
    if (_ties_outlined != _completed)
        _rebuild_pill_area();
}

void TaskCard::_on_toggle(bool checked)
{
    _completed = checked;
    _apply_style();
    tell_checked_changed(this);
    if (!_deadline.isEmpty())
        tell_name_changed(this); // a passed deadline is no longer overdue once done
    emit toggled(task_id, checked);
}

#include "task_card.moc"
