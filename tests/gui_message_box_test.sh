#!/usr/bin/env bash
# End-to-end run of the message boxes: the program ($1) on the sample game
# root made by the sample-data generator ($2). "Core.OnQuitApplicationPressed"
# pushes the game flow's Yes/No confirmation box: the "Messagebox" page of
# the common menu file (9b39ac64) opens with the box's buttons shown, takes
# the focus and focuses its Yes button (messagebox_yes, d431dc8c). Return
# (frames 20 to 22) presses Yes, whose command accepts the head box: its
# confirm runs and the program quits well before its last frame. The same
# quit comes from the accept command itself; the No command instead takes
# the box away, and the page (no closing transition) has closed by the next
# line. Two runs print the same.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" guimb
run() {  # name exec-file [input-file]
  local name="$1" exec="$2" input="${3:-}"
  for r in a b; do
    (cd "$work" && "$exe" -novid -fixedstep -frames=120 -exec="$exec" ${input:+-input="$input"}) \
      >"$work/${name}_$r" 2>"$work/${name}_err_$r"
    code=$?
    [ $code -eq 0 ] || { echo "FAIL: exit code $code of $name run $r"; cat "$work/${name}_$r" "$work/${name}_err_$r"; fail=1; }
    grep -E "^GUIMenu|^[01]$|^Game flow: mode 3|^Quillfen: shutting" "$work/${name}_$r" >"$work/${name}_lines_$r"
  done
  cmp -s "$work/${name}_lines_a" "$work/${name}_lines_b" ||
    { echo "FAIL: two $name runs differ"; diff "$work/${name}_lines_a" "$work/${name}_lines_b"; fail=1; }
}
check() {  # name: compares with $work/want_name
  cmp -s "$work/want_$1" "$work/$1_lines_a" ||
    { echo "FAIL: the $1 lines differ"; diff "$work/want_$1" "$work/$1_lines_a"; cat "$work/$1_a"; fail=1; }
}

{
  echo "GUIMenu.Trace 1"
  echo "Core.OnQuitApplicationPressed"
  echo "GUIMenu.Messagebox.IsAnyOpen"
  wait_lines 3 "the page opens and takes the focus"
  echo "GUIMenu.Messagebox.VisibleButtonYes"
  echo "GUIMenu.Messagebox.VisibleButtonConfirm"
  echo "GUIMenu.FocusedPage"
  echo "GUIMenu.ActiveWidget"
} >"$work/key.txt"
printf '20 key down 0x0D\n22 key up 0x0D\n' >"$work/keys.txt"
run key "$work/key.txt" "$work/keys.txt"
# FocusedPage -1690719132 is 9b39ac64, ActiveWidget -734929780 d431dc8c.
cat >"$work/want_key" <<'LINES'
GUIMenu: widget d431dc8c focused (0)
GUIMenu: page 9b39ac64 opened
GUIMenu: widget d431dc8c focused (0)
1
GUIMenu: page 9b39ac64 updated
GUIMenu: page 9b39ac64 drawn
GUIMenu.Messagebox.VisibleButtonYes: true
GUIMenu.Messagebox.VisibleButtonConfirm: false
GUIMenu.FocusedPage: -1690719132
GUIMenu.ActiveWidget: -734929780
GUIMenu: widget d431dc8c pressed (10)
GUIMenu: page 9b39ac64 closed
Game flow: mode 3 (quitting)
Quillfen: shutting down after 20 frames, exit code 0
LINES
check key

{
  echo "Core.OnQuitApplicationPressed"
  echo "GUIMenu.Messagebox.IsAnyOpen"
  wait_lines 2 "the page opens"
  echo "GUIMenu.Messagebox.AcceptXButtonYes"
} >"$work/yes.txt"
run yes "$work/yes.txt"
cat >"$work/want_yes" <<'LINES'
1
Game flow: mode 3 (quitting)
Quillfen: shutting down after 4 frames, exit code 0
LINES
check yes

{
  echo "Core.OnQuitApplicationPressed"
  wait_lines 2 "the page opens"
  echo "GUIMenu.Messagebox.AcceptXButtonNo"
  echo "GUIMenu.Messagebox.IsAnyOpen"
  wait_lines 20 "the page closes"
  echo "GUIMenu.Messagebox.IsAnyOpen"
  echo "GUIMenu.FocusedPage"
} >"$work/no.txt"
run no "$work/no.txt"
cat >"$work/want_no" <<'LINES'
0
0
GUIMenu.FocusedPage: 0
Game flow: mode 3 (quitting)
Quillfen: shutting down after 120 frames, exit code 0
LINES
check no
exit $fail
