#!/usr/bin/env bash
# The README's turret run: writes turret.txt and pad.txt into a temporary
# folder and plays them on the sample level with ./run.sh; prints the
# driving truck's, the tank's, the turret's, the turret gun's and the hit
# tank's lines.
set -euo pipefail
cd "$(dirname "$0")/.."
d="$(mktemp -d)"
trap 'rm -rf "$d"' EXIT
w() { for i in $(seq "$1"); do echo '\\ wait'; done; }
{
  printf 'Corvane.TraceArmedVehicles 1\nCorvane.TraceVehicles 1\nCorvane.TraceCombat 1\n'
  w 400; echo 'Core.StartGame Sample\Sample'; w 5
  # The yard's squad falls first: up on the turret he stands in their sight;
  # so do the cars' drivers, who get out at the checkpoint he walks through.
  printf 'Corvane.Test.KillCharacter %s\n' 6000 6001 6003 10000001 7602 8401; w 749
} >"$d/turret.txt"
# Walk round the box ahead and up behind the turret 7501, man it with A,
# turn right onto the tank 7801 and a little down, fire; turn on right and
# up into the arcs' limits, fire again, leave with A.
cat >"$d/pad.txt" <<'PAD'
570 pad 0 stick left -1.0 0.0
592 pad 0 stick left 0.0 1.0
756 pad 0 stick left 0.4 1.0
776 pad 0 stick left 0.0 0.0
830 pad 0 button 0x1000 down
840 pad 0 button 0x1000 up
860 pad 0 stick right 1.0 0.0
918 pad 0 stick right 0.0 -0.5
928 pad 0 stick right 0.0 0.0
950 pad 0 trigger right 1.0
955 pad 0 trigger right 0.0
970 pad 0 stick right 1.0 0.0
1030 pad 0 stick right 0.0 1.0
1090 pad 0 stick right 0.0 0.0
1100 pad 0 trigger right 1.0
1105 pad 0 trigger right 0.0
1140 pad 0 button 0x1000 down
1150 pad 0 button 0x1000 up
PAD
# Meanwhile the truck 7601 drives its road up the yard's right side, round
# the bend and across the far end, braking towards its end (its lines
# every two seconds and the last); the tank 7801, 22 m off, beyond its
# crew's sight, leaves the player on the turret alone (were it to take him
# for its target, its first such line, first shot, first shell's burst and
# first two hits would show).
./run.sh -fixedstep -frames=1240 -exec="$d/turret.txt" -input="$d/pad.txt" |
  awk '/^Vehicle 7601: at / { last = (n++ % 2 == 0) ? "" : $0; if (last == "") print; next }
       /^Vehicle 7801: at .*target 6002/ { if (!tank++) print; next }
       /^Corvane\.TraceCombat: shot by 7801/ { if (!tankShot++) print; next }
       /^Corvane\.TraceCombat: round of 7801 .* bursts/ { if (!burst++) print; next }
       /^Corvane\.TraceCombat: hit 6002/ { if (hits++ < 2) print; next }
       /^(Turret 7501: (manned|trigger|left)|Corvane\.TraceCombat: shot by 7501|Vehicle 7801: hit)/ { print }
       END { if (last != "") print last }'
