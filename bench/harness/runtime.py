"""The generated code at run time: bench/runtime, a release binary."""

import os

from common import REPO, run

# Runs of each building case (push then collect, alternating).
BUILD_RUNS = 7


def measure(scratch, elements, runs):
    crate = os.path.join(REPO, "bench", "runtime")
    target = os.path.join(scratch, "runtime-target")
    run(["cargo", "build", "--offline", "--release", "-q"], cwd=crate, env={"CARGO_TARGET_DIR": target})
    _, out, _ = run([os.path.join(target, "release", "tessera-runtime-bench"), str(elements), str(runs),
                     str(BUILD_RUNS)])
    rows = {}
    builds = {}
    for line in out.splitlines():
        fields = line.split("\t")
        if fields[0] == "build":
            _, name, count, push, collect, ratio, lo, hi = fields
            builds[name] = {"elements": int(count), "push_ns": float(push), "collect_ns": float(collect),
                            "ratio": float(ratio), "ratio_min": float(lo), "ratio_max": float(hi)}
            continue
        name, size, median, lo, hi = fields
        rows[name] = {"bytes": int(size), "median_ns": float(median), "min_ns": float(lo), "max_ns": float(hi)}
    return {"elements": elements, "runs": runs, "build_runs": BUILD_RUNS, "cases": rows, "builds": builds}
