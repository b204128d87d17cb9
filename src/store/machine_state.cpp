// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/machine_state.h"

#include "store/data_location.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// The folder is not made here. remember_refuge relies on unsaved_refuge_path having made it.
QString refuges_list()
{
    return machine_state_dir() + QStringLiteral("/unsaved-to-tell");
}

} // namespace

QString machine_state_dir(bool make)
{
    const QString dir
        = xdg_base_dir(qEnvironmentVariable("XDG_STATE_HOME"), QDir::homePath(), QStringLiteral(".local/state"))
          + QStringLiteral("/tarnwick");
    // mkpath is true also for a folder that already exists, so an existing one is set to 0700 too.
    // A chmod that fails is ignored.
    if (make && QDir().mkpath(dir))
        ::chmod(QFile::encodeName(dir).constData(), 0700);
    return dir;
}

QString folder_identity(const QString &dir)
{
    const QFileInfo folder(dir);
    // A folder that exists goes through its links. Otherwise the path is only cleaned, so "/a/b/"
    // and "/a/b" give the same "/a/b".
    return folder.exists() ? folder.canonicalFilePath() : QDir::cleanPath(folder.absoluteFilePath());
}

QString machine_config_dir()
{
    return xdg_base_dir(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath(), QStringLiteral(".config"))
           + QStringLiteral("/tarnwick");
}

QString unsaved_refuge_path()
{
    const QString base = machine_state_dir(true) + QStringLiteral("/unsaved-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = base + QStringLiteral(".json");
    // A second refuge in the same second gets "-2", then "-3". A dangling link counts as taken as
    // well.
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = base + QStringLiteral("-%1.json").arg(n);
    return path;
}

void remember_refuge(const QString &path)
{
    QFile list(refuges_list());
    // One path per line, appended. When the list cannot be opened, the path is not remembered.
    if (list.open(QIODevice::WriteOnly | QIODevice::Append))
        list.write(path.toUtf8() + '\n');
}

QStringList take_refuges_to_tell()
{
    QFile list(refuges_list());
    if (!list.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    // Empty lines are skipped, so the final newline adds no empty entry.
    for (const QByteArray &line : list.readAll().split('\n'))
        if (!line.isEmpty())
            paths << QString::fromUtf8(line);
    // The list is removed once it has been read, so each refuge is told about once.
    list.remove();
    return paths;
}
