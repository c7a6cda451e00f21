#!/usr/bin/env bash
# Runs the sanitizer halt checker (given as $1) on its two bad inputs and a
# harmless one: each bad input must fail the run with its report, the
# harmless one must pass. Exit 0 when the fuzz build halts on every report.
set -u
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
printf 'U' >"$work/undefined"
printf 'A' >"$work/address"
printf 'x' >"$work/harmless"
if "$check" "$work/undefined" >"$work/out.u" 2>&1; then
  echo "FAIL: a signed overflow did not fail the run"; cat "$work/out.u"; fail=1
elif ! grep -q "runtime error" "$work/out.u"; then
  echo "FAIL: the overflow's run failed without the undefined-behaviour report"; cat "$work/out.u"; fail=1
fi
if "$check" "$work/address" >"$work/out.a" 2>&1; then
  echo "FAIL: a heap overflow did not fail the run"; cat "$work/out.a"; fail=1
elif ! grep -q "AddressSanitizer" "$work/out.a"; then
  echo "FAIL: the heap overflow's run failed without the address report"; cat "$work/out.a"; fail=1
fi
if ! "$check" "$work/harmless" >"$work/out.x" 2>&1; then
  echo "FAIL: a harmless input failed the run"; cat "$work/out.x"; fail=1
fi
[ "$fail" -eq 0 ] && echo "ok: every sanitizer report halts the run"
exit "$fail"
