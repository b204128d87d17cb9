// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/whole_file.h"

#include "store/file_io.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

WholeFileFailure write_whole_file(const QString &path, const QByteArray &bytes)
{
    using Step = WholeFileFailure::Step;
    const QFileInfo target(path);
    const QByteArray file = QFile::encodeName(target.absoluteFilePath());
    const QString folder = target.absolutePath();

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // Short and hidden: the chosen name may already be as long as the file system allows.
        temporary = QFile::encodeName(
            folder
            + QStringLiteral("/.tarnwick-%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return {Step::create_temporary, errno};

    const auto give_up = [&](Step step, int err) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return WholeFileFailure{step, err};
    };
    // Made with 0666, so that the umask shapes a new file as it does any program's; a file that is
    // replaced hands on its mode before a byte is written. Not through a link: what a link names is
    // not ours to describe the new file by.
    struct stat old {};
    if (::lstat(file.constData(), &old) == 0 && S_ISREG(old.st_mode))
        take_owner_and_mode(fd, old);
    if (!write_all(fd, bytes.constData(), bytes.size()) || ::fsync(fd) != 0)
        return give_up(Step::write, errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return give_up(Step::write, errno);
    if (::rename(temporary.constData(), file.constData()) != 0)
        return give_up(Step::rename, errno);
    // The rename itself reaches the disk too, so a power loss cannot undo a write that was reported.
    sync_folder(QFile::encodeName(folder));
    return {};
}
