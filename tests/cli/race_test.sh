#!/usr/bin/env bash
# Several qrex writers and readers on one archive at once, for a bounded
# time: two add loops, a chain of renames, a swap loop, and a remove loop and
# a rename loop that contend for the same keys, beside list and cat loops.
# Every command must succeed or fail for a reason a user can act on (the
# lock, or a record another command took first); afterwards every change
# reported as done must be in the archive, none twice, and every record
# must read back intact. Usage: race_test.sh QREX [SECONDS]
set -uo pipefail
qrex="$1"
seconds="${2:-20}"
work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

locked="is locked: another program is using it"
gone="no record with the key"
contended=40

mkdir src
head -c 5000 /dev/urandom > src/fixed.bin
printf 'first' > src/ren-0
for i in $(seq 0 $((contended - 1))); do printf 'shared %d' "$i" > "src/shared-$i"; done
"$qrex" create a.qrex >/dev/null || exit 1
(cd src && "$qrex" add ../a.qrex fixed.bin ren-0 shared-* --jobs 1 >/dev/null) || exit 1
fixed_md5="$(md5sum < src/fixed.bin | cut -d' ' -f1)"
deadline=$(($(date +%s) + seconds))

# Runs one qrex command; logs "ok WORDS" or "fail WORDS :: REASON" to the
# worker's log and answers whether it succeeded. Writers wait for each other;
# readers keep the default wait, so that some of them see the lock.
attempt() {
    local log="$1"
    shift
    local err
    if err="$("$qrex" "$@" 2>&1 >/dev/null)"; then
        echo "ok $*" >> "$log"
        return 0
    fi
    echo "fail $* :: ${err//$'\n'/ }" >> "$log"
    return 1
}

adder() { # NAME: adds NAME-0, NAME-1, ... (each with its own bytes)
    local i=0
    mkdir "in-$1"
    while [ "$(date +%s)" -lt "$deadline" ]; do
        head -c $((200 + RANDOM % 3000)) /dev/urandom > "in-$1/$1-$i"
        if attempt "$1.log" add a.qrex "in-$1/$1-$i" --lock-wait 20; then
            echo "$1-$i $(md5sum < "in-$1/$1-$i" | cut -d' ' -f1)" >> "$1.added"
        fi
        i=$((i + 1))
    done
}

renamer() { # moves ren-0 to ren-1, ren-2, ... and notes where it is
    local i=0
    echo "ren-0" > renamer.at
    while [ "$(date +%s)" -lt "$deadline" ]; do
        attempt renamer.log rename a.qrex "ren-$i" "ren-$((i + 1))" --lock-wait 20 && { i=$((i + 1)); echo "ren-$i" > renamer.at; }
    done
}

swapper() {
    while [ "$(date +%s)" -lt "$deadline" ]; do attempt swapper.log swap a.qrex 0 1 --lock-wait 20; done
}

remover() { # removes shared-0, shared-1, ...
    local i
    for i in $(seq 0 $((contended - 1))); do
        [ "$(date +%s)" -lt "$deadline" ] || break
        attempt remover.log remove a.qrex "shared-$i" --lock-wait 20 && echo "shared-$i" >> remover.done
    done
}

mover() { # renames shared-N to moved-N, racing the remover for each key
    local i
    for i in $(seq 0 $((contended - 1))); do
        [ "$(date +%s)" -lt "$deadline" ] || break
        attempt mover.log rename a.qrex "shared-$i" "moved-$i" --lock-wait 20 && echo "shared-$i" >> mover.done
    done
}

lister() {
    while [ "$(date +%s)" -lt "$deadline" ]; do
        if out="$("$qrex" list a.qrex 2>&1)"; then
            grep -q '^fixed.bin ' <<< "$out" && echo "ok list" >> lister.log || echo "fail list :: fixed.bin not listed" >> lister.log
        else
            echo "fail list :: ${out//$'\n'/ }" >> lister.log
        fi
    done
}

catter() {
    while [ "$(date +%s)" -lt "$deadline" ]; do
        if "$qrex" cat a.qrex fixed.bin > cat.out 2> cat.err; then
            [ "$(md5sum < cat.out | cut -d' ' -f1)" = "$fixed_md5" ] && echo "ok cat" >> catter.log ||
                echo "fail cat :: other bytes" >> catter.log
        else
            echo "fail cat :: $(tr '\n' ' ' < cat.err)" >> catter.log
        fi
    done
}

touch remover.done mover.done adder-a.added adder-b.added
adder adder-a & pids+=($!)
adder adder-b & pids+=($!)
renamer & pids+=($!)
swapper & pids+=($!)
remover & pids+=($!)
mover & pids+=($!)
lister & pids+=($!)
catter & pids+=($!)
wait
pids=()

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Every failure names the lock, or (for the two loops that contend for the
# same keys) the record the other one took first.
for log in adder-a adder-b renamer swapper lister catter; do
    grep '^fail' "$log.log" | grep -v -- "$locked" | head -3 | while read -r line; do echo "FAIL: $log: $line"; done
    failures=$((failures + $(grep '^fail' "$log.log" | grep -cv -- "$locked")))
done
for log in remover mover; do
    grep '^fail' "$log.log" | grep -v -e "$locked" -e "$gone" | head -3 | while read -r line; do echo "FAIL: $log: $line"; done
    failures=$((failures + $(grep '^fail' "$log.log" | grep -cv -e "$locked" -e "$gone")))
done

# The archive opens, every record reads back, and nothing is left beside it.
"$qrex" verify a.qrex >/dev/null 2>verify.err || fail "verify: $(cat verify.err)"
listing="$("$qrex" list a.qrex --json)" || fail "the archive does not list"
keys="$(sed -n 's/.*"key": "\([^"]*\)".*"md5": "\([0-9a-f]*\)".*/\1 \2/p' <<< "$listing" | sort)"
[ -z "$(ls -A | grep -e '^\.a\.qrex\.' -e 'journal')" ] || fail "files left beside the archive: $(ls -A | grep -e '^\.a\.qrex\.' -e 'journal')"
has() { grep -q "^$1 " <<< "$keys"; }
[ "$(cut -d' ' -f1 <<< "$keys" | sort | uniq -d)" = "" ] || fail "keys listed twice: $(cut -d' ' -f1 <<< "$keys" | sort | uniq -d)"

# No lost update: every add is there with its bytes, the renamed record is
# where the last successful rename put it, and each contended key went one
# way only.
grep -q "^fixed.bin $fixed_md5\$" <<< "$keys" || fail "fixed.bin lost or changed"
while read -r key md5; do
    grep -q "^$key $md5\$" <<< "$keys" || fail "added $key is missing or has other bytes"
done < <(cat adder-a.added adder-b.added)
at="$(cat renamer.at)"
has "$at" || fail "renamed record missing at $at"
[ "$(grep -c '^ren-' <<< "$keys")" -eq 1 ] || fail "the renamed record is listed $(grep -c '^ren-' <<< "$keys") times"
for i in $(seq 0 $((contended - 1))); do
    removed=$(grep -cx "shared-$i" remover.done)
    moved=$(grep -cx "shared-$i" mover.done)
    [ $((removed + moved)) -le 1 ] || fail "shared-$i was both removed and renamed"
    if [ "$moved" -eq 1 ]; then has "moved-$i" && ! has "shared-$i" || fail "the rename of shared-$i is lost"; fi
    if [ "$removed" -eq 1 ]; then ! has "moved-$i" && ! has "shared-$i" || fail "the removal of shared-$i is lost"; fi
    if [ $((removed + moved)) -eq 0 ]; then has "shared-$i" && ! has "moved-$i" || fail "shared-$i changed with no command reporting it"; fi
done
records=$(wc -l <<< "$keys")
expected=$((2 + $(cat adder-a.added adder-b.added | wc -l) + contended - $(wc -l < remover.done)))
[ "$records" -eq "$expected" ] || fail "the archive holds $records records, the commands account for $expected"

# A run in which a writer never got through proves nothing. Of the remover
# and the mover, one may win every key they contend for.
summary=""
for log in adder-a adder-b renamer swapper remover mover lister catter; do
    ok=$(grep -c '^ok' "$log.log")
    [ "$ok" -gt 0 ] || [ "$log" = remover ] || [ "$log" = mover ] || fail "$log never succeeded"
    summary+="$log $ok/$(wc -l < "$log.log") "
done
[ $(($(wc -l < remover.done) + $(wc -l < mover.done))) -gt 0 ] || fail "neither the remover nor the mover got through"
echo "$summary"
echo "$failures failures"
[ "$failures" -eq 0 ]
