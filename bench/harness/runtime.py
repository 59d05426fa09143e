"""The generated code at run time: bench/runtime, a release binary."""

import os

from common import REPO, run


def measure(scratch, elements, runs):
    crate = os.path.join(REPO, "bench", "runtime")
    target = os.path.join(scratch, "runtime-target")
    run(["cargo", "build", "--offline", "--release", "-q"], cwd=crate, env={"CARGO_TARGET_DIR": target})
    _, out, _ = run([os.path.join(target, "release", "tessera-runtime-bench"), str(elements), str(runs)])
    rows = {}
    for line in out.splitlines():
        name, size, median, lo, hi = line.split("\t")
        rows[name] = {"bytes": int(size), "median_ns": float(median), "min_ns": float(lo), "max_ns": float(hi)}
    return {"elements": elements, "runs": runs, "cases": rows}
