#!/usr/bin/env python3
"""Runs two builds of run_cases on one cases file and compares their answers
byte for byte (status, tokens, spacing, spans, messages).

    compare.py CASES --old RUN_CASES_OLD --new RUN_CASES_NEW [--show N] [--full]
    compare.py CASES --old-answers FILE --new-answers FILE [--show N] [--full]

Prints the cases per source and macro with how many differ, then, for the
first N differing cases, where each came from, its inputs and both answers
decoded: token text with span ids (`text@span`, a joint punctuation
character marked `+`), near the first difference, and a listing diff.
Exits 0 when every answer is identical, 1 when some differ, 2 when a run
fails or the files are malformed. File formats: cases.h.
"""

import argparse
import collections
import difflib
import os
import re
import struct
import subprocess
import sys
import tempfile
import time

CASES_MAGIC = b"TSCASES1"
ANSWERS_MAGIC = b"TSANSWR1"
MACROS = ["ULE", "VarULE", "make_ule", "make_varule"]
STATUS = {0: "OK", 1: "INTERNAL_ABORT", 2: "MALFORMED_INPUT"}
NULL_ATTR, NULL_ITEM = 1, 2


class Malformed(Exception):
    pass


class Reader:
    def __init__(self, data, what):
        self.data, self.pos, self.what = data, 0, what

    def magic(self, expected):
        if self.data[:8] != expected:
            raise Malformed(f"{self.what}: not a {expected.decode()} file")
        self.pos = 8

    def u32(self):
        if len(self.data) - self.pos < 4:
            raise Malformed(f"{self.what}: truncated")
        (v,) = struct.unpack_from("<I", self.data, self.pos)
        self.pos += 4
        return v

    def bytes(self):
        n = self.u32()
        if len(self.data) - self.pos < n:
            raise Malformed(f"{self.what}: truncated")
        out = self.data[self.pos : self.pos + n]
        self.pos += n
        return out

    def end(self):
        if self.pos != len(self.data):
            raise Malformed(f"{self.what}: bytes after the last record")


Case = collections.namedtuple("Case", "origin macro flags attr item")


def read_cases(path):
    with open(path, "rb") as f:
        r = Reader(f.read(), path)
    r.magic(CASES_MAGIC)
    cases = []
    for _ in range(r.u32()):
        origin = r.bytes().decode("utf-8", "replace")
        macro, flags = r.u32(), r.u32()
        cases.append(Case(origin, macro, flags, r.bytes(), r.bytes()))
    r.end()
    return cases


def read_answers(path):
    with open(path, "rb") as f:
        r = Reader(f.read(), path)
    r.magic(ANSWERS_MAGIC)
    answers = []
    for _ in range(r.u32()):
        status = r.u32()
        answers.append((status, r.bytes()))
    r.end()
    return answers


# ---- the wire format (host/abi/wire.h) ----

OPEN = {0: "(", 1: "{", 2: "[", 3: "⟦"}  # ⟦ ⟧: an invisible (None) group
CLOSE = {0: ")", 1: "}", 2: "]", 3: "⟧"}


def decode_wire(data):
    """The tokens of a wire buffer, flat: (kind, text, span, extra, depth).
    kind is ident, punct, literal, open or close; extra is the spacing of a
    punctuation character ('joint'/'alone'), the delimiter of a group.
    Raises Malformed on a buffer that does not decode."""
    tokens, pos, opened = [], 0, []

    def take(n):
        nonlocal pos
        if len(data) - pos < n:
            raise Malformed(f"truncated at byte {pos}")
        out = data[pos : pos + n]
        pos += n
        return out

    def u32():
        return struct.unpack("<I", take(4))[0]

    while True:
        tag = take(1)[0]
        if tag == 0:
            if opened:
                raise Malformed("unclosed group")
            if pos != len(data):
                raise Malformed(f"bytes after end of stream at {pos}")
            return tokens
        if tag == 1:
            span, raw = u32(), take(1)[0]
            text = take(u32()).decode("utf-8", "replace")
            tokens.append(("ident", ("r#" if raw else "") + text, span, None, len(opened)))
        elif tag == 2:
            span, ch, spacing = u32(), take(1)[0], take(1)[0]
            tokens.append(("punct", chr(ch), span, "joint" if spacing else "alone", len(opened)))
        elif tag == 3:
            span = u32()
            tokens.append(("literal", take(u32()).decode("utf-8", "replace"), span, None, len(opened)))
        elif tag == 4:
            delim, span = take(1)[0], u32()
            tokens.append(("open", OPEN.get(delim, "?"), span, delim, len(opened)))
            opened.append(delim)
        elif tag == 5:
            if not opened:
                raise Malformed(f"close without open at {pos - 1}")
            delim = opened.pop()
            tokens.append(("close", CLOSE.get(delim, "?"), None, delim, len(opened)))
        else:
            raise Malformed(f"unknown tag {tag} at {pos - 1}")


def compact(tokens):
    """Token text with span ids, a joint punctuation character marked `+`."""
    parts = []
    for kind, text, span, extra, _ in tokens:
        if kind == "close":
            parts.append(text)
        elif kind == "punct" and extra == "joint":
            parts.append(f"{text}@{span}+")
        else:
            parts.append(f"{text}@{span}")
    return " ".join(parts)


def listing(tokens):
    """One token a line, indented by depth, for the diff."""
    lines = []
    for kind, text, span, extra, depth in tokens:
        pad = "  " * depth
        if kind == "close":
            lines.append(f"{pad}close {text}")
        elif kind == "punct":
            lines.append(f"{pad}punct {text} @{span} {extra}")
        else:
            lines.append(f"{pad}{kind} {text} @{span}")
    return lines


def shorten(text, limit):
    return text if len(text) <= limit else text[:limit] + f" ... ({len(text)} chars)"


def render_input(data, null, limit):
    if null:
        return f"null pointer, length {len(data)}"
    try:
        return shorten(compact(decode_wire(data)), limit)
    except Malformed as e:
        return f"not a wire buffer ({e}): {shorten(data.hex(), limit)}"


def printable(text):
    return "".join(c if c.isprintable() or c == " " else repr(c)[1:-1] for c in text)


def decoded_answer(answer):
    status, data = answer
    if status != 0:
        return None, f"{STATUS.get(status, status)}: {shorten(printable(data.decode('utf-8', 'replace')), 600)}"
    try:
        return decode_wire(data), None
    except Malformed as e:
        return None, f"OK, but the answer does not decode ({e}): {data.hex()}"


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x[:4] != y[:4]:
            return i
    return min(len(a), len(b))


def report_difference(index, case, old, new, full, out):
    source, _, detail = case.origin.partition("\t")
    macro = MACROS[case.macro] if case.macro < len(MACROS) else f"index {case.macro}"
    w = out.write
    w(f"\n=== case {index}: {source}: {detail} [{macro}]\n")
    if case.macro in (2, 3) or case.flags & NULL_ATTR or case.macro >= len(MACROS):
        w(f"  attr: {render_input(case.attr, case.flags & NULL_ATTR, 300)}\n")
    w(f"  item: {render_input(case.item, case.flags & NULL_ITEM, 600)}\n")
    old_tokens, old_text = decoded_answer(old)
    new_tokens, new_text = decoded_answer(new)
    if old_tokens is None or new_tokens is None:
        w(f"  old: {old_text if old_tokens is None else 'OK, ' + str(len(old_tokens)) + ' tokens'}\n")
        w(f"  new: {new_text if new_tokens is None else 'OK, ' + str(len(new_tokens)) + ' tokens'}\n")
        for name, tokens in (("old", old_tokens), ("new", new_tokens)):
            if tokens is not None:
                w(f"  {name} tokens: {compact(tokens) if full else shorten(compact(tokens), 600)}\n")
        return
    if old_tokens == new_tokens:
        w("  the answers decode to the same tokens but differ in bytes\n")
        return
    at = first_difference(old_tokens, new_tokens)
    lo, hi = (0, None) if full else (max(0, at - 12), at + 24)
    w(f"  old: {len(old_tokens)} tokens, new: {len(new_tokens)}; first difference at token {at}\n")
    w(f"  old [{lo}..]: {compact(old_tokens[lo:hi])}\n")
    w(f"  new [{lo}..]: {compact(new_tokens[lo:hi])}\n")
    diff = list(difflib.unified_diff(listing(old_tokens), listing(new_tokens), "old", "new", n=3, lineterm=""))
    limit = None if full else 60
    for line in diff[:limit]:
        w(f"  | {line}\n")
    if limit is not None and len(diff) > limit:
        w(f"  | ... {len(diff) - limit} more diff lines\n")


def run(binary, cases_path, answers_path, cases):
    start = time.monotonic()
    proc = subprocess.run([binary, cases_path, answers_path], capture_output=True, text=True)
    seconds = time.monotonic() - start
    if proc.returncode != 0:
        sys.stderr.write(f"compare: {binary} failed (exit {proc.returncode}):\n{proc.stderr}")
        m = re.search(r"on case (\d+)", proc.stderr)
        if m and int(m.group(1)) < len(cases):
            case = cases[int(m.group(1))]
            sys.stderr.write(f"compare: that case is {case.origin.replace(chr(9), ': ')}\n")
            sys.stderr.write(f"compare: rerun it alone with {binary} {cases_path} OUT --only {m.group(1)}\n")
        return None
    print(f"{os.path.basename(binary)}: {len(cases)} cases in {seconds:.2f} s ({proc.stderr.strip()})")
    return answers_path


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("cases")
    parser.add_argument("--old", help="run_cases built against the old core")
    parser.add_argument("--new", help="run_cases built against the new core")
    parser.add_argument("--old-answers", help="answers already written by the old core's run")
    parser.add_argument("--new-answers", help="answers already written by the new core's run")
    parser.add_argument("--show", type=int, default=5, help="differing cases to print (default 5)")
    parser.add_argument("--full", action="store_true", help="print whole answers and whole diffs")
    args = parser.parse_args()
    if bool(args.old) == bool(args.old_answers) or bool(args.new) == bool(args.new_answers):
        parser.error("give --old or --old-answers, and --new or --new-answers")

    try:
        cases = read_cases(args.cases)
        with tempfile.TemporaryDirectory(prefix="core-diff-") as tmp:
            paths = {}
            for side, binary, given in (("old", args.old, args.old_answers), ("new", args.new, args.new_answers)):
                paths[side] = given or run(binary, args.cases, os.path.join(tmp, side + ".answers"), cases)
                if paths[side] is None:
                    return 2
            old, new = read_answers(paths["old"]), read_answers(paths["new"])
    except (Malformed, OSError) as e:
        sys.stderr.write(f"compare: {e}\n")
        return 2
    for side, answers in (("old", old), ("new", new)):
        if len(answers) != len(cases):
            sys.stderr.write(f"compare: {len(cases)} cases but {len(answers)} {side} answers\n")
            return 2

    totals = {}  # (source, macro) -> [cases, differing]
    differing = []
    for i, (case, a, b) in enumerate(zip(cases, old, new)):
        key = (case.origin.partition("\t")[0], MACROS[case.macro] if case.macro < len(MACROS) else "unknown index")
        n, d = totals.get(key, (0, 0))
        totals[key] = (n + 1, d + (a != b))
        if a != b:
            differing.append(i)

    columns = MACROS + ["unknown index"]
    print(f"{'cases':<18}" + "".join(f"{m:>17}" for m in columns) + f"{'total':>9}{'differ':>9}")
    for source in sorted({s for s, _ in totals}):
        cells, total, differ = [], 0, 0
        for m in columns:
            n, d = totals.get((source, m), (0, 0))
            total, differ = total + n, differ + d
            cells.append(f"{n} ({d} differ)" if d else str(n) if n else "-")
        print(f"{source:<18}" + "".join(f"{c:>17}" for c in cells) + f"{total:>9}{differ:>9}")
    print(f"{'total':<18}" + " " * 17 * len(columns) + f"{len(cases):>9}{len(differing):>9}")
    statuses = collections.Counter(STATUS.get(a[0], str(a[0])) for a in old)
    errors = sum(1 for status, data in old if status == 0 and b"compile_error" in data)
    print("old answers: " + ", ".join(f"{n} {s}" for s, n in sorted(statuses.items()))
          + f" ({errors} of the OK answers hold a compile_error)")

    for i in differing[: args.show]:
        report_difference(i, cases[i], old[i], new[i], args.full, sys.stdout)
    if differing:
        print(f"\n{len(differing)} of {len(cases)} cases differ")
        return 1
    print(f"\nall {len(cases)} answers identical")
    return 0


if __name__ == "__main__":
    sys.exit(main())
