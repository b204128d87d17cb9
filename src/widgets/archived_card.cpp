// SPDX-License-Identifier: GPL-3.0-or-later

#include "widgets/archived_card.h"

#include "widgets/elided_label.h"
#include "widgets/project_card.h"

#include <QBoxLayout>
#include <QPushButton>

// Joins the task progress figure with one count per kind in TIE_KINDS order, three spaces apart,
// so the figures read as one line that the single figures label can cut short.
QString archived_figures(const Project &project)
{
    QStringList parts{progress_figure(project).text};
    for (const Kind kind : TIE_KINDS)
        parts.append(project_card_stat_text(kind, project));
    return parts.join(QStringLiteral("   "));
}

// Builds the fixed widgets once and leaves every text to update_project, so the first fill and any
// later refill of a reused card take the same path.
ArchivedCard::ArchivedCard(const Project &project, QWidget *parent)
    : QFrame(parent)
    , _project_id(project.id)
{
    setObjectName(QStringLiteral("archivedCard"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);

    // One line each, cut short with the whole text in the tooltip: every card is one height.
    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    _name = new ElidedLabel(this);
    _name->setObjectName(QStringLiteral("archivedCardName"));
    text->addWidget(_name);
    _figures = new ElidedLabel(this);
    _figures->setObjectName(QStringLiteral("archivedCardFigures"));
    text->addWidget(_figures);
    // Stretch 1 gives the two text lines all the spare width, so the buttons keep their own size
    // and only the text is cut.
    row->addLayout(text, 1);

    _restore = new QPushButton(QStringLiteral("恢复"), this);
    _restore->setObjectName(QStringLiteral("restoreBtn"));
    _restore->setToolTip(QStringLiteral("放回列表的末尾"));
    // The lambda reads _project_id when clicked, not when connected, so after update_project gives
    // the card another matter the button acts on that one.
    connect(_restore, &QPushButton::clicked, this, [this] { emit restore_requested(_project_id); });
    row->addWidget(_restore);
    _purge = new QPushButton(QStringLiteral("永久删除…"), this);
    _purge->setObjectName(QStringLiteral("purgeBtn"));
    connect(_purge, &QPushButton::clicked, this, [this] { emit purge_requested(_project_id); });
    row->addWidget(_purge);

    update_project(project);
}

// May be called again on the same card for another matter: the id, both labels, the tooltip and
// all accessible texts are replaced together.
void ArchivedCard::update_project(const Project &project)
{
    _project_id = project.id;
    // Only the middle part is given; the name is the whole line.
    _name->set_parts(QString(), project.name, QString());
    const QString figures = archived_figures(project);
    _figures->set_parts(QString(), figures, QString());
    _purge->setToolTip(QStringLiteral("从归档中删除「%1」").arg(project.name));
    // Read without the cut: the whole name and figures, and which matter each button acts on.
    setAccessibleName(project.name);
    setAccessibleDescription(figures);
    _restore->setAccessibleName(QStringLiteral("恢复「%1」").arg(project.name));
    _purge->setAccessibleName(QStringLiteral("永久删除「%1」…").arg(project.name));
}
