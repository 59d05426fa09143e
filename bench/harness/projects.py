"""Tiny cargo projects under the scratch directory. Inside the repository's
tree they pick up its .cargo/config.toml (the Debian registry, offline); each
is its own workspace."""

import os
import shutil
import tarfile

from common import REPO, run, write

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


def packaged_derive_dep(scratch):
    """tessera-derive as users get it: the crate `cargo package` makes,
    unpacked under the scratch directory. The peers come from a registry
    the same way; a path dependency on this checkout would also have cargo
    walk the checkout's build directories on every build."""
    target = os.path.join(scratch, "package-target")
    run(["cargo", "package", "--no-verify", "--allow-dirty", "--offline", "-p", "tessera-derive",
         "--target-dir", target], cwd=REPO)
    crates = [f for f in os.listdir(os.path.join(target, "package")) if f.endswith(".crate")]
    unpacked = os.path.join(scratch, "package")
    shutil.rmtree(unpacked, ignore_errors=True)
    with tarfile.open(os.path.join(target, "package", crates[0])) as crate:
        crate.extractall(unpacked)
    return 'tessera-derive = { path = "%s" }\n' % os.path.join(unpacked, crates[0][:-len(".crate")])


def bridge_dep():
    return 'tessera-bridge = { path = "%s" }\n' % os.path.join(REPO, "bench", "bridge")


def make(directory, name, deps, source, profile_extra=""):
    """Writes the project; returns the path of its lib.rs."""
    write(os.path.join(directory, "Cargo.toml"), manifest(name, deps, profile_extra))
    lib = os.path.join(directory, "src", "lib.rs")
    write(lib, source)
    return lib
