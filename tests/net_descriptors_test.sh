#!/usr/bin/env bash
# End-to-end run of the network's message descriptors on one machine: the
# program ($1) on the sample game root made by the sample-data generator
# ($2) starts the sample level, then sends sample state messages of the
# level's classes (the physics objects, the characters, the pickups, the
# containers' multi-snapshot update) raw and packed by their descriptors
# through one batch of the router and back. Each descriptor is built on
# demand by its class; a class without one is refused with its line. The
# same run twice prints the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" netdesc
{
  wait_lines 399 "start-up waits"
  printf 'Network.TracePackedPayload 152 7\n'
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 120 "the level loads and plays"
  printf 'Network.TracePackedPayload 152 7\n'
  printf 'Network.TracePackedPayload 152 32769\n'
  printf 'Network.TracePackedPayload 152 92\n'
  printf 'Network.TracePackedPayload 197 83\n'
  printf 'Network.TracePackedPayload 153 60000\n'
  wait_lines 10 "the traces print"
} >"$work/lines.txt"
run() {
  "$exe" -novid -fixedstep -frames=560 -exec="$work/lines.txt" >"$1" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run exit code"; cat "$1"; fail=1; }
}
run "$work/one"
trace() { grep '^Network\.TracePackedPayload' "$1"; }
# The front end has already brought up the local link, so a message sent
# before the level starts is packed as well: twice in all.
[ "$(grep -c '^Network.TracePackedPayload: 152/7 through a batch of 2 messages: read back the same$' "$work/one")" -eq 2 ] ||
  { echo "FAIL: the front end's message and the level's were not both packed"; trace "$work/one"; fail=1; }
for m in 152/7 152/32769 152/92 197/83; do
  need "^Network.TracePackedPayload: $m, [0-9]* fields, [0-9]*-byte structure, [0-9]* of at most [0-9]* packed bytes$" \
    "$work/one" "no descriptor of $m"
  need "^Network.TracePackedPayload: $m packed: [0-9a-f]\{48\}\.\.$" "$work/one" "no packed bytes of $m"
  need "^Network.TracePackedPayload: $m through a batch of 2 messages: read back the same$" "$work/one" \
    "$m did not come back through the batch"
done
# The containers' multi-snapshot update: 24 fields over 172 bytes.
need '^Network.TracePackedPayload: 197/83, 24 fields, 172-byte structure' "$work/one" "the container update's descriptor"
need '^Network.TracePackedPayload: no descriptor of 153/60000$' "$work/one" "a class without a descriptor"
grep -q "DIFFERENT\|cut short\|has no descriptor; dropped\|fields; [0-9]* more refused" "$work/one" && { echo "FAIL: a packed message was lost"; trace "$work/one"; fail=1; }
run "$work/two"
diff <(trace "$work/one") <(trace "$work/two") >/dev/null ||
  { echo "FAIL: the same run printed other lines"; diff <(trace "$work/one") <(trace "$work/two"); fail=1; }
exit $fail
