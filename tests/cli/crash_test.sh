#!/usr/bin/env bash
# Kills real qrex processes at each of their writes, syncs, renames and
# removals in turn (strace injects SIGKILL at the n-th call), and makes the
# same calls fail with ENOSPC. After every round the archive, opened by
# the next qrex, must hold exactly its old records or exactly its new ones,
# and pass verify. Usage: crash_test.sh QREX
# Exits 77 (skipped) where strace is missing or may not trace.
set -uo pipefail
qrex="$1"
if ! command -v strace >/dev/null || ! strace -f -o /dev/null true 2>/dev/null; then
    echo "strace is missing or cannot trace here: skipped"
    exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

head -c 3000 /dev/urandom > alpha.bin
printf 'beta' > beta.txt
printf 'gamma gamma' > gamma.txt
head -c 70000 /dev/zero | tr '\0' 'z' > big.txt
mkdir replace
printf 'new beta, longer than before' > replace/beta.txt
# A 4x4 BMP (24-bit) for add-image.
printf 'BM\x66\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x04\x00\x00\x00\x04\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x30\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' > pic.bmp
head -c 48 /dev/urandom >> pic.bmp

"$qrex" create base.qrex >/dev/null
"$qrex" add base.qrex alpha.bin beta.txt gamma.txt --jobs 1 >/dev/null || exit 1
# Sorting needs records of more than one type: an image after the files.
cp base.qrex mixed.qrex
"$qrex" add-image mixed.qrex pic.bmp >/dev/null || exit 1

# What a reader sees: keys, types and checksums in table order; and verify.
state() {
  "$qrex" list "$1" --json 2>&1 | sed -e 's/"date":[^,]*,//g'
  "$qrex" verify "$1" >/dev/null 2>&1 || echo "VERIFY FAILED"
}

# Each scenario: the archive it starts from, then the command.
scenarios=(
  "base.qrex add archive.qrex big.txt --jobs 1"
  "base.qrex add archive.qrex replace/beta.txt --jobs 1"
  "base.qrex add-image archive.qrex pic.bmp"
  "base.qrex remove archive.qrex alpha.bin"
  "base.qrex rename archive.qrex gamma.txt a-much-longer-name-for-gamma.txt"
  "base.qrex swap archive.qrex 0 2"
  "mixed.qrex sort archive.qrex"
)
calls=(write copy_file_range fsync rename unlink ftruncate)

failures=0
rounds=0
for line in "${scenarios[@]}"; do
  start="${line%% *}"
  scenario="${line#* }"
  cp "$start" archive.qrex
  old="$(state archive.qrex)"
  # shellcheck disable=SC2086
  "$qrex" $scenario >/dev/null 2>&1 || { echo "FAIL: '$scenario' does not run"; exit 1; }
  new="$(state archive.qrex)"
  [ "$old" != "$new" ] || { echo "FAIL: '$scenario' changes nothing"; exit 1; }
  for call in "${calls[@]}"; do
    for how in signal=SIGKILL error=ENOSPC; do
      for n in $(seq 1 60); do
        rm -f archive.qrex* .archive.qrex.*
        cp "$start" archive.qrex
        # shellcheck disable=SC2086
        # The subshell waits for strace, so that its death by the signal is not reported here.
        (strace -f -o trace.log -e trace="$call" -e inject="$call:$how:when=$n" "$qrex" $scenario >/dev/null 2>&1; exit $?) 2>/dev/null
        rc=$?
        rounds=$((rounds + 1))
        after="$(state archive.qrex)"
        if [ "$after" != "$old" ] && [ "$after" != "$new" ]; then
          echo "FAIL: '$scenario' with $call:$how at call $n left neither the old nor the new archive:"
          echo "$after" | head -5
          failures=$((failures + 1))
        elif [ "$rc" -eq 0 ] && [ "$after" != "$new" ]; then
          echo "FAIL: '$scenario' with $call:$how at call $n reported success but the change is missing"
          failures=$((failures + 1))
        fi
        # A run that never reached an n-th such call ends the row.
        if [ "$how" = signal=SIGKILL ]; then
          [ "$rc" -ne 137 ] && break
        else
          grep -q INJECTED trace.log || break
        fi
      done
    done
  done
done
echo "$rounds rounds, $failures failures"
[ "$failures" -eq 0 ]
