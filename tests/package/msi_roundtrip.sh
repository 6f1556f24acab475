#!/bin/bash
# The MSI package as a Windows user meets it, under Wine: tools/package makes
# it from a win32 build's bin/ folder (and the zip beside it, whose contents
# are checked too); msiexec installs it quietly into Program Files\Tessaly
# with a Start-menu shortcut; the installed Tessaly.exe starts and its window
# comes up; msiexec removes it again and nothing of it is left: no file or
# folder (also not the Account.ini the program writes when the search mode is
# switched), no shortcut, no registry key. Runs as root inside a private
# network namespace with a fresh prefix copy and a display of its own making
# when there is none. Exits 77 (skipped) without root.
#   tests/package/msi_roundtrip.sh <win32 bin folder>
set -euo pipefail
source "$(dirname "$0")/../../tools/lib.sh"

SKIPPED=77
WINDOW_TIMEOUT=30   # seconds for the installed program's window
EXIT_TIMEOUT=15     # seconds for it to end after WM_CLOSE

[ $# -ge 1 ] || die "usage: msi_roundtrip.sh <win32 bin folder>"
bin=$(realpath "$1")
if [ "${2:-}" != --inside ]; then
  if [ "$(id -u)" != 0 ]; then
    say "skipped: the package test needs root (network namespaces)"
    exit "$SKIPPED"
  fi
  exec "$TOOLS_DIR/with-display" --netns -- \
    "$TOOLS_DIR/wine-in-netns" --private --env-only -- "$0" "$bin" --inside
fi

wine_env
export WINEPREFIX=$TESSALY_WINEPREFIX
# The shortcut must not become a menu entry of this machine's desktop.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
fail() { say "FAILED: $*"; exit 1; }
work=$(mktemp -d)
at_exit "rm -rf '$work'"

"$TOOLS_DIR/package" --no-build --bin "$bin" --out "$work" >/dev/null
msi=$(compgen -G "$work/Tessaly-*-win32.msi") || fail "tools/package made no MSI"
zip=${msi%.msi}.zip
name=$(basename "${msi%.msi}")
expected=(README.txt licences/NOTICE.txt licences/mingw-w64.txt licences/gcc-runtime.txt licences/GPL-3.txt)
while read -r entry; do
  [ -n "$entry" ] && [ "${entry:0:1}" != "#" ] && expected+=("$entry")
done <"$TESSALY_ROOT/packaging/files"

zip_names=$("$SYSTEM_PYTHON" -m zipfile -l "$zip" | awk 'NR > 1 { print $1 }')
for entry in "${expected[@]}"; do
  grep -qxF -e "$name/$entry" -e "$name/$entry/" <<<"$zip_names" || fail "the zip has no $name/$entry"
done

# What the prefix holds outside the Windows folder, before and after.
prefix_files() { (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -print | sort); }
prefix_files >"$work/before"
installed="$WINEPREFIX/drive_c/Program Files/Tessaly"

wine msiexec /i "Z:${msi//\//\\}" /qn || fail "msiexec /i ended with status $?"
for entry in "${expected[@]}"; do
  [ -e "$installed/$entry" ] || fail "not installed: Program Files\\Tessaly\\$entry"
done
shortcut=$(cd "$WINEPREFIX/drive_c" && find . -ipath '*start menu/programs*' -name 'Tessaly.lnk' | head -n 1)
[ -n "$shortcut" ] || fail "no Start-menu shortcut Tessaly.lnk"
wine reg query 'HKLM\Software\Tessaly' >/dev/null 2>&1 || fail "no registry key HKLM\\Software\\Tessaly"

wine 'C:\Program Files\Tessaly\Tessaly.exe' &
program=$!
at_exit "kill $program 2>/dev/null"
window=
for _ in $(seq $((WINDOW_TIMEOUT * 10))); do
  window=$(xdotool search --name '^Tessaly$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  kill -0 "$program" 2>/dev/null || fail "the installed Tessaly.exe ended before its window came up"
  sleep 0.1
done
[ -n "$window" ] || fail "the installed Tessaly.exe showed no window within ${WINDOW_TIMEOUT}s"
# taskkill without /f asks the window to close (WM_CLOSE), as a user does.
wine taskkill /im Tessaly.exe >/dev/null 2>&1 || true
for _ in $(seq $((EXIT_TIMEOUT * 10))); do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.1
done
! kill -0 "$program" 2>/dev/null || fail "the installed Tessaly.exe did not end on WM_CLOSE"
wait "$program" || true

# A user who switched the search mode has an Account.ini beside the program.
printf '[SEARCHTYPE]\r\nTYPE=1\r\n' >"$installed/Account.ini"

wine msiexec /x "Z:${msi//\//\\}" /qn || fail "msiexec /x ended with status $?"
prefix_files >"$work/after"
left=$(comm -13 "$work/before" "$work/after")
[ -z "$left" ] || fail "left behind after the uninstall:"$'\n'"$left"
! wine reg query 'HKLM\Software\Tessaly' >/dev/null 2>&1 || fail "registry key HKLM\\Software\\Tessaly left behind"
say "installed, started and removed $name.msi; nothing left behind"
