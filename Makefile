# Two entry points do all set-up (scripts/setup, run first on a fresh Debian 12
# machine, where make itself is missing: see README.md):
#   make run   set up, build and start the program
#   make test  set up, build with sanitizers and run every test
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: setup run build test fuzz bench clean

setup:
	@bash scripts/setup

build: setup
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVANE_TESTS=OFF >/dev/null
	cmake --build build -j $(JOBS) --target dorvane

run: build
	@bash scripts/run

test: setup
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDORVANE_SANITIZE=ON \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
	cmake --build build-test -j $(JOBS)
	cd build-test && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$(CURDIR)/tests/ubsan.supp \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

# Fuzz every harness with libFuzzer for FUZZ_SECONDS each (clang 19: older clang
# cannot compile std::expected from libstdc++ 12).
fuzz: setup
	CXX=clang++-19 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDORVANE_SANITIZE=ON -DDORVANE_LIBFUZZER=ON -DDORVANE_SHELL=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target $$(cd fuzz && ls *_fuzz.cpp | sed 's/_fuzz.cpp//; s/^/fuzz_/')
	@bash scripts/fuzz build-fuzz $(FUZZ_SECONDS)

bench: setup
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORVANE_BENCH=ON >/dev/null
	cmake --build build-bench -j $(JOBS)
	@bash scripts/bench build-bench

clean:
	rm -rf build build-test build-fuzz build-bench build-node
