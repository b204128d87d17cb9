// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/machine_state.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

QString refuges_list()
{
    return machine_state_dir() + QStringLiteral("/unsaved-to-tell");
}

} // namespace

QString machine_state_dir(bool make)
{
    // A relative XDG_STATE_HOME is not to be used: the folder would move with the working directory.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    const QString dir = base + QStringLiteral("/tarnwick");
    if (make && QDir().mkpath(dir))
        ::chmod(QFile::encodeName(dir).constData(), 0700);
    return dir;
}

QString unsaved_refuge_path()
{
    const QString base = machine_state_dir(true) + QStringLiteral("/unsaved-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = base + QStringLiteral(".json");
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = base + QStringLiteral("-%1.json").arg(n);
    return path;
}

void remember_refuge(const QString &path)
{
    QFile list(refuges_list());
    if (list.open(QIODevice::WriteOnly | QIODevice::Append))
        list.write(path.toUtf8() + '\n');
}

QStringList take_refuges_to_tell()
{
    QFile list(refuges_list());
    if (!list.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    for (const QByteArray &line : list.readAll().split('\n'))
        if (!line.isEmpty())
            paths << QString::fromUtf8(line);
    list.remove();
    return paths;
}
