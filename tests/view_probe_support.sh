# What a player's frame shows at a world point, sourced with $probe set:
# pixel FILE X Y Z gives the screen point of (X, Y, Z) from the player's
# last camera (the last "Corvane.Test.LocalPlayer" view and aim lines of
# his run's output FILE: its place, its forward axis and its vertical field
# of view; y points down) in a 640 x 360 frame, or nothing behind the
# camera; mean PNG X Y the mean colour round that point.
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
