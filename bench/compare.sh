#!/usr/bin/env bash
# Whole-process comparison of qrex against floors measured in the same run
# (raw zlib reading the same files; inflate + MD5; reading or copying the
# same bytes) and the tools a user would pick instead. Every row runs its
# contenders in turn, round after round, and reports medians: a floor and
# its peers see the same machine, however busy it is.
# usage: bench/compare.sh [BUILD_DIR]   (default: build; needs scripts/build --bench)
# Environment: ROUNDS (5) for the corpus rows, BIG_ROUNDS (3) for the big
# rows, BIG_MB (1024) for the big file, RECORDS (1000000) for the huge
# archive; SKIP_BIG=1 or SKIP_HUGE=1 leave those rows out, HUGE_ONLY=1 runs
# the huge-archive rows alone.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
build="${1:-build}"
qrex="$PWD/$build/src/cli/qrex"
floor="$PWD/$build/bench/zlib_floor"
make_archive="$PWD/$build/bench/make_archive"
rounds="${ROUNDS:-5}"
big_rounds="${BIG_ROUNDS:-3}"
big_mb="${BIG_MB:-1024}"
records="${RECORDS:-1000000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The machine is shared: the whole run, and all it starts, has a lower priority.
renice -n 5 -p $$ >/dev/null
# Seconds of a command or shell function.
secs() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
# Peak resident memory of a program, in MB.
peak_mb() { /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1; echo $(( $(cat "$work/rss") / 1024 )); }
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs the named contenders in turn for N rounds; the medians land in MED[name].
# Each contender is a shell function run_NAME; prep_NAME, when defined, runs
# untimed before it (a fresh copy of an archive, say).
declare -A MED
interleave() {
  local n="$1"; shift
  declare -A all=()
  for ((r = 0; r < n; r++)); do
    for name in "$@"; do
      if declare -F "prep_$name" >/dev/null; then "prep_$name" >/dev/null 2>&1; fi
      all[$name]+="$(secs "run_$name") "
    done
  done
  for name in "$@"; do
    # shellcheck disable=SC2086
    MED[$name]=$(median ${all[$name]})
  done
}

# ---------------------------------------------------------------- the corpus
if [ "${HUGE_ONLY:-0}" != 1 ]; then
python3 "$repo/bench/make_corpus.py" "$work/corpus"
cd "$work/corpus"
mapfile -t files < <(find . -type f | sort)
mb=$(du -sm . | cut -f1)
echo "corpus: ${#files[@]} files, ${mb} MB; $rounds interleaved rounds, medians"

# The floor's time is its own measure of reading and deflating, without process start.
run_qrex1() { rm -f ../a.qrex; "$qrex" add ../a.qrex -j 1 "${files[@]}"; }
run_qrex2() { rm -f ../b.qrex; "$qrex" add ../b.qrex -j 2 "${files[@]}"; }
run_zip() { rm -f ../a.zip; zip -9 -q ../a.zip "${files[@]}"; }
run_pigz() { tar cf - "${files[@]}" | pigz -9 -p 2 > ../a.tgz; }
floors=()
declare -A add_times=()
for ((r = 0; r < rounds; r++)); do
  floors+=("$("$floor" deflate "${files[@]}" 2>/dev/null)")
  for name in qrex1 qrex2 zip pigz; do add_times[$name]+="$(secs "run_$name") "; done
done
zfloor=$(median "${floors[@]}")
echo "floor: each file read, raw zlib -9, one thread: ${zfloor} s"
# shellcheck disable=SC2086
for name in qrex1 qrex2 zip pigz; do MED[$name]=$(median ${add_times[$name]}); done
echo "qrex add -j1      $(ratio "${MED[qrex1]}" "$zfloor") x floor  (${MED[qrex1]} s)"
echo "qrex add -j2      $(ratio "${MED[qrex2]}" "$zfloor") x floor"
echo "zip -9            $(ratio "${MED[zip]}" "$zfloor") x floor"
echo "tar | pigz -9 -p2 $(ratio "${MED[pigz]}" "$zfloor") x floor"

mkdir -p ../x ../u
floors=()
declare -A out_times=()
run_extract() { "$qrex" extract ../a.qrex -C ../x; }
run_unzip() { unzip -o -q ../a.zip -d ../u; }
for ((r = 0; r < rounds; r++)); do
  floors+=("$("$floor" inflate "${files[@]}" 2>/dev/null)")
  for name in extract unzip; do out_times[$name]+="$(secs "run_$name") "; done
done
ifloor=$(median "${floors[@]}")
# shellcheck disable=SC2086
for name in extract unzip; do MED[$name]=$(median ${out_times[$name]}); done
echo "floor: inflate + MD5: ${ifloor} s"
echo "qrex extract      $(ratio "${MED[extract]}" "$ifloor") x floor"
echo "unzip             $(ratio "${MED[unzip]}" "$ifloor") x floor"

cd "$work"
python3 "$repo/bench/make_corpus.py" small --small 10000
cd small
run_small_qrex() { rm -f ../s.qrex; "$qrex" add ../s.qrex f*.txt; }
run_small_zip() { rm -f ../s.zip; zip -9 -q ../s.zip f*.txt; }
interleave "$rounds" small_zip small_qrex
echo "batch: 10 000 small files: qrex add $(ratio "${MED[small_qrex]}" "${MED[small_zip]}") x zip -9 -q  (${MED[small_qrex]} s vs ${MED[small_zip]} s)"

# ---------------------------------------------------------------- one big file
if [ "${SKIP_BIG:-0}" != 1 ]; then
  cd "$work"
  # The corpus over and over: text, code, images and binaries as they come.
  while [ "$(( $(stat -c %s big.bin 2>/dev/null || echo 0) / 1048576 ))" -lt "$big_mb" ]; do
    (cd corpus && cat "${files[@]}") >> big.bin
  done
  truncate -s "${big_mb}M" big.bin
  echo "big file: ${big_mb} MB; $big_rounds interleaved rounds, medians"
  run_big_pigz() { pigz -9 -p 1 < big.bin > big.gz; }
  run_big_qrex() { rm -f big.qrex; "$qrex" add big.qrex big.bin; }
  interleave "$big_rounds" big_pigz big_qrex
  echo "qrex add of the big file   $(ratio "${MED[big_qrex]}" "${MED[big_pigz]}") x pigz -9 -p 1  (${MED[big_qrex]} s vs ${MED[big_pigz]} s), peak $(peak_mb bash -c "rm -f big2.qrex; '$qrex' add big2.qrex big.bin") MB"
  rm -f big2.qrex big.gz
  # Removing a small record from the archive that holds the big one: the
  # rebuild copies the big record; the floor copies the archive and syncs it.
  echo "a small record" > small.txt
  "$qrex" add big.qrex small.txt >/dev/null
  echo "more" > other.txt
  "$qrex" add big.qrex other.txt >/dev/null
  run_big_cp() { cp big.qrex copy.qrex && sync copy.qrex; }
  prep_big_remove() { "$qrex" add big.qrex small.txt; }
  run_big_remove() { "$qrex" remove big.qrex small.txt; }
  interleave "$big_rounds" big_cp big_remove
  echo "qrex remove beside it      $(ratio "${MED[big_remove]}" "${MED[big_cp]}") x cp + fsync of the archive  (${MED[big_remove]} s vs ${MED[big_cp]} s), peak $(peak_mb "$qrex" remove big.qrex other.txt) MB"
  rm -f big.bin big.qrex copy.qrex
fi
fi

# ---------------------------------------------------------------- a huge archive
if [ "${SKIP_HUGE:-0}" != 1 ]; then
  cd "$work"
  "$make_archive" "$records" huge.qrex
  size=$(stat -c %s huge.qrex)
  table=$(od -An -t d4 -j 8 -N 4 huge.qrex | tr -d ' ')
  key="set$(( records / 2000 ))/item$(( records / 2 )).txt"
  echo "huge archive: $records records, $(( size / 1048576 )) MB, key table $(( (size - table) / 1048576 )) MB; $rounds interleaved rounds, medians"
  run_table() { tail -c +$(( table + 1 )) huge.qrex > /dev/null; }
  run_cat() { "$qrex" cat huge.qrex "$key"; }
  run_file() { cat huge.qrex; }
  run_list() { "$qrex" list huge.qrex; }
  run_json() { "$qrex" list --json huge.qrex; }
  interleave "$rounds" table cat file list json
  echo "qrex cat of one key        $(ratio "${MED[cat]}" "${MED[table]}") x reading the key table  (${MED[cat]} s)"
  echo "qrex list                  $(ratio "${MED[list]}" "${MED[file]}") x cat of the file  (${MED[list]} s), peak $(peak_mb "$qrex" list huge.qrex) MB"
  echo "qrex list --json           $(ratio "${MED[json]}" "${MED[file]}") x cat of the file  (${MED[json]} s), peak $(peak_mb "$qrex" list --json huge.qrex) MB"

  echo "one more file" > one.txt
  cp huge.qrex smaller.qrex
  "$qrex" remove smaller.qrex "$key" >/dev/null
  # The fresh copy is synced untimed: its dirty pages are not the next
  # command's to write.
  prep_add_one() { cp huge.qrex h.qrex && sync h.qrex; }
  run_add_one() { "$qrex" add h.qrex one.txt; }
  run_cp_smaller() { cp smaller.qrex s2.qrex && sync s2.qrex; }
  prep_remove_one() { cp huge.qrex h.qrex && sync h.qrex; }
  run_remove_one() { "$qrex" remove h.qrex "$key"; }
  interleave "$rounds" add_one cp_smaller remove_one
  cp huge.qrex h.qrex
  echo "qrex add of one file       ${MED[add_one]} s, peak $(peak_mb "$qrex" add h.qrex one.txt) MB"
  cp huge.qrex h.qrex
  echo "qrex remove of one key     $(ratio "${MED[remove_one]}" "${MED[cp_smaller]}") x cp + fsync of the archive without it  (${MED[remove_one]} s), peak $(peak_mb "$qrex" remove h.qrex "$key") MB"
fi
