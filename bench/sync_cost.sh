#!/usr/bin/env bash
# What durable writes cost: every qrex change syncs its journal, its data and
# the archive's folder before it reports success. Two rows, each against a
# floor measured in the same run, contenders interleaved round by round,
# medians:
#   qrex add -j1 of the speed corpus    / each file read and raw zlib -9, one thread
#   qrex add of 3 000 small files       / zip -9 of the same files
# and, where strace is at hand, what the syncs themselves cost: the add run
# under strace as it is, against the add under strace with every sync made
# to return at once (both pay the same tracing, which stops the program at
# those calls only).
# usage: bench/sync_cost.sh [BUILD_DIR]   (default: build; needs scripts/build --bench)
# Environment: ROUNDS (3), SMALL (3000).
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
build="${1:-build}"
qrex="$PWD/$build/src/cli/qrex"
floor="$PWD/$build/bench/zlib_floor"
rounds="${ROUNDS:-3}"
small="${SMALL:-3000}"
[ -x "$floor" ] || { echo "no $floor: build with scripts/build --bench" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The machine is shared: the whole run, and so every measured command, has a
# lower priority (set here once, since the contenders are shell functions).
renice -n 5 -p $$ >/dev/null
# Seconds of one run; a failed run stops the benchmark rather than timing an error.
secs() {
  local s e
  s=$(date +%s.%N)
  "$@" >/dev/null 2>"$work/err" || { echo "$* failed: $(head -3 "$work/err")" >&2; exit 1; }
  e=$(date +%s.%N)
  echo "$e - $s" | bc -l
}
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# A command traced at its syncs, which run; and the same with every sync
# answered as done without doing it.
traced() { strace -f --seccomp-bpf -o /dev/null -e trace=fsync,fdatasync "$@"; }
unsynced() { strace -f --seccomp-bpf -o /dev/null -e trace=fsync,fdatasync -e inject=fsync,fdatasync:retval=0 "$@"; }
have_strace=0
command -v strace >/dev/null && unsynced true && have_strace=1
# Counts the syncs of one run: what the durability costs in disk calls.
syncs() { strace -f -c -e trace=fsync,fdatasync "$@" 2>&1 >/dev/null | awk '$NF ~ /^f(data)?sync$/ { n += $4 } END { print n + 0 }'; }

# ---------------------------------------------------------------- the speed corpus
python3 "$repo/bench/make_corpus.py" "$work/corpus"
cd "$work/corpus"
mapfile -t files < <(find . -type f | sort)
echo "corpus: ${#files[@]} files, $(du -sm . | cut -f1) MB; $rounds interleaved rounds, medians"
run_add() { rm -f ../a.qrex; "$qrex" add ../a.qrex -j 1 "${files[@]}"; }
run_add_traced() { rm -f ../a.qrex; traced "$qrex" add ../a.qrex -j 1 "${files[@]}"; }
run_add_unsynced() { rm -f ../a.qrex; unsynced "$qrex" add ../a.qrex -j 1 "${files[@]}"; }
floors=() adds=() traced_adds=() unsynced_adds=()
for ((r = 0; r < rounds; r++)); do
  # The floor times its own reading and deflating, without process start.
  floors+=("$("$floor" deflate "${files[@]}" 2>/dev/null)")
  adds+=("$(secs run_add)")
  if [ "$have_strace" = 1 ]; then
    traced_adds+=("$(secs run_add_traced)")
    unsynced_adds+=("$(secs run_add_unsynced)")
  fi
done
zfloor=$(median "${floors[@]}")
add=$(median "${adds[@]}")
echo "qrex add -j1 of the corpus   $(ratio "$add" "$zfloor") x the zlib floor  ($add s vs $zfloor s; goal <= 1.10)"
if [ "$have_strace" = 1 ]; then
  slow=$(median "${traced_adds[@]}")
  quick=$(median "${unsynced_adds[@]}")
  echo "  syncs: $(ratio "$slow" "$quick") x the same add with its syncs skipped, both traced ($slow s vs $quick s)"
  rm -f ../a.qrex
  echo "  syncs in one add: $(syncs "$qrex" add ../a.qrex -j 1 "${files[@]}")"
fi

# ---------------------------------------------------------------- many small files
cd "$work"
python3 "$repo/bench/make_corpus.py" small --small "$small"
cd small
run_small_qrex() { rm -f ../s.qrex; "$qrex" add ../s.qrex f*.txt; }
run_small_zip() { rm -f ../s.zip; zip -9 -q ../s.zip f*.txt; }
run_small_traced() { rm -f ../s.qrex; traced "$qrex" add ../s.qrex f*.txt; }
run_small_unsynced() { rm -f ../s.qrex; unsynced "$qrex" add ../s.qrex f*.txt; }
zips=() smalls=() traced_smalls=() unsynced_smalls=()
for ((r = 0; r < rounds; r++)); do
  zips+=("$(secs run_small_zip)")
  smalls+=("$(secs run_small_qrex)")
  if [ "$have_strace" = 1 ]; then
    traced_smalls+=("$(secs run_small_traced)")
    unsynced_smalls+=("$(secs run_small_unsynced)")
  fi
done
zip_median=$(median "${zips[@]}")
small_median=$(median "${smalls[@]}")
echo "qrex add of $small small files $(ratio "$small_median" "$zip_median") x zip -9  ($small_median s vs $zip_median s; goal <= 1.5)"
if [ "$have_strace" = 1 ]; then
  slow=$(median "${traced_smalls[@]}")
  quick=$(median "${unsynced_smalls[@]}")
  echo "  syncs: $(ratio "$slow" "$quick") x the same add with its syncs skipped, both traced ($slow s vs $quick s)"
  rm -f ../s.qrex
  echo "  syncs in one add: $(syncs "$qrex" add ../s.qrex f*.txt)"
fi
