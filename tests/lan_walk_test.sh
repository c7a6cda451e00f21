#!/usr/bin/env bash
# A LAN client's walk seen on the other machines, over loopback UDP: the
# program ($1) on the sample game root made by the sample-data generator
# ($2), the PNG probe ($3). A host, a walker and a watcher play the team
# level, each step gated on the outputs. The walker sets his soldier down
# in front of the host's, then walks him by the pad's stick (forward, then
# to the side, several metres). The host's console lists that soldier where
# the walker put him, the watcher's copy (the host's records of him) stands
# there too, and the host's last frame draws him there, with the sand where
# he stood.
set -u
exe="$1"
gen="$2"
probe="$3"
source "$(dirname "$0")/sample_run_support.sh" lanwalk
base="$QUILLFEN_INSTANCE"
net="127.$(( $$ % 200 + 20 )).$(( $$ / 200 % 250 + 1 ))"

gate() { printf '%s/gate-%s' "$work" "$1"; }
hold() { printf 'Exec.WaitFor %s %s\n' "$(gate "$1")" "${2:-150}"; }
# The host's last frame is drawn in software: under the thread checker (its
# options set, as ./sanitize.sh does) that and the frames before it take
# minutes on a loaded machine, while the others wait for it.
last=120
[ -n "${TSAN_OPTIONS:-}" ] && last=360
poll() { local i; for i in $(seq 1 90); do printf '%s\nExec.WaitFor %s 1\n' "$2" "$(gate "$1")"; done; }
await() {  # await GATE SECONDS WHAT TEST...
  local g="$1" secs="$2" what="$3" end
  shift 3
  end=$((SECONDS + secs))
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && { echo "FAIL: $what (not seen in $secs s)"; fail=1; break; }
    sleep 0.2
  done
  : >"$(gate "$g")"
}
seen() { grep -q -- "$1" "$2" 2>/dev/null; }
pids=()
names=()
launch() {  # launch NAME IP FILE FRAMES [OPTION...]
  local name="$1" ip="$2" file="$3" frames="$4"
  shift 4
  : >"$work/$name"
  { QUILLFEN_INSTANCE="$base-$name" timeout -k 10 $((380 + last)) "$exe" -novid -ip="$ip" -exec="$file" -frames="$frames" "$@" \
      >"$work/$name" 2>&1; echo $? >"$work/rc-$name"; } &
  pids+=($!)
  names+=("$name")
}
# The walker's soldier: the first body a team match makes after the level's
# own spawned soldier (the host's spawn line says so below).
me=10000002
# Where the walker stands first and the host's soldier stands, looking up
# the yard (+z) at him, his own side's row of start points behind him.
from_x=6 from_z=5 host_x=3 host_z=-2
traces='Core.TraceGameFlow 1\nCorvane.TraceRules 1\n'
# The level's soldiers shoot players, and the game runs on while a process
# waits at a gate (a slow machine's waits are long in game time too): the
# host keeps every player's soldier alive at every step until its last
# frame: its own, the walker's and the watcher's (whose body's number
# comes after them, the later the slower the host).
keep="$(printf 'Corvane.Test.KeepAlive %s\n' 6002 $(seq $me $((me + 6))))"
guard() { local i; for i in $(seq 1 30); do printf '%s\nExec.WaitFor %s 5\n' "$keep" "$(gate "$1")"; done; }
{ printf "$traces"; hold front; printf 'Network.Lan.WaitForPlayers 2\nCorvane.Multiplayer.LanHost SampleTeam\\SampleTeam\n'
  hold all; printf '%s\n' "$keep"
  printf 'Corvane.Test.PlaceCharacter 6002 %s 0 %s 0\n' $host_x $host_z
  guard placed; poll hostplaced "Corvane.Test.ListCharacters"$'\n'"$keep"
  guard walked; poll hostwalked "Corvane.Test.ListCharacters"$'\n'"$keep"; printf 'Corvane.Test.LocalPlayer\n'
  guard watched; wait_lines 9 "the last frame"; printf 'Corvane.Test.ListCharacters\n'; } >"$work/host.txt"
{ printf "$traces"; hold hosting; printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"
  hold all; printf 'Corvane.Test.PlaceCharacter %s %s 0 %s 90\n' $me $from_x $from_z
  wait_lines 60 "the soldier stands"; printf 'Corvane.Test.LocalPlayer\n'
  hold hostplaced; printf 'Corvane.Test.LocalPlayer\n'; } >"$work/walker.txt"
# The stick, by the walker's frames once the host lists him where he was
# set down (held frames do not count): forward for 1 s, then left for
# 0.75 s; then the soldier stands.
at=$(($(wc -l <"$work/walker.txt") + 1))
{ wait_lines 80 "the walk forward"; printf 'Corvane.Test.LocalPlayer\n'; wait_lines 120 "the walk aside"
  printf 'Corvane.Test.LocalPlayer\n'; hold done $((last + 30)); printf 'Core.Quit\n'; } >>"$work/walker.txt"
printf '%d pad 0 stick left 0 1\n%d pad 0 stick left -1 0\n%d pad 0 stick left 0 0\n' \
  $((at + 20)) $((at + 80)) $((at + 125)) >"$work/walker.keys"
{ printf "$traces"; hold spawned; printf 'Corvane.Multiplayer.LanJoin %s.11 SampleTeam\\SampleTeam\n' "$net"
  hold hostwalked; printf 'Network.TraceReplication 1\n'; wait_lines 60 "the records"; printf 'Network.TraceReplication 0\n'
  hold done $((last + 30)); printf 'Core.Quit\n'; } >"$work/watcher.txt"
launch host "$net.11" "$work/host.txt" $(($(wc -l <"$work/host.txt"))) -shot="$work/host.png"
launch walker "$net.12" "$work/walker.txt" $(($(wc -l <"$work/walker.txt") + 30)) -input="$work/walker.keys"
launch watcher "$net.13" "$work/watcher.txt" $(($(wc -l <"$work/watcher.txt") + 30))
h="$work/host" w="$work/walker" v="$work/watcher"
place="^Corvane.Test.LocalPlayer: body $me at $from_x.00 [-0.]*0.00 $from_z.00,"
await front 180 "a machine did not reach the front end" fronts "$h" "$w" "$v"
await hosting 60 "the host did not host" seen "^Network: hosting on $net.11:3658$" "$h"
await spawned 150 "the walker's soldier did not spawn" seen '^Corvane.TraceRules: player 1001 spawns character' "$h"
await all 150 "the watcher's soldier did not spawn" seen '^Corvane.TraceRules: player 1002 spawns character' "$h"
near() {  # near FILE PATTERN X Z: its last line's x and z within 0.3 m of X Z
  grep "$2" "$1" 2>/dev/null | tail -1 | sed 's/.*(\([-0-9.]*\) [-0-9.]* \([-0-9.]*\)).*/\1 \2/' |
    awk -v x="$3" -v z="$4" '{ n++; ok = ($1 - x) ^ 2 + ($2 - z) ^ 2 < 0.09 } END { exit !(n && ok) }'
}
listed() { near "$h" "^Corvane.Test.ListCharacters: character $me body at" "$@"; }
await placed 120 "the walker's soldier was not set down" seen "$place" "$w"
await hostplaced 120 "the host does not list the walker's soldier where he was set down" listed $from_x $from_z
stood() { [ "$(grep -c "^Corvane.Test.LocalPlayer: body $me at" "$w")" -ge 4 ]; }
await walked 120 "the walker did not walk" stood
end="$(grep "^Corvane.Test.LocalPlayer: body $me at" "$w" | tail -1 | awk '{print $5, $7}' | tr -d ,)"
read -r end_x end_z <<<"$end"
await hostwalked 120 "the host does not list the walker's soldier where he walked to (${end:-nowhere})" listed "${end_x:-0}" "${end_z:-0}"
await watched 120 "the watcher did not show the walker's soldier" seen "^Network.TraceReplication: player 1001 body $me at" "$v"
await done "$last" "the host did not draw its last frame" seen '^Run summary: ' "$h"
for i in "${pids[@]}"; do wait "$i" 2>/dev/null; done
for i in "${names[@]}"; do
  rc="$(cat "$work/rc-$i" 2>/dev/null)"
  [ "$rc" = 0 ] || { echo "FAIL: $i exited ${rc:-without a code}"; last_words "$work/$i"; fail=1; }
done
need "^Corvane.TraceRules: player 1001 spawns character $me " "$h" "the walker's soldier is not character $me"
# He walked several metres, each leg of the walk more than 1.5 m.
grep "^Corvane.Test.LocalPlayer: body $me at" "$w" | tail -3 | awk '{ x[NR] = $5; z[NR] = $7 + 0 } END {
  for (i = 2; i <= 3; ++i) if ((x[i] - x[i - 1]) ^ 2 + (z[i] - z[i - 1]) ^ 2 < 2.25) exit 1 }' ||
  { echo "FAIL: the walker's soldier did not walk both legs"; grep "^Corvane.Test.LocalPlayer: body" "$w"; fail=1; }
# The watcher's copy of him stands there too (the host's records of him).
grep "^Network.TraceReplication: player 1001 body $me at" "$v" | tail -1 |
  awk -v x="${end_x:-0}" -v z="${end_z:-0}" '{ exit !(($7 - x) ^ 2 + ($9 - z) ^ 2 < 0.09) }' ||
  { echo "FAIL: the watcher shows the walker's soldier elsewhere than $end"; grep "player 1001 body" "$v" | tail -3; fail=1; }
# The host's last frame: the walked soldier drawn (dark green) where he
# stands now, the sand where he stood. The pixels come from the host's
# camera (its place, its forward axis and its vertical field of view; the
# y axis points down), at a point a metre above the ground.
cam="$(grep '^Corvane.Test.LocalPlayer view: camera at' "$h" | tail -1 | sed 's/.*camera at \(.*\), facing \(.*\), yaw.*/\1 \2/' | tr -d ,)"
fov="$(grep '^Corvane.Test.LocalPlayer aim: ' "$h" | tail -1 | sed 's/.*field of view \([0-9.]*\).*/\1/')"
pixel() {  # pixel X Z: the screen point of (X, -1, Z), or nothing behind the camera
  awk -v c="$cam" -v fov="${fov:-0}" -v px="$1" -v pz="$2" 'BEGIN {
    split(c, v, " "); cx = v[1]; cy = v[2]; cz = v[3]; fx = v[4]; fy = v[5]; fz = v[6]
    # right: the forward axis turned a quarter about the up axis; up: the
    # the world up (-y, the y axis points down) square to the forward axis
    rx = fz; rz = -fx; n = sqrt(rx * rx + rz * rz); if (n == 0 || fov <= 0) exit 1; rx /= n; rz /= n
    ux = fx * fy; uy = fy * fy - 1; uz = fz * fy; n = sqrt(ux * ux + uy * uy + uz * uz); ux /= n; uy /= n; uz /= n
    dx = px - cx; dy = -1 - cy; dz = pz - cz; d = dx * fx + dy * fy + dz * fz; if (d < 1) exit 1
    k = 540 / (sin(fov * 3.14159265 / 360) / cos(fov * 3.14159265 / 360))
    printf "%d %d\n", 960 + k * (dx * rx + dz * rz) / d, 540 - k * (dx * ux + dy * uy + dz * uz) / d }'
}
mean() { "$probe" "$work/host.png" $(($1 - 6)) $(($2 - 6)) $(($1 + 6)) $(($2 + 6)) mean | cut -d' ' -f3-; }
now="$(pixel "${end_x:-0}" "${end_z:-0}")" before="$(pixel $from_x $from_z)"
if [ -z "$now" ] || [ -z "$before" ]; then
  echo "FAIL: the host's camera does not see both places (camera ${cam:-none}, field of view ${fov:-none})"; fail=1
else
  # A soldier's dark green: every channel below 90, green at least red.
  soldier() { read -r r g b <<<"$1"; [ "${r:-255}" -lt 90 ] && [ "${g:-255}" -lt 90 ] && [ "${b:-255}" -lt 90 ] && [ "$g" -ge "$r" ]; }
  # The sand: bright, red above blue.
  sand() { read -r r g b <<<"$1"; [ "${r:-0}" -gt 120 ] && [ "$r" -gt "${b:-255}" ]; }
  rgb_now="$(mean $now)" rgb_before="$(mean $before)"
  soldier "$rgb_now" || { echo "FAIL: the host's frame shows no soldier at $now where the walker's stands ($rgb_now)"; fail=1; }
  # The level's soldiers walk the yard on their own: one that stands, in the
  # last frame's list, on the place the walker left or in front of it on
  # the screen leaves that place unseen, and the frame proves nothing there.
  read -r bx by <<<"$before"
  cover=""
  while read -r guid x z; do
    [ "$guid" = "$me" ] && continue
    read -r ox oy <<<"$(pixel "$x" "$z")"
    [ -n "$ox" ] && [ $(( (ox - bx) * (ox - bx) )) -lt 3600 ] && [ "$oy" -ge $((by - 40)) ] && cover="$cover $guid"
  done < <(awk '/^Corvane.Test.ListCharacters: character [0-9]+ body at/ { gsub(/[()]/, ""); l[$3] = $3 " " $6 " " $8 }
      /^Corvane.Test.ListCharacters: [0-9]+ characters/ { last = ""; for (g in l) last = last l[g] "\n"; delete l }
      END { printf "%s", last }' "$h")
  if [ -n "$cover" ]; then
    echo "LAN walk: the place the walker left is behind soldier(s)$cover in the host's last frame; its sand is not probed"
  else
    sand "$rgb_before" || { echo "FAIL: the host's frame still shows something at $before where he stood ($rgb_before)"; fail=1; }
  fi
fi
# Nothing the honest walker sent was refused.
if grep -E 'refused' "$h" >/dev/null; then
  echo "FAIL: the host refused the walker's messages"; grep -E 'refused' "$h" | sort | uniq -c | head; fail=1
fi
[ $fail -eq 0 ] && echo "LAN walk: the host and the watcher show the walker's soldier where he walked ($end), the host draws him there"
exit $fail
