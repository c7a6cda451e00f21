#!/usr/bin/env bash
# End-to-end run of the replication on one machine: the program ($1) on the
# sample game root made by the sample-data generator ($2) begins the sample
# level as the host of a network game whose one client is the program's own
# mirror ("Network.Loopback 1"). The level's entities post their state; the
# host packs the changes into bundles for the mirror's player, which
# rebuilds them: the soldiers and the dropped crate 7505 arrive by bundle
# ("Network.TraceReplication 1") and the crate's fall moves it; its landing's
# scorch mark and thud reach the mirror as a decal impact, which it places,
# and a contact-effect snapshot, which it applies to its own contact table.
# The same run twice prints the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" loopback
{
  wait_lines 399 "start-up waits"
  printf 'Network.Loopback 1\n'
  printf 'Network.TraceReplication 1\n'
  printf 'Render.Decals.Trace 1\n'
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 400 "the level plays"
} >"$work/lines.txt"
run() {
  "$exe" -novid -fixedstep -frames=900 -exec="$work/lines.txt" >"$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run exit code"; tail -40 "$1"; fail=1; }
}
run "$work/one"
need '^Network.Loopback: the mirror is machine 1, player 1001$' "$work/one" "the mirror did not join"
need '^Network.TraceReplication: bundle of [0-9]* entries, [0-9]* bytes to 1001$' "$work/one" "no bundle went to the mirror's player"
need '^Network.TraceReplication: object 6001 (152/[0-9]*) arrives$' "$work/one" "soldier 6001 did not arrive by bundle"
need '^Network.TraceReplication: object 7505 (152/[0-9]*) arrives$' "$work/one" "the crate did not arrive by bundle"
need '^Network.TraceReplication: object 7505 moves' "$work/one" "the crate's fall did not move it"
# The landing's scorch mark goes to the mirror as a decal impact, where the
# crate came down; the landing's thud as a contact-effect snapshot; every
# class's state fits its descriptor.
need '^Network.TraceReplication: mirror: decal impact of set [0-9]* at -4\.[0-9]* 0\.[0-9]* 2\.[0-9]*$' "$work/one" "no decal impact of the crate's landing"
need '^Network.TraceReplication: mirror: contact effect of 7505 on 0, flags 04000000$' "$work/one" "no snapshot of the crate's thud"
# The mirror applies it to a contact table of its own: it holds its copy
# of the thud there (the host's own table is this machine's).
grep -A1 '^Network.TraceReplication: mirror: contact effect of 7505 on 0, flags 04000000$' "$work/one" |
  grep -q '^Network.TraceReplication: mirror: 1 contact effects held$' ||
  { echo "FAIL: the mirror does not hold its copy of the thud"; grep 'mirror: [0-9]* contact' "$work/one"; fail=1; }
# The mirror places the mark it received ("Render.Decals.Trace 1"), right
# after the host's own physics placed it.
grep -A1 '^Network.TraceReplication: mirror: decal impact' "$work/one" | grep -q '^Decals: set [0-9a-f]* at -4\.[0-9]* 0\.[0-9]* 2\.[0-9]* placed [1-9][0-9]* polygons$' ||
  { echo "FAIL: the mirror did not place the impact's decal"; grep '^Decals\|decal impact' "$work/one"; fail=1; }
grep -q 'more refused' "$work/one" && { echo "FAIL: a descriptor lost fields"; grep 'more refused' "$work/one"; fail=1; }
grep -q "bundle ends\|cut short\|Network: system message 155" "$work/one" &&
  { echo "FAIL: a bundle was not read whole"; grep "bundle ends\|cut short\|message 155" "$work/one" | head; fail=1; }
run "$work/two"
lines() { grep '^Network\.\|^Decals: set' "$1"; }
diff <(lines "$work/one") <(lines "$work/two") >/dev/null ||
  { echo "FAIL: the same run printed other lines"; diff <(lines "$work/one") <(lines "$work/two") | head; fail=1; }
[ -n "${KEEP_OUTPUT:-}" ] && cp "$work/one" "$KEEP_OUTPUT"

exit $fail
