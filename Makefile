# Thin wrapper over scripts/, CMake and CTest.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run wizard test e2e bench fuzz clean

all: build

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Build and start the editor.
run: build
	./$(BUILD)/bin/tagwright

# Build and start the style-sheet wizard.
wizard: build
	QTWEBENGINE_CHROMIUM_FLAGS="$${QTWEBENGINE_CHROMIUM_FLAGS:-$$( [ "$$(id -u)" = 0 ] && echo --no-sandbox )}" ./$(BUILD)/bin/sheetsmith

# Build and run every test headless.
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2

# Only the end-to-end tests: the real programs in their own X display.
e2e: build
	cd $(BUILD) && ctest --output-on-failure -L e2e

clean:
	rm -rf $(BUILD)
