// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the end-to-end run does, shared by the driver inside the app and the runner that checks
// the projects file afterwards.

#include <QDate>
#include <QString>

namespace scenario {

// The generic-plugin key that `tarnwick -plugin` loads the driver by.
inline constexpr char PLUGIN_KEY[] = "tarnwick-e2e-driver";

// Files the driver leaves in the output folder it is given.
inline constexpr char RESULT_FILE[] = "e2e-result.txt"; // "PASS", or "FAIL" and the reason
inline constexpr char FAILURE_SHOT[] = "e2e-failure.png";
inline constexpr char FINAL_SHOT[] = "e2e-final.png";

// A matter already in the file, so that the search has something to leave out. Its first task is
// dragged below the second, and its third person between the first two.
inline const QString OTHER_PROJECT = QStringLiteral("搬家准备");
inline const QString OTHER_TASKS[] = {QStringLiteral("打包衣物"), QStringLiteral("联系搬家公司")};
inline const QString OTHER_PEOPLE[] = {QStringLiteral("小王"), QStringLiteral("小李"), QStringLiteral("老张")};

inline const QString PROJECT = QStringLiteral("周末烧烤聚会");
inline const QString SEARCH = QStringLiteral("烧烤");
inline const QString TASK = QStringLiteral("采购食材");
inline const QDate DEADLINE(2031, 7, 15);
inline const QString MATERIAL = QStringLiteral("木炭");
inline constexpr int QUANTITY = 3;
inline const QString UNIT = QStringLiteral("箱");

// A matter that another program adds to the file while Tarnwick runs; the next change keeps it.
inline const QString HAND_ADDED = QStringLiteral("外面加的事");
inline const QString HAND_ADDED_ID = QStringLiteral("0ff51de0");

inline const QString FINAL_PROGRESS = QStringLiteral("任务进度: 1/1  (100%)");

// Added to the matter with the keyboard alone, without a deadline, tied to the material and ticked;
// deleted and brought back with Ctrl+Z, so it stays.
inline const QString KEYED_TASK = QStringLiteral("布置场地");
inline const QString KEYED_PROGRESS = QStringLiteral("任务进度: 2/2  (100%)");

// A matter already in the file with so many tasks that the page builds only those in view, and its
// one material's pill lies far below the task it is dragged to: the view scrolls up by itself, and
// the task's card is built as it comes into view.
inline const QString BIG_PROJECT = QStringLiteral("四千多个任务");
inline constexpr int BIG_TASKS = 4100;
inline constexpr int BIG_TARGET = 3999; // the 4,000th task
inline const QString BIG_MATERIAL = QStringLiteral("麻绳");
inline const QString BIG_MATERIAL_ID = QStringLiteral("5eed0b01");
inline QString big_task_name(int index)
{
    return QStringLiteral("第%1项任务").arg(index + 1);
}
inline QString big_task_id(int index)
{
    return QStringLiteral("5ee%1").arg(index, 5, 10, QLatin1Char('0'));
}

} // namespace scenario
