#!/usr/bin/env python3
"""`make bench`: what the tessera macros cost a user's build, measured in one
interleaved run, written to bench/RESULTS.md (raw samples beside the scratch
projects, in results.json). See bench/README.md."""

import argparse
import json
import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))

import analysis  # noqa: E402
import clean_build  # noqa: E402
import core  # noqa: E402
import expansion  # noqa: E402
import instructions  # noqa: E402
import machine  # noqa: E402
import probe  # noqa: E402
import report  # noqa: E402
import runtime  # noqa: E402
from common import REPO, load_average, log, run  # noqa: E402

SECTIONS = ("core", "runtime", "instructions", "expansion", "probe", "clean", "analysis")


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--reps", type=int, default=int(os.environ.get("BENCH_REPS", "2")),
                   help="repetitions of every timed command (default 2, env BENCH_REPS)")
    p.add_argument("--build-reps", type=int, default=None,
                   help="repetitions of the clean builds (default: --reps)")
    p.add_argument("--stable-check", action="store_true",
                   help="also time stable `cargo check` of every expansion crate (adds about half the section's time)")
    p.add_argument("--sizes", default="500,2000", help="item counts of the expansion crates")
    p.add_argument("--sections", default=",".join(SECTIONS), help="comma-separated subset of " + ",".join(SECTIONS))
    p.add_argument("--scratch", default=os.path.join(REPO, "build-bench-scratch"),
                   help="where the generated projects and target directories go (git-ignored)")
    p.add_argument("--instr-items", type=int, default=50,
                   help="items per crate of the instruction counts (default 50)")
    p.add_argument("--instr-jobs", type=int, default=max(1, min(12, (os.cpu_count() or 2) // 2)),
                   help="crates whose instructions are counted side by side (default: half the cores, at most 12)")
    p.add_argument("--elements", type=int, default=1_000_000, help="elements of the run-time containers")
    p.add_argument("--out", default=os.path.join(REPO, "bench", "RESULTS.md"))
    p.add_argument("--render-only", action="store_true", help="rewrite RESULTS.md from the last results.json")
    p.add_argument("--update", action="store_true",
                   help="measure only --sections and keep the other sections of the last results.json")
    args = p.parse_args()

    os.makedirs(args.scratch, exist_ok=True)
    raw = os.path.join(args.scratch, "results.json")
    if args.render_only:
        with open(raw) as f:
            results = json.load(f)
    elif args.update:
        with open(raw) as f:
            previous = json.load(f)
        results = update(previous, measure(args, raw), args.sections)
        save(results, raw)
    else:
        results = measure(args, raw)
    with open(args.out, "w") as f:
        f.write(report.render(results))
    log("wrote %s (raw samples in %s)" % (args.out, raw))


# The keys of the results each section writes.
SECTION_KEYS = {"expansion": ("expansion", "decode_modes", "generated")}


def update(previous, fresh, sections):
    """`previous` with the sections of `fresh` in place of its own; the report
    says when and at which commit each replaced section was measured."""
    _, commit, _ = run(["git", "-C", REPO, "rev-parse", "--short", "HEAD"], check=False)
    for section in [s for s in sections.split(",") if s]:
        for key in SECTION_KEYS.get(section, (section,)):
            if key in fresh:
                previous[key] = fresh[key]
        previous["loads"][section] = fresh["loads"][section]
        previous.setdefault("updated", {})[section] = {"date": fresh["machine"]["date"],
                                                       "commit": commit.strip() or "?"}
    return previous


def save(results, raw):
    with open(raw, "w") as f:
        json.dump(results, f, indent=1)


def measure(args, raw):
    """Runs the sections in order; the results so far are saved after each."""
    sections = [s for s in args.sections.split(",") if s]
    build_reps = args.build_reps or args.reps
    log("sections %s, %d repetitions (%d of the clean builds)" % (",".join(sections), args.reps, build_reps))
    started = time.time()
    results = {"machine": machine.describe(), "reps": args.reps, "build_reps": build_reps, "loads": {}}

    def note_load(section):
        save(results, raw)
        results["loads"][section] = load_average()

    log("building the C++ core, the expander and the benchmark (Release)")
    tools = core.build_tools(args.scratch)
    if "core" in sections:
        note_load("core")
        results["core"] = core.measure(tools, max(args.reps, 5))
    if "runtime" in sections:
        note_load("runtime")
        results["runtime"] = runtime.measure(args.scratch, args.elements, 21)
    if "instructions" in sections:
        note_load("instructions")
        results["instructions"] = instructions.measure(args.scratch, args.instr_items, args.instr_jobs)
    if "expansion" in sections:
        sizes = [int(s) for s in args.sizes.split(",")]
        note_load("expansion")
        results["expansion"] = expansion.measure(args.scratch, sizes, args.reps, tools, args.stable_check)
        results["decode_modes"] = {"n": min(sizes), "samples": expansion.decode_modes(
            args.scratch, min(sizes), args.reps, os.path.join(args.scratch, "expand", "table.bin"))}
        results["generated"] = expansion.generated_sizes(args.scratch, min(sizes),
                                                         os.path.join(args.scratch, "expand", "table.bin"))
    if "probe" in sections:
        note_load("probe")
        results["probe"] = probe.measure(args.scratch, min(int(s) for s in args.sizes.split(",")), args.reps)
    if "clean" in sections:
        note_load("clean")
        results["clean"] = clean_build.measure(args.scratch, build_reps)
    if "analysis" in sections:
        note_load("analysis")
        results["analysis"] = analysis.measure(args.scratch, build_reps, results.get("clean"))
    note_load("end")
    results["minutes"] = (time.time() - started) / 60
    save(results, raw)
    return results


if __name__ == "__main__":
    main()
