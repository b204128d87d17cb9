// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <sys/stat.h>

// The few system calls that every whole-file writer of the store makes alike.

// Writes every byte, through interruptions; false with errno when it cannot (ENOSPC for a write
// that takes nothing).
bool write_all(int fd, const char *data, qsizetype left);

// Gives a new file the permission bits, owner and group of the file that it replaces. Only root may
// give a file away: others keep the old group where they belong to it. Nothing here fails a save; at
// worst the file is readable by fewer.
void take_owner_and_mode(int fd, const struct stat &old);

// Flushes a folder, so that a rename in it reaches the disk too.
void sync_folder(const QByteArray &folder);
