# Set-up and everyday commands. Each target first installs the Debian packages
# it needs that are missing (scripts/install-deps.sh), then configures and builds
# with the CMake preset of the same name (CMakePresets.json: `cmake --preset asan`
# and so on reproduce a configuration without make).
#
#   make demo        render the demo headless into out/demo.png
#   make test        build and run every test (headless EGL, and X11 under Xvfb)
#   make test-asan   the same with AddressSanitizer + UndefinedBehaviorSanitizer
#   make test-tsan   the context and thread tests with ThreadSanitizer
#   make test-corpus decode the system's PNG files (icons, documentation) and compare with Pillow
#   make test-windows  cross-build for 64-bit Windows (MinGW-w64) into build-windows/
#                    and run the whole suite under Wine on a private Xvfb
#   make test-windows32  the same for 32-bit Windows (build-windows32/, 32-bit Wine)
#   make test-m32    build for 32-bit x86 Linux (g++ -m32, build-m32/), run the whole suite,
#                    and build and run 32-bit consumers of the installed tree and the checkout
#   make package-m32 the i386 .deb files of a 32-bit build (build-package-m32/), checked the same way
#   make test-bits   matrix and normal results of an -O3 -march=native build
#                    against the committed bits of the release build
#   make fuzz        build and run the libFuzzer targets (FUZZ_SECONDS each, default 60)
#   make bench       build with release flags and print the benchmark tables
#   make header-cost what including kivo costs, next to GLFW + glext.h + GLM
#   make lint        clang-tidy and cppcheck on src/ and include/
#   make format      clang-format every source file in place
#   make install     install into PREFIX (default /usr/local)
#   make package     libkivo0, libkivo-dev and libkivo0-dbgsym (build-package/), checked by
#                    lintian and by unpacking; the install and add_subdirectory tests
#   make docs        HTML API reference of the public headers with the pages of docs/
#                    (build-docs/html/), fails on warnings
#   make abi-check   the exported symbols of libkivo.so against abi/libkivo.so.0.symbols
#   make abi-record  rewrite that record after a deliberate change of the exported symbols

JOBS ?= $(shell nproc)
BUILD ?= build
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
DEMO_ARGS ?=
CMAKE_ARGS ?=

.PHONY: all deps build test test-corpus demo bench header-cost test-asan test-tsan test-bits \
	test-windows test-windows32 test-m32 fuzz lint format install package package-m32 docs abi-check abi-record clean

all: build

deps:
	@sh scripts/install-deps.sh build test toolkits

# The release build (preset "release") is configured once; later builds only build.
$(BUILD)/CMakeCache.txt: | deps
	cmake --preset release -B $(BUILD) $(CMAKE_ARGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	@sh scripts/run-tests.sh $(BUILD)

# Debian's python3-pil serves Debian's own interpreter, whatever python3 is first on PATH.
CORPUS_DIRS ?= /usr/share/icons /usr/share/doc /usr/share/pixmaps
test-corpus: build
	@sh scripts/install-deps.sh corpus
	/usr/bin/python3 tests/corpus/compare_with_pillow.py $(BUILD)/tests/kivo_png_decode $(CORPUS_DIRS)

demo: build
	@mkdir -p out
	$(BUILD)/examples/demo/kivo_demo $(DEMO_ARGS)

bench:
	@sh scripts/install-deps.sh build bench
	cmake --preset bench $(CMAKE_ARGS)
	cmake --build --preset bench -j $(JOBS)
	@sh scripts/run-bench.sh build-bench

header-cost: build
	@sh scripts/install-deps.sh bench
	@sh bench/header_cost.sh . $(BUILD)

test-asan:
	@sh scripts/install-deps.sh build test
	cmake --preset asan $(CMAKE_ARGS)
	cmake --build --preset asan -j $(JOBS)
	@sh scripts/run-tests.sh build-asan

# The library and the context suite (bindings, lifetimes, threads) only: cheap enough for CI.
test-tsan:
	@sh scripts/install-deps.sh build test
	cmake --preset tsan $(CMAKE_ARGS)
	cmake --build --preset tsan -j $(JOBS)
	@sh scripts/run-tests.sh build-tsan '^(context\.|resources\.(Create(Smooth)?Normal|ThreadTeam)\.)'

test-windows:
	@sh scripts/install-deps.sh windows
	cmake --preset windows $(CMAKE_ARGS)
	cmake --build --preset windows -j $(JOBS)
	@JOBS=$(JOBS) sh scripts/run-windows-tests.sh build-windows

# A crash under Wine fails at once (no winedbg), as in test-windows.
test-windows32:
	@sh scripts/install-deps.sh windows32
	cmake --preset windows32 $(CMAKE_ARGS)
	cmake --build --preset windows32 -j $(JOBS)
	@JOBS=$(JOBS) sh scripts/run-windows-tests.sh build-windows32 win32

test-m32:
	@sh scripts/install-deps.sh m32 test
	cmake --preset m32 $(CMAKE_ARGS)
	cmake --build --preset m32 -j $(JOBS)
	@sh scripts/run-tests.sh build-m32
	@sh tests/install/check-install.sh build-m32 . build-m32/install-check
	@KIVO_CHECK_JOBS=$(JOBS) sh tests/install/check-subdirectory.sh . build-m32/subdirectory-check \
	    $(CURDIR)/cmake/linux-i686.cmake

# The i386 packages of a 32-bit build, checked by unpacking them and building
# 32-bit programs against them. The exported symbols are recorded for the
# 64-bit library only (std::int64_t is another type, so other names, here).
package-m32:
	@sh scripts/install-deps.sh m32 package
	cmake --preset package-m32 $(CMAKE_ARGS)
	cmake --build --preset package-m32 -j $(JOBS)
	rm -f build-package-m32/*.deb build-package-m32/*.ddeb
	cd build-package-m32 && cpack -G DEB
	lintian --fail-on error build-package-m32/*.deb build-package-m32/*.ddeb
	@sh tests/install/check-package.sh build-package-m32 . build-package-m32/package-check

# The user's flags at their most eager: wider vectors, FMA, contraction on.
test-bits:
	@sh scripts/install-deps.sh build test
	cmake --preset bits $(CMAKE_ARGS)
	cmake --build --preset bits -j $(JOBS)
	ctest --preset bits

fuzz:
	@sh scripts/install-deps.sh build sanitize
	cmake --preset fuzz $(CMAKE_ARGS)
	cmake --build --preset fuzz -j $(JOBS)
	@sh scripts/run-fuzz.sh build-fuzz $(FUZZ_SECONDS)

lint: build
	@sh scripts/install-deps.sh lint
	@sh scripts/lint.sh $(BUILD) $(JOBS)

format:
	find include src tests bench examples fuzz -name '*.hpp' -o -name '*.cpp' | xargs clang-format -i

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

abi-check abi-record: build
	cmake --build $(BUILD) --target $@

# The packages install under /usr, so this build has its own directory. The
# exported symbols must match their record; lintian must find no error; then
# the packages (unpacked, not installed), the installed tree and a source
# checkout used with add_subdirectory each build and run a small program.
package: deps
	@sh scripts/install-deps.sh package
	cmake --preset package $(CMAKE_ARGS)
	cmake --build --preset package -j $(JOBS)
	cmake --build build-package --target abi-check
	rm -f build-package/*.deb build-package/*.ddeb
	cd build-package && cpack -G DEB
	lintian --fail-on error build-package/*.deb build-package/*.ddeb
	@sh tests/install/check-package.sh build-package . build-package/package-check
	@sh tests/install/check-install.sh build-package . build-package/install-check
	@KIVO_CHECK_JOBS=$(JOBS) sh tests/install/check-subdirectory.sh . build-package/subdirectory-check

docs:
	@sh scripts/install-deps.sh docs
	@rm -rf build-docs && mkdir -p build-docs
	KIVO_DOCS_OUT=build-docs doxygen docs/api/Doxyfile
	@echo "API reference: build-docs/html/index.html (the pages: build-docs/html/pages.html)"

clean:
	rm -rf $(BUILD) build-asan build-tsan build-bits build-fuzz build-bench build-package build-docs \
	    build-windows build-windows32 build-m32 build-package-m32 out
