#!/usr/bin/env bash
# End-to-end run of the program ($1) on the sample game root ($2) with damaged
# user files: a short profile (slot 0), a short checkpoint (slot 1) and a
# display settings file without its section. Each is named on the console,
# and after the run its original bytes are still there, in place or as
# "<name>.bad". Later runs with other damaged files keep them as ".bad2",
# ".bad3" (the middle one dropped): the first copy is never written over.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" userfiles
user="$QUILLFEN_USER_ROOT/LocalAppData/instance_$QUILLFEN_INSTANCE"
saves="$user/Quillfen DAZ/PC_ProfileSaves"
mkdir -p "$saves" "$user/Quillfen"
printf '%0100d' 7 >"$work/slot0.orig"
printf '%0100d' 9 >"$work/slot1.orig"
printf '[Display Setings]\r\nDisplayMode = 2\r\n' >"$work/settings.orig"
place() {
  cp "$work/slot0.orig" "$saves/slot0.sav"
  cp "$work/slot1.orig" "$saves/slot1.sav"
  cp "$work/settings.orig" "$user/Quillfen/Settings_DAZ.ini"
}
# The original bytes are in place or kept as .bad.
kept() {
  cmp -s "$1" "$2" || cmp -s "$1" "$2.bad" || { echo "FAIL: $3: the original bytes are lost"; fail=1; }
}

# The front end is up after the start-up's 6 s; then the profile is saved.
{ wait_lines 400 "start-up waits 6 s"; printf 'Profile.CMD.Control.Save\n'; } >"$work/save.txt"
# A window resize writes the display settings.
printf '3 resize 1000 600\n' >"$work/resize.txt"
place
"$exe" -novid -fixedstep -frames=460 -exec="$work/save.txt" -input="$work/resize.txt" >"$work/run1" 2>&1
[ $? -eq 0 ] || { echo "FAIL: damaged files run exit code"; cat "$work/run1"; fail=1; }
need "Profile: Quillfen DAZ/PC_ProfileSaves/slot0.sav is short (100 bytes); the profile is reset" "$work/run1" "short profile not named"
need "Profile: the rejected profile is kept as Quillfen DAZ/PC_ProfileSaves/slot0.sav.bad" "$work/run1" "rejected profile not kept"
need "Profile: Quillfen DAZ/PC_ProfileSaves/slot1.sav is short (100 of 3145728 bytes); set aside as .bad before a write" "$work/run1" "short checkpoint not named"
need "Display settings: Quillfen/Settings_DAZ.ini has no \[Display Settings\] section" "$work/run1" "damaged settings not named"
# (The file written over it is read again when the profile loads.)
if sed '/Display settings: the unread/q' "$work/run1" | grep -q "Display settings read from"; then
  echo "FAIL: a file without its section is said to be read"; fail=1
fi
kept "$work/slot0.orig" "$saves/slot0.sav" "slot0.sav"
kept "$work/slot1.orig" "$saves/slot1.sav" "slot1.sav"
kept "$work/settings.orig" "$user/Quillfen/Settings_DAZ.ini" "Settings_DAZ.ini"
cmp -s "$work/slot0.orig" "$saves/slot0.sav.bad" || { echo "FAIL: slot0.sav.bad does not hold the rejected profile"; fail=1; }
cmp -s "$work/settings.orig" "$user/Quillfen/Settings_DAZ.ini.bad" || { echo "FAIL: Settings_DAZ.ini.bad does not hold the unread file"; fail=1; }
[ "$(stat -c %s "$saves/slot0.sav")" -eq 4096 ] || { echo "FAIL: the profile was not written afresh"; fail=1; }

# A second and a third damaged profile and settings file never replace the
# copies kept before: each takes the next number, the oldest and the newest
# are kept, and each line says where the file went.
for run in 2 3; do
  printf '%0100d' "$run" >"$work/slot0.orig$run"
  printf '[Display Setings]\r\nDisplayMode = %d\r\n' "$run" >"$work/settings.orig$run"
  cp "$work/slot0.orig$run" "$saves/slot0.sav"
  cp "$work/settings.orig$run" "$user/Quillfen/Settings_DAZ.ini"
  "$exe" -novid -fixedstep -frames=460 -exec="$work/save.txt" -input="$work/resize.txt" >"$work/run$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run $run exit code"; cat "$work/run$run"; fail=1; }
  need "Profile: the rejected profile is kept as Quillfen DAZ/PC_ProfileSaves/slot0.sav.bad$run" "$work/run$run" "run $run: where the profile went"
  need "Display settings: the unread Quillfen/Settings_DAZ.ini is kept as Quillfen/Settings_DAZ.ini.bad$run" "$work/run$run" "run $run: where the settings went"
  cmp -s "$work/slot0.orig$run" "$saves/slot0.sav.bad$run" || { echo "FAIL: slot0.sav.bad$run does not hold run $run's profile"; fail=1; }
  cmp -s "$work/settings.orig$run" "$user/Quillfen/Settings_DAZ.ini.bad$run" || { echo "FAIL: Settings_DAZ.ini.bad$run does not hold run $run's file"; fail=1; }
  cmp -s "$work/slot0.orig" "$saves/slot0.sav.bad" || { echo "FAIL: run $run wrote over the first rejected profile"; fail=1; }
  cmp -s "$work/settings.orig" "$user/Quillfen/Settings_DAZ.ini.bad" || { echo "FAIL: run $run wrote over the first settings copy"; fail=1; }
done
for f in "Quillfen DAZ/PC_ProfileSaves/slot0.sav.bad2" "Quillfen/Settings_DAZ.ini.bad2"; do
  need "User files: the copy $f is dropped for a newer one; the oldest and the newest are kept" "$work/run3" "the dropped middle copy $f"
  [ ! -e "$user/$f" ] || { echo "FAIL: $f, neither the oldest nor the newest, is still there"; fail=1; }
done
[ "$fail" -eq 0 ] && echo "ok: damaged user files are named and kept"
exit "$fail"
