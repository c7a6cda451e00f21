# The team-mate markers' probes of the HUD's network runs, sourced after
# sample_run_support.sh with $probe set: lime_cells FRAME prints the lime
# cells of a 640 x 360 frame (10 x 10, the markers' colour: green high, red
# lower, blue low) as "X Y" lines; one_marker CELLS [X0 X1 Y1] holds when the
# cells lie together as one marker (within 30 pixels each way), with its
# left at X0 or more, its right at X1 or less and its bottom above Y1.
lime_cells() {
  local x y
  for ((y = 0; y < 360; y += 10)); do
    for ((x = 0; x < 640; x += 10)); do
      "$probe" "$1" $x $y $((x + 10)) $((y + 10)) mean |
        awk -v x=$x -v y=$y '{ if ($4 > 200 && $3 > 80 && $3 < $4 - 60 && $5 < 80) print x, y }'
    done
  done
}
one_marker() {
  awk -v l="${2:-0}" -v r="${3:-640}" -v b="${4:-360}" '
    NR == 1 { x0 = x1 = $1; y0 = y1 = $2 }
    { if ($1 < x0) x0 = $1; if ($1 > x1) x1 = $1; if ($2 < y0) y0 = $2; if ($2 > y1) y1 = $2 }
    END { exit !(NR >= 1 && x1 - x0 <= 30 && y1 - y0 <= 30 && x0 >= l && x1 <= r && y1 < b) }' "$1"
}
