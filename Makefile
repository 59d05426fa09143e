# The project's commands: `make demo` runs the demo, `make test` runs every test.
JOBS := $(shell nproc 2>/dev/null || echo 4)
RELEASE_DIR := build-release
SANITIZE_DIR := build-sanitize
FUZZ_DIR := build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := fuzz_source fuzz_structured fuzz_wire
# trybuild's nested cargo finds the cargo config only from inside this tree,
# so the target directory is pinned here whatever the environment says. It
# has to be the variable, not --target-dir: trybuild asks `cargo metadata`.
CARGO := CARGO_TARGET_DIR=$(CURDIR)/target cargo

# What each target needs is checked (and, on Debian as root, installed) by
# .ci/install-deps, one group at a time: deps-cmake, deps-cxx, deps-gtest,
# deps-benchmark, deps-fuzz, deps-cargo, deps-crates and deps-release; `make deps`
# checks all.
# deps-crates makes cargo build offline from Debian's packaged crates where
# they are (DEBIAN_REGISTRY) or can be installed, by writing the git-ignored
# .cargo/config.toml; elsewhere, or with `make DEBIAN_REGISTRY=`, cargo uses its
# usual registry and no such file is written.
DEBIAN_REGISTRY ?= /usr/share/cargo/registry
DEPS_GROUPS := cmake cxx gtest benchmark fuzz cargo crates release
INSTALL_DEPS = DEBIAN_REGISTRY='$(DEBIAN_REGISTRY)' ./.ci/install-deps

.PHONY: cargo-config deps $(addprefix deps-,$(DEPS_GROUPS)) test test-cpp test-sanitize test-rust demo \
	fuzz fuzz-build fuzz-smoke fuzz-rust-build fuzz-rust-seeds release-checks

deps:
	@$(INSTALL_DEPS) $(DEPS_GROUPS)

$(addprefix deps-,$(DEPS_GROUPS)): deps-%:
	@$(INSTALL_DEPS) $*

cargo-config: deps-crates

test: test-cpp test-sanitize test-rust fuzz-smoke

# What a release needs beyond the tests (see .ci/release-checks); CI runs it
# after `make test`.
release-checks: deps-cargo deps-crates deps-release
	./.ci/release-checks

test-cpp: deps-cmake deps-cxx deps-gtest
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSERA_TESTS=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	ctest --test-dir $(RELEASE_DIR) --output-on-failure -j $(JOBS)

test-sanitize: deps-cmake deps-cxx deps-gtest
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSERA_SANITIZE=ON -DTESSERA_TESTS=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

test-rust: deps-cxx deps-cargo deps-crates
	$(CARGO) test --workspace -j $(JOBS)

# The demo program, then what the macros make of its smallest type. It needs
# no GoogleTest: a build directory it configures first has the tests off
# (test-cpp turns them on), and one already configured is left as it is.
demo: deps-cmake deps-cxx deps-cargo deps-crates
	$(CARGO) run -p tessera-demo --release -j $(JOBS)
	@test -f $(RELEASE_DIR)/CMakeCache.txt || cmake -S . -B $(RELEASE_DIR) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSERA_TESTS=OFF --log-level=WARNING >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS) --target tessera-expand >/dev/null
	@printf '\nWhat #[make_ule] writes for Kind: $(RELEASE_DIR)/tessera-expand examples/demo/small.rs\n\n'
	@$(RELEASE_DIR)/tessera-expand examples/demo/small.rs

# libFuzzer targets, each run FUZZ_SECONDS from the committed seeds in
# fuzz/corpus/; new inputs go to $(FUZZ_DIR)/corpus, findings to
# $(FUZZ_DIR)/artifacts. A finding fails the run. The C++ targets (clang++)
# fuzz the macro core, $(FUZZ_RUST_TARGET) (fuzz/rust) the runtime's parsers.
# FUZZ_RUN picks the targets to run, FUZZ_ARGS adds libFuzzer options, e.g.
#   make fuzz FUZZ_RUN=fuzz_runtime FUZZ_SECONDS=3600 FUZZ_ARGS=-runs=10000000
FUZZ_RUN ?= $(FUZZ_TARGETS) $(FUZZ_RUST_TARGET)
FUZZ_ARGS ?=

fuzz-build: deps-cmake deps-fuzz
	CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSERA_FUZZ=ON -DTESSERA_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)

# The Rust target: target code built with sanitizer coverage for libFuzzer,
# linked with clang's libFuzzer runtime by fuzz/rust/build.rs. With nightly
# Rust it is built with AddressSanitizer too (host code left alone, as in
# ASAN_CARGO below); without nightly, or with FUZZ_RUST_MODE=plain, it is
# built by stable Rust without it. Either way it says which on its first line.
FUZZ_RUST_TARGET := fuzz_runtime
FUZZ_RUST_MODE ?= $(shell cargo +nightly --version >/dev/null 2>&1 && echo asan || echo plain)
FUZZ_RUST_DIR = $(FUZZ_DIR)/rust-$(FUZZ_RUST_MODE)
FUZZ_RUST_BIN = $(FUZZ_RUST_DIR)/x86_64-unknown-linux-gnu/release/$(FUZZ_RUST_TARGET)
SANCOV_RUSTFLAGS := -Cpasses=sancov-module -Cllvm-args=-sanitizer-coverage-level=4 \
	-Cllvm-args=-sanitizer-coverage-inline-8bit-counters -Cllvm-args=-sanitizer-coverage-pc-table \
	-Cllvm-args=-sanitizer-coverage-trace-compares
FUZZ_RUST_CARGO_asan = RUSTFLAGS="-Zsanitizer=address $(SANCOV_RUSTFLAGS)" cargo +nightly \
	-Zhost-config -Ztarget-applies-to-host --config 'target-applies-to-host=false' \
	--config 'host.rustflags=["-Zallow-features="]'
FUZZ_RUST_CARGO_plain = RUSTFLAGS="$(SANCOV_RUSTFLAGS)" cargo

# fuzz/rust is a workspace of its own with no crates from a registry.
fuzz-rust-build: deps-cxx deps-cargo deps-fuzz
	@echo "== building $(FUZZ_RUST_TARGET): $(if $(filter asan,$(FUZZ_RUST_MODE)),nightly with AddressSanitizer,stable without AddressSanitizer)"
	CARGO_TARGET_DIR=$(CURDIR)/$(FUZZ_RUST_DIR) $(FUZZ_RUST_CARGO_$(FUZZ_RUST_MODE)) build --release \
	  --manifest-path fuzz/rust/Cargo.toml --bin $(FUZZ_RUST_TARGET) --target x86_64-unknown-linux-gnu -j $(JOBS)

# Rewrites fuzz/corpus/$(FUZZ_RUST_TARGET) from the valid encodings in fuzz/rust/src/seeds.rs.
fuzz-rust-seeds: deps-cxx deps-cargo deps-fuzz
	CARGO_TARGET_DIR=$(CURDIR)/$(FUZZ_DIR)/rust-seeds cargo build --release \
	  --manifest-path fuzz/rust/Cargo.toml --bin $(FUZZ_RUST_TARGET)_seeds -j $(JOBS)
	rm -rf fuzz/corpus/$(FUZZ_RUST_TARGET)
	$(FUZZ_DIR)/rust-seeds/release/$(FUZZ_RUST_TARGET)_seeds fuzz/corpus/$(FUZZ_RUST_TARGET)

fuzz: fuzz-build fuzz-rust-build
	@mkdir -p $(FUZZ_DIR)/artifacts
	@for t in $(FUZZ_RUN); do \
	  bin=$(FUZZ_DIR)/fuzz/$$t; \
	  if [ $$t = $(FUZZ_RUST_TARGET) ]; then bin=$(FUZZ_RUST_BIN); fi; \
	  mkdir -p $(FUZZ_DIR)/corpus/$$t; \
	  echo "== $$t: $(FUZZ_SECONDS) s"; \
	  status=0; \
	  RUST_BACKTRACE=1 $$bin -max_total_time=$(FUZZ_SECONDS) -timeout=1 -rss_limit_mb=2048 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_DIR)/artifacts/$$t- $(FUZZ_ARGS) $(FUZZ_DIR)/corpus/$$t fuzz/corpus/$$t \
	    >$(FUZZ_DIR)/$$t.log 2>&1 || status=$$?; \
	  if [ $$status -ne 0 ]; then tail -n 60 $(FUZZ_DIR)/$$t.log; exit $$status; fi; \
	  grep -E '^($(FUZZ_RUST_TARGET): |#[0-9]+[[:space:]]+DONE|Done|stat::number_of_executed_units)' $(FUZZ_DIR)/$$t.log; \
	done

fuzz-smoke:
	$(MAKE) fuzz FUZZ_SECONDS=10

# Randomized end-to-end types (tests/random): RANDOM_SEED, RANDOM_TYPES and
# RANDOM_VALUES choose the run (see tests/random/build/main.rs).
RANDOM_SEED ?= 1
RANDOM_TYPES ?= 40
RANDOM_VALUES ?= 6

# Nightly AddressSanitizer. `--target` leaves host code (proc macros, build
# scripts) uninstrumented; the host flags keep the packaged proc-macro2 from
# enabling nightly features that today's nightly no longer has.
ASAN_CARGO = RUSTFLAGS="-Zsanitizer=address" CARGO_TARGET_DIR=$(CURDIR)/target/asan cargo +nightly \
	-Zhost-config -Ztarget-applies-to-host --config 'target-applies-to-host=false' \
	--config 'host.rustflags=["-Zallow-features="]'
ASAN_TARGET = --target x86_64-unknown-linux-gnu
# A new seed each run unless given; the run prints it.
STRESS_SEED := $(or $(STRESS_SEED),$(shell date +%s))

.PHONY: test-random stress
test-random: deps-cxx deps-cargo deps-crates
	TESSERA_RANDOM_SEED=$(RANDOM_SEED) TESSERA_RANDOM_TYPES=$(RANDOM_TYPES) TESSERA_RANDOM_VALUES=$(RANDOM_VALUES) \
	  $(CARGO) test -p tessera-random --test random -j $(JOBS)

# Many random types (optimised), then the e2e tests (without the ui test), the
# runtime's tests and a share of the random types under AddressSanitizer.
stress: deps-cxx deps-cargo deps-crates
	TESSERA_RANDOM_SEED=$(STRESS_SEED) TESSERA_RANDOM_TYPES=400 TESSERA_RANDOM_VALUES=12 \
	  $(CARGO) test --release -p tessera-random --test random -j $(JOBS)
	$(ASAN_CARGO) test -p tessera -p tessera-e2e --tests $(ASAN_TARGET) -j $(JOBS) -- --exact --skip ui
	TESSERA_RANDOM_SEED=$(STRESS_SEED) TESSERA_RANDOM_TYPES=100 TESSERA_RANDOM_VALUES=6 \
	  $(ASAN_CARGO) test -p tessera-random --test random $(ASAN_TARGET) -j $(JOBS)

# `make bench`: what the macros cost a user's build and run time (bench/README.md).
# BENCH_ARGS passes options to bench/run.py, e.g. BENCH_ARGS="--reps 5".
.PHONY: bench
bench: deps-cmake deps-cxx deps-benchmark deps-cargo deps-crates
	@./bench/install-deps
	python3 bench/run.py $(BENCH_ARGS)
