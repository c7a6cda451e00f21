#!/usr/bin/env bash
# End-to-end run of the program ($1) on the sample game root ($2) with damaged
# user files: a short profile (slot 0), a short checkpoint (slot 1) and a
# display settings file without its section. Each is named on the console,
# and after the run its original bytes are still there, in place or as
# "<name>.bad". A second run finds the ".bad" names taken by folders: nothing
# is written over, and the console says so.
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
place
"$exe" -novid -fixedstep -frames=460 -exec="$work/save.txt" >"$work/run1" 2>&1
[ $? -eq 0 ] || { echo "FAIL: damaged files run exit code"; cat "$work/run1"; fail=1; }
need "Profile: Quillfen DAZ/PC_ProfileSaves/slot0.sav is short (100 bytes); the profile is reset" "$work/run1" "short profile not named"
need "Profile: the rejected profile is kept as Quillfen DAZ/PC_ProfileSaves/slot0.sav.bad" "$work/run1" "rejected profile not kept"
need "Profile: Quillfen DAZ/PC_ProfileSaves/slot1.sav is short (100 of 3145728 bytes); set aside as .bad before a write" "$work/run1" "short checkpoint not named"
need "Display settings: Quillfen/Settings_DAZ.ini has no \[Display Settings\] section" "$work/run1" "damaged settings not named"
if grep -q "Display settings read from" "$work/run1"; then echo "FAIL: a file without its section is said to be read"; fail=1; fi
kept "$work/slot0.orig" "$saves/slot0.sav" "slot0.sav"
kept "$work/slot1.orig" "$saves/slot1.sav" "slot1.sav"
kept "$work/settings.orig" "$user/Quillfen/Settings_DAZ.ini" "Settings_DAZ.ini"
cmp -s "$work/slot0.orig" "$saves/slot0.sav.bad" || { echo "FAIL: slot0.sav.bad does not hold the rejected profile"; fail=1; }
[ "$(stat -c %s "$saves/slot0.sav")" -eq 4096 ] || { echo "FAIL: the profile was not written afresh"; fail=1; }

# The set-aside names are taken: nothing is written over.
rm -rf "$saves"/* "$user/Quillfen"/*
place
mkdir -p "$saves/slot0.sav.bad/kept" "$saves/slot1.sav.bad/kept"
"$exe" -novid -fixedstep -frames=460 -exec="$work/save.txt" >"$work/run2" 2>&1
[ $? -eq 0 ] || { echo "FAIL: taken set-aside run exit code"; cat "$work/run2"; fail=1; }
need "Profile: could not keep the rejected profile as Quillfen DAZ/PC_ProfileSaves/slot0.sav.bad; not written over" "$work/run2" "a profile that cannot be kept is not named"
cmp -s "$work/slot0.orig" "$saves/slot0.sav" || { echo "FAIL: the rejected profile was written over"; fail=1; }
cmp -s "$work/slot1.orig" "$saves/slot1.sav" || { echo "FAIL: the short checkpoint was written over"; fail=1; }
[ -d "$saves/slot0.sav.bad/kept" ] || { echo "FAIL: the folder in the set-aside name was replaced"; fail=1; }
[ "$fail" -eq 0 ] && echo "ok: damaged user files are named and kept"
exit "$fail"
