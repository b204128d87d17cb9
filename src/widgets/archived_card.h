// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/project.h"

#include <QFrame>

class ElidedLabel;
class QPushButton;

// One archived matter on the archive page: its name and figures, read only, with the two things
// that can be done to it there. Every such card is as high as the others, so the page can place
// thousands of them from one measured card.
class ArchivedCard : public QFrame
{
    Q_OBJECT

public:
    explicit ArchivedCard(const Project &project, QWidget *parent = nullptr);

    void update_project(const Project &project);
    QString project_id() const { return _project_id; }

signals:
    void restore_requested(const QString &project_id);
    void purge_requested(const QString &project_id);

private:
    QString _project_id;
    ElidedLabel *_name;
    ElidedLabel *_figures;
    QPushButton *_restore;
    QPushButton *_purge;
};

// The line of figures under an archived matter's name: its tasks' progress and the size of each list.
QString archived_figures(const Project &project);
