#!/usr/bin/env bash
# Regenerates the seed corpora under fuzz/corpus/ from the Rust snippets of
# the tests: the expansion tests' .rs files and the string literals of the
# C++ tests that declare a struct, enum or union. Each candidate set is
# merged into the corpus by libFuzzer, which keeps only inputs that add
# coverage; past MAX_SEEDS (48) files a corpus is cut down, in name (hash)
# order, so the committed corpora stay small.
#
#   fuzz/make_seeds.sh [BUILD_DIR]      (default build-fuzz, built with TESSERA_FUZZ=ON)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
bin=$build/fuzz
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# C++ string literals (adjacent ones joined, common escapes undone) and raw
# strings, from the generators' tests.
mkdir -p "$tmp/snippets"
for f in "$root"/tests/cpp/{varule,make_ule,make_varule}_test.cpp; do
  [ -f "$f" ] || continue
  perl -0777 -ne '
    my $n = 0;
    my $base = $ARGV; $base =~ s{.*/([^/]+)/([^/]+)$}{$1-$2}; $base =~ s{\.cpp$}{};
    my @found;
    while (/R"\((.*?)\)"/sg) { push @found, $1; }
    while (/((?:"(?:[^"\\\n]|\\.)*"\s*)+)/g) {
      my $text = join "", ($1 =~ /"((?:[^"\\\n]|\\.)*)"/g);
      $text =~ s/\\n/\n/g; $text =~ s/\\t/\t/g; $text =~ s/\\"/"/g; $text =~ s/\\\\/\\/g;
      push @found, $text;
    }
    for my $s (@found) {
      next unless $s =~ /\b(struct|enum|union)\b/;
      open(my $out, ">", "'"$tmp"'/snippets/$base-" . $n++ . ".rs") or die;
      print $out $s;
      close $out;
    }' "$f"
done

mkdir -p "$tmp/source" "$tmp/wire" "$tmp/structured"
"$bin/fuzz_seed_corpus" "$tmp/source" "$tmp/wire" "$root"/tests/expand/*.rs "$tmp"/snippets/*.rs

# The structured fuzzer's inputs are edit programs over its built-in seeds:
# byte 0 picks the seed, byte 1 the donor, byte 2 the attribute (4 = the
# seed's own name). One unedited program per seed and a few short edits.
for i in $(seq 0 31); do
  printf "$(printf '\\%03o\\%03o\\004' "$i" "$(((i + 7) % 32))")" >"$tmp/structured/seed-$i"
  printf "$(printf '\\%03o\\%03o\\004\\%03o\\%03o\\%03o' "$i" "$i" "$((i * 5))" "$((i * 11))" "$((i * 13))")" \
    >"$tmp/structured/edit-$i"
done

for target in fuzz_source fuzz_wire fuzz_structured; do
  dir=$root/fuzz/corpus/$target
  mkdir -p "$dir"
  "$bin/$target" -merge=1 -use_counters=0 "$dir" "$tmp/${target#fuzz_}" 2>&1 | grep -E '^MERGE-OUTER: [0-9]+ new files' || true
  find "$dir" -type f -printf '%f\n' | sort | tail -n +$((${MAX_SEEDS:-48} + 1)) | sed "s|^|$dir/|" | xargs -r rm
  echo "$target: $(find "$dir" -type f | wc -l) seeds"
done
