"""Clean builds: tessera-derive (its C++ core included) against syn alone and
the syn-based derive crates, from an empty target directory, at -j2 and at
cargo's default job count, in the dev profile and with optimised build
dependencies."""

import json
import os
import re
import resource
import shutil

import projects
from common import log, run, summary

THINGS = ("tessera-derive", "syn", "serde_derive", "zerocopy-derive", "bytecheck_derive")
PROFILES = ("dev", "opt-build-deps")
JOBS = ("2", "default")


def project_dir(scratch, thing, profile):
    return os.path.join(scratch, "clean", "%s-%s" % (thing, profile))


def prepare(scratch):
    ours = projects.packaged_derive_dep(scratch)
    for thing in THINGS:
        for profile in PROFILES:
            d = project_dir(scratch, thing, profile)
            deps = ours if thing == "tessera-derive" else projects.PEER_DEPS[thing]
            extra = projects.OPT_BUILD_DEPS if profile == "opt-build-deps" else ""
            projects.make(d, "clean_" + re.sub(r"\W", "_", thing), deps, "", extra)
            run(["cargo", "generate-lockfile", "--offline"], cwd=d)


def build_once(scratch, thing, profile, jobs, timings=True):
    d = project_dir(scratch, thing, profile)
    target = os.path.join(d, "target")
    shutil.rmtree(target, ignore_errors=True)
    cmd = ["cargo", "build", "--offline"]
    if jobs != "default":
        cmd += ["-j", jobs]
    if timings:
        cmd.append("--timings")
    before = cpu_of_children()
    seconds, _, _ = run(cmd, cwd=d, env={"CARGO_TARGET_DIR": target, "CARGO_INCREMENTAL": "0"})
    return seconds, cpu_of_children() - before, target


def cpu_of_children():
    """User + system seconds of every finished child process and what it
    waited for: cargo, rustc, the build scripts and their compilers."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def unit_times(target):
    """cargo's --timings report: (unit, seconds) per compiled unit."""
    path = os.path.join(target, "cargo-timings", "cargo-timing.html")
    with open(path) as f:
        html = f.read()
    m = re.search(r"const UNIT_DATA = (\[.*?\]);\s*const", html, re.S)
    units = json.loads(m.group(1))
    return [("%s %s%s" % (u["name"], u["version"], u["target"]), u["duration"]) for u in units]


def measure(scratch, reps):
    """Interleaved: every (thing, profile, jobs) once per repetition."""
    prepare(scratch)
    combos = [(t, p, j) for j in JOBS for p in PROFILES for t in THINGS]
    samples = {c: [] for c in combos}
    cpu = {c: [] for c in combos}
    steps = {c: [] for c in combos}
    for rep in range(reps):
        for combo in combos:
            seconds, cpu_seconds, target = build_once(scratch, *combo)
            samples[combo].append(seconds)
            cpu[combo].append(cpu_seconds)
            steps[combo].append(unit_times(target))
            log("clean build rep %d %s: %.2f s (CPU %.2f s)" % (rep + 1, "/".join(combo), seconds, cpu_seconds))
    out = []
    for (thing, profile, jobs), s in samples.items():
        c = cpu[(thing, profile, jobs)]
        out.append({"thing": thing, "profile": profile, "jobs": jobs, "samples": s, "summary": summary(s),
                    "cpu_samples": c, "cpu_summary": summary(c), "steps": steps[(thing, profile, jobs)]})
    return {"builds": out}
