# Tarnwick: `make run` and `make test` do all the set-up on a fresh Debian 12 machine.

BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
# The app folder lies outside the build folders, so `make clean` or deleting a build folder
# never touches the user's data/projects.json inside it.
APP_DIR      ?= $(HOME)/.local/opt/tarnwick
JOBS         ?= $(shell nproc)

.PHONY: all deps configure build install run test test-sanitize clean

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

run: install
	"$(APP_DIR)/tarnwick"

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

$(SANITIZE_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON

test-sanitize: deps $(SANITIZE_DIR)/CMakeCache.txt
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
