#pragma once

#include "models/project.h"

#include <QFrame>

class QMouseEvent;

// The clickable summary of one project on the list page. Built once from the record and never
// updated: the page replaces all cards whenever its data or filter changes.
class ProjectCard : public QFrame
{
    Q_OBJECT

public:
    explicit ProjectCard(const Project &project, QWidget *parent = nullptr);

    QString project_id;

signals:
    void clicked(const QString &project_id);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
