# Top-level driver. `make run` builds the library in batches (as the
# install route does, in $(BUILD_DIR)/run) and the example program, nothing
# else, and runs the example; `make test` builds and runs the
# whole suite in a release build and in an AddressSanitizer +
# UndefinedBehaviorSanitizer build, plus the concurrent expression-cache
# test in a small ThreadSanitizer build, `make bench` builds and runs the
# benchmarks (built with the release build, never run by the tests), `make
# fuzz` builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for FUZZ_SECONDS (`make fuzz-ci`,
# a short run, for FUZZ_CI_SECONDS, FUZZ_JOBS at a time).
# Each first installs the Debian packages it needs. The tests and the benchmarks read
# auction documents that the build generates into <build>/corpus.

JOBS ?= $(shell nproc)
BUILD_DIR ?= build
PACKAGES = cmake ninja-build g++ make binutils pkg-config libgtest-dev libbenchmark-dev libpugixml-dev libxml2-dev libexpat1-dev \
  python3-dev python3-lxml libgumbo-dev docbook5-xml python3-xmlschema libxslt1-dev docbook-xsl xsltproc \
  docbook-xsl-ns yelp-xsl gtk-doc-tools docbook-slides jing \
  python3-pip python3-setuptools python3-venv python3-wheel python3-distributed
FUZZ_PACKAGES = clang libclang-rt-14-dev
# Peers that only the benchmarks compare with.
BENCH_PACKAGES = libxerces-c-dev
FUZZ_SECONDS ?= 180
FUZZ_CI_SECONDS ?= 20
FUZZ_JOBS ?= $(JOBS)
FUZZ_TARGETS = $(notdir $(patsubst %/,%,$(wildcard fuzz/corpus/*/)))

.PHONY: all deps fuzz-deps bench-deps configure release asan tsan run test test-release test-asan test-tsan bench fuzz fuzz-ci fuzz-build clean

all: release

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update -q && apt-get install -y -q $$missing; \
	fi
	@# dblatex depends on the whole TeX system: only its stylesheets are
	@# taken, unpacked from the package file into the build folder.
	@if [ ! -d $(BUILD_DIR)/dblatex/usr/share/dblatex/xsl ]; then \
	  mkdir -p $(BUILD_DIR)/dblatex && cd $(BUILD_DIR)/dblatex && \
	  { apt-get download dblatex >/dev/null 2>&1 || \
	    { apt-get update -q >/dev/null 2>&1; apt-get download dblatex; }; }; \
	  if ls dblatex_*.deb >/dev/null 2>&1; then \
	    dpkg-deb -x dblatex_*.deb . && rm -f dblatex_*.deb; \
	  else echo "dblatex's package file could not be fetched: its test will skip"; fi; \
	fi

fuzz-deps: deps
	@missing=""; for p in $(FUZZ_PACKAGES); do \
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
	cmake -S . -B $(BUILD_DIR)/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_BENCH=ON

$(BUILD_DIR)/asan/build.ninja:
	cmake -S . -B $(BUILD_DIR)/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_SANITIZE=ON

# The library in batches (QUORVEL_UNITY_BUILD): the fuzz build is made from
# scratch in CI, where batches take a fraction of the time.
$(BUILD_DIR)/fuzz/build.ninja:
	cmake -S . -B $(BUILD_DIR)/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_FUZZ=ON \
	  -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_PYTHON=OFF -DQUORVEL_UNITY_BUILD=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

# What `make run` builds: the library in batches, no tests, no module; the
# example is made on request. The tests keep the file-by-file release build
# above, where an edit recompiles one file, not its batch.
$(BUILD_DIR)/run/build.ninja:
	cmake -S . -B $(BUILD_DIR)/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_UNITY_BUILD=ON \
	  -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_PYTHON=OFF

$(BUILD_DIR)/tsan/build.ninja:
	cmake -S . -B $(BUILD_DIR)/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_TSAN_CACHE=ON

release: deps $(BUILD_DIR)/release/build.ninja
	cmake --build $(BUILD_DIR)/release -j $(JOBS)

asan: deps $(BUILD_DIR)/asan/build.ninja
	cmake --build $(BUILD_DIR)/asan -j $(JOBS)

tsan: deps $(BUILD_DIR)/tsan/build.ninja
	cmake --build $(BUILD_DIR)/tsan -j $(JOBS)

run: deps $(BUILD_DIR)/run/build.ninja
	cmake --build $(BUILD_DIR)/run -j $(JOBS) --target quorvel_example
	$(BUILD_DIR)/run/quorvel_example

test-release: release
	cd $(BUILD_DIR)/release && ctest --output-on-failure -j $(JOBS)

test-asan: asan
	cd $(BUILD_DIR)/asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

test-tsan: tsan
	cd $(BUILD_DIR)/tsan && ctest --output-on-failure -j $(JOBS)

test: test-release test-asan test-tsan

bench: bench-deps release
	@cmake -S . -B $(BUILD_DIR)/release >/dev/null
	@cmake --build $(BUILD_DIR)/release -j $(JOBS)
	@for b in $(BUILD_DIR)/release/bench/bench_*; do echo "== $$b"; $$b; done
	@echo "== bench/python_accel.py"; /usr/bin/python3 bench/python_accel.py $(BUILD_DIR)/release
	@echo "== bench/python_etree.py"; /usr/bin/python3 bench/python_etree.py $(BUILD_DIR)/release

# Each target starts from its seeds (fuzz/corpus/<target>) and keeps what
# it finds in $(BUILD_DIR)/fuzz/corpus/<target>; a failing input is written
# to $(BUILD_DIR)/fuzz/crash-<target>-*, each run's output to
# $(BUILD_DIR)/fuzz/log-<target>.txt. Every target runs even when one
# fails; the run fails when any did (fuzz/run_targets.sh).
fuzz-build: fuzz-deps $(BUILD_DIR)/fuzz/build.ninja
	cmake --build $(BUILD_DIR)/fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))

fuzz: fuzz-build
	fuzz/run_targets.sh $(BUILD_DIR)/fuzz $(FUZZ_SECONDS) 1 $(FUZZ_TARGETS)

fuzz-ci: fuzz-build
	fuzz/run_targets.sh $(BUILD_DIR)/fuzz $(FUZZ_CI_SECONDS) $(FUZZ_JOBS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR)
