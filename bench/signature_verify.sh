#!/usr/bin/env bash
# The signature check's speed and memory: a 200 MB archive of random bytes
# signed with minisign, verified by the updater's check (verify-signature,
# release build) and by `minisign -V`, one after the other by hyperfine.
#
#   bench/signature_verify.sh            # RUNS=10 timed runs per tool
#   RUNS=20 BENCH_DIR=/tmp/x bench/signature_verify.sh
#
# Prints each tool's median and mean CPU time, their ratios (verify-signature
# over minisign), and peak resident memory from /usr/bin/time -v for a 20 MB and
# the 200 MB archive: the updater hashes the file as a stream, so its memory
# stays the same whatever the archive's size.
set -euo pipefail
cd "$(dirname "$0")/.."

work=${BENCH_DIR:-/tmp/signature-bench}
runs=${RUNS:-10}

scripts/setup
cmake --preset release >/dev/null
cmake --build --preset release --target verify-signature >/dev/null
verify=$PWD/build/release/bench/verify-signature

mkdir -p "$work"
cd "$work"
for size_mb in 20 200; do
  archive=archive-$size_mb.zip
  if [ ! -f "$archive" ] || [ "$(stat -c %s "$archive")" -ne $((size_mb * 1024 * 1024)) ]; then
    head -c $((size_mb * 1024 * 1024)) /dev/urandom > "$archive"
  fi
done
[ -f vendor.key ] || minisign -G -W -f -p vendor.pub -s vendor.key </dev/null >/dev/null
key=$(sed -n 2p vendor.pub)
for archive in archive-20.zip archive-200.zip; do
  minisign -S -s vendor.key -m "$archive" </dev/null >/dev/null
  "$verify" "$key" "$archive" >/dev/null
  minisign -V -q -p vendor.pub -m "$archive"
done

hyperfine --runs "$runs" --warmup 1 --export-json times.json \
  -n verify-signature "$verify '$key' archive-200.zip" \
  -n "minisign -V" "minisign -V -q -p vendor.pub -m archive-200.zip"

peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'; }
verify_20=$(peak "$verify" "$key" archive-20.zip)
verify_200=$(peak "$verify" "$key" archive-200.zip)
minisign_20=$(peak minisign -V -q -p vendor.pub -m archive-20.zip)
minisign_200=$(peak minisign -V -q -p vendor.pub -m archive-200.zip)

/usr/bin/python3 - times.json "$verify_20" "$verify_200" "$minisign_20" "$minisign_200" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ours, theirs = results["verify-signature"]["median"], results["minisign -V"]["median"]
print(f"200 MB: median verify-signature {ours:.3f} s ({200 / ours:.0f} MB/s), minisign -V {theirs:.3f} s; "
      f"ratio {ours / theirs:.3f}")
# CPU time tells the two apart on a machine that other work shares.
ours_cpu = results["verify-signature"]["user"] + results["verify-signature"]["system"]
theirs_cpu = results["minisign -V"]["user"] + results["minisign -V"]["system"]
print(f"200 MB: mean CPU time (user + system) verify-signature {ours_cpu:.3f} s, minisign -V {theirs_cpu:.3f} s; "
      f"ratio {ours_cpu / theirs_cpu:.3f}")
kb = [int(v) / 1024 for v in sys.argv[2:6]]
print(f"peak RSS: verify-signature {kb[0]:.1f} MB (20 MB archive), {kb[1]:.1f} MB (200 MB); "
      f"minisign -V {kb[2]:.1f} MB, {kb[3]:.1f} MB")
PY
