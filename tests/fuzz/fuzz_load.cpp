// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: arbitrary bytes as the projects file.

#include "load_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    check_load_bytes(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    return 0;
}
