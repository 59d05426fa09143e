"""Where a clean build of tessera-derive spends its time: each C++ compile of
the core as cargo runs it (through a timing compiler wrapper), the share of
the standard headers, and single-TU ("unity") builds of the core, both as a
bare compile and as a cargo build of a scratch copy of the crate."""

import os
import re
import shutil
import stat
import subprocess
from concurrent.futures import ThreadPoolExecutor

import projects
from common import REPO, log, run, summary, write

WRAPPER = """#!/bin/sh
start=$(date +%s%N)
"$TESSERA_REAL_CXX" "$@"
status=$?
end=$(date +%s%N)
echo "$start $end $*" >> "$TESSERA_CXX_LOG"
exit $status
"""


def core_sources():
    with open(os.path.join(REPO, "sources.txt")) as f:
        return [l.strip() for l in f if l.strip() and not l.startswith("#")]


def std_headers():
    """Every standard header the core's sources and headers include."""
    found = set()
    for base in ("syntax", "macros", os.path.join("adapters", "abi")):
        for dirpath, dirnames, files in os.walk(os.path.join(REPO, base)):
            for f in files:
                if f.endswith((".h", ".cpp")):
                    with open(os.path.join(dirpath, f)) as src:
                        found.update(re.findall(r"^#include <([\w./]+)>", src.read(), re.M))
    return sorted(found)


def wrapped_build(scratch, jobs="2"):
    """A clean cargo build of tessera-derive (dev profile) whose C++ compiles
    go through a wrapper that logs each one's wall time and arguments."""
    d = os.path.join(scratch, "analysis", "wrapped")
    projects.make(d, "wrapped_build", projects.packaged_derive_dep(scratch), "")
    wrapper = os.path.join(d, "cxx-wrapper.sh")
    write(wrapper, WRAPPER)
    os.chmod(wrapper, os.stat(wrapper).st_mode | stat.S_IEXEC)
    logfile = os.path.join(d, "cxx.log")
    if os.path.exists(logfile):
        os.remove(logfile)
    target = os.path.join(d, "target")
    shutil.rmtree(target, ignore_errors=True)
    real = shutil.which(os.environ.get("CXX", "c++"))
    seconds, _, _ = run(["cargo", "build", "--offline", "-j", jobs], cwd=d,
                        env={"CARGO_TARGET_DIR": target, "CARGO_INCREMENTAL": "0", "CXX": wrapper,
                             "TESSERA_REAL_CXX": real, "TESSERA_CXX_LOG": logfile})
    # The build script's compiles of its unity files; other calls (a
    # `--version` probe) are left out.
    compiles = []
    with open(logfile) as f:
        for line in f:
            start, end, args = line.rstrip("\n").split(" ", 2)
            src = next((a for a in args.split() if a.endswith(".cpp")), None)
            if src is None:
                continue
            with open(src) as unit:
                included = unit.read().count("#include")
            compiles.append({"source": os.path.basename(src), "sources": included, "lines": preprocessed_lines(src),
                             "start": int(start), "end": int(end), "seconds": (int(end) - int(start)) / 1e9,
                             "args": args})
    flags = [a for a in compiles[0]["args"].split() if a.startswith(("-O", "-g", "-std", "-f"))] if compiles else []
    starts = [c["start"] for c in compiles] + [c["end"] for c in compiles]
    span = (max(starts) - min(starts)) / 1e9 if starts else 0.0
    return {"build_seconds": seconds, "compiles": compiles, "flags": flags, "compile_span_seconds": span,
            "real_cxx": real}


def compile_seconds(source, opt, out, extra=()):
    seconds, _, _ = run(["c++", "-std=c++20", "-fno-exceptions", "-fno-rtti", "-Wno-subobject-linkage", opt, "-I", REPO,
                         "-c", source, "-o", out] + list(extra))
    return seconds


def preprocessed_lines(source):
    proc = subprocess.run(["c++", "-std=c++20", "-I", REPO, "-E", "-P", source], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True)
    return proc.stdout.count("\n")


def unity_file(path, sources):
    write(path, "".join('#include "%s"\n' % os.path.join(REPO, s) for s in sources))
    return path


def bare_compiles(scratch, reps):
    """Unity TUs at -O0/-Og/-O1/-O2, two unity halves in parallel (at -Og, as a debug build compiles), and a TU of
    only the standard headers the core uses, against nothing else running."""
    d = os.path.join(scratch, "analysis", "unity")
    os.makedirs(d, exist_ok=True)
    sources = core_sources()
    whole = unity_file(os.path.join(d, "unity.cpp"), sources)
    half = (len(sources) + 1) // 2
    halves = [unity_file(os.path.join(d, "unity_a.cpp"), sources[:half]),
              unity_file(os.path.join(d, "unity_b.cpp"), sources[half:])]
    headers = os.path.join(d, "std_headers.cpp")
    write(headers, "".join("#include <%s>\n" % h for h in std_headers()))
    cases = {"unity -O0": [], "unity -Og": [], "unity -O1": [], "unity -O2": [], "2 unity halves -Og (2 at once)": [],
             "std headers only -Og": []}
    for _ in range(reps):
        for opt in ("-O0", "-Og", "-O1", "-O2"):
            cases["unity " + opt].append(compile_seconds(whole, opt, os.path.join(d, "unity.o")))
        with ThreadPoolExecutor(2) as pool:
            import time
            start = time.perf_counter()
            list(pool.map(lambda s: compile_seconds(s, "-Og", s + ".o"), halves))
            cases["2 unity halves -Og (2 at once)"].append(time.perf_counter() - start)
        cases["std headers only -Og"].append(compile_seconds(headers, "-Og", headers + ".o"))
    with ThreadPoolExecutor(8) as pool:
        lines = dict(zip(sources, pool.map(lambda s: preprocessed_lines(os.path.join(REPO, s)), sources)))
    return {"cases": {k: summary(v) for k, v in cases.items()}, "preprocessed_lines": lines,
            "std_headers": std_headers(), "unity_lines": preprocessed_lines(whole),
            "std_headers_lines": preprocessed_lines(headers)}


def unity_crate(scratch, name, chunks):
    """A scratch copy of tessera-derive whose source list is `chunks` unity
    files. The crate's own build script and adapter are used unchanged
    (through symbolic links); only sources.txt differs."""
    d = os.path.join(scratch, "analysis", name)
    os.makedirs(d, exist_ok=True)
    for link in ("syntax", "macros", "adapters"):
        p = os.path.join(d, link)
        if not os.path.islink(p):
            os.symlink(os.path.join(REPO, link), p)
    sources = core_sources()
    size = (len(sources) + chunks - 1) // chunks
    names = []
    for i in range(chunks):
        n = "unity_%d.cpp" % i
        write(os.path.join(d, n), "".join('#include "%s"\n' % s for s in sources[i * size:(i + 1) * size]))
        names.append(n)
    write(os.path.join(d, "sources.txt"), "\n".join(names) + "\n")
    write(os.path.join(d, "Cargo.toml"),
          '[package]\nname = "tessera-derive"\nversion = "0.1.0"\nedition = "2021"\nbuild = "adapters/rustc/build.rs"\n'
          '\n[lib]\npath = "adapters/rustc/lib.rs"\nproc-macro = true\n\n[workspace]\n')
    user = os.path.join(scratch, "analysis", name + "-user")
    projects.make(user, "user_of_" + name.replace("-", "_"), 'tessera-derive = { path = "%s" }\n' % d, "")
    run(["cargo", "generate-lockfile", "--offline"], cwd=user)
    return user


def unity_cargo_builds(scratch, reps, clean=None):
    """Clean cargo builds at -j2 (dev): one unity TU and two unity TUs; the
    crate as it is comes from the clean-build section when that ran."""
    as_is = "as is (%d sources in the build script's unity files)" % len(core_sources())
    users = {"1 unity TU": unity_crate(scratch, "unity-1", 1), "2 unity TUs": unity_crate(scratch, "unity-2", 2)}
    samples = {k: [] for k in users}
    if clean:
        samples[as_is] = next(b["samples"] for b in clean["builds"]
                              if (b["thing"], b["profile"], b["jobs"]) == ("tessera-derive", "dev", "2"))
    else:
        users[as_is] = os.path.join(scratch, "clean", "tessera-derive-dev")
        samples[as_is] = []
    for _ in range(reps):
        for label, d in users.items():
            target = os.path.join(d, "target")
            shutil.rmtree(target, ignore_errors=True)
            seconds, _, _ = run(["cargo", "build", "--offline", "-j", "2"], cwd=d,
                                env={"CARGO_TARGET_DIR": target, "CARGO_INCREMENTAL": "0"})
            samples[label].append(seconds)
            log("unity cargo build %s: %.2f s" % (label, seconds))
    order = [as_is, "1 unity TU", "2 unity TUs"]
    return {k: {"samples": samples[k], "summary": summary(samples[k])} for k in order}


def measure(scratch, reps, clean=None):
    return {"wrapped": wrapped_build(scratch), "bare": bare_compiles(scratch, reps),
            "unity_cargo": unity_cargo_builds(scratch, reps, clean)}
