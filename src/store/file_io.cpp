// SPDX-License-Identifier: GPL-3.0-or-later

#include "store/file_io.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

// Each pass writes what is still left and moves on by what the system took: 10 bytes of which 4 go
// through leave 6, written from data + 4 on the next pass. An interrupted call is simply made
// again.
bool write_all(int fd, const char *data, qsizetype left)
{
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing would loop for ever, so it ends the loop with ENOSPC set as
        // its reason.
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

void take_owner_and_mode(int fd, const struct stat &old)
{
    // When the owner cannot be given, the group alone is tried (uid -1 keeps the owner). The mode
    // is masked to 0777, so set-id and sticky bits are not handed on.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 0777);
}

void sync_folder(const QByteArray &folder)
{
    // A folder that cannot be opened, or a flush that fails, is passed over in silence.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
