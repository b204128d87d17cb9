#pragma once

// What must hold for any bytes offered as the projects file: no crash, no exception, the same
// answer as the plain reader's (the same records, or none), and whatever loads survives a
// save-then-load unchanged.

#include "reference_reader.h"
#include "store/json_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>

inline bool check_load_bytes(const QByteArray &bytes)
{
    const std::optional<QList<Project>> first = projects_from_json(bytes);
    if (first != reference_projects_from_json(bytes)) {
        std::fprintf(stderr, "the store's reader and the plain reader disagree\n");
        std::abort();
    }
    // As load_projects reads a file: in pieces, here of 1 to 16 bytes so that cuts fall everywhere.
    qsizetype offset = 0;
    const std::optional<QList<Project>> piecewise = projects_from_chunks(
        [&](char *buffer, qsizetype capacity) -> qsizetype {
            const qsizetype n = std::min(capacity, bytes.size() - offset);
            std::memcpy(buffer, bytes.constData() + offset, size_t(n));
            offset += n;
            return n;
        },
        1 + qsizetype(qHash(bytes) % 16));
    if (piecewise != first) {
        std::fprintf(stderr, "reading in pieces gave another answer\n");
        std::abort();
    }
    if (!first)
        return false;
    const QByteArray written = projects_to_json(*first);
    const std::optional<QList<Project>> second = projects_from_json(written);
    if (!second || *second != *first || projects_to_json(*second) != written) {
        std::fprintf(stderr, "save-then-load changed the records\n");
        std::abort();
    }
    return true;
}
