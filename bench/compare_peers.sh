#!/usr/bin/env bash
# Times zip-extract (release build; with one thread, and with its default
# number of threads; with its default inflater, ISA-L where the build has
# it, and with zlib, the updater's) against Info-ZIP unzip, bsdtar, 7-Zip
# and Python's zipfile extracting the same archives, and measures each
# one's peak memory.
#
#   bench/compare_peers.sh            # RUNS=10 timed runs per tool and archive
#   RUNS=20 BENCH_DIR=/tmp/x bench/compare_peers.sh
#
# Archives (made once in BENCH_DIR, default /tmp/zip-bench, by make_sets.py):
#   deflated.zip  150 MB of text-like files and a 20 MB random file, zip -6
#   stored.zip    the same files, zip -0
#   small.zip     5,000 small text-like files, zip -6
# Every run extracts into an emptied directory on the same file system; the
# tools take turns, one run each per round. Prints each tool's median and
# fastest run, the ratio of zip-extract's median to the fastest peer's, and
# the peak resident memory (from /usr/bin/time -v), and writes the table and a
# bar chart of the medians to build/artifacts/peers.txt and peers.png.
set -euo pipefail
cd "$(dirname "$0")/.."

work=${BENCH_DIR:-/tmp/zip-bench}
runs=${RUNS:-10}

scripts/setup bench
cmake --preset release >/dev/null
cmake --build --preset release --target zip-extract >/dev/null
zip_extract=$PWD/build/release/tools/zip-extract/zip-extract

mkdir -p "$work"
/usr/bin/python3 bench/make_sets.py "$work"
out="$work/out"

artifacts=$PWD/build/artifacts
mkdir -p "$artifacts"

tools=(zip-extract-1 zip-extract zip-extract-zlib-1 zip-extract-zlib unzip bsdtar 7zz python-zipfile)
command_for() {  # tool archive
  case $1 in
    zip-extract-1) echo "$zip_extract -q --threads 1 $2 $out" ;;
    zip-extract) echo "$zip_extract -q $2 $out" ;;
    zip-extract-zlib-1) echo "$zip_extract -q --threads 1 --inflater zlib $2 $out" ;;
    zip-extract-zlib) echo "$zip_extract -q --inflater zlib $2 $out" ;;
    unzip) echo "unzip -q -o $2 -d $out" ;;
    bsdtar) echo "bsdtar -xf $2 -C $out" ;;
    7zz) echo "7zz x -y -bso0 -bsp0 -o$out $2" ;;
    python-zipfile) echo "/usr/bin/python3 -m zipfile -e $2 $out" ;;
  esac
}

# Other work on the machine shows in every figure: the load is kept with them.
load_before=$(uptime)
for set in deflated stored small; do
  archive="$work/$set.zip"
  args=()
  for tool in "${tools[@]}"; do args+=(-n "$tool" "$(command_for "$tool" "$archive")"); done
  echo "== $set.zip ($(du -h "$archive" | cut -f1)): $runs rounds" >&2
  # One run of every tool per round, rounds one after the other: a change of
  # load on the machine then touches every tool alike. Round 0 warms up.
  rm -f "$work/$set".round*.json
  for round in $(seq 0 "$runs"); do
    hyperfine --style none --runs 1 --prepare "rm -rf $out && mkdir -p $out" \
      --export-json "$work/$set.round$round.json" "${args[@]}" >/dev/null
  done
  rm -f "$work/$set.round0.json"
  for tool in "${tools[@]}"; do
    rm -rf "$out" && mkdir -p "$out"
    # shellcheck disable=SC2046  # the command is split into words on purpose
    /usr/bin/time -v $(command_for "$tool" "$archive") 2>"$work/$set.$tool.time" >/dev/null
  done
done
rm -rf "$out"

INFLATER=$("$zip_extract" --version | sed 's/.*inflater //') LOAD_BEFORE=$load_before LOAD_AFTER=$(uptime) \
  PYTHONPATH=bench /usr/bin/python3 - "$work" "${tools[@]}" <<'PY' | tee "$artifacts/peers.txt"
import glob, os, re, sys
from medians import medians as medians_of, times as times_of
work, tools = sys.argv[1], sys.argv[2:]
chart = open("%s/chart.dat" % work, "w")
chart.write("archive " + " ".join(tools) + "\n")
print("%-13s %-18s %10s %10s %10s %12s" % ("archive", "tool", "median s", "min s", "ratio", "peak RSS MB"))
for name in ("deflated", "stored", "small"):
    rounds = glob.glob("%s/%s.round*.json" % (work, name))
    times, medians = times_of(*rounds), medians_of(*rounds)
    ours = [t for t in tools if t.startswith("zip-extract")]
    best_peer = min(medians[t] for t in tools if t not in ours)
    chart.write(name + " " + " ".join("%.4f" % medians[t] for t in tools) + "\n")
    for t in tools:
        text = open("%s/%s.%s.time" % (work, name, t)).read()
        rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1)) / 1024
        ratio = "%.2f" % (medians[t] / best_peer) if t in ours else ""
        print("%-13s %-18s %10.3f %10.3f %10s %12.1f" % (name + ".zip", t, medians[t], min(times[t]), ratio, rss))
print("%d timed runs per tool and archive, interleaved; ratio: zip-extract's median /" % len(times[tools[0]]))
print("zip-extract-1: --threads 1; zip-extract: the default, %d threads here" % min(8, os.sysconf("SC_NPROCESSORS_ONLN")))
print("with the default inflater (%s); -zlib: --inflater zlib" % os.environ["INFLATER"])
print("the fastest peer's median (<= 1.00: as fast or faster)")
print("load average before: %s" % os.environ["LOAD_BEFORE"].split("load average: ")[1])
print("load average after:  %s" % os.environ["LOAD_AFTER"].split("load average: ")[1])
PY

# Medians as bars, one group per archive.
gnuplot <<GP
set terminal pngcairo size 900,480 font ",10"
set output "$artifacts/peers.png"
set title "Extraction time, median of interleaved runs (lower is faster)"
set ylabel "seconds"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set key top left
set grid ytics
set yrange [0:*]
set offsets 0, 0, graph 0.08, 0
plot for [i=2:$((${#tools[@]} + 1))] "$work/chart.dat" using i:xtic(1) title columnhead
GP
echo "wrote $artifacts/peers.txt and $artifacts/peers.png" >&2
