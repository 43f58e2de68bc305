# What the project's scripts share; sourced, never run.
#
#   install_packages PACKAGE...   installs the Debian packages that are
#                                 missing (as root, else through sudo);
#                                 quiet when all of them are there
#   start_server VARIABLE NAME DIR COMMAND...
#                                 starts a server in the background, its
#                                 output in DIR/NAME.out and DIR/NAME.err,
#                                 waits until it prints "listening on
#                                 127.0.0.1:PORT" and sets VARIABLE to PORT
#                                 (empty when it never says so)
#   stop_servers                  ends every server start_server started
#
# The package lists live in scripts/setup.

install_packages() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  ((${#missing[@]})) || return 0
  echo "setup: installing ${missing[*]}"
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

server_pids=()

start_server() {
  local variable=$1 name=$2 dir=$3
  shift 3
  "$@" >"$dir/$name.out" 2>"$dir/$name.err" &
  server_pids+=($!)  # in the calling shell, so that stop_servers ends it
  for _ in $(seq 100); do
    grep -q "listening on" "$dir/$name.out" 2>/dev/null && break
    sleep 0.1
  done
  printf -v "$variable" '%s' "$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$dir/$name.out")"
}

stop_servers() {
  local pid
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
