#include "widgets/project_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

struct StatColumn {
    const char16_t *caption;
    qsizetype (*count)(const Project &);
    const char16_t *color;
};

constexpr StatColumn STAT_COLUMNS[] = {
    {u"人员", [](const Project &p) { return p.personnel.size(); }, u"#2980B9"},
    {u"物品", [](const Project &p) { return p.materials.size(); }, u"#F39C12"},
    {u"工具", [](const Project &p) { return p.tools.size(); }, u"#27AE60"},
    {u"其他", [](const Project &p) { return p.others.size(); }, u"#8E44AD"},
};

} // namespace

ProjectCard::ProjectCard(const Project &project, QWidget *parent)
    : QFrame(parent)
    , project_id(project.id)
{
    setObjectName(QStringLiteral("projectCard"));
    setCursor(Qt::PointingHandCursor);

    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);

    auto *name_label = new QLabel(project.name, this);
    name_label->setObjectName(QStringLiteral("projectCardName"));
    name_label->setTextFormat(Qt::PlainText);
    // A long name wraps instead of widening every card of the column past the window.
    name_label->setWordWrap(true);
    layout->addWidget(name_label);

    const ProgressFigure progress = progress_figure(project);
    auto *bar = new QProgressBar(this);
    bar->setRange(0, 100);
    bar->setValue(progress.percent);
    bar->setFormat(progress.text);
    bar->setTextVisible(true);
    bar->setFixedHeight(20);
    layout->addWidget(bar);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(12);
    for (const StatColumn &column : STAT_COLUMNS) {
        const QString caption = QString::fromUtf16(column.caption);
        auto *stat = new QLabel(QStringLiteral("%1: %2").arg(caption).arg(column.count(project)), this);
        stat->setObjectName(QStringLiteral("projectCardStat"));
        stat->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: bold;")
                                .arg(QString::fromUtf16(column.color)));
        stats->addWidget(stat);
    }
    stats->addStretch();
    layout->addLayout(stats);

    setLayout(layout);
}

void ProjectCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked(project_id);
    QFrame::mousePressEvent(event);
}
