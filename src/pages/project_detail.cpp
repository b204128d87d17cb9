#include "pages/project_detail.h"

#include "store/json_store.h"
#include "widgets/clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

ProjectDetailWidget::ProjectDetailWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 16);
    outer->setSpacing(12);
    auto *nav = new QHBoxLayout;
    nav->setSpacing(12);
    auto *back = new QPushButton(QStringLiteral("← 返回"), this);
    back->setObjectName(QStringLiteral("backBtn"));
    connect(back, &QPushButton::clicked, this, &ProjectDetailWidget::back_requested);
    nav->addWidget(back);
    project_name_label = new QLabel(this);
    project_name_label->setObjectName(QStringLiteral("pageTitle"));
    project_name_label->setTextFormat(Qt::PlainText);
    nav->addWidget(project_name_label);
    nav->addStretch();
    clock = new ClockWidget(this);
    nav->addWidget(clock);
    outer->addLayout(nav);
    progress_bar = new QProgressBar(this);
    progress_bar->setRange(0, 100);
    progress_bar->setFixedHeight(18);
    outer->addWidget(progress_bar);
    scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll, 1);
}

void ProjectDetailWidget::load_project(const QString &project_id)
{
    _all_projects = load_projects();
    _project = nullptr;
    for (Project &project : _all_projects) {
        if (project.id == project_id) {
            _project = &project;
            break;
        }
    }
    if (!_project)
        return;
    project_name_label->setText(_project->name);
}
