#!/usr/bin/env bash
# Huge pictures: adding an 8192 x 8192 picture as one texture page, and
# previewing that page, each against a floor measured in the same run,
# contenders interleaved round by round, medians; peak memory from
# /usr/bin/time -f %M.
#   qrex add-image of the picture (PNG)   / qrex add of its pixels as a plain
#                                           file (the same bytes streamed in)
#   its peak memory                       / the picture's raw pixels
#   qrex preview --size 512x512 of it     / qrex preview of a 512 x 512 page
#                                           at its own size (the same view)
#   its peak memory                       / the page's stored pixels
#   qrex preview of it at its own size    / qrex cat of the record (inflating
#                                           and checking all of it)
# usage: bench/picture.sh [BUILD_DIR]   (default: build; needs scripts/build --bench)
# Environment: SIDE (8192), ROUNDS (5) for the previews, ADD_ROUNDS (3) for
# the adds; FULL=0 leaves out the view at the page's own size.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
qrex="$PWD/$build/src/cli/qrex"
make_picture="$PWD/$build/bench/make_picture"
side="${SIDE:-8192}"
rounds="${ROUNDS:-5}"
add_rounds="${ADD_ROUNDS:-3}"
[ -x "$make_picture" ] || { echo "no $make_picture: build with scripts/build --bench" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# The machine is shared: the whole run, and all it starts, has a lower priority.
renice -n 10 -p $$ >/dev/null
# Seconds of one run; a failed run stops the benchmark rather than timing an error.
secs() {
  local s e
  s=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  e=$(date +%s.%N)
  echo "$e - $s" | bc -l
}
# Peak resident memory of a program, in MB.
peak_mb() { /usr/bin/time -f %M -o rss "$@" >/dev/null 2>&1; echo $(( $(cat rss) / 1024 )); }
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Runs the named contenders (shell functions run_NAME) in turn for N rounds;
# the medians land in MED[name].
declare -A MED
interleave() {
  local n="$1"; shift
  declare -A all=()
  for ((r = 0; r < n; r++)); do
    for name in "$@"; do all[$name]+="$(secs "run_$name") "; done
  done
  for name in "$@"; do
    # shellcheck disable=SC2086
    MED[$name]=$(median ${all[$name]})
  done
}

"$make_picture" "$side" "$side" big.png
"$make_picture" "$side" "$side" pixels.raw --raw
"$make_picture" 512 512 small.png
raw_mb=$(( side * side * 4 / 1048576 ))
echo "picture: ${side}x${side}, $(( $(stat -c %s big.png) / 1048576 )) MB of PNG, ${raw_mb} MB of pixels"

run_add_raw() { rm -f raw.qrex; "$qrex" add raw.qrex pixels.raw; }
run_add_image() { rm -f image.qrex; "$qrex" add-image image.qrex big.png; }
interleave "$add_rounds" add_raw add_image
echo "qrex add-image             $(ratio "${MED[add_image]}" "${MED[add_raw]}") x qrex add of its pixels  (${MED[add_image]} s vs ${MED[add_raw]} s)"
rm -f image.qrex
peak=$(peak_mb "$qrex" add-image image.qrex big.png)
echo "  peak                     ${peak} MB, $(ratio "$peak" "$raw_mb") x the raw pixels"

"$qrex" add-image image.qrex small.png >/dev/null
run_view_small() { "$qrex" preview image.qrex small.image small-view.png; }
run_view_big() { "$qrex" preview image.qrex big.image big-view.png --size 512x512; }
interleave "$rounds" view_small view_big
echo "qrex preview 512x512       $(ratio "${MED[view_big]}" "${MED[view_small]}") x the view of a 512x512 page  (${MED[view_big]} s vs ${MED[view_small]} s)"
peak=$(peak_mb "$qrex" preview image.qrex big.image big-view.png --size 512x512)
echo "  peak                     ${peak} MB, $(ratio "$peak" "$raw_mb") x the page's stored pixels"

if [ "${FULL:-1}" != 0 ]; then
  run_cat() { "$qrex" cat image.qrex big.image; }
  run_view_full() { "$qrex" preview image.qrex big.image full-view.png; }
  interleave 1 cat view_full
  echo "qrex preview, own size     $(ratio "${MED[view_full]}" "${MED[cat]}") x qrex cat of the record  (${MED[view_full]} s vs ${MED[cat]} s), peak $(peak_mb "$qrex" preview image.qrex big.image full-view.png) MB"
fi
