#!/usr/bin/env bash
# Times zip-extract (release build, one thread) against Info-ZIP unzip on
# 20 MB of text-like and binary files shrunk and imploded by the test
# encoders (the two old methods unzip decodes), reports Reduce's speed alone
# (no peer decodes it), and measures what decryption adds to extracting a
# deflated set (zip -6 against zip -6 -P), with one thread and with the
# default.
#
#   bench/compare_legacy.sh            # RUNS=10 timed runs per tool and archive
#   RUNS=20 BENCH_DIR=/tmp/x bench/compare_legacy.sh
set -euo pipefail
cd "$(dirname "$0")/.."

work=${BENCH_DIR:-/tmp/zip-bench}
runs=${RUNS:-10}

scripts/setup
cmake --preset release >/dev/null
cmake --build --preset release --target zip-extract make_legacy_sets >/dev/null
zip_extract=$PWD/build/release/tools/zip-extract/zip-extract
build/release/bench/make_legacy_sets "$work"
legacy=$work/legacy
if [ ! -f "$legacy/encrypted.zip" ]; then
  (cd "$legacy/set" && zip -q -6 ../deflated.zip ./* && zip -q -6 -P bench ../encrypted.zip ./*)
fi
out=$work/out

time_pair() {  # name command-a name-a command-b name-b -> JSON in $work/$name.json
  hyperfine --style none --warmup 1 --runs "$runs" --prepare "rm -rf $out && mkdir -p $out" \
    --export-json "$work/$1.json" -n "$3" "$2" -n "$5" "$4" >/dev/null
}

for method in shrunk imploded; do
  echo "== $method.zip: $runs runs each" >&2
  time_pair "$method" "$zip_extract -q --threads 1 $legacy/$method.zip $out" zip-extract "unzip -q -o $legacy/$method.zip -d $out" unzip
done
echo "== reduced.zip and the decryption pair: $runs runs each" >&2
hyperfine --style none --warmup 1 --runs "$runs" --prepare "rm -rf $out && mkdir -p $out" \
  --export-json "$work/reduced.json" -n zip-extract "$zip_extract -q --threads 1 $legacy/reduced.zip $out" >/dev/null
time_pair decryption "$zip_extract -q $legacy/deflated.zip $out" plain "$zip_extract -q -p bench $legacy/encrypted.zip $out" encrypted
time_pair decryption-1 "$zip_extract -q --threads 1 $legacy/deflated.zip $out" plain \
  "$zip_extract -q --threads 1 -p bench $legacy/encrypted.zip $out" encrypted
rm -rf "$out"

PYTHONPATH=bench /usr/bin/python3 - "$work" "$legacy" <<'PY'
import os, sys
from medians import medians as medians_of
work, legacy = sys.argv[1], sys.argv[2]
size = sum(os.path.getsize(os.path.join(legacy, "set", n)) for n in os.listdir(os.path.join(legacy, "set"))) / 1e6
def medians(name):
    return medians_of("%s/%s.json" % (work, name))
print("%.1f MB of files" % size)
for name in ("shrunk", "imploded"):
    m = medians(name)
    print("%-9s zip-extract %.3f s  unzip %.3f s  ratio %.2f (<= 1.00: as fast or faster)"
          % (name, m["zip-extract"], m["unzip"], m["zip-extract"] / m["unzip"]))
m = medians("reduced")
print("reduced   zip-extract %.3f s  %.1f MB/s (no peer decodes Reduce)" % (m["zip-extract"], size / m["zip-extract"]))
for name, threads in (("decryption-1", "--threads 1"), ("decryption", "default threads")):
    m = medians(name)
    print("deflated, %-15s plain %.3f s  encrypted %.3f s  decryption adds %.0f%% (goal <= 20%%)"
          % (threads, m["plain"], m["encrypted"], 100 * (m["encrypted"] / m["plain"] - 1)))
PY
