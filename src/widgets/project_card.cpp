// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/project_card.h"

#include "widgets/accessible.h"
#include "widgets/inline_editor.h"
#include "widgets/wrapping_label.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

qsizetype stat_count(Kind kind, const Project &project)
{
    qsizetype count = 0;
    visit_item_list(project, kind, [&](const auto &items) { count = items.size(); });
    return count;
}

QString stat_text(Kind kind, qsizetype count)
{
    return QStringLiteral("%1: %2").arg(QString::fromUtf16(kind_row(kind).word)).arg(count);
}

// As a plain label measures its text on one line: left and top aligned (centring would round), tabs
// expanded, in the room it offers a line that does not wrap.
int label_text_width(const QFont &font, const QString &text)
{
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs, text)
        .width();
}

} // namespace

const QString MARKED_COMPLETE_BAR_STYLE = QStringLiteral("QProgressBar::chunk { background-color: #27AE60; }");

QString project_card_stat_text(Kind kind, const Project &project)
{
    return stat_text(kind, stat_count(kind, project));
}

QString project_card_stat_style(Kind kind)
{
    return QStringLiteral("color: %1; font-size: 12px; font-weight: bold;")
        .arg(QLatin1StringView(kind_row(kind).colour));
}

ProjectCard::ProjectCard(const Project &project, QWidget *parent)
    : QFrame(parent)
    , project_id(project.id)
    , _name(project.name)
{
    setObjectName(QStringLiteral("projectCard"));
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab, for F2; a click opens the project anyway.
    setFocusPolicy(Qt::TabFocus);

    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(ProjectCardLayout::margins);
    layout->setSpacing(ProjectCardLayout::spacing);

    // A long name wraps, inside a word where it must, instead of widening every card of the column
    // past the window.
    _name_label = new WrappingLabel(project.name, this);
    _name_label->setObjectName(QStringLiteral("projectCardName"));
    layout->addWidget(_name_label);

    const ProgressFigure progress = progress_figure(project);
    _done = progress.done;
    _total = progress.total;
    _bar = new QProgressBar(this);
    _bar->setRange(0, 100);
    _bar->setValue(progress.percent);
    _bar->setFormat(progress.text);
    _bar->setTextVisible(true);
    _bar->setFixedHeight(ProjectCardLayout::bar_height);
    layout->addWidget(_bar);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(ProjectCardLayout::stats_spacing);
    for (const Kind kind : TIE_KINDS) { // the bar stands for the tasks
        auto *stat = new QLabel(project_card_stat_text(kind, project), this);
        stat->setObjectName(QStringLiteral("projectCardStat"));
        stat->setStyleSheet(project_card_stat_style(kind));
        stats->addWidget(stat);
        _stats.append(stat);
    }
    stats->addStretch();
    layout->addLayout(stats);

    setLayout(layout);
}

void ProjectCard::update_project(const Project &project)
{
    const ProgressFigure progress = progress_figure(project);
    const bool renamed = project.name != _name || progress.done != _done || progress.total != _total;
    if (project.name != _name) {
        _name = project.name;
        _name_label->setText(_name);
    }
    _done = progress.done;
    _total = progress.total;
    _bar->setValue(progress.percent);
    _bar->setFormat(progress.text);
    bool redescribed = false;
    for (qsizetype i = 0; i < _stats.size(); ++i) {
        const QString text = project_card_stat_text(TIE_KINDS[std::size_t(i)], project);
        redescribed = redescribed || text != _stats[i]->text();
        _stats[i]->setText(text);
    }
    if (renamed)
        tell_name_changed(this);
    if (redescribed)
        tell_description_changed(this);
}

QString ProjectCard::spoken_name() const
{
    return _name + QStringLiteral("，任务进度 %1/%2").arg(_done).arg(_total);
}

QString ProjectCard::spoken_description() const
{
    QStringList stats;
    for (const QLabel *stat : _stats)
        stats << stat->text();
    return stats.join(QStringLiteral("，"));
}

void ProjectCard::start_rename()
{
    if (_name_label->isHidden())
        return; // already being edited
    auto *editor = new InlineNameEditor(_name_label, _name);
    connect(editor, &InlineNameEditor::accepted, this,
            [this](const QString &name) { emit rename_requested(project_id, name); });
}

void ProjectCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        start_rename();
        return;
    }
    QFrame::keyPressEvent(event);
}

void ProjectCard::mousePressEvent(QMouseEvent *event)
{
    // Opened on the release, like a button: a press that moves on drags the card to another place.
    _pressed = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void ProjectCard::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _pressed = false;
    if (click)
        emit clicked(project_id);
    QFrame::mouseReleaseEvent(event);
}

ProjectCardSizes::ProjectCardSizes(QWidget *host)
    : _host(host)
{
}

void ProjectCardSizes::remeasure()
{
    _m.reset();
    _names.clear();
    _wrapped_heights.clear();
    _stat_widths.clear();
}

ProjectCardSizes::Shape ProjectCardSizes::shape(const Project &project)
{
    const Measured &m = _measured();
    const NameExtent &name = _name(project.name);
    // The column gives every row the card's width: the widest of the rows' least widths.
    int stats = m.stats_room;
    std::size_t k = 0;
    for (const Kind kind : TIE_KINDS) {
        QHash<qsizetype, int> &widths = _stat_widths[k];
        const qsizetype count = stat_count(kind, project);
        auto found = widths.constFind(count);
        if (found == widths.cend())
            found = widths.insert(count, m.stat_chrome[k] + label_text_width(m.stat_fonts[k], stat_text(kind, count)));
        stats += *found;
        ++k;
    }
    const int least = m.side + std::max({m.name_chrome.width() + name.least_width, m.bar_min_width, stats});
    return Shape{project.name, name.one_line, least};
}

int ProjectCardSizes::height(const Shape &shape, int width)
{
    // The name as its label reckons its height for a width: on its own lines when they fit, else
    // wrapped in the room inside the label's margins.
    const Measured &m = _measured();
    const int room = std::max(0, width - m.side - m.name_chrome.width());
    if (room >= shape.name_line.width())
        return m.rest + m.name_chrome.height() + shape.name_line.height();
    const std::pair key(shape.name, room);
    auto found = _wrapped_heights.constFind(key);
    if (found == _wrapped_heights.cend())
        found = _wrapped_heights.insert(key, wrapped_text_size(m.name_font, shape.name, room).height());
    return m.rest + m.name_chrome.height() + *found;
}

const ProjectCardSizes::Measured &ProjectCardSizes::_measured()
{
    if (!_m)
        _measure();
    return *_m;
}

void ProjectCardSizes::_measure()
{
    // A real card, styled as the column's own, measured and thrown away; never shown.
    Measured m;
    auto *card = new ProjectCard(Project(QStringLiteral("样例 Sample")), _host);
    card->hide();
    card->ensurePolished();
    for (QWidget *part : card->findChildren<QWidget *>())
        part->ensurePolished();
    const QMargins frame = card->contentsMargins();
    const QMargins &margins = ProjectCardLayout::margins;
    m.side = frame.left() + frame.right() + margins.left() + margins.right();

    QLabel *name = card->_name_label;
    m.name_font = name->font();
    m.name_chrome = name->sizeHint() - text_extent(m.name_font, name->text()).one_line;

    int stats_height = 0;
    for (QLabel *stat : std::as_const(card->_stats)) {
        _stat_widths.emplace_back();
        m.stat_fonts.push_back(stat->font());
        m.stat_chrome.push_back(stat->sizeHint().width() - label_text_width(stat->font(), stat->text()));
        stats_height = std::max(stats_height, stat->sizeHint().height());
    }
    m.stats_room = int(std::max<qsizetype>(card->_stats.size() - 1, 0)) * ProjectCardLayout::stats_spacing;
    m.bar_min_width = card->_bar->minimumSizeHint().width();
    m.rest = frame.top() + frame.bottom() + margins.top() + margins.bottom() + 2 * ProjectCardLayout::spacing
             + ProjectCardLayout::bar_height + stats_height;
    // Never shown nor inside a signal of its own: it goes at once, so no search for the page's cards
    // ever finds it.
    delete card;
    _m = m;
}

const ProjectCardSizes::NameExtent &ProjectCardSizes::_name(const QString &name)
{
    auto found = _names.constFind(name);
    if (found == _names.cend()) {
        const TextExtent text = text_extent(_measured().name_font, name);
        found = _names.insert(name, NameExtent{text.one_line, text.least_width});
    }
    return *found;
}
