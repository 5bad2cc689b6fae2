# Top-level driver. `make run` builds and runs the example program,
# `make test` builds and runs the whole suite in a release build and in an
# AddressSanitizer + UndefinedBehaviorSanitizer build, `make bench` builds
# and runs the benchmarks. Each first installs the Debian packages it needs.

JOBS ?= $(shell nproc)
BUILD_DIR ?= build
PACKAGES = cmake ninja-build g++ make binutils libgtest-dev
BENCH_PACKAGES = libbenchmark-dev libpugixml-dev libxml2-dev pkg-config

.PHONY: all deps bench-deps configure release asan run test test-release test-asan bench clean

all: release

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update -q && apt-get install -y -q $$missing; \
	fi

bench-deps: deps
	@missing=""; for p in $(BENCH_PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update -q && apt-get install -y -q $$missing; \
	fi

$(BUILD_DIR)/release/build.ninja:
	cmake -S . -B $(BUILD_DIR)/release -G Ninja -DCMAKE_BUILD_TYPE=Release

$(BUILD_DIR)/asan/build.ninja:
	cmake -S . -B $(BUILD_DIR)/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_SANITIZE=ON

release: deps $(BUILD_DIR)/release/build.ninja
	cmake --build $(BUILD_DIR)/release -j $(JOBS)

asan: deps $(BUILD_DIR)/asan/build.ninja
	cmake --build $(BUILD_DIR)/asan -j $(JOBS)

run: release
	$(BUILD_DIR)/release/quorvel_example

test-release: release
	cd $(BUILD_DIR)/release && ctest --output-on-failure -j $(JOBS)

test-asan: asan
	cd $(BUILD_DIR)/asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

test: test-release test-asan

bench: bench-deps
	cmake -S . -B $(BUILD_DIR)/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_BENCH=ON -DQUORVEL_BUILD_TESTS=OFF
	cmake --build $(BUILD_DIR)/bench -j $(JOBS)
	@for b in $(BUILD_DIR)/bench/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD_DIR)
