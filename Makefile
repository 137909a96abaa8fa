# Thin wrapper over scripts/, CMake and CTest.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run wizard test check-fast e2e test-sanitize fuzz format-check install uninstall clean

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

# Install both programs, for the current user by default; as root with
# PREFIX=/usr/local for everyone. Each program goes with its sample files into
# PREFIX/lib/<program>/, linked from PREFIX/bin; menu entries, icons and
# metainfo go under PREFIX/share. The MIME cache is refreshed so that
# "Open with" lists the editor. With DESTDIR the whole install, the MIME
# cache included, goes under DESTDIR instead.
PREFIX ?= $(HOME)/.local

install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"
	@if command -v update-desktop-database >/dev/null; then \
	  update-desktop-database -q "$(DESTDIR)$(PREFIX)/share/applications" || true; fi

# Removes what the last install placed (listed in $(BUILD)/install_record.txt,
# DESTDIR included), except sample files the user has changed and files made
# after the install, wherever that install went (PREFIX plays no part; a
# DESTDIR given here must be the one the install had).
uninstall:
	cmake -P $(BUILD)/kit_uninstall.cmake

# Build and run every test headless.
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2

# The edit-compile-test loop: build and run the unit tests only, without the
# end-to-end runs (and without the sanitizer and fuzz runs of CI).
check-fast: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2 -L unit

# Every C++ file as .clang-format has it.
format-check: deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

# Only the end-to-end tests: the real programs in their own X display.
e2e: build
	cd $(BUILD) && ctest --output-on-failure -L e2e

# The test suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
ASAN_BUILD ?= build-asan
test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIT_SANITIZE=ON -DKIT_BUILD_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j 2

# libFuzzer targets (clang, with both sanitizers), each run FUZZ_SECONDS.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  -DKIT_FUZZ=ON -DKIT_SANITIZE=ON -DKIT_BUILD_TESTS=OFF -DKIT_BUILD_BENCH=OFF -DKIT_BUILD_WIZARD=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	./scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
