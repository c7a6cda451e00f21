#!/usr/bin/env bash
# End-to-end run of the HUD on the sample level: the program ($1) on the
# sample game root made by the sample-data generator ($2), its frames probed
# by the PNG probe ($3).
# - Before the level the HUD's data commands print nothing (no HUD object)
#   and no "hud" page is on screen.
# - In play the player's body has its HUD object: "Corvane.HUD.Enable" is
#   on, the health fraction is 1, the clip and reserve read 5 and 30; a
#   shot takes the clip to 4 ("04" from the clip command) and wakes the
#   weapons display; the ammunition
#   pickup beside the prop fills the reserve to 40 and shows the weapons and
#   their ammunition while its info prompt shows (3 s) and the level's hold of 3 s after. The frame shows the "hud" page's panel. Two runs print
#   the same HUD lines.
# - The walk of the yard: the first crate counted by "Gather the crates"
#   reaches the HUD's objective information.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hud
hudlines() { grep -A1 -E '^> (Corvane\.HUD|Qel\.HUD)' "$1" | grep -v -E '^(--|> )'; }
# The panel of the "hud" page (1100..1240 x 30..90 of 1280 x 720) in the
# 1920 x 1080 frame.
panel() { "$probe" "$1" 1670 60 1840 120 mean | cut -d' ' -f3-; }

# Before the level.
{
  wait_lines 399 "start-up waits"
  printf 'Qel.HUD.RemainingAmmoInClip 0\nQel.HUD.RemainingAmmo 0\nCorvane.HUD.Enable\n'
} >"$work/menu.txt"
"$exe" -novid -fixedstep -frames=420 -exec="$work/menu.txt" -shot="$work/menu.png" >"$work/menu" 2>&1
[ $? -eq 0 ] || { echo "FAIL: front-end run exit code"; cat "$work/menu"; fail=1; }
printf 'Corvane.HUD.Enable: false\n' >"$work/want_menu"
hudlines "$work/menu" | cmp -s - "$work/want_menu" ||
  { echo "FAIL: without a HUD object the HUD printed"; hudlines "$work/menu"; fail=1; }
# The panel is green (0xFF20C040 as the frame shows it).
[ "$(panel "$work/menu.png")" != "99 225 137" ] || { echo "FAIL: a HUD panel shows before the level"; fail=1; }

# In play.
{
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 210 "the level loads and plays"
  printf 'Corvane.HUD.Enable\nQel.HUD.RemainingHealth\nQel.HUD.RemainingAmmoInClipVar\nQel.HUD.RemainingAmmoVar\n'
  printf 'Qel.HUD.DisplayWeaponsAndAmmo\n'
  wait_lines 60 "a shot"
  printf 'Qel.HUD.RemainingAmmoInClipVar\nQel.HUD.RemainingAmmoInClip 0\nQel.HUD.DisplayWeaponsAndAmmo\n'
  printf 'Corvane.Test.PlaceCharacter 6002 3 0 2.5\n'
  # The shot alerts the soldiers, whose fire would kill the player (and a
  # dead player ends the level): they fall first.
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003
  wait_lines 77 "the pickup is taken"
  printf 'Qel.HUD.RemainingAmmoVar\nQel.HUD.DisplayWeaponsAndAmmo\nQel.HUD.GlobalAlpha\n'
  wait_lines 400 "the pickup's info prompt (3 s), then the level's 3 s hold of the weapons display run out"
  printf 'Qel.HUD.DisplayWeaponsAndAmmo\n'
} >"$work/play.txt"
printf '670 mouse button left down\n672 mouse button left up\n' >"$work/keys.txt"
for run in a b; do
  "$exe" -novid -fixedstep -frames=1200 -exec="$work/play.txt" -input="$work/keys.txt" -shot="$work/play_$run.png" \
    >"$work/play_$run" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: play run $run exit code"; cat "$work/play_$run"; fail=1; }
  hudlines "$work/play_$run" >"$work/hud_$run"
done
cat >"$work/want_play" <<'LINES'
Corvane.HUD.Enable: true
Qel.HUD.RemainingHealth: 1.000000
Qel.HUD.RemainingAmmoInClipVar: 5
Qel.HUD.RemainingAmmoVar: 30
Qel.HUD.DisplayWeaponsAndAmmo: false
Qel.HUD.RemainingAmmoInClipVar: 4
04
Qel.HUD.DisplayWeaponsAndAmmo: true
Qel.HUD.RemainingAmmoVar: 40
Qel.HUD.DisplayWeaponsAndAmmo: true
Qel.HUD.GlobalAlpha: 1.000000
Qel.HUD.DisplayWeaponsAndAmmo: false
LINES
cmp -s "$work/want_play" "$work/hud_a" || { echo "FAIL: the HUD in play"; diff "$work/want_play" "$work/hud_a"; fail=1; }
cmp -s "$work/hud_a" "$work/hud_b" || { echo "FAIL: two play runs differ"; diff "$work/hud_a" "$work/hud_b"; fail=1; }
[ "$(panel "$work/play_a.png")" = "99 225 137" ] ||
  { echo "FAIL: the hud page's panel is not lit ($(panel "$work/play_a.png"))"; fail=1; }

# The walk of the yard: the objective information after the first crate.
docs="$(cd "$(dirname "$0")/../docs" && pwd)"
awk '{ if (prev ~ /^Objective.GetText/ && $0 ~ /^\\\\/) print "Qel.HUD.CanRenderObjectiveInfo 0"; else print; prev = $0 }' \
  "$docs/level_playthrough_play.txt" >"$work/walk.txt"
"$exe" -novid -fixedstep -frames=760 -exec="$work/walk.txt" -input="$docs/level_playthrough_keys.txt" >"$work/walk" 2>&1
[ $? -eq 0 ] || { echo "FAIL: walk run exit code"; cat "$work/walk"; fail=1; }
# Each answer with the count shown before it.
seen=$(awk '/^Gather the crates/ { g = $4 } /^> Qel.HUD.CanRenderObjectiveInfo/ { getline; print g "=" $0 }' "$work/walk" |
  uniq | tr '\n' ' ')
# The first objective's notifications may still hold the information when
# the walk begins; after the first crate it shows.
case "$seen" in "(0=0 (1=1 "* | "(0=1 (1=1 "*) ;; *) false ;; esac || { echo "FAIL: the objective information in the walk: $seen"; fail=1; }
[ $fail -eq 0 ] && echo "hud: the HUD object's variables follow the play; the hud page shows; objectives reach it"
exit $fail
