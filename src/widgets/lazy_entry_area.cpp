// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/lazy_entry_area.h"

#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// How far beyond the view entries are built ahead of the scroll (between the user's events): a
// whole view, so that a page step finds its entries built; and how far they are kept.
int build_margin(const QRect &view)
{
    return std::max(200, view.height());
}

int keep_margin(const QRect &view)
{
    return build_margin(view) * 3 / 2;
}

// How long one turn of the event loop may spend building ahead, all areas together: short, so
// that a key or a turn of the wheel that comes meanwhile waits no longer than that.
constexpr qint64 AHEAD_BUDGET_NS = 6'000'000;

} // namespace

// The areas that have entries to build ahead of the view, served in turn from one budget a turn.
class LazyEntryArea::AheadQueue : public QObject
{
public:
    static AheadQueue *instance()
    {
        static QPointer<AheadQueue> queue;
        if (!queue)
            queue = new AheadQueue(qApp);
        return queue;
    }

    void add(LazyEntryArea *area)
    {
        if (!_waiting.contains(area))
            _waiting.append(area);
        _timer.start();
    }

private:
    explicit AheadQueue(QObject *parent)
        : QObject(parent)
    {
        _timer.setInterval(0);
        connect(&_timer, &QTimer::timeout, this, &AheadQueue::_serve);
    }

    void _serve()
    {
        QElapsedTimer spent;
        spent.start();
        // Releasing is cheap and keeps the widgets few: every area, every turn.
        for (const QPointer<LazyEntryArea> &area : std::as_const(_waiting))
            if (area)
                area->_release_far_from_view();
        while (!_waiting.isEmpty() && spent.nsecsElapsed() < AHEAD_BUDGET_NS) {
            LazyEntryArea *area = _waiting.first();
            if (!area || area->_build_ahead(spent, AHEAD_BUDGET_NS))
                _waiting.removeFirst();
        }
        if (_waiting.isEmpty())
            _timer.stop();
    }

    QList<QPointer<LazyEntryArea>> _waiting;
    QTimer _timer;
};

LazyEntryArea::LazyEntryArea(Arrangement arrangement, int h_spacing, int v_spacing, Entries entries,
                             QScrollArea *scroll, QWidget *parent)
    : QWidget(parent)
    , _arrangement(arrangement)
    , _h_spacing(h_spacing)
    , _v_spacing(v_spacing)
    , _entries(std::move(entries))
    , _scroll(scroll)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyEntryArea::_update_built);
    _scroll->viewport()->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        const int at = now ? index_of(now) : -1;
        _focus_entry = at >= 0 ? _built.value(at).widget : nullptr;
        if (at >= 0)
            _update_built(); // its neighbours, so that Tab and the arrows find them
    });
}

void LazyEntryArea::reset(int count)
{
    int focus_at = -1;
    QMap<int, Built> before;
    before.swap(_built);
    _count = count;
    _least.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
        _least[std::size_t(i)] = _entries.min_width(i);
    _min_width = count > 0 ? *std::max_element(_least.cbegin(), _least.cend()) : 0;
    _placement.width = -1;
    _probe.width = -1;

    // The widgets stay with their keys, in the order in which the keys come.
    QHash<QString, QList<int>> by_key;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        by_key[it->key].append(it.key());
    if (!by_key.isEmpty()) {
        for (int i = 0; i < count; ++i) {
            const QString key = _entries.key(i);
            auto found = by_key.find(key);
            if (found == by_key.end() || found->isEmpty())
                continue;
            const int old_index = found->takeFirst();
            _built.insert(i, before.take(old_index));
        }
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it->widget == _focus_entry)
            focus_at = it.key();
        _set_aside(*it);
    }
    for (auto it = _built.cbegin(); it != _built.cend(); ++it)
        _entries.update(it->widget, it.key());

    setVisible(count > 0);
    updateGeometry();
    // Never laid out yet, its width says nothing: the first resize places everything.
    if (testAttribute(Qt::WA_Resized)) {
        const Placement &placement = _current();
        for (auto it = _built.cbegin(); it != _built.cend(); ++it)
            it->widget->setGeometry(placement.rects[std::size_t(it.key())]);
    }
    if (focus_at >= 0) {
        if (count > 0)
            ensure_built(std::min(focus_at, count - 1))->setFocus(Qt::OtherFocusReason);
        else
            emit focus_left_empty();
    }
    _update_built();
    emit built_changed();
}

void LazyEntryArea::insert(int index)
{
    if (index < 0 || index > _count)
        return;
    const int old_height = _placement.width >= 0 ? _placement.height : -1;
    const int old_min_width = _min_width;
    _shift_built(index, 1);
    ++_count;
    const int least = _entries.min_width(index);
    _least.insert(_least.begin() + index, least);
    _min_width = std::max(_min_width, least);
    _place_again(_placement, Edit::inserted, index);
    _place_again(_probe, Edit::inserted, index);
    _after_edit(index, old_height, old_min_width);
    _update_built(); // built now when it shows, or when it is the last
}

void LazyEntryArea::remove(int index)
{
    if (index < 0 || index >= _count)
        return;
    const int old_height = _placement.width >= 0 ? _placement.height : -1;
    const int old_min_width = _min_width;
    const Built gone = _built.take(index);
    _shift_built(index + 1, -1);
    --_count;
    const int least = _least[std::size_t(index)];
    _least.erase(_least.begin() + index);
    if (least >= _min_width)
        _min_width = _count > 0 ? *std::max_element(_least.cbegin(), _least.cend()) : 0;
    _place_again(_placement, Edit::removed, index);
    _place_again(_probe, Edit::removed, index);
    // Told before it goes: hiding it moves the focus on by itself.
    const bool had_focus = gone.widget && gone.widget == _focus_entry;
    if (gone.widget)
        _release(gone.widget);
    _after_edit(index, old_height, old_min_width);
    if (had_focus) {
        if (_count > 0)
            ensure_built(std::min(index, _count - 1))->setFocus(Qt::OtherFocusReason);
        else
            emit focus_left_empty();
    }
    _update_built();
    if (gone.widget)
        emit built_changed();
}

void LazyEntryArea::changed(int index)
{
    if (index < 0 || index >= _count)
        return;
    if (QWidget *widget = widget_at(index))
        _entries.update(widget, index);
    const int old_height = _placement.width >= 0 ? _placement.height : -1;
    const int old_min_width = _min_width;
    const int least = _entries.min_width(index);
    const int was = std::exchange(_least[std::size_t(index)], least);
    if (was >= _min_width && least < was)
        _min_width = *std::max_element(_least.cbegin(), _least.cend());
    else
        _min_width = std::max(_min_width, least);
    _place_again(_placement, Edit::changed, index);
    _place_again(_probe, Edit::changed, index);
    _after_edit(index, old_height, old_min_width);
    _update_built(); // what a smaller entry brings into view
}

void LazyEntryArea::move(int from, int to)
{
    if (from < 0 || from >= _count || to < 0 || to >= _count || from == to)
        return;
    const int old_height = _placement.width >= 0 ? _placement.height : -1;
    const int old_min_width = _min_width;
    const int first = std::min(from, to);
    const int last = std::max(from, to);
    const int by = from < to ? -1 : 1; // what the entries between do
    QMap<int, Built> moved;
    for (auto it = _built.cbegin(); it != _built.cend(); ++it) {
        const int index = it.key();
        moved.insert(index == from ? to : index >= first && index <= last ? index + by : index, *it);
    }
    _built.swap(moved);
    const int least = _least[std::size_t(from)];
    _least.erase(_least.begin() + from);
    _least.insert(_least.begin() + to, least);
    for (Placement *placement : {&_placement, &_probe}) {
        if (placement->width < 0)
            continue;
        std::vector<QRect> &rects = placement->rects;
        std::vector<bool> &starts = placement->starts_line;
        rects.erase(rects.begin() + from);
        rects.insert(rects.begin() + to, QRect());
        starts.erase(starts.begin() + from);
        starts.insert(starts.begin() + to, false);
        // From the line that holds the first place touched; past the last one, it is as it was.
        int line = std::max(0, first - 1);
        while (line > 0 && !starts[std::size_t(line)])
            --line;
        _flow(*placement, line, last + 1);
    }
    _after_edit(first, old_height, old_min_width);
    _update_built();
    emit built_changed(); // the tab order follows the new order
}

void LazyEntryArea::drop_spares(const QString &key)
{
    for (qsizetype i = _spares.size() - 1; i >= 0; --i)
        if (_spares[i].key == key)
            _release(_spares.takeAt(i).widget);
}

void LazyEntryArea::_shift_built(int from, int by)
{
    if (_built.isEmpty() || _built.lastKey() < from)
        return;
    QMap<int, Built> shifted;
    for (auto it = _built.cbegin(); it != _built.cend(); ++it)
        shifted.insert(shifted.cend(), it.key() >= from ? it.key() + by : it.key(), *it);
    _built.swap(shifted);
}

void LazyEntryArea::_after_edit(int index, int old_height, int old_min_width)
{
    setVisible(_count > 0);
    // Never laid out yet, its width says nothing: the first resize places everything.
    if (testAttribute(Qt::WA_Resized)) {
        const Placement &placement = _current();
        // The entries before the edited one's line stay where they are.
        for (auto it = _built.lowerBound(std::max(0, index - 1)); it != _built.cend(); ++it) {
            const QRect &rect = placement.rects[std::size_t(it.key())];
            if (it->widget->geometry() != rect)
                it->widget->setGeometry(rect);
        }
    }
    if (old_height < 0 || _placement.width < 0 || _placement.height != old_height || _min_width != old_min_width)
        updateGeometry();
}

QWidget *LazyEntryArea::widget_at(int index) const
{
    return _built.value(index).widget;
}

QWidget *LazyEntryArea::ensure_built(int index)
{
    if (index < 0 || index >= _count)
        return nullptr;
    if (QWidget *widget = widget_at(index))
        return widget;
    QWidget *widget = _build(index);
    emit built_changed();
    return widget;
}

int LazyEntryArea::index_of(const QWidget *widget) const
{
    while (widget && widget->parentWidget() != this)
        widget = widget->parentWidget();
    if (!widget)
        return -1;
    for (auto it = _built.cbegin(); it != _built.cend(); ++it)
        if (it->widget == widget)
            return it.key();
    return -1;
}

QRect LazyEntryArea::entry_rect(int index) const
{
    const Placement &placement = _current();
    return index >= 0 && index < _count ? placement.rects[std::size_t(index)] : QRect();
}

QList<QWidget *> LazyEntryArea::built() const
{
    QList<QWidget *> widgets;
    widgets.reserve(_built.size());
    for (const Built &built : _built)
        widgets.append(built.widget);
    return widgets;
}

int LazyEntryArea::heightForWidth(int width) const
{
    return _placement_for(width).height;
}

QSize LazyEntryArea::sizeHint() const
{
    return {_min_width, heightForWidth(width())};
}

QSize LazyEntryArea::minimumSizeHint() const
{
    return {_min_width, 0};
}

void LazyEntryArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const Placement &placement = _current();
    for (auto it = _built.cbegin(); it != _built.cend(); ++it)
        it->widget->setGeometry(placement.rects[std::size_t(it.key())]);
    _update_built();
}

void LazyEntryArea::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    _update_built(); // a section above grew or shrank: what is in view changed
}

void LazyEntryArea::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _update_built();
}

bool LazyEntryArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize)
        _update_built();
    return QWidget::eventFilter(watched, event);
}

void LazyEntryArea::_place(Placement &placement, int width) const
{
    placement.width = width;
    placement.rects.resize(std::size_t(_count));
    placement.starts_line.resize(std::size_t(_count));
    _flow(placement, 0, _count);
}

void LazyEntryArea::_place_again(Placement &placement, Edit edit, int index) const
{
    if (placement.width < 0)
        return; // placed afresh when asked for
    std::vector<QRect> &rects = placement.rects;
    std::vector<bool> &starts = placement.starts_line;
    if (edit == Edit::inserted) {
        rects.insert(rects.begin() + index, QRect());
        starts.insert(starts.begin() + index, false);
    } else if (edit == Edit::removed) {
        rects.erase(rects.begin() + index);
        starts.erase(starts.begin() + index);
    }
    // The line before the entry may take it, or what follows it, now.
    int from = std::max(0, index - 1);
    while (from > 0 && !starts[std::size_t(from)])
        --from;
    _flow(placement, from, edit == Edit::removed ? index : index + 1);
}

// Both arrangements as the section's own layouts place widgets: a column of full-width entries,
// or lines filled left to right, a new one when the next entry would pass the right edge. From
// `from` (the first entry of a line) on; from `same_from` on the entries are those of the last
// placement, and the first of them that begins a line there and here ends the work: what follows
// it is arranged as it was, and only moves by as much as it does.
void LazyEntryArea::_flow(Placement &placement, int from, int same_from) const
{
    const int width = placement.width;
    int x = 0;
    int y = from > 0 ? placement.rects[std::size_t(from)].y() : 0;
    int line_height = 0;
    bool line_open = false;
    for (int i = from; i < _count; ++i) {
        const QSize size = _entries.size(i, width);
        QRect rect;
        bool starts = true;
        if (_arrangement == Arrangement::column) {
            rect = QRect(0, y, width, size.height());
            y += size.height() + _v_spacing;
        } else {
            starts = !line_open;
            int next_x = x + size.width() + _h_spacing;
            if (next_x - _h_spacing > width - 1 && line_height > 0) {
                x = 0;
                y += line_height + _v_spacing;
                next_x = size.width() + _h_spacing;
                line_height = 0;
                starts = true;
            }
            rect = QRect(QPoint(x, y), size);
            x = next_x;
            line_height = std::max(line_height, size.height());
            line_open = true;
        }
        if (i >= same_from && starts && placement.starts_line[std::size_t(i)]) {
            const int dy = rect.y() - placement.rects[std::size_t(i)].y();
            if (dy != 0)
                for (auto it = placement.rects.begin() + i; it != placement.rects.end(); ++it)
                    it->translate(0, dy);
            placement.height += dy;
            return;
        }
        placement.rects[std::size_t(i)] = rect;
        placement.starts_line[std::size_t(i)] = starts;
    }
    if (_arrangement == Arrangement::column)
        placement.height = _count > 0 ? y - _v_spacing : 0;
    else
        placement.height = y + line_height;
}

const LazyEntryArea::Placement &LazyEntryArea::_placement_for(int width) const
{
    if (_placement.width == width)
        return _placement;
    if (_probe.width != width)
        _place(_probe, width);
    return _probe;
}

const LazyEntryArea::Placement &LazyEntryArea::_current() const
{
    if (_placement.width != width()) {
        if (_probe.width == width())
            std::swap(_placement, _probe);
        else
            _place(_placement, width());
    }
    return _placement;
}

QRect LazyEntryArea::_view() const
{
    const QWidget *viewport = _scroll->viewport();
    return QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size());
}

std::pair<int, int> LazyEntryArea::_range(const QRect &band) const
{
    const std::vector<QRect> &rects = _current().rects;
    // Places only go down the list, so the first entry that reaches into the band is found by halving.
    const auto first = std::partition_point(rects.begin(), rects.end(),
                                            [&](const QRect &rect) { return rect.bottom() < band.top(); });
    auto last = first;
    while (last != rects.end() && last->top() <= band.bottom())
        ++last;
    return {int(first - rects.begin()), int(last - rects.begin())};
}

bool LazyEntryArea::_pinned(int index, const Built &built) const
{
    // The ends of the list, so that Tab from the sections around reaches them; the focused entry
    // and its neighbours; a pill whose drag is running.
    if (index == 0 || index == _count - 1)
        return true;
    if (const int focus = _focus_entry ? index_of(_focus_entry) : -1; focus >= 0 && std::abs(index - focus) <= 1)
        return true;
    return built.widget->findChild<QDrag *>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

bool LazyEntryArea::_may_update() const
{
    // Not inside an update, something to show, shown, and laid out (its width means something).
    return !_updating && _count > 0 && isVisible() && testAttribute(Qt::WA_Resized);
}

void LazyEntryArea::_update_built()
{
    if (!_may_update())
        return;
    _updating = true;
    const QRect view = _view();
    const auto [first, last] = _range(view);
    const int keep = keep_margin(view);
    const auto [keep_first, keep_last] = _range(view.adjusted(0, -keep, 0, keep));
    // Widgets far from the view go between the user's events too, unless they pile up (a long
    // drag of the scroll bar gives the page no rest).
    bool changed = false;
    int far = 0;
    for (auto it = _built.cbegin(); it != _built.cend(); ++it)
        far += (it.key() < keep_first || it.key() >= keep_last) ? 1 : 0;
    if (far > std::max(64, keep_last - keep_first))
        changed = _release_far(keep_first, keep_last);
    // What shows is built now; what lies ahead of the scroll, between the user's events.
    QList<int> wanted{0, _count - 1};
    if (const int focus = _focus_entry ? index_of(_focus_entry) : -1; focus >= 0)
        wanted += {focus - 1, focus + 1};
    for (int i = first; i < last; ++i)
        wanted.append(i);
    for (int i : std::as_const(wanted)) {
        if (i >= 0 && i < _count && !_built.contains(i)) {
            _build(i);
            changed = true;
        }
    }
    _updating = false;
    AheadQueue::instance()->add(this);
    if (changed)
        emit built_changed();
}

bool LazyEntryArea::_release_far(int keep_first, int keep_last)
{
    bool changed = false;
    for (auto it = _built.begin(); it != _built.end();) {
        if ((it.key() >= keep_first && it.key() < keep_last) || _pinned(it.key(), *it)) {
            ++it;
            continue;
        }
        _set_aside(*it);
        it = _built.erase(it);
        changed = true;
    }
    return changed;
}

void LazyEntryArea::_release_far_from_view()
{
    if (!_may_update())
        return;
    const QRect view = _view();
    const int keep = keep_margin(view);
    const auto [keep_first, keep_last] = _range(view.adjusted(0, -keep, 0, keep));
    if (_release_far(keep_first, keep_last))
        emit built_changed();
}

bool LazyEntryArea::_build_ahead(const QElapsedTimer &spent, qint64 budget_ns)
{
    if (!_may_update())
        return true;
    const QRect view = _view();
    bool changed = false;
    const int margin = build_margin(view);
    const auto [first, last] = _range(view);
    const int below_last = _range(view.adjusted(0, 0, 0, margin)).second;
    const int above_first = _range(view.adjusted(0, -margin, 0, 0)).first;
    bool done = true;
    _updating = true;
    // Nearest the view first, below before above: the way a page is mostly read.
    for (int below = last, above = first - 1; below < below_last || above >= above_first; ++below, --above) {
        for (int i : {below < below_last ? below : -1, above >= above_first ? above : -1}) {
            if (i < 0 || _built.contains(i))
                continue;
            if (spent.nsecsElapsed() >= budget_ns) {
                done = false;
                break;
            }
            _build(i);
            changed = true;
        }
        if (!done)
            break;
    }
    _updating = false;
    if (changed)
        emit built_changed();
    return done;
}

QWidget *LazyEntryArea::_build(int index)
{
    // Placed before it is shown, so it is never painted anywhere but in its own place; an area not
    // laid out yet places it with everything else when it gets its width.
    const QString key = _entries.key(index);
    QWidget *widget = nullptr;
    for (qsizetype i = _spares.size() - 1; i >= 0 && !widget; --i) {
        if (_spares[i].key == key) {
            widget = _spares.takeAt(i).widget;
            _entries.update(widget, index);
        }
    }
    if (!widget)
        widget = _entries.build(index, this);
    if (testAttribute(Qt::WA_Resized))
        widget->setGeometry(_current().rects[std::size_t(index)]);
    widget->show();
    _built.insert(index, Built{widget, key});
    return widget;
}

void LazyEntryArea::_set_aside(const Built &built)
{
    if (_entries.spares <= 0) {
        _release(built.widget);
        return;
    }
    built.widget->hide();
    _spares.append(built);
    if (_spares.size() > _entries.spares)
        _release(_spares.takeFirst().widget);
}

void LazyEntryArea::_release(QWidget *widget)
{
    // Deferred: a handler may be running inside it (a tick, a drop, a press on a tie).
    widget->hide();
    widget->deleteLater();
}
