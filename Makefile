# Entry points named in the README. Each installs what it needs first: `make run` what
# building and running need, `make test` that plus what the tests need.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-asan
JOBS ?= $(shell nproc)
DEPS ?= run

.PHONY: all deps configure build test sanitize bench run clean

all: build

test: DEPS = test
bench: DEPS = test

deps:
	bash scripts/install-deps $(DEPS)

configure: deps
	bash scripts/configure $(BUILD_DIR)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Every test, once: the program and the integration tests (with the memory bounds) in the
# ordinary build, the unit and window tests under the sanitizers (scripts/test-sanitized).
test: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target integration-tests
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -LE 'unit|ui'
	bash scripts/test-sanitized $(SANITIZE_DIR) $(JOBS)

sanitize: DEPS = test
sanitize: deps
	bash scripts/test-sanitized $(SANITIZE_DIR) $(JOBS)

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

run: build
	$(BUILD_DIR)/Quillmere/quillmere

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
