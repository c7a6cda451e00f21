#!/usr/bin/env bash
# The rules of the README output check ($1) on a small README of its own:
# times, dates and measured figures may differ, anything else fails;
# --update writes today's output into every block and keeps the text
# around them; a marker without its block is an error.
set -u
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
expect() {  # exit code wanted, what, README file, [--update]
  local want="$1" what="$2" file="$3"
  shift 3
  README="$file" "$check" "$@" >"$work/out" 2>&1
  local code=$?
  [ "$code" -eq "$want" ] || { echo "FAIL: $what (exit $code, expected $want)"; cat "$work/out"; fail=1; }
}
write_readme() {  # first block's line, second block's line
  {
    printf '# Title\n\ntext before\n'
    printf '<!-- output: printf "took 1.250 ms on 2026-12-17 at 11:49:12\\nsteps 292\\n" -->\n```\n%s\nsteps 292\n```\n' "$1"
    printf 'text between\n'
    printf '<!-- output: echo one; echo two -->\n```\n%s\n```\ntext after\n' "$2"
  } >"$work/README.md"
}

write_readme "took 9.004 ms on 2025-01-02 at 00:00:01" "one
two"
expect 0 "a block that differs in times, dates and measured figures only passes" "$work/README.md"
write_readme "took 1.250 ms on 2026-12-17 at 11:49:12" "one
three"
expect 1 "a changed line fails" "$work/README.md"
grep -q "^> two$" "$work/out" || { echo "FAIL: the difference is not shown"; cat "$work/out"; fail=1; }
write_readme "took 1.250 ms on 2026-12-17 at 11:49:12" "one"
expect 1 "a missing line fails" "$work/README.md"

# --update rewrites both blocks (the later block first, so the earlier
# block's lines stay where they were) and leaves the text alone.
write_readme "stale" "stale
stale"
expect 0 "--update" "$work/README.md" --update
expect 0 "the updated README passes" "$work/README.md"
grep -c "^stale$" "$work/README.md" | grep -qx 0 || { echo "FAIL: a stale line stayed"; cat "$work/README.md"; fail=1; }
for text in "text before" "text between" "text after" "took 1.250 ms on 2026-12-17 at 11:49:12" "one" "two"; do
  [ "$(grep -cx "$text" "$work/README.md")" -eq 1 ] || { echo "FAIL: \"$text\" is not in the updated README once"; cat "$work/README.md"; fail=1; }
done

printf '<!-- output: echo x -->\nno fence\n' >"$work/bad.md"
expect 2 "a marker without a block" "$work/bad.md"
printf '# nothing marked\n' >"$work/none.md"
expect 2 "a README without a marked block" "$work/none.md"
expect 2 "an unknown option" "$work/README.md" --bogus
exit $fail
