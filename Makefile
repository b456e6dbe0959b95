# Set-up and everyday commands. Each target first installs the Debian packages
# it needs that are missing (scripts/install-deps.sh), then configures and builds.
#
#   make demo        render the demo headless into out/demo.png
#   make test        build and run every test (headless EGL, and X11 under Xvfb)
#   make test-asan   the same with AddressSanitizer + UndefinedBehaviorSanitizer
#   make test-tsan   the context and thread tests with ThreadSanitizer
#   make test-corpus decode the system's PNG files (icons, documentation) and compare with Pillow
#   make test-windows  cross-build for 64-bit Windows (MinGW-w64) into build-windows/
#                    and run the whole suite under Wine on a private Xvfb
#   make test-windows32  the same for 32-bit Windows (build-windows32/, 32-bit Wine)
#   make test-m32    build for 32-bit x86 Linux (g++ -m32, build-m32/) and run the whole suite
#   make test-bits   matrix and normal results of an -O3 -march=native build
#                    against the committed bits of the release build
#   make fuzz        build and run the libFuzzer targets (FUZZ_SECONDS each, default 60)
#   make bench       build with release flags and print the benchmark tables
#   make header-cost what including kivo costs, next to GLFW + glext.h + GLM
#   make lint        clang-tidy and cppcheck on src/ and include/
#   make format      clang-format every source file in place
#   make install     install into PREFIX (default /usr/local)
#   make package     libkivo0 and libkivo-dev .deb files (build-package/), checked by unpacking
#   make docs        HTML API reference of the public headers (build-docs/html/), fails on warnings
#   make abi-check   the exported symbols of libkivo.so against abi/libkivo.so.0.symbols
#   make abi-record  rewrite that record after a deliberate change of the exported symbols

JOBS ?= $(shell nproc)
BUILD ?= build
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
DEMO_ARGS ?=
CMAKE_ARGS ?=

SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g
TSAN_FLAGS := -fsanitize=thread -fno-omit-frame-pointer -g

.PHONY: all deps build test test-corpus demo bench header-cost test-asan test-tsan test-bits \
	test-windows test-windows32 test-m32 fuzz lint format install package docs abi-check abi-record clean

all: build

deps:
	@sh scripts/install-deps.sh build test

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKIVO_WERROR=ON $(CMAKE_ARGS)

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
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKIVO_BUILD_BENCH=ON \
	    -DKIVO_BUILD_TESTS=OFF -DKIVO_BUILD_EXAMPLES=OFF $(CMAKE_ARGS)
	cmake --build build-bench -j $(JOBS)
	@sh scripts/run-bench.sh build-bench

header-cost: build
	@sh scripts/install-deps.sh bench
	@sh bench/header_cost.sh . $(BUILD)

test-asan:
	@sh scripts/install-deps.sh build test
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKIVO_TEST_INSTALL=OFF \
	    "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZE_FLAGS)" \
	    "-DCMAKE_SHARED_LINKER_FLAGS=$(SANITIZE_FLAGS)" $(CMAKE_ARGS)
	cmake --build build-asan -j $(JOBS)
	@sh scripts/run-tests.sh build-asan

# The library and the context suite (bindings, lifetimes, threads) only: cheap enough for CI.
test-tsan:
	@sh scripts/install-deps.sh build test
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_TEST_INSTALL=OFF \
	    -DKIVO_BUILD_EXAMPLES=OFF "-DCMAKE_CXX_FLAGS=$(TSAN_FLAGS)" \
	    "-DCMAKE_EXE_LINKER_FLAGS=$(TSAN_FLAGS)" "-DCMAKE_SHARED_LINKER_FLAGS=$(TSAN_FLAGS)" \
	    $(CMAKE_ARGS)
	cmake --build build-tsan -j $(JOBS) --target kivo_tests_context
	@sh scripts/run-tests.sh build-tsan '^context\.'

test-windows:
	@sh scripts/install-deps.sh windows
	cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DKIVO_WERROR=ON $(CMAKE_ARGS)
	cmake --build build-windows -j $(JOBS)
	@JOBS=$(JOBS) sh scripts/run-windows-tests.sh build-windows

# A crash under Wine fails at once (no winedbg), as in test-windows.
test-windows32:
	@sh scripts/install-deps.sh windows32
	cmake -S . -B build-windows32 -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-i686.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DKIVO_WERROR=ON $(CMAKE_ARGS)
	cmake --build build-windows32 -j $(JOBS)
	@JOBS=$(JOBS) sh scripts/run-windows-tests.sh build-windows32 win32

test-m32:
	@sh scripts/install-deps.sh m32 test
	cmake -S . -B build-m32 -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/linux-i686.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DKIVO_WERROR=ON $(CMAKE_ARGS)
	cmake --build build-m32 -j $(JOBS)
	@sh scripts/run-tests.sh build-m32

# The user's flags at their most eager: wider vectors, FMA, contraction on.
BITS_FLAGS := -O3 -march=native -ffp-contract=fast

test-bits:
	@sh scripts/install-deps.sh build test
	cmake -S . -B build-bits -DCMAKE_BUILD_TYPE=Release -DKIVO_WERROR=ON -DKIVO_BUILD_EXAMPLES=OFF \
	    -DKIVO_TEST_INSTALL=OFF "-DCMAKE_CXX_FLAGS=$(BITS_FLAGS)" $(CMAKE_ARGS)
	cmake --build build-bits -j $(JOBS) --target kivo_tests_bits kivo_tests_matrix
	KIVO_SOURCE_DIR=$(CURDIR) build-bits/tests/kivo_tests_bits
	build-bits/tests/kivo_tests_matrix --gtest_filter='MatrixKernels.*'

fuzz:
	@sh scripts/install-deps.sh build sanitize
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_BUILD_FUZZ=ON \
	    -DKIVO_BUILD_TESTS=OFF -DKIVO_BUILD_EXAMPLES=OFF \
	    "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS) -fsanitize=fuzzer-no-link" $(CMAKE_ARGS)
	cmake --build build-fuzz -j $(JOBS)
	@sh scripts/run-fuzz.sh build-fuzz $(FUZZ_SECONDS)

lint: build
	@sh scripts/install-deps.sh lint
	@sh scripts/lint.sh $(BUILD)

format:
	find include src tests bench examples fuzz -name '*.hpp' -o -name '*.cpp' | xargs clang-format -i

abi-check abi-record: build
	cmake --build $(BUILD) --target $@

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The packages install under /usr, so this build has its own directory. Debug
# information goes into the -dbgsym package; the hardening is Debian's usual.
PACKAGE_FLAGS := -g -D_FORTIFY_SOURCE=2
PACKAGE_LINK_FLAGS := -Wl,-z,relro -Wl,-z,now
package: deps
	@sh scripts/install-deps.sh package
	cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DKIVO_WERROR=ON \
	    -DKIVO_BUILD_TESTS=OFF -DKIVO_BUILD_EXAMPLES=OFF "-DCMAKE_CXX_FLAGS=$(PACKAGE_FLAGS)" "-DCMAKE_SHARED_LINKER_FLAGS=$(PACKAGE_LINK_FLAGS)" $(CMAKE_ARGS)
	cmake --build build-package -j $(JOBS)
	cmake --build build-package --target abi-check
	rm -f build-package/*.deb build-package/*.ddeb
	cd build-package && cpack -G DEB
	lintian --fail-on error build-package/*.deb build-package/*.ddeb
	@sh tests/install/check-package.sh build-package . build-package/package-check

docs:
	@sh scripts/install-deps.sh docs
	@rm -rf build-docs && mkdir -p build-docs
	KIVO_DOCS_OUT=build-docs doxygen docs/api/Doxyfile
	@echo "API reference: build-docs/html/index.html"

clean:
	rm -rf $(BUILD) build-asan build-tsan build-bits build-fuzz build-bench build-package build-docs \
	    build-windows build-windows32 build-m32 out
