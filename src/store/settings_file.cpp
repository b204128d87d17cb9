// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/settings_file.h"

#include "store/machine_state.h"
#include "store/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The settings file's bytes when a regular file stands at its name; a link there is not read, so
// that nothing of the file it names passes into ours.
QByteArray own_settings_text(const QString &path)
{
    QByteArray text;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            text.append(buffer, n);
        }
    }
    ::close(fd);
    return text;
}

} // namespace

bool write_settings_file(const QString &path, const QVariantMap &values)
{
    // Only we can make or replace anything in it, so QSettings' links, locks and temporary names
    // meet nothing planted there.
    const QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    const QString draft = folder.filePath(QStringLiteral("settings.ini"));
    {
        QFile file(draft);
        if (!file.open(QIODevice::WriteOnly) || file.write(own_settings_text(path)) < 0)
            return false;
    }
    {
        QSettings settings(draft, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
        if (settings.status() == QSettings::AccessError)
            return false;
    }
    QFile written(draft);
    // The first quit may come before the first save made the data folder.
    if (!written.open(QIODevice::ReadOnly) || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return !write_whole_file(path, written.readAll()).failed();
}

QString machine_settings_file()
{
    return machine_config_dir() + QStringLiteral("/settings.ini");
}
