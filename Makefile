# Thin wrapper over scripts/, CMake and CTest.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run wizard test bench fuzz clean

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

clean:
	rm -rf $(BUILD)
