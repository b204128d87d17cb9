// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What must hold for any bytes offered as the projects file: no crash, no exception, the same
// answer as the plain reader's (the same records, or none), and whatever loads survives a
// save-then-load unchanged.

#include "reference_reader.h"
#include "store/codec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reads bytes as load_projects reads a file: in pieces of the given size, here from memory; the read
// fails once `fail_at` bytes have been handed out, if that is not negative.
inline std::optional<QList<Project>> projects_from_pieces(const QByteArray &bytes, qsizetype piece,
                                                          qsizetype fail_at = -1)
{
    qsizetype offset = 0;
    return projects_from_chunks(
        [&](char *buffer, qsizetype capacity) -> qsizetype {
            if (fail_at >= 0 && offset >= fail_at)
                return -1;
            const qsizetype n = std::min(capacity, bytes.size() - offset);
            std::memcpy(buffer, bytes.constData() + offset, size_t(n));
            offset += n;
            return n;
        },
        piece);
}

inline bool check_load_bytes(const QByteArray &bytes)
{
    const std::optional<QList<Project>> first = projects_from_json(bytes);
    if (first != reference_projects_from_json(bytes)) {
        std::fprintf(stderr, "the store's reader and the plain reader disagree\n");
        std::abort();
    }
    // In pieces of 1 to 16 bytes, so that the cuts fall everywhere.
    const std::optional<QList<Project>> piecewise = projects_from_pieces(bytes, 1 + qsizetype(qHash(bytes) % 16));
    if (piecewise != first) {
        std::fprintf(stderr, "reading in pieces gave another answer\n");
        std::abort();
    }
    if (!first)
        return false;
    // The kept unknown members are part of the records, so they too must come back unchanged; the plain
    // reader reads the written text as well, so that the store's writer and reader cannot agree on a
    // form of their own.
    const QByteArray written = projects_to_json(*first);
    const std::optional<QList<Project>> second = projects_from_json(written);
    if (!second || *second != *first || projects_to_json(*second) != written
        || reference_projects_from_json(written) != first) {
        std::fprintf(stderr, "save-then-load changed the records\n");
        std::abort();
    }
    return true;
}
