#!/usr/bin/env bash
# The FTP client's download speed and memory on loopback: a 256 MB archive
# (one stored file of random bytes) fetched from pyftpdlib (tests/app/ftp_server.py, /usr/bin/python3) by the
# updater's client (ftp-fetch, release build) and by curl (ftp:// URL).
#
#   bench/ftp_download.sh            # RUNS=10 timed runs per client
#   RUNS=20 BENCH_DIR=/tmp/x bench/ftp_download.sh
#
# Prints each client's median (hyperfine), the ratio of ftp-fetch's median
# to curl's (goal: at most 1.05), and peak resident memory from
# /usr/bin/time -v: ftp-fetch's, curl's, and that of the whole `update`
# program downloading and installing the same archive in a silent run (goal
# for the transfer: under 20 MB).
#
# Then the same archive over TLS: vsftpd (tests/app/vsftpd_server.py,
# ssl_enable=YES, its default session reuse rule; needs root) with a
# certificate made for the run, fetched by ftp-fetch with [ftp] tls=required
# and by `curl --ssl-reqd` (goal: ftp-fetch at most 1.10 of curl's median).
# TLS=no leaves this part out.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

work=${BENCH_DIR:-/tmp/ftp-bench}
runs=${RUNS:-10}
tls=${TLS:-yes}
size_mb=256

scripts/setup bench
cmake --preset release >/dev/null
cmake --build --preset release --target ftp-fetch update velmora update-info-server >/dev/null
fetch=$PWD/build/release/bench/ftp-fetch
update=$PWD/build/release/app/update

mkdir -p "$work/root/download" "$work/out"
# The archive stores one file of random bytes, so that the whole updater
# installs it (and then deletes the archive) and the installed file shows
# that every byte arrived.
payload="$work/payload.bin"
archive="$work/root/download/archive.zip"
if [ ! -f "$payload" ] || [ "$(stat -c %s "$payload")" -ne $((size_mb * 1024 * 1024)) ] || [ ! -f "$archive" ]; then
  head -c $((size_mb * 1024 * 1024)) /dev/urandom > "$payload"
  rm -f "$archive"
  (cd "$work" && zip -q -0 "$archive" payload.bin)
fi

trap stop_servers EXIT
: > "$work/commands.log"
start_server port ftp "$work" /usr/bin/python3 tests/app/ftp_server.py --root "$work/root" --user bench \
  --password bench --log "$work/commands.log"

curl_cmd="curl -s -o $work/out/curl.zip ftp://bench:bench@127.0.0.1:$port/download/archive.zip"
fetch_cmd="$fetch 127.0.0.1 $port bench bench /download/ archive.zip $work/out/fetch.zip"
hyperfine --runs "$runs" --warmup 1 --export-json "$work/times.json" -n curl "$curl_cmd" -n ftp-fetch "$fetch_cmd"
cmp "$archive" "$work/out/curl.zip"
cmp "$archive" "$work/out/fetch.zip"

peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'; }
fetch_kb=$(peak $fetch_cmd)
curl_kb=$(peak $curl_cmd)

# The whole updater: a silent run in mode 2 that downloads the archive.
app="$work/app"
rm -rf "$app"
mkdir -p "$app/updatefile"
ln -s "$PWD/build/release/host/Velmora.dll" "$app/Velmora.dll"
printf '[velmora]\nmode=2\n' > "$app/velmora.ini"
printf 'archive.zip\r\n' > "$work/reply.txt"
start_server info_port info "$work" build/release/tools/update-info-server/update-info-server --port 0 \
  --reply "$work/reply.txt"
printf '[info]\nport=%s\n[ftp]\nport=%s\nuser=bench\npassword=bench\n' "$info_port" "$port" > "$app/update.ini"
update_kb=$(cd "$app" && QT_QPA_PLATFORM=offscreen UPDATE_TEST_MESSAGES=$work/messages.txt \
  peak "$update" 0 || true)
cmp "$payload" "$app/payload.bin"

summary() {  # times.json, first, second, goal: the medians and their ratio
  /usr/bin/python3 - "$@" <<'PY'
import sys
sys.path.insert(0, "bench")
from medians import medians
found = medians(sys.argv[1])
first, second = found[sys.argv[2]], found[sys.argv[3]]
print(f"median {sys.argv[2]} {first:.3f} s, {sys.argv[3]} {second:.3f} s; ratio {second / first:.3f} (goal <= {sys.argv[4]})")
PY
}

if [ "$tls" = yes ]; then
  [ "$(id -u)" -eq 0 ] || { echo "ftp_download: the TLS part runs vsftpd, which needs root (TLS=no skips it)"; exit 1; }
  mkdir -p "$work/tls" "$work/vroot/download" "$work/vwork"
  chmod 755 "$work" "$work/vroot" "$work/vroot/download"
  /usr/bin/python3 tests/app/make_certificates.py "$work/tls"
  ln -f "$archive" "$work/vroot/download/archive.zip"
  chmod 644 "$archive"
  start_server tls_port vsftpd "$work" /usr/bin/python3 tests/app/vsftpd_server.py --root "$work/vroot" --work "$work/vwork" \
    --tls-cert "$work/tls/good.pem" --tls-key "$work/tls/good.key"
  curl_tls="curl -s --ssl-reqd --cacert $work/tls/ca.pem -o $work/out/curl-tls.zip ftp://anonymous:x@127.0.0.1:$tls_port/download/archive.zip"
  fetch_tls="$fetch 127.0.0.1 $tls_port anonymous x /download/ archive.zip $work/out/fetch-tls.zip $work/tls/ca.pem"
  hyperfine --runs "$runs" --warmup 1 --export-json "$work/times-tls.json" -n "curl --ssl-reqd" "$curl_tls" \
    -n "ftp-fetch TLS" "$fetch_tls"
  cmp "$archive" "$work/out/curl-tls.zip"
  cmp "$archive" "$work/out/fetch-tls.zip"
  fetch_tls_kb=$(peak $fetch_tls)
fi

/usr/bin/python3 - "$work/times.json" "$fetch_kb" "$curl_kb" "$update_kb" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
curl, fetch = results["curl"]["median"], results["ftp-fetch"]["median"]
print(f"median curl {curl:.3f} s, ftp-fetch {fetch:.3f} s; ratio {fetch / curl:.3f} (goal <= 1.05)")
print(f"peak RSS: ftp-fetch {int(sys.argv[2]) / 1024:.1f} MB, curl {int(sys.argv[3]) / 1024:.1f} MB, "
      f"update (whole program, Qt included) {int(sys.argv[4] or 0) / 1024:.1f} MB (goal for the transfer: < 20 MB)")
PY
if [ "$tls" = yes ]; then
  summary "$work/times-tls.json" "curl --ssl-reqd" "ftp-fetch TLS" 1.10
  echo "peak RSS: ftp-fetch over TLS $((fetch_tls_kb / 1024)) MB"
fi
uptime
