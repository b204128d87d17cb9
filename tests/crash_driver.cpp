// Saves crash_version(0), (1), ... into <base>/data/projects.json until it is killed.
// Before each save it prints the version it is about to write, so the test knows the newest one
// that may be on disk.

#include "crash_versions.h"
#include "store/json_store.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: crash_driver BASE_DIR [FIRST_VERSION]\n");
        return 2;
    }
    set_base_dir(QString::fromLocal8Bit(argv[1]));
    load_projects(); // as every caller does before saving
    for (int n = argc > 2 ? std::atoi(argv[2]) : 0;; ++n) {
        std::printf("%d\n", n);
        std::fflush(stdout);
        if (!save_projects(crash_version(n)).ok)
            return 1;
    }
}
