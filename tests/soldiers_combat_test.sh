#!/usr/bin/env bash
# End-to-end runs of the sample soldiers in a fight: the program ($1) on
# the sample game root made by the sample-data generator ($2) starts the
# sample level with "AI.TraceActors" on, and each row of the table below is
# one scripted run: console lines after the level started, the frames it
# lasts, and the lines its output must hold.
#
# With "Corvane.TraceCombat" on too, the rows follow the fight through: the
# soldiers' shots reach the player, who dies standing in the open, and the
# player's own head shot on a soldier sends the others to cover; each
# soldier takes a cover node of his own and, flanked there, another one.
set -u
exe="$1"
gen="$2"
source "$(dirname "$0")/sample_run_support.sh" soldiers-combat

# run NAME FRAMES LINES...: the level started, then one console line a frame;
# with $keys set, the program plays that input file too.
keys=""
run() {
  local name="$1" frames="$2"
  shift 2
  {
    wait_lines 400 'start-up waits'
    printf 'AI.TraceActors 1\nCorvane.TraceCombat 1\n'
    printf 'Core.StartGame Sample\\Sample\n'
    wait_lines 60 'the level runs'
    for line in "$@"; do printf '%s\n' "$line"; done
    wait_lines "$frames" 'the soldiers act'
    printf 'Corvane.Test.ListCharacters\n'
    printf 'Core.OnQuitApplicationConfirmed\n'
  } >"$work/$name.txt"
  "$exe" -novid -fixedstep -frames=$((frames + 700)) -exec="$work/$name.txt" ${keys:+-input="$keys"} >"$work/$name" 2>&1
  [ $? -eq 0 ] || { echo "FAIL: $name: run exit code"; cat "$work/$name"; fail=1; }
}

# The player steps into 6001's view, 8 m in front of him, facing him.
in_view='Corvane.Test.PlaceCharacter 6002 -4 0 20 180'

# ---- the sample soldiers: their squad, their brains and their senses
run roster 120
need 'Corvane.Test.ListCharacters: character 6001 team 0xb587e586 squad 7502 .* alive brain' "$work/roster" \
  "soldier 6001 in squad 7502, alive and driven by his brain"
need 'Corvane.Test.ListCharacters: character 6002 .* alive player' "$work/roster" "the player's Character listed"
need 'AI.TraceActors: soldier 6001 at (-4.00 0.00 12.00) facing .* alert 0 next ' "$work/roster" "an unaware soldier traced"
need 'AI.TraceActors: soldier 6001 target none task 103 running' "$work/roster" "an unaware soldier idles"

# Where each tactical node round the yard stands (x z).
node_at() { case "$1" in 8200) echo "8 0" ;; 8201) echo "6 6" ;; 8202) echo "0 8" ;; 8203) echo "0 0" ;; esac; }
# at_cover FILE WHO: WHO takes a cover node of the yard and stands within
# 2 m of it at alert state 3 (a line of the trace after he took it; the
# walk ends within 1.5 m of the node's waypoint).
at_cover() {
  local node
  node=$(sed -n "s/^AI.TraceActors: soldier $2 takes cover \(82[0-3][0-9]\)$/\1/p" "$1" | head -1)
  [ -n "$node" ] || { echo "FAIL: $2 takes no cover node of the yard"; grep "soldier $2 takes" "$1"; fail=1; return; }
  read -r nx nz <<<"$(node_at "$node")"
  awk -v who="$2" -v node="$node" -v nx="$nx" -v nz="$nz" '
    $0 == "AI.TraceActors: soldier " who " takes cover " node { taken = 1 }
    taken && index($0, "AI.TraceActors: soldier " who " at ") == 1 && / alert 3 / {
      split($0, f, /[( )]+/); dx = f[5] - nx; dz = f[7] - nz
      if (dx * dx + dz * dz < 4) { there = 1; exit }
    }
    END { exit !there }' "$1" || { echo "FAIL: $2 does not reach his cover $node"; grep "soldier $2 at" "$1" | tail -5; fail=1; }
}

# ---- noticing and targeting: the player steps into view; each soldier of
# the squad takes a tactical node of his own round the yard (a node a squad
# mate holds is not free), runs to it over the waypoints and fires from
# there, alert state 3 from the moment they notice him
run noticed 1500 "$in_view"
need 'Corvane.Test.PlaceCharacter: character 6002 at (-4.00 0.00 20.00)' "$work/noticed" "the player placed in view"
need 'AI.TraceActors: soldier 6001 target 6002 seen' "$work/noticed" "6001 notices and targets the player"
need 'AI.TraceActors: soldier 6001 at .* alert 3 ' "$work/noticed" "6001's alert state rises to 3"
need 'AI.TraceActors: soldier 600[0-3] target 6002 .* task 1002 running' "$work/noticed" "the squad decides to fire (the shooting task)"
need 'AI.TraceActors: soldier 600[0-3] shoots at 6002' "$work/noticed" "a soldier asks his weapon for a shot at the player"
# One node each: the first covers the three take are three different nodes,
# and each reaches his own.
covers=$(for who in 6000 6001 6003; do
  sed -n "s/^AI.TraceActors: soldier $who takes cover \(82[0-3][0-9]\)$/\1/p" "$work/noticed" | head -1
done | sort -u | wc -l)
[ "$covers" -eq 3 ] || { echo "FAIL: the squad does not take three cover nodes"; grep 'takes cover' "$work/noticed"; fail=1; }
for who in 6000 6001 6003; do at_cover "$work/noticed" "$who"; done
# Every shot leaves once the shooter's body has turned to the player (at
# -4 20, within about 18 degrees), and none follows the player's death;
# with the threat gone the soldiers stand down (alert state 0).
awk '
  /^Corvane.TraceCombat: shot by 600[0-3] / {
    if (dead) late = 1
    vx = -4 - $8; vz = 20 - $10; l = sqrt(vx * vx + vz * vz)
    if (!(l > 0 && (vx * $12 + vz * $14) / l > 0.95)) { wrong = 1; print "FAIL: a shot leaves before the turn: " $0 }
  }
  /^Corvane.TraceCombat: death of 6002 / { dead = 1 }
  dead && /^AI.TraceActors: soldier 6001 at .* alert 0 / { calm = 1 }
  END {
    if (late) print "FAIL: a soldier fires at the dead player"
    if (!calm) print "FAIL: 6001 does not stand down after the player died"
    exit wrong || late || !calm
  }' "$work/noticed" || fail=1

# A shot the hit draw lets hit leaves the muzzle (1.5 m up) aimed at the
# player's eyes (1.7 m up at -4 20): its line passes within 0.1 m of them,
# rising to them, and every bullet that meets him meets his head (part 10).
awk '
  /^Corvane.TraceCombat: shot by 600[0-3] / {
    ex = -4 - $8; ey = -1.7 - $9; ez = 20 - $10
    t = ex * $12 + ey * $13 + ez * $14
    dx = ex - t * $12; dy = ey - t * $13; dz = ez - t * $14
    if (dx * dx + dy * dy + dz * dz < 0.01 && $13 < 0) aimed++
  }
  /^Corvane.TraceCombat: hit 6002 part / { hits++; if ($5 != 10) { body = 1; print "FAIL: a bullet meets part " $5 " of the player: " $0 } }
  END {
    if (!aimed) print "FAIL: no soldier shot is aimed at the player'"'"'s eyes"
    if (!hits) print "FAIL: no bullet meets the player"
    exit !aimed || !hits || body
  }' "$work/noticed" || { grep '^Corvane.TraceCombat: \(shot by 600\|hit 6002\)' "$work/noticed"; fail=1; }

# ---- flanked: the squad in cover from the player to their north, the
# player turns up at their east side (16 0 4); the covers no longer cover
# them and they leave them for others, from which one shoots him
flank=("$in_view")
for i in $(seq 200); do flank+=('\\ the squad takes cover'); done
flank+=('Corvane.Test.PlaceCharacter 6002 16 0 4 270')
run flanked 900 "${flank[@]}"
awk '
  /^Corvane.Test.PlaceCharacter: character 6002 at \(16.00/ { moved = 1 }
  /^AI.TraceActors: soldier 600[0-3] takes cover / {
    who = $3
    if (!moved) first[who] = $6
    else if (who in first && $6 != first[who]) left[who] = 1
  }
  END { n = 0; for (w in left) n++; exit !(n >= 2) }' "$work/flanked" || {
  echo "FAIL: flanked, the soldiers leave their covers for others"
  grep 'takes cover\|PlaceCharacter:' "$work/flanked" | head -20
  fail=1
}
# Once he stands there, a soldier's shot leaves towards him: its line
# passes within half a metre of his upright body at (16 4) (0 to 1.9 m up),
# eastwards; and a bullet meets him.
awk '
  /^Corvane.Test.PlaceCharacter: character 6002 at \(16.00/ { moved = 1 }
  moved && /^Corvane.TraceCombat: shot by 600[0-3] / {
    ex = 16 - $8; ez = 4 - $10; h = $12 * $12 + $14 * $14
    if (h > 0 && $12 > 0) {
      t = (ex * $12 + ez * $14) / h; dx = ex - t * $12; dz = ez - t * $14; y = $9 + t * $13
      if (t > 0 && dx * dx + dz * dz < 0.25 && y <= 0 && y >= -1.9) aimed = 1
    }
  }
  aimed && /^Corvane.TraceCombat: hit 6002 part / { hit = 1 }
  END { exit !(aimed && hit) }' "$work/flanked" || {
  echo "FAIL: a soldier shoots at the player at his east, and hits him"
  grep 'PlaceCharacter:\|shot by 600\|hit 6002' "$work/flanked" | tail -20
  fail=1
}

# ---- out of view: the player behind the soldiers stays unseen
run unseen 300
if grep -q 'AI.TraceActors: soldier 6001 target 6002' "$work/unseen"; then
  echo "FAIL: the player behind the soldiers was noticed"
  fail=1
fi

# ---- a shot out of sight: the player behind the soldiers fires (a gunfire
# noise at his place); 6001 hears him, turns from his post and moves off it
run heard 300 'Corvane.Test.MakeNoise 6002 2 10'
need 'Corvane.Test.MakeNoise: kind 2 loudness 10.0 at (0.00 0.00 0.00) from 6002' "$work/heard" "the noise made"
need 'AI.TraceActors: soldier 6001 target 6002 heard at (0.0 0.0 0.0)' "$work/heard" "6001 hears the player"
need 'AI.TraceActors: soldier 6001 at (-[0-3]\.[0-9]* -*0.00 [0-9.]*) facing (0.[0-9]* -0.[0-9]*)' "$work/heard" \
  "6001 turns from his post and walks off it"
need 'AI.TraceActors: soldier 6001 at .* alert 2 ' "$work/heard" "6001 investigates with alert state 2"
need 'AI.TraceActors: soldier 6001 target 6002 heard .* task 5 running' "$work/heard" "6001 walks to the noise"
first=$(grep -m1 'AI.TraceActors: soldier 6001 target 6002' "$work/heard")
case "$first" in
  *' heard at '*) ;;
  *) echo "FAIL: 6001 first knows the player out of sight by hearing, not by sight: $first"; fail=1 ;;
esac

# ---- a real shot out of sight: the player fires once where he stands; the
# firing is heard at his muzzle by soldiers in range, who investigate it
keys="$work/shot_keys"
printf '722 mouse button left down\n724 mouse button left up\n' >"$keys"
run gunfire 400
keys=""
need 'Corvane.TraceCombat: shot by 6002 ' "$work/gunfire" "the player fires"
need 'AI.TraceActors: soldier 6001 target 6002 heard at (0.5 -1.7 0.7)' "$work/gunfire" "6001 hears the shot at the muzzle"
need 'AI.TraceActors: soldier 7802 target 6002 heard at (0.5 -1.7 0.7)' "$work/gunfire" "7802, 33 m off, hears it too"
need 'AI.TraceActors: soldier 6001 at .* alert 2 ' "$work/gunfire" "6001 investigates the shot"
first=$(grep -m1 'AI.TraceActors: soldier 6001 target 6002' "$work/gunfire")
case "$first" in
  *' heard at '*) ;;
  *) echo "FAIL: 6001 first knows of the shooter by hearing, not by sight: $first"; fail=1 ;;
esac

# ---- the player is seen, then leaves the soldiers' sight (80 m away): the
# soldiers search where they saw him last (alert state 2), then forget him
# and stand down (alert state 0)
hide=("$in_view")
for i in $(seq 150); do hide+=('\\ the player stands in view'); done
hide+=('Corvane.Test.PlaceCharacter 6002 0 0 -90 0')
run hidden 3000 "${hide[@]}"
awk '
  /^AI.TraceActors: soldier 6001 at / {
    if (phase == 0 && / alert 3 /) phase = 1
    if (phase == 1 && / alert 2 /) phase = 2
    if (phase == 2 && / alert 0 /) phase = 3
  }
  phase == 3 && /^AI.TraceActors: soldier 6001 target none / { calm = 1 }
  END { exit !calm }' "$work/hidden" || {
  echo "FAIL: 6001 engages, searches, then calms down"
  grep 'soldier 6001' "$work/hidden" | awk "!seen[\$0]++" | tail -20
  fail=1
}
# Once the player is gone each soldier keeps his cover: judged from where
# he was last perceived, the cover is not flanked by wherever he went, so
# no soldier trades covers frame after frame (each takes at most a few
# from the player's going to the end of the run).
awk '
  /^Corvane.Test.PlaceCharacter: character 6002 at \(0.00 0.00 -90.00\)/ { gone = 1 }
  gone && /^AI.TraceActors: soldier [0-9]+ takes cover / { n[$3]++ }
  END { for (w in n) if (n[w] > 4) { print "FAIL: soldier " w " takes " n[w] " covers once the player is gone"; bad = 1 }
        exit bad }' "$work/hidden" || { grep 'takes cover' "$work/hidden" | sort | uniq -c | sort -rn | head; fail=1; }
need 'AI.TraceActors: soldier 10000001 target 6002 told' "$work/hidden" "the spawned squad member is told of the player"
# Standing down, the first who calms down tells the squad (once: the
# squad's word quiets the others' alert flags without telling it again).
[ "$(grep -c '^AI.TraceActors: soldier 600[0-3] calmed down, squad 7502 told$' "$work/hidden")" -eq 1 ] || {
  echo "FAIL: the squad is told once that a soldier calmed down"
  grep 'calmed down' "$work/hidden"
  fail=1
}

# Searching for a target seen and lost, a soldier plans a flanking route
# over the yard's tactical nodes to the place he saw it last, and walks it
# node by node.
need 'AI.TraceActors: soldier [0-9]* plans a flanking route to (-4.0 -1.7 20.0): 82[0-3][0-9]' "$work/hidden" \
  "a searching soldier plans a flanking route to the place last seen"
# route_walk FILE MIN: each route planned names nodes of the yard that a
# walk reaches (8201 stands on a waypoint of its own beside the corner (8 8)
# that waypoint searches leave out), never the ring 7310-7312 off every
# waypoint; while searching (alert 2) a
# soldier heads for the nodes of his route in their order, and leaves a
# node for the next only once he stands within 2 m of it; one soldier
# walks on MIN nodes along his route so. The spawned soldier 10000001 is
# held to the area of his anchor point 7400 (12 m round (0 0 11)): a node
# beyond it (8200 at (8 0)) he walks towards only as far as the waypoints
# inside it let him, and leaves once there, at least 1 m nearer to it than
# where he set off for it.
route_walk() {
  awk -v min="$2" '
    function at(node, c) { return node == 8200 ? (c == "x" ? 8 : 0) : node == 8201 ? 6 : node == 8202 ? (c == "x" ? 0 : 8) : 0 }
    function held(who, node) { return who == 10000001 && at(node, "x") ^ 2 + (at(node, "z") - 11) ^ 2 > 144 }
    /^AI.TraceActors: soldier [0-9]+ plans a flanking route to / {
      who = $3; split($0, f, ": "); n = split(f[3], nodes, " ")
      if (f[3] == "none") { delete route[who]; next }
      for (i = 1; i <= n; i++) if (nodes[i] !~ /^820[0-3]$/) { print "FAIL: a route over other nodes: " $0; bad = 1 }
      route[who] = f[3]; step[who] = 1; walked[who] = 0; near[who] = 0; delete from[who]
      next
    }
    /^AI.TraceActors: soldier [0-9]+ at .* alert 2 next / {
      who = $3
      if (!(who in route)) next
      split(route[who], nodes, " "); next_ = $NF
      split($0, p, /[( )]+/); x = p[5]; z = p[7]
      cur = nodes[step[who]]
      if (next_ == cur) {
        dx = x - at(cur, "x"); dz = z - at(cur, "z"); d = sqrt(dx * dx + dz * dz)
        if (!(who in from)) from[who] = d
        if (d < 2 || (held(who, cur) && from[who] - d >= 1)) near[who] = 1
      } else if (step[who] + 1 in nodes && next_ == nodes[step[who] + 1]) {
        if (!near[who]) { print "FAIL: soldier " who " left node " cur " before he reached it"; bad = 1 }
        step[who]++; walked[who]++; near[who] = 0; delete from[who]
      } else if (next_ != 999) { print "FAIL: soldier " who " heads for " next_ " off his route " route[who]; bad = 1 }
    }
    END {
      for (w in walked) if (walked[w] >= min) good = 1
      if (!good) print "FAIL: no soldier walked " min " nodes on along his route"
      exit bad || !good
    }
  ' "$1"
}
route_walk "$work/hidden" 1 || fail=1
# A threat only heard he walks straight to, planning no route.
if grep -q 'AI.TraceActors: soldier 6001 plans a' "$work/heard"; then
  echo "FAIL: 6001 plans a route to a noise"
  fail=1
fi

# ---- flanking search elsewhere: the player seen in the north, then at the
# yard's east side (16 0 4), then gone south (seen as he went, at 0 0 -90):
# the searchers plan other routes and set off along them in their order;
# the way to 8200 runs round three sides of the yard (its south side is
# gated), and they may forget him before they reach it
east=("$in_view")
for i in $(seq 200); do east+=('\\ the squad takes cover'); done
east+=('Corvane.Test.PlaceCharacter 6002 16 0 4 270')
for i in $(seq 150); do east+=('\\ the player is seen in the east'); done
east+=('Corvane.Test.PlaceCharacter 6002 0 0 -90 0')
run east_search 3000 "${east[@]}"
route_walk "$work/east_search" 0 || { grep 'plans a' "$work/east_search"; fail=1; }
cmp -s <(grep '^AI.TraceActors: soldier [0-9]* plans a' "$work/hidden") \
  <(grep '^AI.TraceActors: soldier [0-9]* plans a' "$work/east_search") &&
  { echo "FAIL: the routes do not change with the place last seen"; fail=1; }

# ---- an empty magazine: the shooting task of the first in cover reloads
# (1003)
run reload 1500 "$in_view" 'Corvane.Test.EmptyMagazine 6001'
need 'Corvane.Test.EmptyMagazine: character 6001 firearm ' "$work/reload" "6001's clip emptied"
need 'AI.TraceActors: soldier 6001 target .* task 1003 ' "$work/reload" "6001 reloads"

# ---- a grenade at a hidden target: the player steps into 6001's view west
# of the yard (-9 0 16.5), where the squad's covers are within a throw of
# him, then hides behind the wall there (-14 0 18). From his cover 6001
# fires a few shots first; the target still unseen, he turns to the place
# he saw him last and throws (the item use, 1012): the grenade leaves towards the
# place last seen (not where the player hides), lands, explodes, and its
# blast reaches the player round the wall's end. The car's driver (7602, of
# 6001's side but of no squad) sits within the blast of that place; he dies
# as the player hides, so that nothing of 6001's side is left there.
throw=('Corvane.Test.PlaceCharacter 6002 -9 0 16.5 90')
for i in $(seq 120); do throw+=('\\ the player is seen'); done
side=("${throw[@]}" 'Corvane.Test.PlaceCharacter 6002 -14 0 18 90')
throw+=('Corvane.Test.PlaceCharacter 6002 -14 0 18 90' 'Corvane.Test.KillCharacter 7602')
run grenade 1200 "${throw[@]}"
need 'AI.TraceActors: soldier 6001 target 6002 seen at (-9.0 -1.7 16.5)' "$work/grenade" "6001 sees the player west of the yard"
need 'AI.TraceActors: soldier 600[0-3] target 6002 seen at (-9.0 -1.7 16.5) task 1012 running' "$work/grenade" \
  "a soldier throws (the item use) at the place last seen"
if grep -q 'AI.TraceActors: soldier [0-9]* target 6002 seen at (-14' "$work/grenade"; then
  echo "FAIL: the player behind the wall was seen"
  fail=1
fi
awk '
  # thrown by W from X Y Z at VX VY VZ: the throw heads (within 3 degrees)
  # for the place last seen, and upwards; shots come first
  /^Corvane.TraceCombat: shot by 6001 / { shot = 1 }
  /^Corvane.TraceCombat: projectile [0-9]* thrown by 600[0-3] / {
    if (!shot) early = 1
    dx = -9 - $8; dz = 16.5 - $10; l = sqrt(dx * dx + dz * dz); v = sqrt($12 * $12 + $14 * $14)
    if (v > 0 && (dx * $12 + dz * $14) / (l * v) > 0.9986 && $13 < 0) aimed = 1
    id = $3; thrown = 1
  }
  thrown && $0 ~ "^Corvane.TraceCombat: projectile " id " lands at " { landed = 1 }
  landed && $0 ~ "^Corvane.TraceCombat: projectile " id " of 600[0-3] explodes at " { exploded = 1 }
  exploded && /^Corvane.TraceCombat: hit 6002 part -1 damage / { hurt = 1 }
  END {
    if (early) print "FAIL: the grenade came before any shot"
    if (!thrown) print "FAIL: no soldier threw a grenade"
    else if (!aimed) print "FAIL: the grenade did not leave towards the place last seen, upwards"
    else if (!landed || !exploded) print "FAIL: the grenade did not land and explode"
    else if (!hurt) print "FAIL: the blast did not reach the player"
    exit early || !(aimed && exploded && hurt)
  }' "$work/grenade" || { grep 'projectile\|hit 6002\|task 1012' "$work/grenade"; fail=1; }
run grenade_again 1200 "${throw[@]}"
cmp -s <(grep -E '^(AI.TraceActors|Corvane)' "$work/grenade") <(grep -E '^(AI.TraceActors|Corvane)' "$work/grenade_again") || {
  echo "FAIL: the grenade's script printed different lines"
  fail=1
}
# The same with squad mate 6003 standing by the place last seen (kept at
# -10 0 19): 6001 throws nothing there and shoots instead.
mate=("${throw[@]}")
for i in $(seq 900); do mate+=('Corvane.Test.PlaceCharacter 6003 -10 0 19 180'); done
run grenade_mate 1000 "${mate[@]}"
if grep -q 'Corvane.TraceCombat: projectile [0-9]* thrown by 600' "$work/grenade_mate"; then
  echo "FAIL: a soldier threw at a place beside his squad mate"
  fail=1
fi
need 'Corvane.TraceCombat: shot by 6001 ' "$work/grenade_mate" "6001 shoots at the place instead"
# The same with the car's driver alive by the place last seen: a soldier of
# his side, though of another squad, holds the throw too.
run grenade_side 1000 "${side[@]}"
if grep -q 'Corvane.TraceCombat: projectile [0-9]* thrown by 600' "$work/grenade_side"; then
  echo "FAIL: a soldier threw at a place beside the car's driver of his side"
  fail=1
fi
need 'Corvane.TraceCombat: shot by 6001 ' "$work/grenade_side" "6001 shoots at the place by the car's driver instead"
# No grenade flies at a player standing in the open (he is seen).
if grep -q 'Corvane.TraceCombat: projectile [0-9]* thrown by 600' "$work/noticed"; then
  echo "FAIL: a soldier threw at the player in the open"
  fail=1
fi

# ---- the same script twice prints the same lines
run noticed_again 1500 "$in_view"
grep -E '^(AI.TraceActors|Corvane.Test)' "$work/noticed" >"$work/first"
grep -E '^(AI.TraceActors|Corvane.Test)' "$work/noticed_again" >"$work/second"
cmp -s "$work/first" "$work/second" || {
  echo "FAIL: the same script printed different lines"
  diff "$work/first" "$work/second" | head -20
  fail=1
}

# ---- the soldiers' shots reach the player, who stands in the open and dies
# (the noticing run above); from his body's muzzle point, 1.5 m up
need 'Corvane.TraceCombat: shot by 600[0-3] weapon [0-9a-f]* from [0-9.-]* -1.50 ' "$work/noticed" "a soldier fires from his muzzle"
need 'Corvane.TraceCombat: hit 6002 part [0-9]* damage' "$work/noticed" "the player is hit, his health falls"
need 'Corvane.TraceCombat: death of 6002 by 600[0-3] ' "$work/noticed" "a soldier's shot kills the player"
need 'Corvane.Test.ListCharacters: character 6002 .* health 0.0 dead player' "$work/noticed" "a player in the open dies"
# Each body stands where its Character does.
for who in 6000 6001 6003; do
  at=$(sed -n "s/^Corvane.Test.ListCharacters: character $who team .* at (\([^)]*\)) .*/\1/p" "$work/noticed")
  grep -qF "Corvane.Test.ListCharacters: character $who body at ($at)" "$work/noticed" ||
    { echo "FAIL: $who's body stands with him"; grep "character $who" "$work/noticed"; fail=1; }
done

# ---- the player kills 6001 from behind the soldiers with a head shot (he
# walks half a metre, turns left and fires three times); the shots are
# heard, and the others take the player as their target, go to their
# covers, and from there shoot him dead
cat >"$work/kill_keys" <<'KEYS'
617 pad 0 stick left 0 1
677 pad 0 stick left 0 0
702 mouse move -300 0
704 mouse move -300 0
722 mouse button left down
724 mouse button left up
792 mouse button left down
794 mouse button left up
862 mouse button left down
864 mouse button left up
KEYS
keys="$work/kill_keys" run killed 2100
need 'Corvane.TraceCombat: death of 6001 by 6002 weapon [0-9a-f]*, headshot' "$work/killed" "the player kills 6001"
need 'AI.TraceActors: soldier 6000 target 6002 ' "$work/killed" "6000 learns of the player"
at_cover "$work/killed" 6000
need 'Corvane.TraceCombat: death of 6002 by 600[03] ' "$work/killed" "from their covers the others shoot the player dead"
exit $fail
