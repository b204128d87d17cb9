// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/project_card.h"

#include "widgets/inline_editor.h"
#include "widgets/wrapping_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

QString stat_text(Kind kind, const Project &project)
{
    qsizetype count = 0;
    visit_item_list(project, kind, [&](const auto &items) { count = items.size(); });
    return QStringLiteral("%1: %2").arg(QString::fromUtf16(kind_row(kind).word)).arg(count);
}

} // namespace

const QString MARKED_COMPLETE_BAR_STYLE = QStringLiteral("QProgressBar::chunk { background-color: #27AE60; }");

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
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);

    // A long name wraps, inside a word where it must, instead of widening every card of the column
    // past the window.
    _name_label = new WrappingLabel(project.name, this);
    _name_label->setObjectName(QStringLiteral("projectCardName"));
    layout->addWidget(_name_label);

    const ProgressFigure progress = progress_figure(project);
    _bar = new QProgressBar(this);
    _bar->setRange(0, 100);
    _bar->setValue(progress.percent);
    _bar->setFormat(progress.text);
    _bar->setTextVisible(true);
    _bar->setFixedHeight(20);
    layout->addWidget(_bar);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(12);
    for (const Kind kind : TIE_KINDS) { // the bar stands for the tasks
        auto *stat = new QLabel(stat_text(kind, project), this);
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
    if (project.name != _name) {
        _name = project.name;
        _name_label->setText(_name);
    }
    const ProgressFigure progress = progress_figure(project);
    _bar->setValue(progress.percent);
    _bar->setFormat(progress.text);
    for (qsizetype i = 0; i < _stats.size(); ++i)
        _stats[i]->setText(stat_text(TIE_KINDS[std::size_t(i)], project));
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
    if (event->button() == Qt::LeftButton)
        emit clicked(project_id);
    QFrame::mousePressEvent(event);
}
