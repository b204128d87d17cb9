// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// A file that the user names (an exported document, the window's settings) written whole: under a
// temporary name beside it, made new and never through a link, flushed, then renamed over the name.
// Whatever stands at the name gives way and is never followed: a symbolic link there is replaced by
// the file, not written through. A regular file that it replaces passes on its permission bits and,
// where the system allows, its owner and group; a new file gets 0666 less the umask, like any
// program's new document.

struct WholeFileFailure {
    enum class Step : std::uint8_t {
        none,
        create_temporary, // in the folder of the name
        write,            // the bytes, or flushing them
        rename,           // over the name
    };
    Step step = Step::none;
    int error_number = 0;

    bool failed() const { return step != Step::none; }
};

// Nothing is left behind on a failure: the name holds what it held before.
[[nodiscard]] WholeFileFailure write_whole_file(const QString &path, const QByteArray &bytes);
