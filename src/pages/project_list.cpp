#include "pages/project_list.h"

#include "store/json_store.h"

ProjectListWidget::ProjectListWidget(QWidget *parent)
    : QWidget(parent)
{
    _load_projects();
}

void ProjectListWidget::refresh()
{
    _load_projects();
}

void ProjectListWidget::_load_projects()
{
    _all_projects = load_projects();
}
