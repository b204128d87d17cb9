// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/entry_sizes.h"

#include "widgets/elided_label.h"
#include "widgets/pill.h"
#include "widgets/task_card.h"
#include "widgets/wrapping_label.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// As a label measures its text: left and top aligned (centring would round), tabs expanded, and
// the room it offers a line that does not wrap. A task's name is a WrappingLabel, measured as it
// measures itself.
constexpr int LABEL_FLAGS = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;
constexpr int LABEL_ROOM = 2000;

QSize text_box(const QFont &font, const QString &text, int flags = LABEL_FLAGS)
{
    // Without a wrap flag the text keeps its own lines; the large rectangle only anchors it at the
    // top left, so the size returned is the text's own.
    return QFontMetrics(font).boundingRect(QRect(0, 0, LABEL_ROOM, LABEL_ROOM), flags, text).size();
}

// What a layout gives a widget: its size hint, grown to its minimum hint, within its own limits.
QSize item_size(const QWidget *widget)
{
    // The order matters: the maximum caps the grown hint and an explicit minimum wins last, so
    // hint 30, minimum hint 40, maximum 35 give 35.
    return widget->sizeHint()
        .expandedTo(widget->minimumSizeHint())
        .boundedTo(widget->maximumSize())
        .expandedTo(widget->minimumSize());
}

int item_width(const QWidget *widget)
{
    return item_size(widget).width();
}

} // namespace

EntrySizes::EntrySizes(QWidget *host)
    : _host(host)
{
}

void EntrySizes::remeasure()
{
    // Drops the measured sample values and every cache, so the next query builds the sample
    // widgets again, as after a change of font or style.
    _m.reset();
    for (auto &sizes : _sizes)
        sizes.clear();
    for (auto &advances : _advances)
        advances.clear();
    _ties.clear();
    for (auto &pills : _pills)
        pills.clear();
    _names.clear();
    _wrapped_heights.clear();
}

EntrySizes::PillShape EntrySizes::pill(const QString &name, int quantity, const QString &unit, bool completed)
{
    const QString amount = PillWidget::amount_text(quantity, unit);
    // Many items share a name: one reckoning for each name and amount.
    const QString key = name + u'\x1f' + amount;
    // Open and completed pills are styled apart, so each state keeps its own cache.
    QHash<QString, PillShape> &cache = _pills[completed];
    if (const auto found = cache.constFind(key); found != cache.cend())
        return *found;
    const Measured &m = _measured();
    const Role role = completed ? pill_done : pill_open;
    const QString text = name + amount;
    // As the name label reckons: its hint from the whole text, its minimum from "…" and the amount.
    const int hint = _label_size(role, text).width();
    // The label's chrome stays and only the text is swapped: hint 120, whole advance 100 and
    // least-text advance 40 give a least width of 60.
    const int least = hint - _advance(role, text) + _advance(role, ElidedLabel::least_text(QString(), name, amount));
    // A name shorter than "…" can measure less than its least text, so the larger of the two is
    // taken.
    const int pill_hint = m.pill_room[completed] + std::max(hint, least);
    const int pill_least = m.pill_min_room[completed] + least;
    const PillShape shape{std::max(pill_hint, pill_least), pill_least};
    cache.insert(key, shape);
    return shape;
}

QSize EntrySizes::pill_size(const PillShape &shape, int line_width)
{
    const int width = shape.hint_width > line_width ? std::max(shape.min_width, line_width) : shape.hint_width;
    return {width, _measured().pill_height};
}

EntrySizes::TaskShape EntrySizes::task(const QString &name, const QString &deadline, bool completed,
                                       const std::optional<QString> &completed_at, const AssociationMap &ties)
{
    const Measured &m = _measured();
    TaskShape shape;
    shape.name = name;
    shape.completed = completed;
    // The fixed part of the row: the card's side margins, the checkbox, the delete button and the
    // two spacings between them and the name.
    shape.row_width = m.card_side + m.row_fixed;
    shape.row_height = m.row_fixed_height;
    const auto add_label = [&](Role role, const QString &text) {
        const QSize size = _label_size(role, text);
        shape.row_width += m.row_spacing + size.width();
        shape.row_height = std::max(shape.row_height, size.height());
    };
    if (!deadline.isEmpty()) {
        // An unparsable deadline is styled as not_a_date, a passed one as overdue, any other as
        // due; each role has its own font and chrome.
        const Role role = !parse_iso_date(deadline)                                    ? not_a_date
                          : deadline_passed(deadline, completed, QDate::currentDate()) ? overdue
                                                                                       : due;
        add_label(role, deadline);
    }
    if (completed_at && !completed_at->isEmpty())
        add_label(done_at, format_completed_at(*completed_at));
    const NameExtent name_extent = _name_extent(name);
    shape.name_width = name_extent.one_line.width();
    shape.name_height = name_extent.one_line.height();
    // The row can shrink the name down to its widest character, so that is all the name adds to
    // the card's least width.
    shape.min_width = shape.row_width + name_extent.least_width;

    // Ties follow the order of TIE_KINDS; their shapes are cached by name alone, as every tie
    // label has the same role.
    for (const Kind kind : TIE_KINDS) {
        for (const TieEntry &entry : ties.value(kind_key(kind))) {
            auto cached = _ties.constFind(entry.name);
            if (cached == _ties.cend()) {
                const QString text = TaskCardTies::before() + entry.name + TaskCardTies::after();
                const QSize size = _label_size(tie, text);
                const QString least_text
                    = ElidedLabel::least_text(TaskCardTies::before(), entry.name, TaskCardTies::after());
                const int least = size.width() - _advance(tie, text) + _advance(tie, least_text);
                cached = _ties.insert(entry.name, TieShape{std::max(size.width(), least), least, size.height()});
            }
            shape.ties.push_back(*cached);
            // A card is never narrower than its side margins plus the least width of its widest
            // tie.
            shape.min_width = std::max(shape.min_width, m.card_side + cached->min_width);
        }
    }
    return shape;
}

int EntrySizes::task_height(const TaskShape &shape, int width)
{
    const Measured &m = _measured();
    const int name_room = width - shape.row_width;
    // A name that fits the room the row leaves keeps its one-line height; otherwise its height is
    // taken wrapped in that room.
    const int name_height
        = shape.name_width <= name_room ? shape.name_height : _wrapped_name_height(shape.name, name_room);
    // The row is as high as the taller of its fixed widgets, labels and name, between the card's
    // top and bottom margins.
    int height = m.card_ends + std::max(shape.row_height, name_height);
    if (shape.ties.empty())
        return height;
    // The ties' lines, as the card's flow lays them out, each tie no wider than a line.
    const int line = width - m.card_side;
    int x = 0;
    int y = 0;
    int line_height = 0;
    for (const TieShape &tie : shape.ties) {
        const int tie_width = tie.hint_width > line ? std::max(tie.min_width, line) : tie.hint_width;
        int next_x = x + tie_width + m.tie_spacing;
        if (next_x - m.tie_spacing > line - 1 && line_height > 0) {
            x = 0;
            y += line_height + m.tie_spacing;
            next_x = tie_width + m.tie_spacing;
            line_height = 0;
        }
        x = next_x;
        line_height = std::max(line_height, tie.height);
    }
    // The gap of the card's layout separates the row from the ties' lines.
    return height + m.ties_gap + y + line_height;
}

const EntrySizes::Measured &EntrySizes::_measured()
{
    // Measured once, on first need; remeasure clears it.
    if (!_m)
        _measure();
    return *_m;
}

void EntrySizes::_measure()
{
    Measured m;
    // Real widgets, styled as the page's own, measured and thrown away; never shown.
    auto *samples = new QWidget(_host);
    samples->hide();
    const auto chrome_of = [](QLabel *label) {
        label->ensurePolished();
        // QLabel's own hint is called by name so an overriding hint, such as ElidedLabel's, does
        // not enter the chrome.
        return label->QLabel::sizeHint() - text_box(label->font(), label->text());
    };

    for (const bool done : {false, true}) {
        auto *pill = new PillWidget(QStringLiteral("s"), QStringLiteral("样例 Sample"), QStringLiteral("personnel"), 1,
                                    QString(), done, samples);
        pill->ensurePolished();
        const Role role = done ? pill_done : pill_open;
        m.font[role] = pill->name_label->font();
        m.chrome[role] = chrome_of(pill->name_label);
        // What a pill adds around its name label, once at full width and once at the least widths.
        m.pill_room[done] = pill->sizeHint().width() - item_width(pill->name_label);
        m.pill_min_room[done] = pill->minimumSizeHint().width() - pill->name_label->minimumSizeHint().width();
        m.pill_height = item_size(pill).height();
    }

    // One personnel tie makes the card build a tie label to measure; the other kinds are given
    // empty.
    const AssociationMap one_tie{{QStringLiteral("personnel"), {TieEntry{QStringLiteral("s"), QStringLiteral("样例")}}},
                                 {QStringLiteral("material"), {}},
                                 {QStringLiteral("tool"), {}},
                                 {QStringLiteral("other"), {}}};
    auto *card = new TaskCard(QStringLiteral("s"), QStringLiteral("样例 Sample"), QString(), false, std::nullopt,
                              one_tie, samples);
    card->ensurePolished();
    auto *tie_label = card->findChild<QLabel *>(QStringLiteral("assocPill"));
    m.font[tie] = tie_label->font();
    m.chrome[tie] = chrome_of(tie_label);
    m.tie_spacing = TaskCardTies::spacing;
    m.font[name] = card->name_label->font();
    // The name label measures its text with text_extent, so its chrome is taken the same way
    // rather than with text_box.
    m.chrome[name] = card->name_label->sizeHint() - text_extent(m.font[name], card->name_label->text()).one_line;
    const QMargins frame = card->contentsMargins();
    const QMargins margins = card->layout()->contentsMargins();
    // Both the card's frame margins and its layout's margins lie between the card's edge and its
    // contents.
    m.card_side = frame.left() + frame.right() + margins.left() + margins.right();
    m.card_ends = frame.top() + frame.bottom() + margins.top() + margins.bottom();
    m.row_spacing = TaskCardRow::spacing;
    m.row_fixed = item_width(card->checkbox) + item_width(card->del_btn) + 2 * m.row_spacing;
    m.row_fixed_height = std::max(item_size(card->checkbox).height(), item_size(card->del_btn).height());
    m.ties_gap = card->layout()->spacing();

    // One sample deadline for each role, so each deadline label is styled as that role would be.
    const std::pair<Role, QString> deadlines[] = {{overdue, QStringLiteral("2000-01-01")},
                                                  {due, QStringLiteral("9999-12-31")},
                                                  {not_a_date, QStringLiteral("下周")}};
    for (const auto &[role, deadline] : deadlines) {
        auto *dated = new TaskCard(QStringLiteral("s"), QStringLiteral("s"), deadline, false, std::nullopt,
                                   std::nullopt, samples);
        dated->ensurePolished();
        m.font[role] = dated->deadline_label->font();
        m.chrome[role] = chrome_of(dated->deadline_label);
    }
    // A completed task with a completion time, so that the card builds the completed label whose
    // style is read.
    auto *done = new TaskCard(QStringLiteral("s"), QStringLiteral("s"), QString(), true,
                              QStringLiteral("2026-01-01T08:00:00"), std::nullopt, samples);
    done->ensurePolished();
    m.font[done_at] = done->completed_label->font();
    m.chrome[done_at] = chrome_of(done->completed_label);

    samples->deleteLater();
    _m = m;
}

QSize EntrySizes::_label_size(Role role, const QString &text)
{
    QHash<QString, QSize> &cache = _sizes[role];
    auto found = cache.constFind(text);
    if (found != cache.cend())
        return *found;
    const Measured &m = _measured();
    // A name on one line, as wide as it needs: the box of a label that has room for it all.
    const QSize size = m.chrome[role] + text_box(m.font[role], text);
    cache.insert(text, size);
    return size;
}

int EntrySizes::_advance(Role role, const QString &text)
{
    QHash<QString, int> &cache = _advances[role];
    auto found = cache.constFind(text);
    if (found != cache.cend())
        return *found;
    // Advances are cached per role, because the same text can measure differently in each role's
    // font.
    const int advance = QFontMetrics(_measured().font[role]).horizontalAdvance(text);
    cache.insert(text, advance);
    return advance;
}

EntrySizes::NameExtent EntrySizes::_name_extent(const QString &name)
{
    auto found = _names.constFind(name);
    if (found == _names.cend()) {
        // As the name label measures itself: its text on one line, and its widest character.
        const Measured &m = _measured();
        const QSize chrome = m.chrome[Role::name];
        const TextExtent text = text_extent(m.font[Role::name], name);
        // One-line size with the chrome, and the least width as the chrome's width plus the widest
        // character.
        found = _names.insert(name, NameExtent{chrome + text.one_line, chrome.width() + text.least_width});
    }
    return *found;
}

int EntrySizes::_wrapped_name_height(const QString &name, int name_width)
{
    // As the label reckons its height for a width: its text wrapped in the room inside its margins.
    // The row gives the name no less than its widest character.
    const Measured &m = _measured();
    // The room is never less than the least width, and each room is cached apart, since one name
    // wraps differently at each width.
    const int room = std::max(name_width, _name_extent(name).least_width);
    const std::pair key(name, room);
    auto found = _wrapped_heights.constFind(key);
    if (found != _wrapped_heights.cend())
        return *found;
    const QSize chrome = m.chrome[Role::name];
    const int height
        = chrome.height() + wrapped_text_size(m.font[Role::name], name, std::max(0, room - chrome.width())).height();
    _wrapped_heights.insert(key, height);
    return height;
}
