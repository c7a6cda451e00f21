#!/usr/bin/env bash
# End-to-end runs of the store platform: the program ($1) on the sample
# game root ($2). With the stand-in's settings file naming a user the store
# comes up and signs the user in (the persona name printed); a "+connect_"
# token leaves a pending join for its lobby, in decimal or with "0x", and
# a bad one is refused; a refused sign-in leaves the program signed out;
# without the settings file the program runs without the store. Signed in,
# the sample level starts as without the store (no statistics to wait
# for); no link has selected an online backend. Every run exits 0 and the
# same run twice prints the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" store
export QUILLFEN_INSTANCE=7
settings="$work/store_settings.txt"
printf 'client_id=10000000000000017\nclient_secret=%s\npersona=Wren\nuser_id=4200\n' \
  "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" >"$settings"
{
  printf 'Network.Netlink.API\n'
  wait_lines 399 "start-up waits"
  printf 'Core.StartGame Sample\\Sample\n'
  wait_lines 100 "the level loads"
} >"$work/lines.txt"
run() {
  local out="$1" frames="$2"
  shift 2
  "$exe" -novid -fixedstep -frames="$frames" "$@" >"$out" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run exit code ($*)"; cat "$out"; fail=1; }
}
QUILLFEN_STORE_SETTINGS="$settings" run "$work/signed" 520 -exec="$work/lines.txt" +connect_123
need '^Store: signed in as Wren-7$' "$work/signed" "the sign-in and its persona name"
need '^Store: join pending for lobby 123$' "$work/signed" "the pending join of +connect_123"
need '^Game flow: mode 1 (in game)$' "$work/signed" "the level signed in"
# No link has connected: no online backend is selected.
need '^None$' "$work/signed" "Network.Netlink.API before any selection"
# The secret never reaches the output.
! grep -q 0123456789abcdef "$work/signed" || { echo "FAIL: the client secret was printed"; fail=1; }
QUILLFEN_STORE_SETTINGS="$settings" run "$work/again" 520 -exec="$work/lines.txt" +connect_123
# The timings and the workers' shares are the machine's.
same() { grep -v '^Run summary\|^Stage times\|^Task system' "$1"; }
[ "$(same "$work/signed")" = "$(same "$work/again")" ] ||
  { echo "FAIL: two runs differ"; diff <(same "$work/signed") <(same "$work/again"); fail=1; }
QUILLFEN_STORE_SETTINGS="$settings" run "$work/hex" 20 +connect_0x7B
need '^Store: join pending for lobby 123$' "$work/hex" "the pending join of +connect_0x7B"
QUILLFEN_STORE_SETTINGS="$settings" run "$work/bad" 20 +connect_12a
need "^Store: +connect_ token refused: '12a' is not a lobby id$" "$work/bad" "the refusal of +connect_12a"
! grep -q '^Store: join pending' "$work/bad" || { echo "FAIL: +connect_12a left a join"; fail=1; }
# A refused sign-in leaves the program running signed out.
refused="$work/refused_settings.txt"
{ cat "$settings"; printf 'sign_in=fail\n'; } >"$refused"
QUILLFEN_STORE_SETTINGS="$refused" run "$work/refused" 20
need '^Store: sign-in failed (reason [0-9]*)$' "$work/refused" "the refused sign-in"
! grep -q '^Store: signed in' "$work/refused" || { echo "FAIL: signed in although refused"; fail=1; }
# Without the settings file the store client is not there.
run "$work/down" 20
need '^Store: not available, running without it$' "$work/down" "the run without the store"
! grep -q '^Store: signed in' "$work/down" || { echo "FAIL: signed in without the store"; fail=1; }
# A named settings file the store cannot use, and a hub that does not
# answer, say which and why; the program plays on without the store.
mkdir -p "$work/settings_folder"
QUILLFEN_STORE_SETTINGS="$work/settings_folder" run "$work/folder" 20
need "^Store: not available (the store settings file $work/settings_folder is a folder), running without it$" "$work/folder" "the folder named as the store settings"
QUILLFEN_STORE_SETTINGS="$work/none.txt" run "$work/absent" 20
need "^Store: not available (the store settings file $work/none.txt cannot be opened (No such file or directory)" "$work/absent" "the absent store settings"
nohub="$work/nohub_settings.txt"
{ cat "$settings"; printf 'hub=1\n'; } >"$nohub"
QUILLFEN_STORE_SETTINGS="$nohub" run "$work/nohub" 20
need '^Store: not available (the store hub on 127.0.0.1:1 is not reachable (Connection refused)), running without it$' "$work/nohub" "the unreachable hub"
# A line is read whole: a long persona name ending in "sign_in=fail" is the
# name, and the sign-in holds.
long="$work/long_settings.txt"
name="$(printf 'W%.0s' $(seq 1 600))sign_in=fail"
{ cat "$settings"; printf 'persona=%s\n' "$name"; } >"$long"
QUILLFEN_STORE_SETTINGS="$long" run "$work/long" 20
need "^Store: signed in as WWWW" "$work/long" "the sign-in with a long persona name"
! grep -q '^Store: sign-in failed' "$work/long" || { echo "FAIL: the tail of a long line was read as a setting"; fail=1; }
exit "$fail"
