# Set-up and everyday commands. Each target first installs the Debian packages
# it needs that are missing (scripts/install-deps.sh), then configures and builds.
#
#   make demo        render the demo headless into out/demo.png
#   make test        build and run every test (headless EGL, and X11 under Xvfb)
#   make test-asan   the same with AddressSanitizer + UndefinedBehaviorSanitizer
#   make test-windows  cross-build for 64-bit Windows (MinGW-w64) into build-windows/
#                    and run the whole suite under Wine on a private Xvfb
#   make fuzz        build and run the libFuzzer targets (FUZZ_SECONDS each, default 60)
#   make bench       build with release flags and print the benchmark tables
#   make lint        clang-tidy and cppcheck on src/ and include/
#   make format      clang-format every source file in place
#   make install     install into PREFIX (default /usr/local)

JOBS ?= $(shell nproc)
BUILD ?= build
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
DEMO_ARGS ?=
CMAKE_ARGS ?=

SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g

.PHONY: all deps build test demo bench test-asan test-windows fuzz lint format install clean

all: build

deps:
	@sh scripts/install-deps.sh build test

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKIVO_WERROR=ON $(CMAKE_ARGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	@sh scripts/run-tests.sh $(BUILD)

demo: build
	@mkdir -p out
	$(BUILD)/examples/demo/kivo_demo $(DEMO_ARGS)

bench:
	@sh scripts/install-deps.sh build bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKIVO_BUILD_BENCH=ON \
	    -DKIVO_BUILD_TESTS=OFF -DKIVO_BUILD_EXAMPLES=OFF $(CMAKE_ARGS)
	cmake --build build-bench -j $(JOBS)
	@sh scripts/run-bench.sh build-bench

test-asan:
	@sh scripts/install-deps.sh build test
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKIVO_TEST_INSTALL=OFF \
	    "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZE_FLAGS)" \
	    "-DCMAKE_SHARED_LINKER_FLAGS=$(SANITIZE_FLAGS)" $(CMAKE_ARGS)
	cmake --build build-asan -j $(JOBS)
	@sh scripts/run-tests.sh build-asan

test-windows:
	@sh scripts/install-deps.sh windows
	cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DKIVO_WERROR=ON $(CMAKE_ARGS)
	cmake --build build-windows -j $(JOBS)
	@JOBS=$(JOBS) sh scripts/run-windows-tests.sh build-windows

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

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-bench build-windows out
