#!/usr/bin/env bash
# Starts varnel-server on 127.0.0.1:3000 with its SQLite data folder, then the desktop window.
# Without a display the server serves the interface to a browser until Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
server="$build/server/varnel-server"
host="$build/host/varnel"
data_dir=${VARNEL_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/varnel-server}
port=${VARNEL_PORT:-3000}

[ -x "$server" ] || { echo "varnel-server is not built yet ($server is missing)" >&2; exit 1; }
mkdir -p "$data_dir"
"$server" serve --host 127.0.0.1 --port "$port" --data-dir "$data_dir" --web-dir web/dist &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true' EXIT INT TERM

for _ in $(seq 100); do
  curl -fsS "http://127.0.0.1:$port/api/health" >/dev/null 2>&1 && break
  kill -0 "$server_pid" 2>/dev/null || { echo "varnel-server stopped; see the messages above" >&2; exit 1; }
  sleep 0.1
done
echo "varnel-server: http://127.0.0.1:$port (data in $data_dir)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$host" ]; then
  "$host"
elif [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "the desktop host is not built yet ($host is missing); open http://127.0.0.1:$port in a browser"
  wait "$server_pid"
else
  echo "no display: open http://127.0.0.1:$port in a browser (Ctrl-C stops the server)"
  wait "$server_pid"
fi
