# The README's commands. Each one installs what is missing first, so a fresh Debian 12
# machine needs nothing but this checkout.
JOBS ?= $(shell nproc)
CTEST_ARGS ?=

.PHONY: all deps build run test test-asan test-tsan format format-check include-check shellcheck bench fuzz fuzz-coverage install package package-deps package-reproducible clean \
        windows-deps build-windows test-windows package-windows package-windows-app

all: build

deps:
	@scripts/install-deps

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

# Builds only what it runs: the application, not the tests, benchmarks and fuzz tools.
run: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target vextrel
	exec build/release/vextrel

format-check: deps
	@scripts/check-format

format:
	@scripts/check-format --fix

# Inside the application, no folder includes one above it; the engines include no Qt.
include-check:
	@scripts/check-includes

# Every shell script of the build, of the end-to-end tests and of the package, with the files
# they source.
shellcheck: deps
	shellcheck -x scripts/* tests/e2e/*.sh tests/cli/*.sh .ci/run packaging/completion/vextrel-cli

# The optimised build with warnings as errors, then the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the engines and vextrel-cli under ThreadSanitizer.
test: deps format-check include-check shellcheck
	cmake --preset ci >/dev/null
	cmake --build --preset ci -j $(JOBS)
	ctest --preset ci -j $(JOBS) $(CTEST_ARGS)
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory test-tsan

# The engines, vextrel-cli and their tests under ThreadSanitizer (not the window: the threads it
# would check are the engine's), with no suppressions: a race is mended, never hidden.
test-tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS) $(CTEST_ARGS)

test-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS) $(CTEST_ARGS)

# Windows x86-64: the engines, vextrel-cli and their tests cross-built with mingw-w64 and run
# under wine. OpenSSL's libcrypto is built once from Debian's openssl source into
# build/openssl-mingw and kept there, and zxcvbn-c from Debian's zxcvbn-c source into
# build/zxcvbn-mingw. The exchange test needs the Linux vextrel-cli too.
WINDOWS_PACKAGES = g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 googletest dpkg-dev
# Braces, not parentheses, around the shell call: make would count the pattern's "(".
WINDOWS_ZIP = build/vextrel-cli-${shell sed -n 's/^project(Vextrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt}-windows-x86_64.zip

windows-deps: deps
	@VEXTREL_EXTRA_PACKAGES="$(WINDOWS_PACKAGES)" scripts/install-deps
	@scripts/build-openssl-mingw build/openssl-mingw
	@# zxcvbn-c likewise; status 3 (its source could not be fetched) leaves the estimate out.
	@scripts/build-zxcvbn-mingw build/zxcvbn-mingw || [ $$? -eq 3 ]

# Building runs each test program under wine to list its tests; the wine prefix is set up and
# one wine server started before that, serving the whole build and test run, and stopped at its
# end, whatever the outcome.
build-windows: windows-deps
	cmake --preset windows >/dev/null
	scripts/wine-run --start-server
	cmake --build --preset windows -j $(JOBS); status=$$?; scripts/wine-run --stop-server; exit $$status

# Now and then wine fails to start a program at all (no output, a failure within a tenth of a
# second, gone when run again), so a test that fails is run once more: a real failure fails twice.
test-windows: windows-deps
	cmake --preset ci >/dev/null
	cmake --build --preset ci -j $(JOBS) --target vextrel-cli
	cmake --preset windows -DVEXTREL_LINUX_CLI=$(CURDIR)/build/ci/vextrel-cli >/dev/null
	scripts/wine-run --start-server
	cmake --build --preset windows -j $(JOBS) && \
	ctest --preset windows -j $(JOBS) --repeat until-pass:2 $(CTEST_ARGS); \
	status=$$?; scripts/wine-run --stop-server; exit $$status

# A zip for Windows users: the static vextrel-cli.exe (no DLLs), the licence texts, a README.
package-windows: build-windows
	scripts/package-windows build/windows $(WINDOWS_ZIP)

# The window for Windows users: a portable folder and zip (build/vextrel-VERSION-windows-x86_64),
# with the Qt DLLs, plugins and licence texts. Qt's Core, Gui and Widgets are cross-built once
# from Debian's qt6-base source into build/qt-mingw; from a fresh machine, the first run takes
# about 45 minutes on 2 cores.
package-windows-app: deps
	scripts/build-windows-app

bench: build
	@scripts/bench

# Each libFuzzer target for FUZZ_SECONDS (default 180); installs clang on first use.
fuzz:
	@scripts/fuzz

# The engines' line and function coverage over the replayed fuzz corpora, the lines this
# processor can run against the goal, and the engine functions they never run (clang source
# coverage, build/fuzz-coverage).
fuzz-coverage:
	@scripts/fuzz-coverage

PREFIX ?= /usr/local
install: build
	cmake --install build/release --prefix $(PREFIX)

# The Debian package, build/release/vextrel_VERSION_amd64.deb, checked by lintian (any error or
# warning fails); it builds only what the package holds.
PACKAGE_PACKAGES = lintian
package-deps: deps
	@VEXTREL_EXTRA_PACKAGES="$(PACKAGE_PACKAGES)" scripts/install-deps

package: package-deps
	JOBS=$(JOBS) scripts/build-package build/release

# Builds the package twice, in two fresh build folders, and compares the bytes.
package-reproducible: package-deps
	JOBS=$(JOBS) scripts/check-reproducible-package

clean:
	rm -rf build
