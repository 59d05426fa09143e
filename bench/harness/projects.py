"""Tiny cargo projects under the scratch directory. Inside the repository's
tree they pick up its .cargo/config.toml (the Debian registry, offline); each
is its own workspace."""

import os

from common import REPO, write

PEER_DEPS = {
    "syn": 'syn = "1"\nquote = "1"\nproc-macro2 = "1"\n',
    "serde_derive": 'serde_derive = "1"\n',
    "zerocopy-derive": 'zerocopy-derive = "0.3"\n',
    "bytecheck_derive": 'bytecheck_derive = "0.6"\n',
}

OPT_BUILD_DEPS = "\n[profile.dev.build-override]\nopt-level = 3\n"


def manifest(name, deps, profile_extra=""):
    return ('[package]\nname = "%s"\nversion = "0.0.0"\nedition = "2021"\npublish = false\n\n'
            '[lib]\npath = "src/lib.rs"\n\n[dependencies]\n%s%s\n[workspace]\n' % (name, deps, profile_extra))


def tessera_dep():
    return 'tessera = { path = "%s" }\n' % os.path.join(REPO, "runtime")


def ours_derive_dep():
    return 'tessera-derive = { path = "%s" }\n' % REPO


def bridge_dep():
    return 'tessera-bridge = { path = "%s" }\n' % os.path.join(REPO, "bench", "bridge")


def make(directory, name, deps, source, profile_extra=""):
    """Writes the project; returns the path of its lib.rs."""
    write(os.path.join(directory, "Cargo.toml"), manifest(name, deps, profile_extra))
    lib = os.path.join(directory, "src", "lib.rs")
    write(lib, source)
    return lib
