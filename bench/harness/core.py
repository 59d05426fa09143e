"""The C++ core alone: builds it (Release, with the Google Benchmark of
bench/core_bench.cpp), the expander and the expansion-table tool."""

import json
import os

from common import REPO, run


def build_tools(scratch):
    build = os.path.join(scratch, "cmake-release")
    run(["cmake", "-S", REPO, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release", "-DTESSERA_BENCH=ON",
         "-DTESSERA_TESTS=OFF"])
    run(["cmake", "--build", build, "--target", "tessera_core", "tessera-expand", "tessera_bench"])
    table_tool = os.path.join(build, "expansion_table")
    run(["g++", "-std=c++20", "-O2", "-Wall", "-Wextra", "-I", REPO,
         os.path.join(REPO, "bench", "tools", "expansion_table.cpp"), os.path.join(build, "libtessera_core.a"),
         "-o", table_tool])
    return {
        "build": build,
        "tessera_expand": os.path.join(build, "tessera-expand"),
        "tessera_bench": os.path.join(build, "tessera_bench"),
        "expansion_table": table_tool,
    }


def measure(tools, reps):
    """Google Benchmark's own repetitions; median, min and max over them."""
    _, out, _ = run([tools["tessera_bench"], "--benchmark_format=json", "--benchmark_repetitions=%d" % reps,
                     "--benchmark_min_time=0.2"])
    data = json.loads(out)
    rows = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        unit = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        row = rows.setdefault(name, {"us_per_item": [], "tokens_per_s": []})
        row["us_per_item"].append(b["real_time"] * unit)
        row["tokens_per_s"].append(b.get("tokens/s", 0.0))
    return {"context": data.get("context", {}), "benchmarks": rows}
