# Convenience front end. `make run` sets up, builds and starts Vantric; `make test` sets up,
# builds and runs every test. `make check-all` runs that, then the same suite under the address,
# leak and undefined-behaviour sanitizers, then every fuzz harness (what CI runs).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test bench clean format check-asan fuzz check-all

setup:
	./scripts/setup.sh $(BUILD_SETUP)

configure: setup
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRIC_WARNINGS_AS_ERRORS=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/src/app/vantric

test: BUILD_SETUP = test
test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The suite built with the `asan` preset (build-asan/); any sanitizer report fails it.
check-asan: BUILD_SETUP = test
check-asan: setup
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	./scripts/check_sanitizers.sh build-asan $(JOBS)

# Each libFuzzer harness for FUZZ_SECONDS against its kept corpus (clang, build-fuzz/).
FUZZ_SECONDS ?= 60
fuzz: BUILD_SETUP = test
fuzz: setup
	FUZZ_JOBS=$(JOBS) tests/fuzz/build.sh build-fuzz
	tests/fuzz/run.sh $(FUZZ_SECONDS) build-fuzz

check-all: test check-asan fuzz

bench: build
	./$(BUILD_DIR)/tests/bench/vantric_bench

format:
	find src tests -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) build-asan build-fuzz
