#!/bin/sh
# Runs an old and a new dump program on the same arguments and diffs their
# outputs; the last line of a dump is its summary.
# Usage: tools/core-diff/diff_dumps.sh NAME OLD_DUMP NEW_DUMP [ARGS...]
set -eu
name=$1
old=$2
new=$3
shift 3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$old" "$@" >"$out/old"
"$new" "$@" >"$out/new"
summary=$(tail -n 1 "$out/new")
if cmp -s "$out/old" "$out/new"; then
  echo "identical  $name: $(wc -l <"$out/new") lines, $summary"
else
  echo "DIFFERENT  $name: $summary"
  diff "$out/old" "$out/new" | head -n 20
  exit 1
fi
