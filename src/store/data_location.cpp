// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/data_location.h"

#include "store/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString absolute_clean(const QString &path, const QString &from)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : from + u'/' + path);
}

// An installed program's folder: the file system hierarchy keeps /usr read-only at run time.
bool system_folder(const QString &dir)
{
    return dir == u"/usr" || dir.startsWith(u"/usr/");
}

bool writable(const QString &dir)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(dir).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

const QString DATA_FOLDER_KEY = QStringLiteral("data/folder");

} // namespace

DataDirChoice choose_data_dir(const DataDirInputs &inputs)
{
    if (!inputs.option.isEmpty())
        return {absolute_clean(inputs.option, inputs.working_dir), DataDirRule::option};
    if (!inputs.environment.isEmpty())
        return {absolute_clean(inputs.environment, inputs.working_dir), DataDirRule::environment};

    QString passed_over;
    // Written absolute; anything else was not written by the program and is no folder it chose.
    if (!inputs.remembered.isEmpty()) {
        const QString remembered = QDir::cleanPath(inputs.remembered);
        if (QDir::isAbsolutePath(remembered) && QFileInfo(remembered).isDir())
            return {remembered, DataDirRule::remembered};
        passed_over = inputs.remembered;
    }

    const QString program_dir = QDir::cleanPath(inputs.program_dir);
    const QString beside = program_dir + QStringLiteral("/data");
    // A data folder that is there already stays the user's data, read-only or not (then told at
    // start); moving on to another would seem to lose every matter.
    if (!system_folder(program_dir) && (QFileInfo(beside).isDir() || writable(program_dir)))
        return {beside, DataDirRule::beside_program, passed_over};

    const QString base = xdg_base_dir(inputs.xdg_data_home, inputs.home, QStringLiteral(".local/share"));
    return {base + QStringLiteral("/tarnwick"), DataDirRule::user_data, passed_over};
}

DataDirInputs data_dir_inputs(const QString &option)
{
    // Fixed from the executable's own path, so the working directory never matters.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return {
        .option = option,
        .environment = qEnvironmentVariable("TARNWICK_DATA_DIR"),
        .remembered = remembered_data_dir(),
        .program_dir = executable.isEmpty() ? QDir::currentPath() : QFileInfo(executable).absolutePath(),
        .xdg_data_home = qEnvironmentVariable("XDG_DATA_HOME"),
        .home = QDir::homePath(),
        .working_dir = QDir::currentPath(),
    };
}

QString xdg_base_dir(const QString &set, const QString &home, const QString &fallback)
{
    if (!set.isEmpty() && QDir::isAbsolutePath(set))
        return QDir::cleanPath(set);
    return QDir::cleanPath(home + u'/' + fallback);
}

QString remembered_data_dir()
{
    return QSettings(machine_settings_file(), QSettings::IniFormat).value(DATA_FOLDER_KEY).toString();
}

bool remember_data_dir(const QString &dir)
{
    return write_settings_file(machine_settings_file(), {{DATA_FOLDER_KEY, QDir::cleanPath(dir)}});
}
