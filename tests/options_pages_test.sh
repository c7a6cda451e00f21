#!/usr/bin/env bash
# End-to-end run of the options menu: the program ($1) on the sample game
# root made by the sample-data generator ($2), walked by keys from the start
# page through the main menu's fourth button (OPTIONS) and the options
# root's DISPLAY button onto the Display page. The version commands print
# their texts; GraphicDetail 1 applies the low preset live (the page's
# update derives the values and its labels read LOW), one change after it
# reads CUSTOM; the frame (-shot, read by the probe $3) shows the page's
# value column lit. A second walk changes the resolution and answers
# nothing: after 15 s of fixed-step frames the question's countdown puts
# 1920 x 1080 back and reselects it. Two walks print the same lines. A
# walk opens the Audio page below DISPLAY, where the effects slider
# previews its sound and the music slider none.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" options
keys() {
  printf '%s\n' "390 key down 0x0D" "392 key up 0x0D" "420 key down 0x0D" "422 key up 0x0D" \
    "490 key down 0x28" "492 key up 0x28" "496 key down 0x28" "498 key up 0x28" "502 key down 0x28" "504 key up 0x28" \
    "510 key down 0x0D" "512 key up 0x0D" "540 key down 0x0D" "542 key up 0x0D"
}
keys >"$work/keys.txt"
{
  wait_lines 580 "start-up, the main menu, the options root and the Display page"
  echo "GUIMenu.FocusedPage"
  echo "Frontend.Options.GetVersionString 0"
  echo "Frontend.Options.GetVersionString"
  echo "Frontend.Options.GetSVNVersionString"
  echo "Frontend.Options.GetPerforceChangeString"
  echo "Frontend.Options.Display.GraphicDetail 1"
  wait_lines 3 "the page's update applies the preset"
  for v in GraphicDetail ShadowQuality TextureDetails FXAAQuality DrawDistance AnisotropicFiltering MotionBlur \
    AmbientOcclusion ComputeShader Supersampling; do
    echo "Frontend.Options.Display.$v"
  done
  echo "Frontend.Options.Display.CMD.GraphicDetail 0"
  echo "Frontend.Options.Display.CMD.AnisotropicFiltering 0"
  echo "Frontend.Options.Display.AnisotropicFiltering 8"
  wait_lines 3 "one change after the preset"
  echo "Frontend.Options.Display.GraphicDetail"
  echo "Frontend.Options.Display.CMD.GraphicDetail 0"
  echo "Frontend.Options.Display.CMD.AnisotropicFiltering 0"
  echo "Frontend.Options.Display.CMD.DisplayMode"
  echo "Frontend.Options.Display.VisibilityApplyResolution"
  wait_lines 20 "the page is drawn"
} >"$work/walk.txt"
for run in a b; do
  rm -rf "$QUILLFEN_USER_ROOT" && mkdir -p "$QUILLFEN_USER_ROOT"
  (cd "$work" && "$exe" -novid -fixedstep -frames=660 -exec="$work/walk.txt" -input="$work/keys.txt" \
    -shot="$work/walk_$run.png") >"$work/walk_$run" 2>"$work/walk_err_$run"
  code=$?
  [ $code -eq 0 ] || { echo "FAIL: exit code $code of walk $run"; cat "$work/walk_$run" "$work/walk_err_$run"; fail=1; }
done
# Each command's answer is the line after its echo.
grep -A1 -E "^> (GUIMenu.FocusedPage|Frontend.Options)" "$work/walk_a" | grep -v "^--" >"$work/lines"
cat >"$work/want" <<'LINES'
> GUIMenu.FocusedPage
GUIMenu.FocusedPage: 611870179
> Frontend.Options.GetVersionString 0
12 (Sep  2 2019 13:10:29)
> Frontend.Options.GetVersionString
> Frontend.Options.GetSVNVersionString
2797
> Frontend.Options.GetPerforceChangeString
85690
> Frontend.Options.Display.GraphicDetail 1
LINES
head -n 10 "$work/lines" | cmp -s "$work/want" - || { echo "FAIL: the root's lines differ"; head -n 10 "$work/lines" | diff "$work/want" -; cat "$work/walk_a"; fail=1; }
grep -E "^Frontend.Options.Display.[A-Za-z]+: " "$work/walk_a" >"$work/values"
cat >"$work/want_values" <<'LINES'
Frontend.Options.Display.GraphicDetail: 1
Frontend.Options.Display.ShadowQuality: 1
Frontend.Options.Display.TextureDetails: 1
Frontend.Options.Display.FXAAQuality: 2
Frontend.Options.Display.DrawDistance: 1
Frontend.Options.Display.AnisotropicFiltering: 4
Frontend.Options.Display.MotionBlur: true
Frontend.Options.Display.AmbientOcclusion: true
Frontend.Options.Display.ComputeShader: false
Frontend.Options.Display.Supersampling: 0
Frontend.Options.Display.GraphicDetail: 4
LINES
cmp -s "$work/want_values" "$work/values" || { echo "FAIL: the preset's values differ"; diff "$work/want_values" "$work/values"; cat "$work/walk_a"; fail=1; }
grep -A1 -E "^> Frontend.Options.Display.(CMD|Visibility)" "$work/walk_a" | grep -v "^>\|^--" | tr '\n' '|' >"$work/labels"
[ "$(cat "$work/labels")" = "MEDIUM|4|CUSTOM|8|DisplayMode: Borderless Window|0|" ] ||
  { echo "FAIL: the labels read '$(cat "$work/labels")'"; fail=1; }
for run in a b; do grep -v "^Run summary\|^Stage times\|^Task system\|^Render: frame written" "$work/walk_$run" >"$work/same_$run"; done
cmp -s "$work/same_a" "$work/same_b" || { echo "FAIL: two walks printed different lines"; diff "$work/same_a" "$work/same_b"; fail=1; }
cmp -s "$work/walk_a.png" "$work/walk_b.png" || { echo "FAIL: two walks drew different frames"; fail=1; }
# The value column (design x 720.., 1.5 pixels per unit) is lit on the
# detail row (y 140..190) and dark beyond the texts (x 1150..).
lum() { "$probe" "$1" "$2" "$3" "$4" "$5" mean | awk '{ print $3 + $4 + $5 }'; }
value=$(lum "$work/walk_a.png" 1080 210 1200 285)
beyond=$(lum "$work/walk_a.png" 1700 210 1800 285)
[ "$value" -gt $((beyond + 30)) ] || { echo "FAIL: the detail row's value is not lit ($value against $beyond)"; fail=1; }
# An unanswered resolution change reverts after the countdown.
{
  wait_lines 580 "the Display page"
  echo "Frontend.Options.Display.CurrentRes 0"
  echo "Frontend.Options.Display.SelectedResolution"
  echo "Frontend.Options.Display.ResolutionsList 3"
  echo "Frontend.Options.Display.ChangeResolution 3"
  echo "Frontend.Options.Display.CurrentRes 0"
  wait_lines 600 "10 s: the question still counts down"
  echo "Frontend.Options.Display.CurrentRes 0"
  wait_lines 360 "past 15 s of fixed-step frames"
  echo "Frontend.Options.Display.CurrentRes 0"
  echo "Frontend.Options.Display.SelectedResolution"
} >"$work/revert.txt"
(cd "$work" && "$exe" -novid -fixedstep -frames=1580 -exec="$work/revert.txt" -input="$work/keys.txt") \
  >"$work/revert" 2>"$work/revert_err"
code=$?
[ $code -eq 0 ] || { echo "FAIL: exit code $code of the resolution walk"; cat "$work/revert" "$work/revert_err"; fail=1; }
grep -A1 -E "^> Frontend.Options.Display.(CurrentRes|ResolutionsList)" "$work/revert" | grep -v "^>\|^--" | tr '\n' '|' >"$work/res"
[ "$(cat "$work/res")" = "1920 x 1080|1280 x 720|1280 x 720|1280 x 720|1920 x 1080|" ] ||
  { echo "FAIL: the resolutions read '$(cat "$work/res")'"; cat "$work/revert"; fail=1; }
need "^Display options: resolution back to 1920 x 1080$" "$work/revert" "the change did not revert by itself"
grep -E "^Frontend.Options.Display.SelectedResolution: " "$work/revert" | uniq | wc -l | grep -q "^1$" ||
  { echo "FAIL: the list's selection did not come back"; grep SelectedResolution "$work/revert"; fail=1; }
# A switch to full screen from the Display page selects the mode the
# window took (1920 x 1080, entry 8) in the page's resolution list.
{
  wait_lines 580 "the Display page"
  echo "GUIMenu.Trace 1"
  echo "Frontend.Options.Display.ChangeResolution 3"
  wait_lines 5 "the new size"
  echo "Frontend.Options.Display.DisplayMode 0"
  wait_lines 10 "the page's update applies the mode"
} >"$work/fullscreen.txt"
(cd "$work" && "$exe" -novid -fixedstep -frames=620 -exec="$work/fullscreen.txt" -input="$work/keys.txt") \
  >"$work/fullscreen" 2>"$work/fullscreen_err" || { echo "FAIL: the full-screen walk"; fail=1; }
grep -A2 "^> Frontend.Options.Display.DisplayMode 0" "$work/fullscreen" | grep -q "^GUIMenu: widget 1bd49c9d selected (8)$" ||
  { echo "FAIL: the full-screen switch did not select its mode in the list"; grep -v " updated$\| drawn$" "$work/fullscreen"; fail=1; }
# Down on the options root reaches AUDIO: the Audio page opens and a
# volume set there is heard at once (the profile's copy follows).
{ keys | head -n 12; printf '%s\n' "530 key down 0x28" "532 key up 0x28" "540 key down 0x0D" "542 key up 0x0D"; } >"$work/keys_audio.txt"
{
  wait_lines 580 "the Audio page"
  echo "GUIMenu.FocusedPage"
  echo "Frontend.Options.Audio.MusicVolume 0.4"
  wait_lines 3 "the page's update"
  echo "Frontend.Options.Audio.OnBack"
  wait_lines 5 "the question"
} >"$work/audio.txt"
(cd "$work" && "$exe" -novid -fixedstep -frames=600 -exec="$work/audio.txt" -input="$work/keys_audio.txt") \
  >"$work/audio" 2>"$work/audio_err"
code=$?
[ $code -eq 0 ] || { echo "FAIL: exit code $code of the audio walk"; cat "$work/audio" "$work/audio_err"; fail=1; }
need "^GUIMenu.FocusedPage: 407500920$" "$work/audio" "the Audio page did not open"
# On the Audio page the effects slider has the focus: Left lowers the
# effects volume and previews its sound; a second Left while that sound
# still plays does not restart it, one after it has ended plays it again.
# Down and Left on the music slider lower the music without a preview (none
# in the front end).
{ keys | head -n 12; printf '%s\n' "530 key down 0x28" "532 key up 0x28" "540 key down 0x0D" "542 key up 0x0D" \
  "580 key down 0x25" "582 key up 0x25" "586 key down 0x25" "588 key up 0x25" "630 key down 0x25" "632 key up 0x25" \
  "640 key down 0x28" "642 key up 0x28" "650 key down 0x25" "652 key up 0x25"; } >"$work/keys_previews.txt"
{
  wait_lines 570 "the Audio page"
  echo "Sound.Trace 1"
  wait_lines 100 "the sliders moved"
  echo "Frontend.Options.Audio.SFXVolume"
  echo "Frontend.Options.Audio.MusicVolume"
} >"$work/previews.txt"
(cd "$work" && "$exe" -novid -fixedstep -frames=700 -exec="$work/previews.txt" -input="$work/keys_previews.txt" \
  -shot="$work/audio.png") >"$work/previews" 2>"$work/previews_err"
code=$?
[ $code -eq 0 ] || { echo "FAIL: exit code $code of the previews walk"; cat "$work/previews" "$work/previews_err"; fail=1; }
grep -cE "^Sound.Trace: voice [0-9]+ plays 0xD5862C6A$" "$work/previews" | grep -q "^2$" ||
  { echo "FAIL: the effects preview did not play once per sounding"; grep "Sound.Trace" "$work/previews"; fail=1; }
if grep -q "0x8C5EF8CA" "$work/previews"; then echo "FAIL: the music previewed in the front end"; fail=1; fi
grep -E "^Frontend.Options.Audio.(SFX|Music)Volume: " "$work/previews" | tr '\n' '|' >"$work/volumes"
[ "$(cat "$work/volumes")" = "Frontend.Options.Audio.SFXVolume: 0.700000|Frontend.Options.Audio.MusicVolume: 0.900000|" ] ||
  { echo "FAIL: the sliders left the volumes at '$(cat "$work/volumes")'"; cat "$work/previews"; fail=1; }
# Each volume's bar (design x 720..1120, 1.5 pixels a unit) is filled to its
# share: past 0.7 of its width the effects bar is dark, the music bar lit.
sfx_end=$(lum "$work/audio.png" 1530 228 1600 252)
music_end=$(lum "$work/audio.png" 1530 378 1600 402)
[ "$music_end" -gt $((sfx_end + 100)) ] || { echo "FAIL: the bars do not show 0.7 and 0.9 ($sfx_end, $music_end)"; fail=1; }
# Down three times on the options root reaches CONTROLS; its LAYOUT
# button opens the layout list on the working layout (A), Down picks B and
# the back key returns to the Controls page, which keeps the choice; the
# Game page names the bullet camera's frequency.
{ keys | head -n 12; printf '%s\n' "530 key down 0x28" "532 key up 0x28" "536 key down 0x28" "538 key up 0x28" \
  "542 key down 0x28" "544 key up 0x28" "550 key down 0x0D" "552 key up 0x0D" "580 key down 0x0D" "582 key up 0x0D" \
  "610 key down 0x28" "612 key up 0x28" "630 key down 0x1B" "632 key up 0x1B"; } >"$work/keys_controls.txt"
{
  wait_lines 600 "the Controls page, its layout list"
  echo "GUIMenu.FocusedPage"
  echo "Frontend.Options.ControlLayout.ListLayout 1"
  wait_lines 20 "the down arrow"
  echo "Frontend.Options.Controls.Layout"
  wait_lines 20 "the back key: the Controls page again"
  echo "GUIMenu.FocusedPage"
  echo "Frontend.Options.Controls.Layout"
  echo "Frontend.Options.Controls.UsingOriginalLayout"
  echo "Frontend.Options.Controls.XSensitivity 0.8"
  echo "Frontend.Options.Controls.OnBack2D"
  wait_lines 5 "the question"
  echo "GUIMenu.Messagebox.IsAnyOpen"
  echo "Frontend.Options.Game.OnInit"
  echo "Profile.BulletCamFrequency 3"
  echo "Frontend.Options.Game.PopBulletCamFrequency"
} >"$work/controls.txt"
(cd "$work" && "$exe" -novid -fixedstep -frames=720 -exec="$work/controls.txt" -input="$work/keys_controls.txt") \
  >"$work/controls" 2>"$work/controls_err"
code=$?
[ $code -eq 0 ] || { echo "FAIL: exit code $code of the controls walk"; cat "$work/controls" "$work/controls_err"; fail=1; }
# The same walk stopped on the layout list: B (design y 260..308, 1.5
# pixels a unit) in its selected look, brighter than A above it.
(cd "$work" && "$exe" -novid -fixedstep -frames=620 -exec="$work/controls.txt" -input="$work/keys_controls.txt" \
  -shot="$work/layout.png") >"$work/layout" 2>"$work/layout_err" || { echo "FAIL: the layout walk"; fail=1; }
row_a=$(lum "$work/layout.png" 700 310 900 360)
row_b=$(lum "$work/layout.png" 700 400 900 450)
[ "$row_b" -gt $((row_a + 60)) ] || { echo "FAIL: layout B is not shown selected ($row_b against $row_a)"; fail=1; }
grep -A1 -E "^> (GUIMenu.FocusedPage|Frontend.Options.(Controls|ControlLayout|Game).(Layout|ListLayout|UsingOriginalLayout|PopBulletCamFrequency))" \
  "$work/controls" | grep -v "^>\|^--" | tr '\n' '|' >"$work/controls_lines"
want_controls="GUIMenu.FocusedPage: -741401160|B|Frontend.Options.Controls.Layout: 1|GUIMenu.FocusedPage: 543064051|"
want_controls+="Frontend.Options.Controls.Layout: 1|Frontend.Options.Controls.UsingOriginalLayout: true|OFTEN|"
[ "$(cat "$work/controls_lines")" = "$want_controls" ] ||
  { echo "FAIL: the controls walk read '$(cat "$work/controls_lines")'"; cat "$work/controls"; fail=1; }
grep -A1 "^> GUIMenu.Messagebox.IsAnyOpen" "$work/controls" | grep -q "^1$" ||
  { echo "FAIL: the changed sensitivity asked nothing on back"; fail=1; }
[ $fail -eq 0 ] && echo "options: versions printed, a preset applied live and derived, labels lit on the Display page, an unanswered resolution change reverted, volumes previewed on the Audio page, a layout chosen from the Controls page"
exit $fail
