#!/usr/bin/env python3
"""Builds a realistic asset corpus of about 100 MB from files this machine
already has: source text, already-compressed images, two 20 MB binaries and
thousands of files under 4 KB. Deterministic for a given machine.

usage: make_corpus.py DIR [--small N]   (--small: only N small files, for the batch test)
"""
import os, sys, glob, zlib, random

def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)

def sources(limit):
    out, total = [], 0
    for path in sorted(glob.glob('/usr/include/**/*.h', recursive=True)):
        try:
            data = open(path, 'rb').read()
        except OSError:
            continue
        out.append(data)
        total += len(data)
        if total >= limit:
            break
    return out

def binaries():
    blobs = []
    for path in sorted(glob.glob('/usr/lib/x86_64-linux-gnu/*.so*') + glob.glob('/usr/bin/*')):
        if os.path.isfile(path) and not os.path.islink(path):
            try:
                blobs.append(open(path, 'rb').read())
            except OSError:
                pass
    return blobs

def main():
    root = sys.argv[1]
    rng = random.Random(1)
    if '--small' in sys.argv:
        n = int(sys.argv[sys.argv.index('--small') + 1])
        texts = sources(16 << 20)
        joined = b''.join(texts)
        for i in range(n):
            size = rng.randint(200, 4000)
            at = rng.randint(0, len(joined) - size)
            write(os.path.join(root, 'f%05d.txt' % i), joined[at:at + size])
        return
    # Source text: about 40 MB in files of their natural sizes.
    for i, data in enumerate(sources(40 << 20)):
        write(os.path.join(root, 'src', 's%05d.h' % i), data)
    # Already-compressed images: PNG and JPEG files of the system, repeated to ~20 MB.
    images = [p for p in sorted(glob.glob('/usr/share/**/*.png', recursive=True) +
                                glob.glob('/usr/share/**/*.jpg', recursive=True)) if os.path.getsize(p) > 4096]
    total = 0
    for i, path in enumerate(images * 50):
        data = open(path, 'rb').read()
        write(os.path.join(root, 'img', 'i%05d%s' % (i, os.path.splitext(path)[1])), data)
        total += len(data)
        if total >= 20 << 20:
            break
    # Two 20 MB binaries, made of the machine's own programs and libraries.
    blobs = binaries()
    for b in range(2):
        data, k = bytearray(), b * 7
        while len(data) < 20 << 20:
            data += blobs[k % len(blobs)]
            k += 2
        write(os.path.join(root, 'bin', 'blob%d.bin' % b), bytes(data[:20 << 20]))
    # Thousands of small files.
    joined = b''.join(sources(8 << 20))
    for i in range(3000):
        size = rng.randint(100, 4000)
        at = rng.randint(0, len(joined) - size)
        write(os.path.join(root, 'small', 'c%05d.cfg' % i), joined[at:at + size])

main()
