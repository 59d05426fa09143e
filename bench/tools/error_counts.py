#!/usr/bin/env python3
"""How many errors rustc prints for a field type without a byte form: one
small crate per mistake, each checked with `cargo check`, counting the lines
that start with `error` (less cargo's closing `could not compile` line).

    python3 bench/tools/error_counts.py [--scratch DIR] [CASE ...]

The crates depend on this checkout's runtime (and so its macros) by path and
share one target directory under the scratch directory (default
build-error-counts/, git-ignored; inside the checkout, cargo reads its
configuration). Prints one line per case: the count and the first error."""

import argparse
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

ORD = "#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]"
# name, attribute, struct
CASES = [
    ("ule_string", "make_ule", "pub struct City { pub id: u32, pub name: String }"),
    ("ule_vec_u32", "make_ule", "pub struct City { pub id: u32, pub ids: Vec<u32> }"),
    ("ule_vec_string", "make_ule", "pub struct City { pub id: u32, pub names: Vec<String> }"),
    ("ule_cow_slice", "make_ule", "pub struct City { pub id: u32, pub ids: Cow<'static, [u32]> }"),
    ("ule_option_str", "make_ule", "pub struct City { pub id: u32, pub zip: Option<&'static str> }"),
    ("ule_tuple_str", "make_ule", "pub struct City { pub id: u32, pub pos: (u16, &'static str) }"),
    ("ule_user_struct", "make_ule", "pub struct City { pub id: u32, pub inner: Inner }"),
    ("varule_vec_string", "make_varule",
     "pub struct City<'a> { pub id: u32, pub names: Vec<String>, pub name: Cow<'a, str> }"),
    ("varule_vec_string_only", "make_varule", "pub struct City { pub id: u32, pub names: Vec<String> }"),
    ("varule_cow_strings", "make_varule",
     "pub struct City<'a> { pub id: u32, pub names: Cow<'a, [String]>, pub name: Cow<'a, str> }"),
    ("varule_option_string", "make_varule",
     "pub struct City<'a> { pub id: u32, pub zip: Option<String>, pub name: Cow<'a, str> }"),
    ("varule_option_str", "make_varule",
     "pub struct City<'a> { pub id: u32, pub zip: Option<&'static str>, pub name: Cow<'a, str> }"),
    ("varule_nested", "make_varule",
     "pub struct City<'a> { pub id: u32, pub tag: Tag<'a>, pub name: Cow<'a, str> }"),
    ("varule_nested_static", "make_varule",
     "pub struct City<'a> { pub id: u32, pub tag: Tag<'static>, pub name: Cow<'a, str> }"),
]

PRELUDE = """#![allow(dead_code, unused_imports)]
use std::borrow::Cow;
use tessera::{make_ule, make_varule};

#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
pub struct Inner { pub a: u32 }

#[make_varule(TagULE)]
""" + ORD + """
pub struct Tag<'a> { pub weight: u8, pub text: Cow<'a, str> }
"""


def write(scratch):
    for name, attr, body in CASES:
        src = os.path.join(scratch, name, "src")
        os.makedirs(src, exist_ok=True)
        with open(os.path.join(scratch, name, "Cargo.toml"), "w") as f:
            f.write('[package]\nname = "%s"\nversion = "0.0.0"\nedition = "2021"\n\n'
                    '[dependencies]\ntessera = { path = "%s" }\n' % (name, os.path.join(ROOT, "runtime")))
        with open(os.path.join(src, "main.rs"), "w") as f:
            f.write("%s\n#[%s(CityULE)]\n%s\n%s\n\nfn main() {}\n" % (PRELUDE, attr, ORD, body))
    with open(os.path.join(scratch, "Cargo.toml"), "w") as f:
        f.write('[workspace]\nresolver = "2"\nmembers = [%s]\n' % ", ".join('"%s"' % c[0] for c in CASES))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scratch", default=os.path.join(ROOT, "build-error-counts"))
    parser.add_argument("cases", nargs="*")
    args = parser.parse_args()
    scratch = os.path.abspath(args.scratch)
    write(scratch)
    env = dict(os.environ, CARGO_TARGET_DIR=os.path.join(scratch, "target"))
    subprocess.run(["cargo", "check", "-q", "-p", "tessera"], cwd=scratch, env=env, check=True)
    for name, _, _ in CASES:
        if args.cases and name not in args.cases:
            continue
        p = subprocess.run(["cargo", "check", "-q", "-p", name], cwd=scratch, env=env,
                           capture_output=True, text=True)
        errors = [l for l in p.stderr.splitlines() if l.startswith("error") and "could not compile" not in l]
        print("%-24s %3d  %s" % (name, len(errors), errors[0][:100] if errors else "(compiles)"))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
