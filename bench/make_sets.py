#!/usr/bin/python3
"""Builds the file sets and archives that bench/compare_peers.sh times.

    make_sets.py WORKDIR

WORKDIR/set         150 MB: text-like files (source and documents) and one
                    20 MB file of random bytes
WORKDIR/small       5,000 small text-like files in 50 directories
WORKDIR/deflated.zip, stored.zip, small.zip   made by Info-ZIP zip

Everything is made once; existing archives are kept.
"""
import os
import random
import subprocess
import sys

WORDS = (
    "update archive entry directory file data return while int void static const char "
    "the of and to in is for on with as by this that from be are or if else "
    "0x1F 0xFF 32768 8192 {} () [] ; = == != <= >= -> :: // /* */ # include define "
    "砚溪 更新 文件 目录 数据 安装 下载 版本").split()


def text_like(rng, size):
    out = []
    length = 0
    while length < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 14)))
        line = "    " * rng.randint(0, 3) + line + "\n"
        out.append(line)
        length += len(line.encode())
    return "".join(out).encode()[:size]


def make_big_set(root, rng):
    os.makedirs(root, exist_ok=True)
    total = 0
    index = 0
    target = 130 * 1000 * 1000
    while total < target:
        directory = os.path.join(root, "dir%02d" % (index % 20))
        os.makedirs(directory, exist_ok=True)
        size = min(rng.randint(100_000, 1_500_000), target - total)
        with open(os.path.join(directory, "file%04d.txt" % index), "wb") as f:
            f.write(text_like(rng, size))
        total += size
        index += 1
    with open(os.path.join(root, "random.bin"), "wb") as f:
        f.write(rng.randbytes(20 * 1000 * 1000))


def make_small_set(root, rng):
    for i in range(5000):
        directory = os.path.join(root, "d%02d" % (i % 50))
        os.makedirs(directory, exist_ok=True)
        with open(os.path.join(directory, "f%04d.txt" % i), "wb") as f:
            f.write(text_like(rng, rng.randint(200, 8000)))


def zip_up(workdir, name, source, level):
    archive = os.path.join(workdir, name)
    if os.path.exists(archive):
        return
    subprocess.run(["zip", "-q", "-r", "-%d" % level, archive, "."], cwd=os.path.join(workdir, source), check=True)


def main():
    workdir = sys.argv[1]
    rng = random.Random(20240229)
    if not os.path.isdir(os.path.join(workdir, "set")):
        make_big_set(os.path.join(workdir, "set"), rng)
    if not os.path.isdir(os.path.join(workdir, "small")):
        make_small_set(os.path.join(workdir, "small"), rng)
    zip_up(workdir, "deflated.zip", "set", 6)
    zip_up(workdir, "stored.zip", "set", 0)
    zip_up(workdir, "small.zip", "small", 6)


if __name__ == "__main__":
    main()
