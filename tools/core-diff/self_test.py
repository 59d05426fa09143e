#!/usr/bin/env python3
"""Checks the differential tool on the old core alone (CTest runs it):

- two runs of run_cases_old on the same cases give identical answers, and
  compare.py says so (exit 0);
- compare.py's wire decoder reads every answer back to the same bytes;
- a span, a spacing and a refusal message changed in three answers are the
  three differences compare.py reports (exit 1), each shown at its token;
- `--only K` answers case K as the whole run does;
- answers of the wrong count or truncated are refused (exit 2).

    self_test.py MAKE_CASES RUN_CASES_OLD REPO_ROOT
"""

import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402

TAGS = {"ident": 1, "punct": 2, "literal": 3, "open": 4, "close": 5}


def encode_wire(tokens):
    """The inverse of compare.decode_wire."""
    out = bytearray()
    for kind, text, span, extra, _ in tokens:
        out.append(TAGS[kind])
        if kind == "ident":
            raw = text.startswith("r#")
            body = (text[2:] if raw else text).encode()
            out += struct.pack("<IBI", span, int(raw), len(body)) + body
        elif kind == "punct":
            out += struct.pack("<IBB", span, ord(text), int(extra == "joint"))
        elif kind == "literal":
            body = text.encode()
            out += struct.pack("<II", span, len(body)) + body
        elif kind == "open":
            out += struct.pack("<BI", extra, span)
    out.append(0)
    return bytes(out)


def write_answers(path, answers):
    with open(path, "wb") as f:
        f.write(compare.ANSWERS_MAGIC + struct.pack("<I", len(answers)))
        for status, data in answers:
            f.write(struct.pack("<II", status, len(data)) + data)


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


def run_compare(cases, old, new):
    proc = subprocess.run(
        [sys.executable, compare.__file__, cases, "--old-answers", old, "--new-answers", new, "--show", "10"],
        capture_output=True,
        text=True,
    )
    return proc.returncode, proc.stdout + proc.stderr


def main():
    make_cases, run_cases, root = sys.argv[1:4]
    with tempfile.TemporaryDirectory(prefix="core-diff-test-") as tmp:
        cases_path = os.path.join(tmp, "t.cases")
        subprocess.run(
            [make_cases, cases_path, "--rust", "expand", os.path.join(root, "tests/expand"), "--wire-damages"]
            + ["--fuzz-wire", os.path.join(root, "fuzz/corpus/fuzz_wire")]
            + ["--fuzz-source", os.path.join(root, "fuzz/corpus/fuzz_source")]
            + ["--fuzz-structured", os.path.join(root, "fuzz/corpus/fuzz_structured")],
            check=True,
        )
        cases = compare.read_cases(cases_path)
        a, b = os.path.join(tmp, "a.answers"), os.path.join(tmp, "b.answers")
        for path in (a, b):
            subprocess.run([run_cases, cases_path, path], check=True)

        code, out = run_compare(cases_path, a, b)
        check(code == 0 and f"all {len(cases)} answers identical" in out, "two runs compare identical:\n" + out)

        answers = compare.read_answers(a)
        check(len(answers) == len(cases), "one answer per case")
        sources = {c.origin.partition("\t")[0] for c in cases}
        for source in ("expand", "wire_damaged", "fuzz_wire", "fuzz_source", "fuzz_structured"):
            check(source in sources, f"cases from {source}")
        decoded = {}
        for i, (status, data) in enumerate(answers):
            if status == 0:
                tokens = compare.decode_wire(data)
                decoded[i] = tokens
                if encode_wire(tokens) != data:
                    check(False, f"answer {i} decodes and re-encodes to the same bytes")
                    break

        # Three answers changed: a span, a joint punctuation character's
        # spacing, a refusal's message.
        ok = [i for i in decoded if len(decoded[i]) > 20]
        span_case, spacing_case = ok[0], ok[len(ok) // 2]
        refused = next(i for i, (status, _) in enumerate(answers) if status == 2)
        changed = list(answers)
        tokens = list(decoded[span_case])
        k = next(j for j, t in enumerate(tokens) if t[0] == "ident" and j > 5)
        kind, name, span, extra, depth = tokens[k]
        moved = f"{name}@{span + 1000}"
        tokens[k] = (kind, name, span + 1000, extra, depth)
        changed[span_case] = (0, encode_wire(tokens))
        tokens = list(decoded[spacing_case])
        j = next(j for j, t in enumerate(tokens) if t[0] == "punct" and t[3] == "joint")
        kind, ch, span, _, depth = tokens[j]
        tokens[j] = (kind, ch, span, "alone", depth)
        changed[spacing_case] = (0, encode_wire(tokens))
        changed[refused] = (2, answers[refused][1] + b"!")
        bad = os.path.join(tmp, "bad.answers")
        write_answers(bad, changed)

        code, out = run_compare(cases_path, a, bad)
        check(code == 1, f"changed answers exit 1, not {code}")
        check(f"3 of {len(cases)} cases differ" in out, "three cases differ:\n" + out)
        for i in (span_case, spacing_case, refused):
            check(f"=== case {i}: " in out, f"case {i} is reported")
        check(moved in out, f"the changed span is shown as {moved}")
        check(f"first difference at token {k}" in out, f"the changed span is found at token {k}")
        check(f"first difference at token {j}" in out, f"the changed spacing is found at token {j}")
        check("!" in out.split(f"=== case {refused}: ")[1].split("===")[0], "the changed message is shown")

        one = os.path.join(tmp, "one.answers")
        subprocess.run([run_cases, cases_path, one, "--only", str(spacing_case)], check=True)
        check(compare.read_answers(one) == [answers[spacing_case]], "--only answers as the whole run")

        write_answers(bad, answers[:-1])
        code, out = run_compare(cases_path, a, bad)
        check(code == 2 and "answers" in out, "a missing answer is refused")
        with open(a, "rb") as f:
            data = f.read()
        with open(bad, "wb") as f:
            f.write(data[:-3])
        code, out = run_compare(cases_path, a, bad)
        check(code == 2 and "truncated" in out, "a truncated answers file is refused")

    print(f"core-diff self test: {len(cases)} cases, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
