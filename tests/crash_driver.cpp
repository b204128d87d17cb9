// SPDX-License-Identifier: GPL-3.0-or-later

// Saves crash_version(FIRST), (FIRST + STEP), ... into <base>/data/projects.json until it is
// killed (FIRST 0 and STEP 1 when not given). Before each save it prints the version it is about
// to write, so the test knows the newest one that may be on disk, and the reason of any save
// that failed on its standard error. Two drivers with STEP 2 and
// FIRST of each parity write versions that tell which of them wrote a file.
//
// With "archive ID" in place of FIRST_VERSION, it puts the matter ID into the archive and takes it
// back (or the other way round, wherever it is), again and again, as the program does, until it is
// killed; it prints "archived" or "restored" after each step.
//
// With "steps" in place of FIRST_VERSION, it renames the first matter to the version after the one
// the file holds, and on, through the program's document, whose saves run on a thread of their own
// and wait there, taken over by newer ones; it prints each version before the step that makes it.

#include "crash_versions.h"
#include "document/project_document.h"
#include "store/json_store.h"
#include "store/save_failure_text.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void move_between_the_files(const QString &id)
{
    ProjectDocument document;
    if (!document.find_project(id))
        document.restore_project(id);
    for (;;) {
        document.archive_project(id);
        document.wait_for_saves();
        std::printf("archived\n");
        std::fflush(stdout);
        document.restore_project(id);
        document.wait_for_saves();
        std::printf("restored\n");
        std::fflush(stdout);
    }
}

[[noreturn]] void rename_through_the_document()
{
    ProjectDocument document;
    const QString id = document.projects().constFirst().id;
    for (int n = crash_version_of(document.projects()) + 1;; ++n) {
        std::printf("%d\n", n);
        std::fflush(stdout);
        document.rename_project(id, crash_name(n));
        // The outcomes of the saves are taken as the window takes them, between the user's events.
        QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: crash_driver BASE_DIR [FIRST_VERSION [STEP]]\n");
        return 2;
    }
    set_base_dir(QString::fromLocal8Bit(argv[1]));
    if (argc > 3 && std::strcmp(argv[2], "archive") == 0) {
        QCoreApplication app(argc, argv);
        move_between_the_files(QString::fromLatin1(argv[3]));
    }
    if (argc > 2 && std::strcmp(argv[2], "steps") == 0) {
        QCoreApplication app(argc, argv);
        rename_through_the_document();
    }
    load_projects(); // as every caller does before saving
    const int step = argc > 3 ? std::atoi(argv[3]) : 1;
    for (int n = argc > 2 ? std::atoi(argv[2]) : 0;; n += step) {
        std::printf("%d\n", n);
        std::fflush(stdout);
        // A failed save is told and the next one tried, as the program does.
        if (const SaveResult result = save_projects(crash_version(n)); !result.ok)
            std::fprintf(stderr, "%s\n", qPrintable(save_failure_text(result.failure)));
    }
}
