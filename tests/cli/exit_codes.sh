#!/bin/sh
# Exit statuses of the tessera-expand binary: 0 for --help, --version and a
# clean expansion, 1 when the input has errors, 2 for bad usage.
# Usage: exit_codes.sh path/to/tessera-expand
tool="$1"
failed=0

expect() {
  want="$1"
  shift
  "$@" >/dev/null 2>&1
  got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: '$*' exited with $got, expected $want"
    failed=1
  fi
}

expect_with_input() {
  want="$1"
  input="$2"
  shift 2
  printf '%s\n' "$input" | "$@" >/dev/null 2>&1
  got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: '$*' on '$input' exited with $got, expected $want"
    failed=1
  fi
}

expect 0 "$tool" --help
expect 0 "$tool" --version
expect 2 "$tool" --bogus
expect 2 "$tool"
expect 2 "$tool" --macro NotAMacro -
expect 1 "$tool" /nonexistent/input.rs
expect_with_input 0 '#[derive(ULE)] #[repr(transparent)] struct A(u8);' "$tool" --no-fmt -
expect_with_input 1 '#[derive(ULE)] struct A(u8);' "$tool" --no-fmt -
expect_with_input 1 'struct A { "unterminated }' "$tool" --no-fmt -
exit $failed
