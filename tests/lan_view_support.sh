# The helpers of the LAN runs that read what a client's player sees,
# sourced after sample_run_support.sh with $exe, $probe and $base set: gates
# that the -exec files wait on (hold GATE, poll GATE LINES) and the driver
# opens once a test holds (await GATE SECONDS WHAT TEST...), the processes'
# launch and end (launch NAME IP FILE [OPTION...], finish), and the screen
# point of a world point in a client's last frame with the mean colour there.
gate() { printf '%s/gate-%s' "$work" "$1"; }
hold() { printf 'Exec.WaitFor %s 150\n' "$(gate "$1")"; }
poll() { local i; for i in $(seq 1 90); do printf '%b\nExec.WaitFor %s 1\n' "$2" "$(gate "$1")"; done; }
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
launch() {  # launch NAME IP FILE [OPTION...]
  local name="$1" ip="$2" file="$3"
  shift 3
  : >"$work/$name"
  { QUILLFEN_INSTANCE="$base-$name" timeout -k 10 500 "$exe" -novid -ip="$ip" -exec="$file" \
      -frames="$(wc -l <"$file")" -winsize=640,360 "$@" >"$work/$name" 2>&1; echo $? >"$work/rc-$name"; } &
  pids+=($!)
  names+=("$name")
}
finish() {  # waits for every launched process; a failure for each that did not exit 0
  for i in "${pids[@]}"; do wait "$i" 2>/dev/null; done
  for i in "${names[@]}"; do
    rc="$(cat "$work/rc-$i" 2>/dev/null)"
    [ "$rc" = 0 ] || { echo "FAIL: $i exited ${rc:-without a code}"; tail -30 "$work/$i"; fail=1; }
  done
}
# The screen point of (X, Y, Z) from a client's last camera (its place, its
# forward axis and its vertical field of view; y points down) in a 640 x
# 360 frame, or nothing behind the camera.
pixel() {  # pixel FILE X Y Z
  local cam fov
  cam="$(grep '^Corvane.Test.LocalPlayer view: camera at' "$1" | tail -1 | sed 's/.*camera at \(.*\), facing \(.*\), yaw.*/\1 \2/' | tr -d ,)"
  fov="$(grep '^Corvane.Test.LocalPlayer aim: ' "$1" | tail -1 | sed 's/.*field of view \([0-9.]*\).*/\1/')"
  awk -v c="$cam" -v fov="${fov:-0}" -v px="$2" -v py="$3" -v pz="$4" 'BEGIN {
    if (split(c, v, " ") != 6 || fov <= 0) exit 1
    cx = v[1]; cy = v[2]; cz = v[3]; fx = v[4]; fy = v[5]; fz = v[6]
    rx = fz; rz = -fx; n = sqrt(rx * rx + rz * rz); if (n == 0) exit 1; rx /= n; rz /= n
    ux = fx * fy; uy = fy * fy - 1; uz = fz * fy; n = sqrt(ux * ux + uy * uy + uz * uz); ux /= n; uy /= n; uz /= n
    dx = px - cx; dy = py - cy; dz = pz - cz; d = dx * fx + dy * fy + dz * fz; if (d < 1) exit 1
    k = 180 / (sin(fov * 3.14159265 / 360) / cos(fov * 3.14159265 / 360))
    x = 320 + k * (dx * rx + dz * rz) / d; y = 180 - k * (dx * ux + dy * uy + dz * uz) / d
    if (x < 8 || x > 632 || y < 8 || y > 352) exit 1
    printf "%d %d\n", x, y }'
}
mean() { "$probe" "$1" $(($2 - 3)) $(($3 - 3)) $(($2 + 3)) $(($3 + 3)) mean | cut -d' ' -f3-; }
# A soldier's dark green: every channel below 90, green at least red.
soldier() { read -r r g b <<<"$1"; [ "${r:-255}" -lt 90 ] && [ "${g:-255}" -lt 90 ] && [ "${b:-255}" -lt 90 ] && [ "$g" -ge "$r" ]; }
