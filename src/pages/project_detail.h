#pragma once

#include "models/project.h"

#include <QHash>
#include <QList>
#include <QWidget>

class ClockWidget;
class QLabel;
class QProgressBar;
class QScrollArea;
class SectionWidget;

class ProjectDetailWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectDetailWidget(QWidget *parent = nullptr);

    // Re-reads the projects file and shows the project with this id.
    void load_project(const QString &project_id);

    QLabel *project_name_label = nullptr;
    ClockWidget *clock = nullptr;
    QProgressBar *progress_bar = nullptr;
    QScrollArea *scroll = nullptr;

signals:
    void back_requested();

private:
    QList<Project> _all_projects;
    Project *_project = nullptr;
};
