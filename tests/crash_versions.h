// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The lists that the crash driver saves one after another; version n is rebuilt by the test to
// compare with whatever a killed driver left on disk.

#include "models/project.h"

#include <QList>

inline QString crash_name(int version, int matter = 0)
{
    return QStringLiteral("版本 %1 · 事情 %2").arg(version).arg(matter);
}

inline QList<Project> crash_version(int n)
{
    QList<Project> projects;
    for (int i = 0; i <= n % 40; ++i) {
        Project p{.name = crash_name(n, i),
                  .id = QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')),
                  .created_at = QStringLiteral("2026-12-16T09:30:00.%1").arg(n % 1000000, 6, 10, QLatin1Char('0'))};
        for (int t = 0; t < 5; ++t)
            p.tasks.append(Task{.name = QStringLiteral("任务 %1").arg(t),
                                .id = QStringLiteral("t%1").arg(t, 7, 10, QLatin1Char('0')),
                                .completed = (n + t) % 3 == 0,
                                .material_ids = {QStringLiteral("m0000001")}});
        p.materials.append(
            Material{.name = QStringLiteral("矿泉水 \"大瓶\""), .quantity = n, .id = QStringLiteral("m0000001")});
        projects.append(p);
    }
    return projects;
}

// The version a file holds, read from its first project's name; -1 when it holds none.
inline int crash_version_of(const QList<Project> &projects)
{
    if (projects.isEmpty())
        return -1;
    const QString name = projects.first().name;
    bool ok = false;
    const int n = name.section(QLatin1Char(' '), 1, 1).toInt(&ok);
    return ok ? n : -1;
}
