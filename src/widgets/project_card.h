// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QFrame>

class QKeyEvent;
class QLabel;
class QMouseEvent;
class QProgressBar;

// The look of a card's figure of one kind, in the kind's colour.
QString project_card_stat_style(Kind kind);
// The green that a card's bar takes when its matter is marked complete, until the column changes.
extern const QString MARKED_COMPLETE_BAR_STYLE;

// The clickable summary of one project on the list page. The page keeps it while its project
// lasts and shows changes of the project in place, so the keyboard focus stays on it.
class ProjectCard : public QFrame
{
    Q_OBJECT

public:
    explicit ProjectCard(const Project &project, QWidget *parent = nullptr);

    // Shows another state of the project, as a card built from it would.
    void update_project(const Project &project);
    // Opens the editor on the name (F2 does the same).
    void start_rename();

    QString project_id;

signals:
    void clicked(const QString &project_id);
    void rename_requested(const QString &project_id, const QString &name);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString _name;
    QLabel *_name_label;
    QProgressBar *_bar;
    QList<QLabel *> _stats;
};
