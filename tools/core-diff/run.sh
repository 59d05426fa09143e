#!/usr/bin/env bash
# Writes the cases from every source of inputs and compares the two cores'
# answers (README.md). Run by `make core-diff`.
#
#   tools/core-diff/run.sh BUILD_DIR NEW_BINARY [compare.py options...]
#
# CORPUS_DIR (default ../shared/corpus) holds items-sample.jsonl;
# RANDOM_TYPES (default 3000) and RANDOM_SEED (default 1) choose the random
# types, written by tests/random's build script compiled on its own (and 500
# more with the constructs the macros refuse, from the next seed). A
# missing corpus or rustc skips that source, saying so.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
new=$2
shift 2
tools=$build/tools/core-diff
work=$build/core-diff
mkdir -p "$work"

args=()
corpus=${CORPUS_DIR:-$root/../shared/corpus}/items-sample.jsonl
if [ -f "$corpus" ]; then
  args+=(--corpus "$corpus")
else
  echo "== core-diff: SKIPPING the corpus: $corpus not found"
fi

for pair in expand:tests/expand e2e:tests/e2e examples:examples runtime:runtime/src bench:bench \
  fuzz-rust:fuzz/rust/src random-src:tests/random/src; do
  args+=(--rust "${pair%%:*}" "$root/${pair#*:}")
done
# The examples of the docs: doc comments and Markdown.
for path in runtime host/rustc README.md ARCHITECTURE.md; do
  args+=(--docs docs "$root/$path")
done
args+=(--fuzz-wire "$root/fuzz/corpus/fuzz_wire" --fuzz-source "$root/fuzz/corpus/fuzz_source"
  --fuzz-structured "$root/fuzz/corpus/fuzz_structured" --wire-damages)

# tests/random's build script uses only std, so rustc builds it alone.
if command -v rustc >/dev/null 2>&1; then
  rustc --edition 2021 -O -o "$work/random_gen" "$root/tests/random/build/main.rs"
  mkdir -p "$work/random" "$work/random-faults"
  OUT_DIR=$work/random TESSERA_RANDOM_SEED=${RANDOM_SEED:-1} TESSERA_RANDOM_TYPES=${RANDOM_TYPES:-3000} \
    "$work/random_gen" >/dev/null
  # Also the constructs the macros refuse with a compile error.
  OUT_DIR=$work/random-faults TESSERA_RANDOM_SEED=$((${RANDOM_SEED:-1} + 1)) TESSERA_RANDOM_TYPES=500 \
    TESSERA_RANDOM_KNOWN_FAULTS=1 "$work/random_gen" >/dev/null
  args+=(--rust random "$work/random/random_types.rs" --rust random-faults "$work/random-faults/random_types.rs")
else
  echo "== core-diff: SKIPPING the random types: no rustc"
fi

"$tools/make_cases" "$work/all.cases" "${args[@]}"
python3 "$root/tools/core-diff/compare.py" "$work/all.cases" --old "$tools/run_cases_old" --new "$tools/$new" "$@"
