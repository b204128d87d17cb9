// SPDX-License-Identifier: GPL-3.0-or-later

// The window's part in choosing the data folder: the guard, the move, and the start on the new one.

#include "app.h"

#include "pages/save_feedback.h"
#include "store/data_location.h"
#include "store/data_move.h"
#include "store/json_store.h"
#include "store/save_failure_text.h"
#include "widgets/data_folder_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

void MainWindow::change_data_folder(const DataFolderRequest &request)
{
    const QString current = QFileInfo(DATA_FILE()).path();
    const QString target = QDir::cleanPath(QFileInfo(request.folder).absoluteFilePath());
    const QString shown_target = QDir::toNativeSeparators(target);
    // What the window holds is on disk first: a move copies the files, an open leaves them behind.
    _wait_for_saves();
    if (!_may_close())
        return;
    if (!QDir().mkpath(target) || !QFileInfo(target).isDir()) {
        show_warning(this, QStringLiteral("无法使用文件夹「%1」：无法创建它。仍在使用 %2。")
                               .arg(shown_target, QDir::toNativeSeparators(current)));
        return;
    }
    if (request.action == DataFolderRequest::Action::move) {
        const DataMoveResult moved = copy_data_files(current, target);
        if (!moved.ok) {
            const QString why
                = moved.occupied.isEmpty()
                      ? save_failure_reason(moved.failure)
                      : QStringLiteral("那里已有数据文件 %1").arg(QDir::toNativeSeparators(moved.occupied));
            show_warning(this, QStringLiteral("数据未能移到「%1」：%2。\n\n没有复制任何文件；原文件夹 %3 保持原样，"
                                              "程序继续使用它。")
                                   .arg(shown_target, why, QDir::toNativeSeparators(current)));
            return;
        }
    }
    if (!remember_data_dir(target)) {
        if (request.action == DataFolderRequest::Action::move)
            for (const QString &name : data_file_names())
                QFile::remove(target + u'/' + name);
        show_warning(this, QStringLiteral("无法记住所选的数据文件夹（设置文件 %1 无法写入）。仍在使用 %2。")
                               .arg(settings_file(), QDir::toNativeSeparators(current)));
        return;
    }
    if (request.action == DataFolderRequest::Action::move)
        show_information(this,
                         QStringLiteral("数据已复制到「%1」，并已核对无误。\n\n原来的文件夹「%2」保持原样，"
                                        "确认新文件夹无误后可以自行删除它。\n\nTarnwick 现在在新文件夹上重新启动。")
                             .arg(shown_target, QDir::toNativeSeparators(current)));
    _next_data_dir = target;
    quit_program();
    // Still open: something kept the window (a change made meanwhile that cannot be saved).
    if (isVisible())
        _next_data_dir.clear();
}

bool start_again()
{
    QProcess program;
    program.setProgram(QCoreApplication::applicationFilePath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The remembered folder is the one chosen; the variable would win over it.
    environment.remove(QStringLiteral("TARNWICK_DATA_DIR"));
    program.setProcessEnvironment(environment);
    return program.startDetached();
}
