"""Instructions rustc spends on the generated code: crates of N items of one
kind (and the mix of all five), with the macro and without it, ours and the
peers' on the same user items, for `cargo check` and for a dev build. The
rustc command of the measured crate runs under valgrind's cachegrind
(instruction counts only, `--cache-sim=no`): the count is the same from run
to run whatever else the machine does, so one run of each crate is enough."""

import os
import re
import stat
from concurrent.futures import ThreadPoolExecutor

import items
import projects
from expansion import deps_for
from common import log, run, touch, write

GROUPS = items.KINDS + ("mix",)
# Each measured variant and the crate of the same items without the macro.
PAIRS = (("ours", "plain"), ("serde", "serde_plain"), ("zerocopy", "zerocopy_plain"),
         ("bytecheck", "bytecheck_plain"))
MODES = ("check", "build")

# Runs rustc under cachegrind for the measured crates (named `instr_...`)
# and as is for their dependencies.
WRAPPER = """#!/bin/sh
rustc="$1"; shift
case " $* " in
  *" --crate-name instr_"*)
    exec valgrind --tool=cachegrind --cache-sim=no --log-file=/dev/null \\
      --cachegrind-out-file="$TESSERA_INSTR_OUT" "$rustc" "$@";;
esac
exec "$rustc" "$@"
"""

SUMMARY_RE = re.compile(r"^summary:\s+(\d+)", re.M)


def indices(group, n):
    """Item numbers of a group: every item of one kind, or the first n."""
    if group == "mix":
        return list(range(n))
    k = items.KINDS.index(group)
    return [i * len(items.KINDS) + k for i in range(n)]


def crate_dir(scratch, group, variant):
    return os.path.join(scratch, "instr", group, variant)


def target_dir(scratch, group, mode):
    return os.path.join(scratch, "instr", "target-%s-%s" % (group, mode))


def measure_one(scratch, wrapper, group, variant, mode):
    """The instruction count of the crate's own rustc command; its
    dependencies are built on the way, outside the count."""
    d = crate_dir(scratch, group, variant)
    out = os.path.join(d, "cachegrind-%s.out" % mode)
    if os.path.exists(out):
        os.remove(out)
    touch(os.path.join(d, "src", "lib.rs"))
    env = {"CARGO_TARGET_DIR": target_dir(scratch, group, mode), "CARGO_INCREMENTAL": "0",
           "RUSTC_WRAPPER": wrapper, "TESSERA_INSTR_OUT": out}
    run(["cargo", "check" if mode == "check" else "build", "--offline", "-q"], cwd=d, env=env)
    with open(out) as f:
        m = SUMMARY_RE.search(f.read())
    if not m:
        raise RuntimeError("no instruction count for %s %s %s" % (group, variant, mode))
    return int(m.group(1))


def measure(scratch, n, jobs):
    """Instruction counts of every group, variant and mode. Each group and
    mode has a target directory of its own, so that `jobs` of them run side
    by side (counts do not depend on the machine's load)."""
    wrapper = os.path.join(scratch, "instr", "rustc-wrapper.sh")
    write(wrapper, WRAPPER)
    os.chmod(wrapper, os.stat(wrapper).st_mode | stat.S_IXUSR)
    variants = [v for pair in PAIRS for v in pair]
    for group in GROUPS:
        for variant in variants:
            source = "#![allow(warnings)]\n" + items.crate_source(variant, n, indices(group, n))
            projects.make(crate_dir(scratch, group, variant), "instr_%s_%s" % (group, variant), deps_for(variant),
                          source)

    def measure_target(group_mode):
        group, mode = group_mode
        counts = {}
        for v in variants:
            counts["%s/%s/%s" % (group, v, mode)] = c = measure_one(scratch, wrapper, group, v, mode)
            log("instructions %s %s %s: %.1f M" % (group, v, mode, c / 1e6))
        return counts

    out = {"n": n, "counts": {}}
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for counts in pool.map(measure_target, [(g, m) for m in MODES for g in GROUPS]):
            out["counts"].update(counts)
    return out


def per_item(result, group, variant, mode):
    """M instructions per item: (variant - its baseline) / n."""
    baseline = dict(PAIRS)[variant]
    c = result["counts"]
    return (c["%s/%s/%s" % (group, variant, mode)] - c["%s/%s/%s" % (group, baseline, mode)]) / result["n"] / 1e6
