"""Expansion cost: crates of N items, each using one of our macros, against
the same crate with the expansion pasted in, the same items with no macro,
the bridge-limit macros, and the syn-based peers' derives on comparable
items (each with its own no-macro baseline)."""

import os
import re

import items
import projects
from common import REPO, log, run, summary, touch, write

VARIANTS = ("ours", "pasted", "bridge", "plain", "serde", "serde_plain", "zerocopy", "zerocopy_plain", "bytecheck",
            "bytecheck_plain")

# What each measured variant is compared with: the same items without the macro.
BASELINE = {"ours": "pasted", "bridge": "pasted", "serde": "serde_plain", "zerocopy": "zerocopy_plain",
            "bytecheck": "bytecheck_plain"}

CRATE_HEADER = "#![allow(warnings)]\n"


def deps_for(variant):
    if variant in ("ours", "pasted", "plain"):
        return projects.tessera_dep()
    if variant == "bridge":
        return projects.tessera_dep() + projects.bridge_dep()
    if variant.startswith("serde"):
        return 'serde = { version = "1", features = ["derive"] }\n'
    if variant.startswith("zerocopy"):
        return 'zerocopy = "0.6"\n'
    return 'bytecheck = "0.6"\n'


def crate_dir(scratch, variant, n):
    return os.path.join(scratch, "expand", "%s-%d" % (variant, n))


def target_dir(scratch):
    return os.path.join(scratch, "expand", "target")


def env(scratch, table):
    return {"CARGO_TARGET_DIR": target_dir(scratch), "CARGO_INCREMENTAL": "0", "TESSERA_BRIDGE_TABLE": table}


# proc-macro2 1.0.47 turns on, under nightly, a library feature that today's
# nightly no longer has; an empty allow-list makes it stay on stable paths.
NIGHTLY_ENV = {"RUSTFLAGS": "-Zallow-features="}


def nightly(e):
    return dict(e, **NIGHTLY_ENV)


def write_requests(path, n):
    with open(path, "w") as f:
        for i in range(n):
            f.write("%d\t%s\t%s\t%s\n" % items.core_request(i))


def prepare(scratch, sizes, tools):
    """Writes every crate, the bridge's table, and builds all dependencies
    (stable and nightly) outside the timed runs."""
    requests = os.path.join(scratch, "expand", "requests.txt")
    table = os.path.join(scratch, "expand", "table.bin")
    os.makedirs(os.path.dirname(requests), exist_ok=True)
    write_requests(requests, max(sizes))
    run([tools["expansion_table"], requests, table])
    libs = {}
    for n in sizes:
        for variant in VARIANTS:
            d = crate_dir(scratch, variant, n)
            if variant == "pasted":
                source = None
            else:
                source = CRATE_HEADER + items.crate_source(variant, n)
            lib = projects.make(d, "exp_%s_%d" % (variant, n), deps_for(variant), source or "")
            libs[(variant, n)] = lib
        # The pasted crate is the file-mode expansion of ours.
        _, pasted, _ = run([tools["tessera_expand"], "--no-fmt", libs[("ours", n)]])
        write(libs[("pasted", n)], pasted)
    # Dependencies once per toolchain and set of dependencies, on the
    # smallest crate of each set; the timed runs rebuild only the crate.
    e = env(scratch, table)
    warmed = set()
    for (variant, n), lib in sorted(libs.items(), key=lambda kv: kv[0][1]):
        deps = deps_for(variant)
        if deps in warmed:
            continue
        warmed.add(deps)
        d = os.path.dirname(os.path.dirname(lib))
        run(["cargo", "check", "--offline", "-q"], cwd=d, env=e)
        run(["cargo", "+nightly", "check", "--offline", "-q"], cwd=d, env=nightly(e))
    return libs, table


EXPAND_RE = re.compile(r"time:\s+([0-9.]+);.*\bexpand_crate\s*$", re.M)
TOTAL_RE = re.compile(r"time:\s+([0-9.]+);.*\btotal\s*$", re.M)


def check_once(lib, e):
    touch(lib)
    d = os.path.dirname(os.path.dirname(lib))
    seconds, _, _ = run(["cargo", "check", "--offline", "-q"], cwd=d, env=e)
    return seconds


def time_passes_once(lib, e):
    touch(lib)
    d = os.path.dirname(os.path.dirname(lib))
    seconds, _, err = run(["cargo", "+nightly", "rustc", "--offline", "-q", "--lib", "--profile", "check", "--",
                           "-Z", "time-passes"], cwd=d, env=nightly(e))
    m = EXPAND_RE.search(err)
    if not m:
        raise RuntimeError("no expand_crate line in -Z time-passes output of %s:\n%s" % (d, err[-3000:]))
    total = TOTAL_RE.search(err)
    return float(m.group(1)), seconds, float(total.group(1)) if total else None


def measure(scratch, sizes, reps, tools, stable_check):
    """Every variant once per repetition: the nightly check with -Z
    time-passes (its wall time and expand_crate) and, with `stable_check`,
    the stable `cargo check` before it."""
    libs, table = prepare(scratch, sizes, tools)
    e = env(scratch, table)
    check = {k: [] for k in libs}
    expand = {k: [] for k in libs}
    nightly_wall = {k: [] for k in libs}
    for rep in range(reps):
        for n in sizes:
            for variant in VARIANTS:
                key = (variant, n)
                if stable_check:
                    check[key].append(check_once(libs[key], e))
                exp, wall, _ = time_passes_once(libs[key], e)
                expand[key].append(exp)
                nightly_wall[key].append(wall)
                log("expansion rep %d %s N=%d: check %s, nightly check %.2f s, expand_crate %.3f s" % (
                    rep + 1, variant, n, "%.2f s" % check[key][-1] if stable_check else "-", wall, exp))
    sizes_of = {"%s-%d" % k: os.path.getsize(lib) for k, lib in libs.items()}
    out = {
        "sizes": list(sizes),
        "expand_crate": {"%s-%d" % k: v for k, v in expand.items()},
        "nightly_wall": {"%s-%d" % k: v for k, v in nightly_wall.items()},
        "source_bytes": sizes_of,
    }
    if stable_check:
        out["check"] = {"%s-%d" % k: v for k, v in check.items()}
    return out


def per_item(samples, variant, baseline, n):
    """Per-item cost in µs, (variant - baseline) / n, paired by repetition."""
    a = samples["%s-%d" % (variant, n)]
    b = samples["%s-%d" % (baseline, n)]
    return summary([(x - y) / n * 1e6 for x, y in zip(a, b)])


def decode_modes(scratch, n, reps, table):
    """The bridge crate handing its tokens to rustc with runs of call-site
    tokens as text, one tree at a time, as one text, and not at all; the
    per-group way (the adapter's) is the `bridge` variant itself."""
    lib = os.path.join(crate_dir(scratch, "bridge", n), "src", "lib.rs")
    out = {"runs": [], "single": [], "text": [], "empty": []}
    for _ in range(reps):
        for mode in out:
            e = env(scratch, table)
            e["TESSERA_BRIDGE_DECODE"] = mode
            exp, _, _ = time_passes_once(lib, e)
            out[mode].append(exp)
    return out


GENERATED = (("ours", "plain"), ("serde", "serde_plain"), ("zerocopy", "zerocopy_plain"),
             ("bytecheck", "bytecheck_plain"))


def generated_sizes(scratch, n, table):
    """Bytes of rustc's own pretty-printed expansion (`-Z unpretty=expanded`)
    of each crate, so that every macro's output is measured the same way."""
    e = nightly(env(scratch, table))
    out = {}
    for pair in GENERATED:
        for variant in pair:
            d = crate_dir(scratch, variant, n)
            touch(os.path.join(d, "src", "lib.rs"))
            _, text, _ = run(["cargo", "+nightly", "rustc", "--offline", "-q", "--lib", "--profile", "check", "--",
                              "-Z", "unpretty=expanded"], cwd=d, env=e)
            out[variant] = len(text.encode())
    return {"n": n, "bytes": out}
