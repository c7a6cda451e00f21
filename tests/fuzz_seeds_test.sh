#!/usr/bin/env bash
# The seed corpora of the fuzz targets ($1 is orvex_sample_data, $2 the
# folder of the targets' sources): every target is named once and has
# seeds, every target source has its row, and the physics-object and pickup
# target holds the seeds of both writers (selectors 0-2 and 3-5).
set -u
gen="$1"
sources="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
"$gen" --fuzz-seed-counts >"$work/counts" 2>&1 || { echo "FAIL: --fuzz-seed-counts"; cat "$work/counts"; exit 1; }
twice="$(cut -d' ' -f1 "$work/counts" | sort | uniq -d)"
[ -z "$twice" ] || { echo "FAIL: targets named twice: $twice"; fail=1; }
empty="$(awk '$2 == 0 {print $1}' "$work/counts")"
[ -z "$empty" ] || { echo "FAIL: targets without seeds: $empty"; fail=1; }
for f in "$sources"/*.cpp; do
  name="fuzz_$(basename "$f" .cpp)"
  grep -q "^$name " "$work/counts" || { echo "FAIL: no seed row for $name"; fail=1; }
done
mkdir "$work/pickups"
"$gen" --fuzz-seeds fuzz_objects_pickups_fuzz "$work/pickups" || { echo "FAIL: pickup seeds not written"; exit 1; }
selectors="$(for f in "$work/pickups"/*; do od -An -tu1 -N1 "$f"; done | tr -d ' ' | sort -nu | tr '\n' ' ')"
for s in 0 1 2 3 4 5; do
  case " $selectors " in *" $s "*) ;; *) echo "FAIL: no seed with selector $s (have: $selectors)"; fail=1 ;; esac
done
exit $fail
