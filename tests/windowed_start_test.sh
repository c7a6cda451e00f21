#!/usr/bin/env bash
# A windowed start-up: the program ($1) on the sample game root made by the
# sample-data generator ($2), with a display settings file asking for a
# 1152 x 648 window (DisplayMode 2), draws its frames at that size (the -shot
# PNG read by the probe $3); when the user drags the window to 1000 x 600
# the back buffer follows and the settings file is written back with the
# new size.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" windowed
settings="$QUILLFEN_USER_ROOT/LocalAppData/instance_$QUILLFEN_INSTANCE/Quillfen"
mkdir -p "$settings"
printf '[Display Settings]\r\nResolution_Width = 1152\r\nResolution_Height = 648\r\nDisplayMode = 2\r\n' \
  >"$settings/Settings_DAZ.ini"
"$exe" -novid -fixedstep -frames=4 -shot="$work/start.png" >"$work/out" 2>"$work/err"
[ $? -eq 0 ] || { echo "FAIL: exit code of the windowed start"; cat "$work/out" "$work/err"; fail=1; }
need "Display settings read from Quillfen/Settings_DAZ.ini" "$work/out" "the settings file was not read"
read -r w h lit < <("$probe" "$work/start.png" 0 0 1 1) || { echo "FAIL: start.png unreadable"; fail=1; }
[ "${w:-0}x${h:-0}" = "1152x648" ] || { echo "FAIL: the windowed start draws ${w:-?} x ${h:-?}, not 1152 x 648"; fail=1; }
printf '3 resize 1000 600\n' >"$work/drag.txt"
"$exe" -novid -fixedstep -frames=8 -input="$work/drag.txt" -shot="$work/dragged.png" >"$work/out2" 2>"$work/err2"
[ $? -eq 0 ] || { echo "FAIL: exit code of the resized run"; cat "$work/out2" "$work/err2"; fail=1; }
read -r w h lit < <("$probe" "$work/dragged.png" 0 0 1 1) || { echo "FAIL: dragged.png unreadable"; fail=1; }
[ "${w:-0}x${h:-0}" = "1000x600" ] || { echo "FAIL: after the drag the frame is ${w:-?} x ${h:-?}, not 1000 x 600"; fail=1; }
need "^Resolution_Width = 1000" "$settings/Settings_DAZ.ini" "the new width was not written back"
need "^Resolution_Height = 600" "$settings/Settings_DAZ.ini" "the new height was not written back"
need "^DisplayMode = 2" "$settings/Settings_DAZ.ini" "the display mode was not kept"
exit $fail
