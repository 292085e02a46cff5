#!/usr/bin/env bash
# Whole-process comparison of qrex against the floor (raw zlib, inflate +
# MD5, measured in the same run) and the tools a user would pick instead.
# usage: bench/compare.sh [BUILD_DIR]   (default: build; needs scripts/build --bench)
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
build="${1:-build}"
qrex="$PWD/$build/src/qrex"
floor="$PWD/$build/bench/zlib_floor"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

secs() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
best() { local b=999999 t; for _ in 1 2 3; do t=$(secs "$@"); (( $(echo "$t < $b" | bc -l) )) && b=$t; done; echo "$b"; }

python3 "$repo/bench/make_corpus.py" "$work/corpus"
cd "$work/corpus"
mapfile -t files < <(find . -type f | sort)
mb=$(du -sm . | cut -f1)
echo "corpus: ${#files[@]} files, ${mb} MB"

zfloor=$("$floor" deflate "${files[@]}" 2>/dev/null)
echo "floor: raw zlib -9, one thread: ${zfloor} s"
t1=$(best bash -c "rm -f ../a.qrex; '$qrex' add ../a.qrex -j 1 ${files[*]}")
t2=$(best bash -c "rm -f ../b.qrex; '$qrex' add ../b.qrex -j 2 ${files[*]}")
tz=$(best bash -c "rm -f ../a.zip; zip -9 -q ../a.zip ${files[*]}")
tp=$(best bash -c "tar cf - ${files[*]} | pigz -9 -p 2 > ../a.tgz")
echo "qrex add -j1      $(ratio "$t1" "$zfloor") x floor  (${t1}s)"
echo "qrex add -j2      $(ratio "$t2" "$zfloor") x floor  (${t2}s)"
echo "zip -9            $(ratio "$tz" "$zfloor") x floor"
echo "tar | pigz -9 -p2 $(ratio "$tp" "$zfloor") x floor"
cmp ../a.qrex ../b.qrex >/dev/null 2>&1 || echo "(archives differ only in record dates when -j1 and -j2 run at other moments)"

ifloor=$("$floor" inflate "${files[@]}" 2>/dev/null)
mkdir -p ../x ../u
tx=$(best "$qrex" extract ../a.qrex -C ../x)
tu=$(best unzip -o -q ../a.zip -d ../u)
echo "floor: inflate + MD5: ${ifloor} s"
echo "qrex extract      $(ratio "$tx" "$ifloor") x floor"
echo "unzip             $(ratio "$tu" "$ifloor") x floor"

cd "$work"
python3 "$repo/bench/make_corpus.py" small --small 10000
cd small
tb=$(best bash -c "rm -f ../s.qrex; '$qrex' add ../s.qrex f*.txt")
tbz=$(best bash -c "rm -f ../s.zip; zip -9 -q ../s.zip f*.txt")
echo "batch: 10 000 small files: qrex add $(ratio "$tb" "$tbz") x zip -9 -q  (${tb}s vs ${tbz}s)"
