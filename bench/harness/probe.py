"""Where one macro call's time goes inside rustc: a scratch copy of
tessera-derive whose adapter times each call and the core within it, used by
a copy of the `ours` expansion crate. The copy differs from the real crate
only by two timing wrappers (the real adapter carries no timing code)."""

import os
import shutil
import statistics

import expansion
import items
import projects
from common import REPO, log, run, summary, touch, write

MACROS = ("derive(ULE)", "derive(VarULE)", "make_ule", "make_varule")

# Appended to the copied adapters/rustc/lib.rs, whose `expand` and `call_core`
# are renamed to the `_untimed` names below.
TIMING = r'''
// ---- benchmark probe (added by bench/harness/probe.py) ----

thread_local! {
    static CORE_NANOS: std::cell::Cell<u128> = const { std::cell::Cell::new(0) };
}

fn call_core(mac: Macro, attr: &[u8], item: &[u8]) -> CoreAnswer {
    let start = std::time::Instant::now();
    let answer = call_core_untimed(mac, attr, item);
    CORE_NANOS.with(|n| n.set(start.elapsed().as_nanos()));
    answer
}

fn expand(mac: Macro, attr: TokenStream, item: TokenStream) -> TokenStream {
    let start = std::time::Instant::now();
    let out = expand_untimed(mac, attr, item);
    let total = start.elapsed().as_nanos();
    let core = CORE_NANOS.with(|n| n.get());
    if let Some(path) = std::env::var_os("TESSERA_PROBE_OUT") {
        use std::io::Write;
        let mut f = std::fs::OpenOptions::new().create(true).append(true).open(path).expect("probe file");
        writeln!(f, "{} {} {}", mac as u32, total, core).expect("probe write");
    }
    out
}
'''


def copy_crate(dst):
    """The proc-macro crate and the runtime, as a workspace of their own."""
    if os.path.exists(dst):
        shutil.rmtree(dst)
    os.makedirs(dst)
    for name in ("syntax", "macros", "adapters", "runtime"):
        shutil.copytree(os.path.join(REPO, name), os.path.join(dst, name),
                        ignore=shutil.ignore_patterns("target", "*.o"))
    for name in ("sources.txt", "Cargo.lock"):
        shutil.copy(os.path.join(REPO, name), dst)
    with open(os.path.join(REPO, "Cargo.toml")) as f:
        manifest = f.read()
    members = [line for line in manifest.splitlines() if line.startswith("members = ")]
    if len(members) != 1:
        raise RuntimeError("cannot find the workspace members line of Cargo.toml")
    write(os.path.join(dst, "Cargo.toml"), manifest.replace(members[0], 'members = [".", "runtime"]'))
    lib = os.path.join(dst, "adapters", "rustc", "lib.rs")
    with open(lib) as f:
        text = f.read()
    for name in ("expand", "call_core"):
        anchor = "\nfn %s(" % name
        if text.count(anchor) != 1:
            raise RuntimeError("adapters/rustc/lib.rs has no single `fn %s(` to time" % name)
        text = text.replace(anchor, "\nfn %s_untimed(" % name)
    write(lib, text + TIMING)


def measure(scratch, n, reps):
    """`reps` checks of the N-item `ours` crate against the probed copy, in
    the dev profile and with optimised build dependencies; every call's total
    and core time in µs, by macro."""
    root = os.path.join(scratch, "probe")
    crate = os.path.join(root, "tessera-derive")
    copy_crate(crate)
    source = expansion.CRATE_HEADER + items.crate_source("ours", n)
    dep = 'tessera = { path = "%s" }\n' % os.path.join(crate, "runtime")
    out = {"n": n}
    for profile, extra in (("dev", ""), ("opt-build-deps", projects.OPT_BUILD_DEPS)):
        d = os.path.join(root, "ours-%s" % profile)
        lib = projects.make(d, "probe_%d" % n, dep, source, extra)
        e = {"CARGO_TARGET_DIR": os.path.join(root, "target-%s" % profile), "CARGO_INCREMENTAL": "0"}
        run(["cargo", "check", "--offline", "-q"], cwd=d, env=e)  # dependencies, untimed
        record = os.path.join(root, "calls-%s.txt" % profile)
        if os.path.exists(record):
            os.remove(record)
        for rep in range(reps):
            touch(lib)
            run(["cargo", "check", "--offline", "-q"], cwd=d, env=dict(e, TESSERA_PROBE_OUT=record))
            log("probe %s rep %d done" % (profile, rep + 1))
        calls = {}
        with open(record) as f:
            for line in f:
                mac, total, core = (int(x) for x in line.split())
                calls.setdefault(MACROS[mac], []).append((total / 1e3, core / 1e3))
        out[profile] = calls
    return out


def render(r):
    p = r.get("probe")
    if not p:
        return []
    lines = ["### Inside rustc: where one macro call's time goes", "",
             "The N = %d `ours` crate checked against a scratch copy of tessera-derive whose adapter times "
             "each call (bench/harness/probe.py), every call of %d checks, µs per call, median (min–max). "
             "`core`: the C++ call (`tessera_expand`, answer included); `adapter`: the rest, flattening "
             "rustc's input and building rustc's tokens from the answer. The core benchmark below runs the "
             "same kind of call warm, again and again; inside rustc its caches are cold." % (p["n"], r["reps"]),
             "", "| profile | macro | calls | total | core | adapter |", "|---|---|---|---|---|---|"]
    for profile in ("dev", "opt-build-deps"):
        for mac in MACROS:
            calls = p[profile].get(mac)
            if not calls:
                continue
            total = summary([t for t, _ in calls])
            core = summary([c for _, c in calls])
            adapter = summary([t - c for t, c in calls])
            lines.append("| %s | %s | %d | %s | %s | %s |" % (
                profile, mac, len(calls), fmt(total), fmt(core), fmt(adapter)))
    lines += ["", "All calls together, per item (µs): the macro time that rustc's `expand_crate` figures above "
              "contain, besides rustc's own work on the returned tokens.", "",
              "| profile | total | core | adapter |", "|---|---|---|---|"]
    for profile in ("dev", "opt-build-deps"):
        calls = [c for mac in MACROS for c in p[profile].get(mac, [])]
        items = p["n"] * r["reps"]
        total = sum(t for t, _ in calls) / items
        core = sum(c for _, c in calls) / items
        lines.append("| %s | %.0f | %.0f | %.0f |" % (profile, total, core, total - core))
    lines.append("")
    lines += split_of_expansion(r, p)
    return lines


def split_of_expansion(r, p):
    """The core's share of the macro calls' time (one run, robust), set
    beside the per-item expand_crate cost of `ours` over `pasted` (another
    run, with its own noise), which also holds rustc's work on the tokens."""
    calls = [c for mac in MACROS for c in p["dev"].get(mac, [])]
    items = p["n"] * r["reps"]
    total = sum(t for t, _ in calls) / items
    core = sum(c for _, c in calls) / items
    text = ("In the dev profile the C++ core takes %.0f%% of the macro calls' time (%.0f of %.0f µs per item); "
            "the rest is the adapter and rustc's proc-macro bridge building the tokens, so a core that cost "
            "nothing would save at most %.0f µs per item." % (100 * core / total, core, total, core))
    e = r.get("expansion")
    key = "ours-%d" % p["n"]
    if e and key in e["expand_crate"]:
        ours = statistics.median(e["expand_crate"][key])
        pasted = statistics.median(e["expand_crate"]["pasted-%d" % p["n"]])
        text += (" For comparison, `ours` costs %.0f µs per item over `pasted` in `expand_crate` above (N = %d, "
                 "difference of the medians), which besides the calls holds rustc parsing the returned tokens "
                 "(`pasted` is parsed before `expand_crate`); the two figures come from separate runs." % (
                     (ours - pasted) / p["n"] * 1e6, p["n"]))
    return [text, ""]


def fmt(s):
    return "%.0f (%.0f–%.0f)" % (s["median"], s["min"], s["max"])
