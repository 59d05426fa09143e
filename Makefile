# Writes the cargo source replacement for Debian's packaged crates (see README).
CARGO_CONFIG := .cargo/config.toml
DEBIAN_REGISTRY := /usr/share/cargo/registry

$(CARGO_CONFIG):
	@mkdir -p .cargo
	@printf '[source.crates-io]\nreplace-with = "debian"\n\n[source.debian]\ndirectory = "%s"\n\n[net]\noffline = true\n' "$(DEBIAN_REGISTRY)" > $(CARGO_CONFIG)

.PHONY: cargo-config
cargo-config: $(CARGO_CONFIG)
