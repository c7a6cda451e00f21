#!/usr/bin/env bash
# End-to-end runs of the cameras' console names: the program ($1) on the
# sample game root made by the sample-data generator ($2) saves fly-camera
# slot 3 into "default.cam.txt" (ten lines) and loads the sample cutscene
# file at start-up without a cutscene line; a second run lists the
# "Camera.FlyCam." variables and the shake commands, reads the file back (a
# slot edited between the runs survives its next save) and ignores an
# unknown shake.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" cameras
slots="$QUILLFEN_GAME_ROOT/default.cam.txt"
printf 'Camera.FlyCam.CurrentIndex 3\nCamera.FlyCam.SavePosRot\n' >"$work/save.txt"
"$exe" -novid -fixedstep -frames=3 -exec="$work/save.txt" >"$work/first" 2>&1
[ $? -eq 0 ] || { echo "FAIL: first run exit code"; cat "$work/first"; fail=1; }
# The sample cutscene file loads at start-up without a refusal.
grep -q "^Cutscene" "$work/first" && { echo "FAIL: a cutscene line at start-up"; grep "^Cutscene" "$work/first"; fail=1; }
[ -f "$slots" ] || { echo "FAIL: no default.cam.txt"; exit 1; }
[ "$(grep -c $'\r$' "$slots")" -eq 10 ] || { echo "FAIL: not ten CR LF lines"; cat -A "$slots"; fail=1; }
sed -i 's/^5 0.0000 0.0000 0.0000/5 1.5000 -2.5000 3.2500/' "$slots"
printf 'ListVars\nListCmds\nShake.Start nosuchshake\nCamera.FlyCam.SavePosRot\n' >"$work/list.txt"
"$exe" -novid -fixedstep -frames=6 -exec="$work/list.txt" >"$work/second" 2>&1
[ $? -eq 0 ] || { echo "FAIL: second run exit code"; cat "$work/second"; fail=1; }
need "Camera.FlyCam.CurrentIndex" "$work/second" "the fly camera's variables are not listed"
need "Camera.FlyCam.Behaviour.Move.Accel" "$work/second" "the fly camera's variables are not listed"
need "Camera.FlyCam.SavePosRot" "$work/second" "the fly camera's commands are not listed"
need "    Shake.Start" "$work/second" "Shake.Start is not listed"
need "    Shake.Stop" "$work/second" "Shake.Stop is not listed"
for v in InnerMinBrightness OuterMinBrightness AboutFireBrightness; do
  need "Corvane.ScopeGlint.$v" "$work/second" "the scope glint's variables are not listed"
done
need "^5 1.5000 -2.5000 3.2500 " "$slots" "the file was not read back before the next save"
[ "$(wc -l <"$slots")" -eq 10 ] || { echo "FAIL: the rewritten file has not ten lines"; fail=1; }
ls "$QUILLFEN_GAME_ROOT" | grep -q '\.tmp' && { echo "FAIL: a temporary file was left"; fail=1; }
exit $fail
