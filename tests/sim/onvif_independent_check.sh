#!/bin/bash
# Proves the simulated devices speak standard ONVIF: starts the simulator with
# a few ONVIF devices in namespaces of its own prefix and lets an independent
# client (the npm "onvif" package under build/onvif-client, installed by
# tools/setup) discover them and read their network settings from inside the
# tool namespace. Exits 77 (skipped) when root, node or the client is missing.
# usage: onvif_independent_check.sh SIM_BINARY [CLIENT_DIR]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sim=${1:?simulator binary}
client=${2:-$here/../../build/onvif-client}
skip() { echo "skipped: $*"; exit 77; }

[ "$(id -u)" = 0 ] || skip "needs root for network namespaces"
command -v node >/dev/null || skip "node is not installed"
[ -f "$client/node_modules/onvif/package.json" ] || skip "no ONVIF client in $client (tools/setup installs it)"

prefix=onvc$(($$ % 100000))
dir=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
  rm -rf "$dir"
}
trap cleanup EXIT

cat >"$dir/network.json" <<'JSON'
{
  "segments": [
    {"name": "seg0", "tool": "192.168.61.100/24"},
    {"name": "seg1", "tool": "10.79.0.100/24"}
  ],
  "devices": [
    {"segment": "seg0", "name": "Cam A", "ip": "192.168.61.21", "type_code": 950, "onvif": true,
     "mac": "00:1A:2B:3C:4D:01", "gateway": "192.168.61.1", "dns": "8.8.8.8", "model": "IPC-A"},
    {"segment": "seg1", "name": "NVR", "type": "NVR", "ip": "10.79.0.30", "mask": "255.255.0.0",
     "type_code": 950, "channels": 4, "http_port": 8000, "onvif": true, "onvif_password": "nvr-pass",
     "mac": "00:1A:2B:3C:4D:02", "gateway": "10.79.0.1", "dns": "10.79.0.1", "model": "NVR-4"},
    {"segment": "seg1", "name": "Picky", "ip": "10.79.0.31", "type_code": 950, "onvif": true,
     "onvif_quirks": ["nvt-only"], "mac": "00:1A:2B:3C:4D:03", "model": "IPC-P"},
    {"segment": "seg0", "name": "Digest", "ip": "192.168.61.22", "type_code": 950, "onvif": true,
     "onvif_quirks": ["http-digest"], "mac": "00:1A:2B:3C:4D:04", "model": "IPC-D"},
    {"segment": "seg0", "name": "Plain UDP camera", "ip": "192.168.61.10", "type_code": 300}
  ]
}
JSON
cat >"$dir/expected.json" <<'JSON'
{
  "devices": [
    {"name": "Cam A", "ip": "192.168.61.21", "prefix": 24, "gateway": "192.168.61.1", "dns": "8.8.8.8",
     "httpPort": 80, "mac": "00:1A:2B:3C:4D:01", "model": "IPC-A", "channels": 1, "user": "admin", "password": "admin"},
    {"name": "NVR", "ip": "10.79.0.30", "prefix": 16, "gateway": "10.79.0.1", "dns": "10.79.0.1",
     "httpPort": 8000, "mac": "00:1A:2B:3C:4D:02", "model": "NVR-4", "channels": 4, "user": "admin",
     "password": "nvr-pass"},
    {"name": "Picky", "ip": "10.79.0.31", "prefix": 24, "gateway": "10.79.0.1", "dns": "10.79.0.1",
     "httpPort": 80, "mac": "00:1A:2B:3C:4D:03", "model": "IPC-P", "channels": 1, "user": "admin", "password": "admin"},
    {"name": "Digest", "ip": "192.168.61.22", "prefix": 24, "gateway": "192.168.61.1", "dns": "192.168.61.1",
     "httpPort": 80, "mac": "00:1A:2B:3C:4D:04", "model": "IPC-D", "channels": 1, "user": "admin", "password": "admin"}
  ],
  "move": {"name": "Cam A", "ip": "192.168.61.51", "prefix": 24}
}
JSON

"$sim" --config "$dir/network.json" --prefix "$prefix" --ready-file "$dir/ready" 2>"$dir/sim.log" &
pid=$!
for _ in $(seq 1 600); do
  [ -f "$dir/ready" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$dir/sim.log"; echo "simulator did not start"; exit 1; }
  sleep 0.1
done
[ -f "$dir/ready" ] || { echo "simulator not ready"; exit 1; }

ip netns exec "$prefix-tool" node "$here/onvif_check.js" "$client" "$dir/expected.json" seg0 seg1
rc=$?
[ $rc -eq 0 ] || cat "$dir/sim.log"
exit $rc
