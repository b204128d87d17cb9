#pragma once

#include "models/project.h"

#include <QList>

class QWidget;

// Saves the whole list. A failed save is shown as "提示" / "保存失败：…" and returns false;
// a damaged projects file that the save kept aside is named to the user once.
bool save_and_report(QWidget *parent, const QList<Project> &projects);
