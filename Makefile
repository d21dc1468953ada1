# Tarvelo's one build entry point. `make test` and `make run` install what is missing first.
BUILD    := build
NATIVE   := $(BUILD)/native
SANITIZE := $(BUILD)/sanitize
FUZZ     := $(BUILD)/fuzz
WINDOWS  := $(BUILD)/windows
JOBS     ?= $(shell nproc)
CMAKE    := cmake -G Ninja -Wno-dev

.PHONY: all deps native sanitize fuzz-build windows-libs windows build test test-native test-sanitize \
        test-tsan test-fuzz test-wine dist test-dist bench-dist fuzz bench run screenshot clean

all: build

include service/service.mk

deps:
	@tools/install-deps.sh

# SQLite's spellfix1 extension, which every build compiles in, comes out of SQLite's source
# package with the Windows libraries (tools/windows-libs.sh).
WINDOWS_LIBS   := $(BUILD)/windows-libs
SQLITE_SOURCES := -DTARVELO_SQLITE_SOURCES=$(abspath $(WINDOWS_LIBS))/prefix/src

native: deps windows-libs
	@$(CMAKE) -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Release $(SQLITE_SOURCES) >/dev/null
	@ninja -C $(NATIVE) --quiet

sanitize: deps windows-libs
	@$(CMAKE) -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_C_COMPILER=clang -DTARVELO_SANITIZE=ON $(SQLITE_SOURCES) >/dev/null
	@ninja -C $(SANITIZE) --quiet

fuzz-build: deps windows-libs
	@$(CMAKE) -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_C_COMPILER=clang -DTARVELO_FUZZ=ON $(SQLITE_SOURCES) >/dev/null
	@ninja -C $(FUZZ) --quiet fuzz_targets

# The Windows service's C and C++ libraries (SQLite, libmicrohttpd, utf8proc, libstemmer,
# Hunspell), built once from Debian's sources.
WINDOWS_LIBS := $(BUILD)/windows-libs

windows-libs: deps
	@JOBS=$(JOBS) tools/windows-libs.sh $(WINDOWS_LIBS)

windows: deps windows-libs
	@$(CMAKE) -S . -B $(WINDOWS) -DCMAKE_BUILD_TYPE=Release \
		-DTARVELO_WINDOWS_LIBS=$(abspath $(WINDOWS_LIBS))/prefix $(SQLITE_SOURCES) \
		-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake >/dev/null
	@ninja -C $(WINDOWS) --quiet

build: native sanitize fuzz-build windows

# tools/home-untouched.sh: and the suites leave no menu entries of theirs in the home directory.
test: build
	@tools/home-untouched.sh $(MAKE) --no-print-directory test-native test-sanitize test-tsan \
		test-fuzz test-service test-wine test-dist

test-native:
	@cd $(NATIVE) && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	@cd $(SANITIZE) && ctest --output-on-failure -j $(JOBS)

# The console buffer that every server thread of the Windows service writes its log lines
# through, and the service's log, several threads at once, under ThreadSanitizer. TSan cannot be combined with the
# sanitize build's AddressSanitizer, and the buffer is one small file: one small program.
TSAN := $(BUILD)/tsan
test-tsan: deps
	@mkdir -p $(TSAN)
	@clang++ -std=c++17 -g -O1 -fsanitize=thread -I. -o $(TSAN)/console_buffer_test \
		tests/service/ConsoleBufferTest.cpp service/src/platform/ConsoleBuffer.cpp \
		-lgtest_main -lgtest -pthread
	@TSAN_OPTIONS=halt_on_error=1 $(TSAN)/console_buffer_test --gtest_brief=1
	@clang++ -std=c++17 -g -O1 -fsanitize=thread -I. -o $(TSAN)/service_log_test \
		tests/service/ServiceLogTest.cpp service/src/platform/ServiceLog.cpp \
		-lgtest_main -lgtest -pthread
	@TSAN_OPTIONS=halt_on_error=1 $(TSAN)/service_log_test --gtest_brief=1

# A short, seeded run of every target (tools/fuzz.sh lists them): it catches regressions
# without making the test run long.
test-fuzz:
	@tools/fuzz.sh $(FUZZ) 12

test-wine:
	@tools/wine-test.sh $(WINDOWS)
	@tools/wine-upstream-test.sh $(NATIVE) $(WINDOWS)

# Starts the suggestion service (unless one already answers), opens the program and stops the
# service it started when the program ends, also when Ctrl-C ends it (the recipe's shell outlives
# the interrupt to do so).
run: native windows
	@$(MAKE) --no-print-directory service-start
	@trap : INT; tools/run.sh $(WINDOWS)/app/tarvelo.exe; status=$$?; \
	    $(MAKE) --no-print-directory service-stop; exit $$status

# Pictures for the README: the main window after a search, and the service's search page in
# headless Chromium (the browser test's run, on a server and inventory of its own).
screenshot: native windows
	@$(MAKE) --no-print-directory service-start
	@tools/screenshot.sh $(WINDOWS)/app/tarvelo.exe docs/screenshot.png; status=$$?; \
	    $(MAKE) --no-print-directory service-stop; exit $$status
	@/usr/bin/python3 tests/service/browser/search_page.py --suggest $(SUGGEST) \
	    --work $(BUILD)/search-page-screenshot --screenshots docs >/dev/null && \
	    echo "screenshot: wrote docs/search-page.png docs/search-page-problem.png docs/search-groups-related.png"
	@/usr/bin/python3 tests/service/browser/import_page.py --suggest $(SUGGEST) \
	    --work $(BUILD)/import-page-screenshot --screenshots docs >/dev/null && \
	    echo "screenshot: wrote docs/import-page.png"

# The Windows release package, build/dist/Tarvelo-VERSION-win64.zip, and its per-user installer,
# build/dist/Tarvelo-VERSION-setup.exe (tools/dist.sh).
DIST := $(BUILD)/dist
dist: native windows $(SERVICE_TSV)
	@out=$$(tools/dist.sh $(NATIVE) $(WINDOWS) $(SERVICE_TSV) $(DIST)) && echo "$$out" | sed 's/^/dist: /'

# The package checked as a user meets it: made twice from the same sources (the executables
# linked again) with the same bytes, then unpacked into a fresh Wine prefix, its service started
# as its README.txt says, and its tarvelo.exe searching through its dialog; the installer in
# another fresh prefix: installed, installed again over that copy, and uninstalled, silently.
test-dist: dist
	@tools/dist-test.sh $(NATIVE) $(WINDOWS) $(SERVICE_TSV) $(DIST)

# The installer's size and the time from a silent install to the first page served, each against
# the zip's (tools/bench-installer.sh).
bench-dist: dist
	@tools/bench-installer.sh $(DIST)

# The longer run: FUZZ_SECONDS for each target, one after the other.
FUZZ_SECONDS ?= 300
fuzz: fuzz-build
	@tools/fuzz.sh $(FUZZ) $(FUZZ_SECONDS)

bench: native windows
	@tools/bench.sh $(NATIVE) $(WINDOWS)

clean:
	rm -rf $(BUILD)
