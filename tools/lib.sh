# shellcheck shell=bash
# Shared by the scripts in tools/ (sourced, not run): repository paths,
# messages, clean-up on exit and on signals, child processes that a signal can
# interrupt, private network namespaces and Wine prefixes.
# shellcheck disable=SC2034  # the paths are for the scripts that source this

# Children keep stdin (run_child); with none open (CI), give them an empty one.
[ -e "/proc/$$/fd/0" ] || exec </dev/null

TESSALY_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TOOLS_DIR=$TESSALY_ROOT/tools
NATIVE_DIR=$TESSALY_ROOT/build/native
WIN32_DIR=$TESSALY_ROOT/build/win32
PREFIX_TEMPLATE=$WIN32_DIR/wineprefix-template
# Debian's tools, not whatever interpreter happens to be first on PATH.
SYSTEM_PYTHON=/usr/bin/python3

say() { printf '%s\n' "$*" >&2; }
die() { say "${0##*/}: $*"; exit 1; }
need_root() { [ "$(id -u)" = 0 ] || die "must run as root (network namespaces, packages)"; }

# Clean-up actions run in reverse order of registration when the script ends,
# whether normally, on error (set -e) or on SIGINT/SIGTERM/SIGHUP. The exit
# status is kept.
_CLEANUPS=()
_CHILD=
at_exit() { _CLEANUPS+=("$1"); }
_run_cleanups() {
  local rc=$? i
  trap - EXIT INT TERM HUP
  set +e
  if [ -n "$_CHILD" ] && kill -TERM -- "-$_CHILD" 2>/dev/null; then
    wait "$_CHILD" 2>/dev/null
  fi
  for ((i = ${#_CLEANUPS[@]} - 1; i >= 0; i--)); do
    eval "${_CLEANUPS[i]}"
  done
  exit "$rc"
}
trap _run_cleanups EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs "$@" as a background child and waits for it, so a signal to this script
# runs the clean-up at once instead of after the child ends. The child leads a
# process group of its own, so the clean-up reaches everything it started, and
# whatever of it outlives the child is ended too. Keeps stdin. Returns the
# child's exit status.
run_child() {
  local rc=0
  setsid -w "$@" <&0 &
  _CHILD=$!
  wait "$_CHILD" || rc=$?
  kill -TERM -- "-$_CHILD" 2>/dev/null || true
  _CHILD=
  return "$rc"
}

# Creates network namespace $1 with only loopback, up; deleted on exit.
private_netns() {
  local ns=$1
  ip netns add "$ns"
  at_exit "ip netns delete '$ns' 2>/dev/null"
  ip netns exec "$ns" ip link set lo up
}

netns_exists() { [ -e "/run/netns/$1" ]; }

wine_env() {
  export WINEDEBUG=${WINEDEBUG:--all}
  # No Mono or Gecko install prompts.
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
}

# Copies the template prefix to a new directory and prints its path. Wine's
# builtin binaries (hundreds of megabytes that Wine only reads) are hard links
# to the template; everything Wine writes (registry, settings) is a real copy.
# Falls back to a full copy across file systems.
new_prefix_copy() {
  local base dest
  mkdir -p "$WIN32_DIR/prefixes"
  base=$(mktemp -d "$WIN32_DIR/prefixes/p.XXXXXX")
  dest=$base/prefix
  if cp -al "$PREFIX_TEMPLATE" "$dest" 2>/dev/null; then
    (cd "$PREFIX_TEMPLATE" && find . -type f ! \( -iname '*.dll' -o -iname '*.exe' \
      -o -iname '*.drv' -o -iname '*.nls' -o -iname '*.sys' -o -iname '*.acm' \
      -o -iname '*.vxd' -o -iname '*.ocx' -o -iname '*.cpl' -o -iname '*.tlb' \
      -o -iname '*.msstyles' -o -iname '*.ds' \) -print0 |
      xargs -0 -r cp -a --parents --remove-destination -t "$dest")
  else
    rm -rf "$dest"
    cp -a "$PREFIX_TEMPLATE" "$dest"
  fi
  printf '%s\n' "$dest"
}

# The folder where the wineserver of prefix $1 keeps its socket and lock:
# named after the prefix's device and inode. Debian's Wine puts it under
# /tmp/wine-*/, upstream Wine under /tmp/.wine-<uid>/.
_wineserver_dirs() {
  local id
  id=server-$(stat -c %D "$1")-$(printf %x "$(stat -c %i "$1")")
  compgen -G "/tmp/wine-*/$id" || true
  compgen -G "/tmp/.wine-$(id -u)/$id" || true
}

# Ends the wineserver of prefix $1 and every Wine process attached to it,
# then removes its socket folder. Never waits forever: a server still alive
# after `wineserver -k` is found by its working directory and killed.
stop_wineserver() {
  local prefix=$1 dir pid
  [ -d "$prefix" ] || return 0
  WINEPREFIX=$prefix timeout 10 wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$prefix timeout 5 wineserver -w >/dev/null 2>&1 || true
  for dir in $(_wineserver_dirs "$prefix"); do
    for pid in $(pgrep wineserver || true); do
      if [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$dir" ]; then
        kill -KILL "$pid" 2>/dev/null || true
      fi
    done
    rm -rf "$dir"
  done
}

# A fresh prefix copy whose wineserver is stopped and which is removed on exit.
# Prints its path.
temp_prefix() {
  local prefix
  "$TOOLS_DIR/wine-prefix" >/dev/null
  prefix=$(new_prefix_copy)
  printf '%s\n' "$prefix"
}
remove_prefix() {
  stop_wineserver "$1"
  rm -rf "$(dirname "$1")"
}
