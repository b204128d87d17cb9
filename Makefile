# SPDX-License-Identifier: GPL-3.0-or-later
# Tarnwick: `make run` and `make test` do all the set-up on a fresh Debian 12 machine.

BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
# The app folder lies outside the build folders, so `make clean` or deleting a build folder
# never touches the user's data/projects.json inside it.
APP_DIR      ?= $(HOME)/.local/opt/tarnwick
JOBS         ?= $(shell nproc)

FUZZ_DIR     ?= build-fuzz
FUZZ_SECONDS ?= 60
CRASH_KILLS  ?= 1000

.PHONY: all deps configure build install run test test-sanitize format format-check fuzz crash-long install-desktop deb clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD_DIR)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

install: build
	cmake --install $(BUILD_DIR) --prefix "$(APP_DIR)"
	@mkdir -p "$(APP_DIR)/data"

# Registers Tarnwick with the desktop for the current user: menu entry and icon.
DESKTOP_DIR ?= $(HOME)/.local/share/applications
ICON_DIR    ?= $(HOME)/.local/share/icons/hicolor/scalable/apps
DESKTOP_ID  := org.tarnwick.Tarnwick
install-desktop: install
	mkdir -p "$(DESKTOP_DIR)" "$(ICON_DIR)"
	sed 's|@EXEC@|$(APP_DIR)/tarnwick|g' resources/$(DESKTOP_ID).desktop.in > "$(DESKTOP_DIR)/$(DESKTOP_ID).desktop"
	cp resources/icons/tarnwick.svg "$(ICON_DIR)/$(DESKTOP_ID).svg"
	@# The entry and icon under their older names would show Tarnwick twice in the menu.
	rm -f "$(DESKTOP_DIR)/tarnwick.desktop" "$(ICON_DIR)/tarnwick.svg"
	-update-desktop-database "$(DESKTOP_DIR)" 2>/dev/null
	@echo "Tarnwick is in your applications menu ($(DESKTOP_DIR)/$(DESKTOP_ID).desktop)."

run: install
	"$(APP_DIR)/tarnwick"

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The house style is .clang-format; `make format` applies it, `make format-check` (run by CI) fails on
# any file that differs from it.
CLANG_FORMAT ?= clang-format-14
FORMAT_FILES  = $(shell git ls-files '*.cpp' '*.h')

format: deps
	$(CLANG_FORMAT) -i $(FORMAT_FILES)

format-check: deps
	$(CLANG_FORMAT) --dry-run --Werror $(FORMAT_FILES)

$(SANITIZE_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON

test-sanitize: deps $(SANITIZE_DIR)/CMakeCache.txt
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Fuzzes the projects-file loader for FUZZ_SECONDS; new inputs collect in $(FUZZ_DIR)/corpus,
# crashes in $(FUZZ_DIR)/crash-*. `make test` replays the committed corpus in tests/fuzz/corpus.
# FUZZ_DIR may lie anywhere (FUZZ_DIR=/tmp/fuzz): that corpus is named by its absolute path.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_load
	mkdir -p $(FUZZ_DIR)/corpus
	cd $(FUZZ_DIR) && ASAN_OPTIONS=detect_leaks=1 ./tests/fuzz/fuzz_load -max_total_time=$(FUZZ_SECONDS) \
	  -timeout=10 -rss_limit_mb=4096 -artifact_prefix=./ corpus "$(CURDIR)/tests/fuzz/corpus"

# The crash-consistency tests with CRASH_KILLS kills each instead of the usual 200 (one saver)
# and 100 (two savers at once).
crash-long: build
	cd $(BUILD_DIR) && TARNWICK_CRASH_KILLS=$(CRASH_KILLS) QT_QPA_PLATFORM=offscreen \
	  ctest -R test_crash_consistency --output-on-failure

# The Debian package tarnwick_<version>_<arch>.deb, in this folder: built with Debian's flags
# (hardening included), installed under /usr, stripped; see packaging/.
DEB_DIR ?= build-deb
deb: deps
	cmake -S . -B $(DEB_DIR) -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
	  -DTARNWICK_PACKAGE=ON -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS) $$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)"
	cmake --build $(DEB_DIR) -j $(JOBS)
	rm -f $(DEB_DIR)/tarnwick_*.deb
	cd $(DEB_DIR) && cpack -G DEB
	rm -f tarnwick_*.deb
	cp $(DEB_DIR)/tarnwick_*.deb .

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(DEB_DIR)

# Times every user action from 10 to 10,000 matters (see docs/performance.md). Not part of
# `make test`: it passes or fails nothing, it prints one table. BENCH_ARGS=--quick for a smoke run.
BENCH_DIR  ?= build-bench
BENCH_ARGS ?=

.PHONY: bench

$(BENCH_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF

bench: deps $(BENCH_DIR)/CMakeCache.txt
	cmake --build $(BENCH_DIR) -j $(JOBS) --target bench_programs
	cmake --install $(BENCH_DIR) --prefix $(BENCH_DIR)/app
	$(BENCH_DIR)/bench/tarnwick_bench --app $(BENCH_DIR)/app $(BENCH_ARGS)
