#!/usr/bin/env bash
# End-to-end run of the HUD's tag-value labels: the program ($1) on the
# sample game root made by the sample-data generator ($2), its frames probed
# by the PNG probe ($3). The team level "SampleTeam\SampleTeam" holds a
# dropped tag (a pickup of kind 7, value 25) in the yard's south-west; a
# match hosted alone puts the player 8 m south of it and a little west,
# looking north, and the frame's "hud" page labels the tag with its value
# over where it lies: in a tag harvest (game type 9) the tag of somebody else
# in red, in a team tag harvest (type 10) a tag of no team in the label's
# own colour (white); a team deathmatch (type 4) labels nothing. The same
# type-9 run twice draws the same label.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" hud_tag_values
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 3 ))"
play() {  # play NAME TYPE
  { wait_lines 396 "start-up waits"
    printf 'Corvane.TraceRules 1\nFrontend.ServerSettings.GameTypeIndex %s\nFrontend.ServerSettings.Update\n' "$2"
    printf 'Corvane.Multiplayer.HostAlone SampleTeam\\SampleTeam\n'
    wait_lines 500 "the match plays"
    printf 'Corvane.Test.PlaceCharacter local -17 0 -26 0\n'
    wait_lines 30 "the HUD draws"
    printf 'Corvane.Test.LocalPlayer\n'
    wait_lines 3 "the last frames"; } >"$work/$1.txt"
  "$exe" -novid -fixedstep -ip="$net.11" -frames="$(wc -l <"$work/$1.txt")" -exec="$work/$1.txt" \
    -shot="$work/$1.png" >"$work/$1" 2>&1 || { echo "FAIL: run $1 exit code"; tail -20 "$work/$1"; fail=1; }
  need "^Corvane.TraceRules: match begins, game type $2\$" "$work/$1" "run $1 is not a match of game type $2"
  need '^Corvane.Test.LocalPlayer: body 6002 at -17.00 0.00 -26.00' "$work/$1" "run $1: the player was not placed"
}
play harvest 9
play again 9
play teams 10
play deathmatch 4
# The mean colour where the tag's label shows (1920 x 1080 frame), "R G B".
label() { "$probe" "$1" 1088 692 1132 718 mean | awk '{ print $3, $4, $5 }'; }
read -r r g b <<<"$(label "$work/deathmatch.png")"
sand="$g"
[ $((r - g)) -lt 20 ] || { echo "FAIL: a label in the team deathmatch ($r $g $b)"; fail=1; }
read -r r g b <<<"$(label "$work/harvest.png")"
[ $((r - g)) -gt 40 ] && [ $((sand - g)) -gt 20 ] ||
  { echo "FAIL: no red label over the tag in the tag harvest ($r $g $b, sand $sand)"; fail=1; }
read -r r g b <<<"$(label "$work/teams.png")"
[ $((g - sand)) -gt 10 ] && [ $((r - g)) -lt 20 ] ||
  { echo "FAIL: no white label over the tag in the team tag harvest ($r $g $b, sand $sand)"; fail=1; }
[ "$(label "$work/harvest.png")" = "$(label "$work/again.png")" ] ||
  { echo "FAIL: two runs differ ($(label "$work/harvest.png") / $(label "$work/again.png"))"; fail=1; }
[ $fail -eq 0 ] && echo "tag values: the dropped tag's value labelled red in a tag harvest, white in a team one, not in a deathmatch"
exit $fail
