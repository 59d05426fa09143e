#!/bin/sh
# Diffs the old and the new core's lexer dumps (or parser dumps) over every input set.
# Usage: tools/core-diff/compare.sh BUILD_DIR [lex|parse]
#   (after `ninja lex_dump_old lex_dump_new` or `ninja parse_dump_old parse_dump_new`)
set -eu
build=$1
dump=${2:-lex}
root=$(cd "$(dirname "$0")/../.." && pwd)
corpus=${TESSERA_CORPUS_DIR:-$root/../shared/corpus}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0

compare() {
  name=$1
  shift
  "$build/tools/core-diff/${dump}_dump_old" "$@" >"$out/$name.old"
  "$build/tools/core-diff/${dump}_dump_new" "$@" >"$out/$name.new"
  summary=$(tail -n 1 "$out/$name.new")
  if cmp -s "$out/$name.old" "$out/$name.new"; then
    echo "identical  $name: $summary"
  else
    echo "DIFFERENT  $name: $summary"
    diff "$out/$name.old" "$out/$name.new" | head -n 20
    status=1
  fi
}

cd "$root"
if [ "$dump" = parse ]; then
  # Each item (both forms) as an item, a type and an identifier, then every
  # variant with one word dropped, which reaches the error paths.
  if [ -f "$corpus/items-sample.jsonl" ]; then
    compare corpus "$corpus/items-sample.jsonl"
    # 421,068 variants take about a minute: only when asked for (make core-diff).
    if [ "${CORE_DIFF_FULL:-0}" = 1 ]; then
      compare corpus-drop-words --drop-words "$corpus/items-sample.jsonl"
    else
      echo "skipped    corpus-drop-words: set CORE_DIFF_FULL=1"
    fi
  else
    echo "skipped    corpus: no $corpus/items-sample.jsonl"
  fi
  compare cases --drop-words tools/core-diff/parser_cases.cases
  exit $status
fi
if [ -f "$corpus/items-sample.jsonl" ]; then
  compare corpus "$corpus/items-sample.jsonl"
else
  echo "skipped    corpus: no $corpus/items-sample.jsonl"
fi
compare expand tests/expand/*.rs
compare e2e $(find tests/e2e -name '*.rs' | sort)
compare runtime $(find runtime/src -name '*.rs' | sort)
compare fuzz $(for f in fuzz/corpus/fuzz_source/*; do printf -- "--nul-split %s " "$f"; done)
compare cases tools/core-diff/lexer_cases.cases
compare mutations --mutations tools/core-diff/mutation_base.rs
exit $status
