"""Renders results.json as bench/RESULTS.md. Every figure printed here is a
measured sample or a median, minimum, maximum or ratio computed from them."""

import statistics

import instructions
import probe
from common import summary

PEERS = ("syn", "serde_derive", "zerocopy-derive", "bytecheck_derive")
DERIVE_PEERS = ("serde_derive", "zerocopy-derive", "bytecheck_derive")
EXPAND_PEERS = ("serde", "zerocopy", "bytecheck")


def fmt_s(s, digits=2):
    if not s:
        return "—"
    f = "%%.%df" % digits
    return (f + " (" + f + "–" + f + ")") % (s["median"], s["min"], s["max"])


def med(samples):
    return statistics.median(samples) if samples else float("nan")


def ratio_summary(a, b):
    """Ratios a/b paired by repetition."""
    return summary([x / y for x, y in zip(a, b) if y])


def verdict(ok):
    return "met" if ok else "**missed**"


def load_text(load):
    return "%.1f / %.1f / %.1f" % tuple(load) if load else "?"


def machine_section(r):
    m = r["machine"]
    lines = ["## Machine", "",
             "| | |", "|---|---|",
             "| date | %s |" % m["date"],
             "| CPU | %s |" % m["cpu"],
             "| cores | %s |" % m["cores"],
             "| memory | %s |" % m["memory"],
             "| kernel | %s |" % m["kernel"],
             "| rustc | %s |" % m["rustc"],
             "| cargo | %s |" % m["cargo"],
             "| nightly (for -Z time-passes) | %s |" % m["rustc_nightly"],
             "| C++ compiler | %s |" % m["gcc"],
             "| repetitions | %d per cargo check / time-passes figure, %d per clean build |" % (
                 r["reps"], r["build_reps"]),
             "| whole run | %.1f minutes |" % r.get("minutes", 0)]
    for section, when in r.get("updated", {}).items():
        lines.append("| %s section | measured again on %s at commit %s (`--update`) |" % (
            section, when["date"], when["commit"]))
    lines.append("")
    lines += ["Load average (1 / 5 / 15 min) when each section started; the machine is shared with other "
              "engineers' builds, so absolute times carry their load:", ""]
    lines += ["| section | load |", "|---|---|"]
    for k, v in r["loads"].items():
        lines.append("| %s | %s |" % (k, load_text(v)))
    return lines + [""]


# ---- clean builds ----

def build_rows(r):
    return {(b["thing"], b["profile"], b["jobs"]): b for b in r["clean"]["builds"]}


def fastest_peer(rows, profile, jobs):
    peers = [(med(rows[(p, profile, jobs)]["samples"]), p) for p in DERIVE_PEERS if (p, profile, jobs) in rows]
    return min(peers)[1] if peers else None


def clean_section(r):
    rows = build_rows(r)
    lines = ["## Clean build", "",
             "`cargo build` of a one-line crate that depends on the measured crate, from an empty target "
             "directory, seconds, median (min–max). `opt-build-deps` adds `[profile.dev.build-override] "
             "opt-level = 3`. Ratio: tessera-derive over the fastest syn-based derive crate, paired by "
             "repetition.", ""]
    lines += ["| crate | dev, -j2 | dev, default -j | opt-build-deps, -j2 | opt-build-deps, default -j |",
              "|---|---|---|---|---|"]
    for thing in ("tessera-derive",) + PEERS:
        cells = [fmt_s(rows[(thing, p, j)]["summary"]) for p in ("dev", "opt-build-deps") for j in ("2", "default")]
        lines.append("| %s | %s |" % (thing, " | ".join(cells)))
    cells = []
    for p in ("dev", "opt-build-deps"):
        for j in ("2", "default"):
            peer = fastest_peer(rows, p, j)
            rs = ratio_summary(rows[("tessera-derive", p, j)]["samples"], rows[(peer, p, j)]["samples"])
            cells.append("%s× vs %s" % (fmt_s(rs), peer))
    lines.append("| **ratio** | %s |" % " | ".join(cells))
    lines.append("")
    if all("cpu_summary" in b for b in rows.values()):
        lines += ["CPU seconds of the same builds (user + system of cargo and everything it ran), median "
                  "(min–max):", "",
                  "| crate | dev, -j2 | dev, default -j | opt-build-deps, -j2 | opt-build-deps, default -j |",
                  "|---|---|---|---|---|"]
        for thing in ("tessera-derive",) + PEERS:
            cells = [fmt_s(rows[(thing, p, j)]["cpu_summary"]) for p in ("dev", "opt-build-deps")
                     for j in ("2", "default")]
            lines.append("| %s | %s |" % (thing, " | ".join(cells)))
        lines.append("")
    lines += ["Steps of the tessera-derive build (cargo `--timings`, dev, -j2), seconds, median over the "
              "repetitions:", "", "| unit | seconds |", "|---|---|"]
    steps = rows[("tessera-derive", "dev", "2")]["steps"]
    by_unit = {}
    for rep in steps:
        for unit, sec in rep:
            by_unit.setdefault(unit, []).append(sec)
    for unit, secs in by_unit.items():
        lines.append("| %s | %.2f |" % (unit, med(secs)))
    lines.append("")
    return lines


# ---- expansion ----

def expansion_section(r):
    e = r["expansion"]
    lines = ["## Expansion cost", "",
             "Crates of N items, the five kinds mixed evenly: `#[derive(ULE)]` on a packed struct of five "
             "fields, `#[make_ule]` on a struct (`u32, i16, char, bool`) and on a four-variant `#[repr(u8)]` "
             "enum, `#[make_varule]` with one (`Cow<str>`) and with three (`Cow<str>`, `Tessera<u16>`, "
             "`&[u8]`) unsized fields. Every item also carries the standard derives a user would write.", "",
             "- `pasted`: our expansion pasted in (`tessera-expand --no-fmt` on the `ours` crate), no macro runs;",
             "- `plain`: the user's items with no macro and no generated code;",
             "- `bridge`: `bench/bridge`, a proc-macro crate without dependencies that walks the input and "
             "rebuilds the core's real answer (embedded at its build time) token by token, exactly as our "
             "adapter does, but never runs the core;",
             "- peers, each against the same items without its derive: `serde` (`#[derive(Serialize)]` on the "
             "same user structs; `Cow<[u16]>` for `Tessera<u16>`, plain fields for the packed kind), "
             "`zerocopy` 0.6 (`FromBytes, AsBytes, Unaligned` on packed structs of byte arrays with the same "
             "field counts; `AsBytes` on the enum; it has no bool, char or variable-length fields), "
             "`bytecheck` 0.6 (`CheckBytes` on `repr(C)` structs with the same fields, the variable-length "
             "ones as `u32`; the enum as is).", "",
             "Each crate is rebuilt after touching its lib.rs, dependencies already built, `CARGO_INCREMENTAL=0`. "
             "Nightly check: wall time of `cargo +nightly rustc --profile check -- -Z time-passes` (a `cargo "
             "check` of the crate on nightly), whose `expand_crate` line is the last column; stable cargo check "
             "(with `--stable-check`): wall time of `cargo check`. Per item: (variant − its baseline) / N, paired "
             "by repetition, µs.", ""]
    stable = "check" in e
    for n in e["sizes"]:
        lines += ["### N = %d" % n, ""]
        head = "| variant | source KiB |%s nightly check (time-passes run), s | expand_crate, s |" % (
            " stable cargo check, s |" if stable else "")
        lines += [head, "|" + "---|" * (head.count("|") - 1)]
        for v in ("ours", "pasted", "bridge", "plain", "serde", "serde_plain", "zerocopy", "zerocopy_plain",
                  "bytecheck", "bytecheck_plain"):
            key = "%s-%d" % (v, n)
            cells = ["%.0f" % (e["source_bytes"][key] / 1024)]
            if stable:
                cells.append(fmt_s(summary(e["check"][key])))
            cells += [fmt_s(summary(e["nightly_wall"][key])), fmt_s(summary(e["expand_crate"][key]), 3)]
            lines.append("| %s | %s |" % (v, " | ".join(cells)))
        head = "| per item, µs | baseline |%s nightly check | expand_crate |" % (" stable cargo check |" if stable else "")
        lines += ["", head, "|" + "---|" * (head.count("|") - 1)]
        pairs = [("ours", "pasted"), ("ours", "plain"), ("bridge", "pasted"), ("pasted", "plain"),
                 ("serde", "serde_plain"), ("zerocopy", "zerocopy_plain"), ("bytecheck", "bytecheck_plain")]
        for v, b in pairs:
            cells = [fmt_s(per_item(e["check"], v, b, n), 0)] if stable else []
            cells += [fmt_s(per_item(e["nightly_wall"], v, b, n), 0), fmt_s(per_item(e["expand_crate"], v, b, n), 0)]
            lines.append("| %s | %s | %s |" % (v, b, " | ".join(cells)))
        lines += ["", "Ratios of the per-item expand_crate cost (ours against its pasted expansion), paired by "
                  "repetition:", "", "| ours over | ratio | target |", "|---|---|---|"]
        ours = per_item_samples(e["expand_crate"], "ours", "pasted", n)
        for peer in EXPAND_PEERS:
            rs = ratio_summary(ours, per_item_samples(e["expand_crate"], peer, peer + "_plain", n))
            lines.append("| %s | %s | <= 0.25 |" % (peer, fmt_s(rs)))
        rs = ratio_summary(ours, per_item_samples(e["expand_crate"], "bridge", "pasted", n))
        lines.append("| bridge limit | %s | <= 1.5 |" % fmt_s(rs))
        lines.append("")
    if "decode_modes" in r:
        d = r["decode_modes"]
        lines += ["### Handing tokens to rustc: per group, call-site runs as text, one by one, as text", "",
                  "The bridge crate on the N = %d crate, `expand_crate` in seconds, by `TESSERA_BRIDGE_DECODE`: "
                  "`group` builds each group's stream from a `Vec<TokenTree>` (what adapters/rustc/lib.rs does; "
                  "the `bridge` samples above), `runs` parses each maximal run of call-site tokens from text in "
                  "one call and builds only the others (spans kept), `single` appends every tree to its stream "
                  "on its own, `text` hands rustc the printed expansion in one `parse` (spans lost: a bound, not "
                  "an option), `empty` returns nothing (the walk over the input and the call alone; attribute "
                  "macros then drop their item, so rustc has less to do than in `pasted`, and the difference can "
                  "be negative)." % d["n"],
                  "", "| mode | expand_crate, s | per item over `pasted`, µs |", "|---|---|---|"]
        base = e["expand_crate"]["pasted-%d" % d["n"]]
        modes = dict(group=e["expand_crate"]["bridge-%d" % d["n"]], **d["samples"])
        for mode, samples in modes.items():
            per = summary([(x - y) / d["n"] * 1e6 for x, y in zip(samples, base)])
            lines.append("| %s | %s | %s |" % (mode, fmt_s(summary(samples), 3), fmt_s(per, 0)))
        lines.append("")
    if "generated" in r:
        g = r["generated"]
        n = g["n"]
        lines += ["### Generated code per item", "",
                  "Bytes of rustc's pretty-printed expansion (`-Z unpretty=expanded`) of the N = %d crates, the "
                  "variant's minus its baseline's, divided by N; and the per-item `expand_crate` cost above per "
                  "KiB of it." % n, "", "| macro | baseline | bytes per item | expand_crate µs per KiB |",
                  "|---|---|---|---|"]
        for v, b in (("ours", "plain"), ("serde", "serde_plain"), ("zerocopy", "zerocopy_plain"),
                     ("bytecheck", "bytecheck_plain")):
            per = (g["bytes"][v] - g["bytes"][b]) / n
            base = "pasted" if v == "ours" else b
            cost = med(per_item_samples(e["expand_crate"], v, base, n))
            lines.append("| %s | %s | %.0f | %.0f |" % (v, b, per, cost / (per / 1024) if per > 0 else float("nan")))
        lines.append("")
    return lines


def per_item_samples(samples, variant, baseline, n):
    a = samples["%s-%d" % (variant, n)]
    b = samples["%s-%d" % (baseline, n)]
    return [(x - y) / n * 1e6 for x, y in zip(a, b)]


def per_item(samples, variant, baseline, n):
    return summary(per_item_samples(samples, variant, baseline, n))


# ---- core and run time ----

def core_section(r):
    c = r["core"]["benchmarks"]
    lines = ["## The core alone", "",
             "bench/core_bench.cpp (Google Benchmark, CMake Release, `TESSERA_BENCH=ON`), from tokens as rustc "
             "hands them over; median (min–max) over %d repetitions." % len(next(iter(c.values()))["us_per_item"]), "",
             "| benchmark | µs per item | tokens/s (output, or input for lex/parse) |", "|---|---|---|"]
    for name, row in c.items():
        t = summary(row["tokens_per_s"])
        lines.append("| %s | %s | %.2fM |" % (name, fmt_s(summary(row["us_per_item"]), 2), t["median"] / 1e6))
    if "BM_MakeVarule3Unsized" in c:
        m = med(c["BM_MakeVarule3Unsized"]["us_per_item"])
        lines += ["", "Target: parse + generate one `make_varule` item with three unsized fields <= 5 µs: "
                  "%.1f µs, %s." % (m, verdict(m <= 5))]
    return lines + [""]


def runtime_section(r):
    rt = r["runtime"]
    cases = rt["cases"]
    lines = ["## Generated code at run time", "",
             "bench/runtime (release, `codegen-units = 1`): `parse_byte_slice` of %d elements, time of one call "
             "as the median of %d batches (min–max); bytes/s = bytes / median time." % (rt["elements"], rt["runs"]),
             "",
             "| case | bytes | ns per call | GB/s |", "|---|---|---|---|"]
    labels = {
        "length_check": "bare length check `bytes.len() % size == 0`",
        "plain_fields": "`Tessera` of a `make_ule` struct `{u32, i16, u8}`",
        "char_bool_enum_fields": "`Tessera` of a `make_ule` struct `{u32, char, bool, enum}`",
        "char_bool_enum_ule": "the same bytes through the companion's `ULE::parse_byte_slice`",
        "varule_records": "`VarTessera` of `make_varule` records `{u32, Cow<str>, Tessera<u16>}`",
        "enum_iter": "`TesseraSlice` of a `make_ule` enum: `iter()` over every element (not a parse)",
        "enum_get": "the same: `get(i)` of every element (not a parse)",
    }
    for name, c in cases.items():
        s = {"median": c["median_ns"], "min": c["min_ns"], "max": c["max_ns"]}
        lines.append("| %s | %d | %s | %.2f |" % (labels.get(name, name), c["bytes"], fmt_s(s, 1),
                                                 c["bytes"] / c["median_ns"]))
    lines += ["", "The first two take the same constant time whatever the length (the generated validation of "
              "fields without invalid bit patterns compiles down to the length check), so their bytes/s only "
              "restate that."]
    if "plain_fields" in cases and "length_check" in cases:
        rate = (cases["length_check"]["median_ns"] / cases["plain_fields"]["median_ns"])
        lines += ["", "Target: fields without invalid bit patterns validate at >= 0.9× the bare length check's "
                  "rate: %.2f×, %s." % (rate, verdict(rate >= 0.9))]
    builds = rt.get("builds", {})
    if builds:
        build_labels = {
            "tessera_make_ule": "`Tessera` of the `make_ule` struct `{u32, i16, u8}`: `push` vs `collect`",
            "var_tessera_str": "`VarTessera<str>`: `push(&str)` vs `collect`",
            "var_tessera_make_varule": "`VarTessera` of the `make_varule` records: `push(&Record)` vs `collect`",
            "map_str_u32_unsorted": "`TesseraMap<str, u32>` from unsorted pairs: `insert` vs `collect`",
        }
        lines += ["", "### Building", "",
                  "bench/runtime: a container built element by element against the same built by `collect`, both "
                  "ending with reading its bytes; %d runs alternating the two, medians, ratio per run "
                  "(min–max)." % rt.get("build_runs", 7), "",
                  "| container | elements | element by element, ms | collect, ms | ratio | target <= 2× |",
                  "|---|---|---|---|---|---|"]
        for name, b in builds.items():
            lines.append("| %s | %d | %.1f | %.1f | %.2f (%.2f–%.2f)× | %s |" % (
                build_labels.get(name, name), b["elements"], b["push_ns"] / 1e6, b["collect_ns"] / 1e6,
                b["ratio"], b["ratio_min"], b["ratio_max"], verdict(b["ratio"] <= 2)))
    return lines + [""]


# ---- where the time goes ----

def analysis_section(r):
    a = r["analysis"]
    w = a["wrapped"]
    b = a["bare"]
    comps = sorted(w["compiles"], key=lambda c: -c["seconds"])
    total = sum(c["seconds"] for c in comps)
    lines = ["## Where the clean build's time goes", "",
             "A clean `cargo build -j2` (dev profile) of tessera-derive with its C++ compiles run through a timing "
             "wrapper: %.1f s in all; %d compiles of the core taking %.1f s of compiler time within %.1f s of "
             "wall time. Flags a user's **debug** build gives the core: `%s` (the build script compiles at -Og "
             "when cargo asks for opt-level 0 or 1, at -O2 otherwise)." % (
                 w["build_seconds"], len(comps), total, w["compile_span_seconds"], " ".join(w["flags"])),
             "", "| translation unit | sources in it | seconds | preprocessed lines |", "|---|---|---|---|"]
    for c in comps:
        lines.append("| %s | %s | %.2f | %s |" % (c["source"], c.get("sources", 1), c["seconds"],
                                                 c.get("lines", b["preprocessed_lines"].get(c["source"], "?"))))
    hdr = b["cases"]["std headers only -Og"]["median"]
    hdr_lines = (" (%d preprocessed lines)" % b["std_headers_lines"]) if "std_headers_lines" in b else ""
    lines += ["",
              "Standard headers the core includes (%d): %s. A TU of only those headers%s takes %.2f s at -Og; "
              "every TU includes a subset of them, so %d TUs spend at most about %.1f s (%.0f%% of the compiler "
              "time above) on them." % (
                  len(b["std_headers"]), ", ".join("`<%s>`" % h for h in b["std_headers"]), hdr_lines, hdr,
                  len(comps), hdr * len(comps), 100 * hdr * len(comps) / total if total else 0),
              "",
              "Bare compiles (nothing else of ours running), seconds; the whole core as one unity TU has %d "
              "preprocessed lines:" % b["unity_lines"], "", "| compile | seconds |", "|---|---|"]
    for k, s in b["cases"].items():
        lines.append("| %s | %s |" % (k, fmt_s(s)))
    lines += ["", "Clean `cargo build -j2` (dev) of a scratch copy of the crate that compiles generated unity files "
              "instead (same build script and adapter, only the source list differs):", "",
              "| core compiled as | seconds |", "|---|---|"]
    for k, v in a["unity_cargo"].items():
        lines.append("| %s | %s |" % (k, fmt_s(v["summary"])))
    return lines + [""]


INSTR_PEERS = ("serde", "zerocopy", "bytecheck")


def instructions_section(r):
    res = r["instructions"]
    lines = ["## Instructions rustc spends on the generated code", "",
             "Crates of N = %d items of one kind, and of the five kinds mixed, with the macro and without it; the "
             "rustc command of the crate under valgrind (cachegrind, instruction counts only), dependencies "
             "already built, `CARGO_INCREMENTAL=0`. Per item: (with macro - without) / N, M instructions. "
             "Ours includes running the macro; the peers' items are those of the expansion section." % res["n"], ""]
    for mode, title in (("check", "`cargo check`"), ("build", "`cargo build` (dev)")):
        lines += ["%s, M instructions per item:" % title, "",
                  "| kind | ours | serde | zerocopy | bytecheck | ours / serde |", "|---|---|---|---|---|---|"]
        for g in instructions.GROUPS:
            ours = instructions.per_item(res, g, "ours", mode)
            peers = [instructions.per_item(res, g, p, mode) for p in INSTR_PEERS]
            lines.append("| %s | %.2f | %s | %.2f× |" % (g, ours, " | ".join("%.2f" % x for x in peers),
                                                         ours / peers[0]))
        lines.append("")
    return lines


def targets_section(r):
    lines = ["## Targets", "", "| target | measured | |", "|---|---|---|"]
    if "instructions" in r:
        res = r["instructions"]
        for mode, limit in (("check", 1.5), ("build", 2.0)):
            rate = instructions.per_item(res, "mix", "ours", mode) / instructions.per_item(res, "mix", "serde", mode)
            lines.append("| generated code, %s, per item (mix) <= %.1f× serde | %.2f× | %s |" % (
                mode, limit, rate, verdict(rate <= limit)))
        rate = instructions.per_item(res, "mix", "ours", "check") / instructions.per_item(res, "mix", "zerocopy",
                                                                                         "check")
        lines.append("| goal: generated code, check, per item (mix) <= zerocopy | %.2f× | %s |" % (
            rate, verdict(rate <= 1.0)))
    if "clean" in r:
        rows = build_rows(r)
        peer = fastest_peer(rows, "dev", "2")
        rs = ratio_summary(rows[("tessera-derive", "dev", "2")]["samples"], rows[(peer, "dev", "2")]["samples"])
        lines.append("| clean build at -j2 <= 0.5× the fastest syn-based derive (%s) | %.2f× | %s |" % (
            peer, rs["median"], verdict(rs["median"] <= 0.5)))
    if "expansion" in r:
        e = r["expansion"]
        n = max(e["sizes"])
        ours = per_item_samples(e["expand_crate"], "ours", "pasted", n)
        for peer in EXPAND_PEERS:
            rs = ratio_summary(ours, per_item_samples(e["expand_crate"], peer, peer + "_plain", n))
            for limit in (0.5, 0.25):
                lines.append("| expansion per item (expand_crate, N = %d) <= %s× %s | %.2f× | %s |" % (
                    n, limit, peer, rs["median"], verdict(rs["median"] <= limit)))
        rs = ratio_summary(ours, per_item_samples(e["expand_crate"], "bridge", "pasted", n))
        lines.append("| expansion per item (expand_crate, N = %d) <= 1.5× the bridge limit | %.2f× | %s |" % (
            n, rs["median"], verdict(rs["median"] <= 1.5)))
    if "core" in r and "BM_MakeVarule3Unsized" in r["core"]["benchmarks"]:
        m = med(r["core"]["benchmarks"]["BM_MakeVarule3Unsized"]["us_per_item"])
        for limit in (10, 5):
            lines.append("| core: make_varule with three unsized fields <= %d µs | %.1f µs | %s |" % (
                limit, m, verdict(m <= limit)))
    if "runtime" in r:
        c = r["runtime"]["cases"]
        rate = c["length_check"]["median_ns"] / c["plain_fields"]["median_ns"]
        lines.append("| validation of fields without invalid bit patterns >= 0.9× the length check | %.2f× | %s |" % (
            rate, verdict(rate >= 0.9)))
    return lines + [""]


def render(r):
    lines = ["# Benchmark results", "",
             "Written by `make bench` (bench/run.py); how each figure is measured is in bench/README.md. "
             "Ratios are computed per repetition and summarised like the times.", ""]
    lines += machine_section(r)
    lines += targets_section(r)
    for key, section in (("clean", clean_section), ("instructions", instructions_section),
                         ("expansion", expansion_section), ("probe", probe.render),
                         ("core", core_section),
                         ("runtime", runtime_section), ("analysis", analysis_section)):
        if key in r:
            lines += section(r)
    return "\n".join(lines) + "\n"
