#!/usr/bin/env bash
# End-to-end runs of the network link: the program ($1) on the sample game
# root ($2) with the store stand-in signed in. "Network.NetLink.Connect 0"
# brings the link up in two levels within a few frames (status 2 at level
# 1), "Network.NetLink.Disconnect" takes it down to status 0 with no backend
# selected; a LAN connect fails with 1024 and "Network.NetLink.ResetError"
# clears it; without the store the connect fails. Every run exits 0 and the
# same run twice prints the same lines.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" netlink
export QUILLFEN_INSTANCE=3
settings="$work/store_settings.txt"
printf 'client_id=10000000000000017\nclient_secret=%s\npersona=Wren\nuser_id=4200\n' \
  "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef" >"$settings"
{
  wait_lines 5 "the store signs in"
  printf 'Network.NetLink.IsDisconnected\n'
  printf 'Network.NetLink.Connect 0\n'
  wait_lines 6 "the link goes up"
  printf 'Network.NetLink.Status\nNetwork.NetLink.Level\nNetwork.NetLink.Error\nNetwork.Netlink.API\n'
  printf 'Network.NetLink.IsDisconnected\n'
  printf 'Network.NetLink.Disconnect\n'
  wait_lines 4 "the link goes down"
  printf 'Network.NetLink.Status\nNetwork.NetLink.Level\nNetwork.Netlink.API\n'
  printf 'Network.NetLink.IsDisconnected\n'
  printf 'Network.NetLink.Connect 1\n'
  printf 'Network.NetLink.Error\nNetwork.NetLink.ResetError\nNetwork.NetLink.Error\n'
  printf 'Network.NetLink.Connect 5\n'
} >"$work/lines.txt"
run() {
  local out="$1"
  shift
  "$exe" -novid -fixedstep -frames=40 -exec="$work/lines.txt" "$@" >"$out" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: run exit code ($*)"; cat "$out"; fail=1; }
}
QUILLFEN_STORE_SETTINGS="$settings" run "$work/up"
need '^Store: signed in as Wren-3$' "$work/up" "the sign-in"
# The console's answers in order: up at level 1 with the store backend
# selected, then down with nothing selected.
got="$(grep -E '^Network\.NetLink\.(Status|Level|Error): |^None$|^[01]$|^invalid netlink type$' "$work/up")"
want="1
Network.NetLink.Status: 2
Network.NetLink.Level: 1
Network.NetLink.Error: 0
0
Network.NetLink.Status: 0
Network.NetLink.Level: 0
None
1
Network.NetLink.Error: 1024
Network.NetLink.Error: 0
invalid netlink type"
[ "$got" = "$want" ] || { echo "FAIL: the link's walk"; diff <(echo "$want") <(echo "$got"); cat "$work/up"; fail=1; }
QUILLFEN_STORE_SETTINGS="$settings" run "$work/again"
same() { grep -v '^Run summary\|^Stage times\|^Task system' "$1"; }
[ "$(same "$work/up")" = "$(same "$work/again")" ] ||
  { echo "FAIL: two runs differ"; diff <(same "$work/up") <(same "$work/again"); fail=1; }
# Without the store there is no backend to connect to.
run "$work/down"
need '^Network.NetLink.Error: 1024$' "$work/down" "the connect without the store"
! grep -q '^Network.NetLink.Status: [125]$' "$work/down" || { echo "FAIL: the link went up without the store"; fail=1; }
exit "$fail"
