# The project's commands: `make demo` runs the demo, `make test` runs every test.
JOBS := $(shell nproc 2>/dev/null || echo 4)
RELEASE_DIR := build-release
SANITIZE_DIR := build-sanitize
# trybuild's nested cargo finds the cargo config only from inside this tree,
# so the target directory is pinned here whatever the environment says. It
# has to be the variable, not --target-dir: trybuild asks `cargo metadata`.
CARGO := CARGO_TARGET_DIR=$(CURDIR)/target cargo

# Writes the cargo source replacement for Debian's packaged crates (see README).
CARGO_CONFIG := .cargo/config.toml
DEBIAN_REGISTRY := /usr/share/cargo/registry

$(CARGO_CONFIG):
	@mkdir -p .cargo
	@printf '[source.crates-io]\nreplace-with = "debian"\n\n[source.debian]\ndirectory = "%s"\n\n[net]\noffline = true\n' "$(DEBIAN_REGISTRY)" > $(CARGO_CONFIG)

.PHONY: cargo-config deps test test-cpp test-sanitize test-rust demo

cargo-config: $(CARGO_CONFIG)

deps:
	@./.ci/install-deps

test: test-cpp test-sanitize test-rust

test-cpp: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	ctest --test-dir $(RELEASE_DIR) --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSERA_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

test-rust: deps $(CARGO_CONFIG)
	$(CARGO) test --workspace -j $(JOBS)

demo: deps $(CARGO_CONFIG)
	$(CARGO) run -p tessera-demo --release -j $(JOBS)
