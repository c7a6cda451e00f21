#!/usr/bin/env bash
# End-to-end run of the static decals: the program ($1) on the sample game
# root made by the sample-data generator ($2) starts the sample level with
# the decal trace switch on; the level's "DCAL" chunk builds its tables
# without a refusal, the dropped crate's landing places a scorch mark on the
# floor, and the run ends with exit 0. The player then turns left towards
# the crate and the frame is written at 640 x 360: the probe ($3) finds the
# scorch where its centre projects (the decals' trace of the drawn frame),
# burnt dark and brown against the sandy floor beside it (both in the
# crate's sun shadow); the same run writes the same bytes twice.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" decals
{ printf 'Render.Decals.Trace 1\n'; wait_lines 400 "start-up waits 6 s"; printf 'Core.StartGame Sample\\Sample\n'; } >"$work/start.txt"
printf '600 mouse move -300 0\n602 mouse move -300 0\n604 mouse move -300 0\n' >"$work/turn.txt"
run() {
  QUILLFEN_RASTER_WORKERS=4 "$exe" -novid -fixedstep -frames=700 -winsize=640,360 -exec="$work/start.txt" \
    -input="$work/turn.txt" -shot="$work/$1.png" >"$work/$1" 2>&1
}
run play
[ $? -eq 0 ] || { echo "FAIL: level run exit code"; tail -20 "$work/play"; fail=1; }
need "^Decals: 3 materials, 4 sets, 5 variants" "$work/play" "the level's decal tables"
if grep -q "^DCAL:" "$work/play"; then echo "FAIL: the decal chunk was refused"; grep "^DCAL:" "$work/play"; fail=1; fi
need "^Decals: set [0-9a-f]* at .* placed [1-9][0-9]* polygons" "$work/play" "a scorch mark under the dropped crate"
read -r px py < <(sed -n 's/^Decals: material [0-9]* drew [1-9][0-9]* decals, the newest at pixel \([0-9]*\) \([0-9]*\)$/\1 \2/p' "$work/play" | tail -1)
[ -n "${py:-}" ] || { echo "FAIL: the scorch mark was not drawn in view"; grep "^Decals" "$work/play" | tail -5; exit 1; }
mean() { "$probe" "$work/play.png" $(($1 - 2)) $(($2 - 2)) $(($1 + 3)) $(($2 + 3)) mean | cut -d' ' -f3-; }
read -r dr dg db < <(mean "$px" "$py")
read -r fr fg fb < <(mean $((px - 45)) "$py")
echo "scorch at $px $py: $dr $dg $db, floor beside it: $fr $fg $fb"
[ $((dr + dg + db)) -lt $(((fr + fg + fb) / 2)) ] || { echo "FAIL: no dark scorch mark where the decal projects"; fail=1; }
[ "$dr" -ge "$dg" ] && [ "$dg" -ge "$db" ] && [ "$dr" -gt "$db" ] || { echo "FAIL: the scorch is not its burnt brown"; fail=1; }
[ "$fr" -gt "$fb" ] && [ "$fr" -gt 90 ] || { echo "FAIL: the floor beside the scorch is not the sand"; fail=1; }
run again
cmp -s "$work/play.png" "$work/again.png" || { echo "FAIL: the same run drew a different frame"; fail=1; }
exit $fail
