#!/usr/bin/env bash
# Installs what is missing: Debian packages (as root, apt-get), pnpm at the pinned version, and the
# workspace's npm packages. Quiet and quick when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

want_pnpm=$(node -p 'require("./package.json").packageManager.split("@")[1]' 2>/dev/null || true)

# --- Debian packages -------------------------------------------------------------------------
mapfile -t wanted < <(cat scripts/apt-packages.txt host/apt-packages.txt server/apt-packages.txt \
  e2e/apt-packages.txt | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$pkg")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "== installing Debian packages: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# --- Node.js and pnpm ------------------------------------------------------------------------
# Without a Node.js of 20.19 or newer, one is fetched into build/node-bootstrap (first on PATH).
export PATH="${VARNEL_NODE_BOOTSTRAP:-$PWD/build/node-bootstrap}/bin:$PATH"
scripts/ensure-node.sh
want_pnpm=$(node -p 'require("./package.json").packageManager.split("@")[1]')
if [ "$(pnpm --version 2>/dev/null || true)" != "$want_pnpm" ]; then
  echo "== installing pnpm $want_pnpm"
  npm install -g --no-fund --no-audit "pnpm@$want_pnpm" >/dev/null
fi

# --- workspace packages ----------------------------------------------------------------------
stamp=node_modules/.varnel-install-stamp
if [ ! -f "$stamp" ] || [ pnpm-lock.yaml -nt "$stamp" ] || [ package.json -nt "$stamp" ] \
  || [ -n "$(find web runtime e2e protocol test-support -maxdepth 1 -name package.json -newer "$stamp")" ]; then
  echo "== installing workspace packages"
  if [ -n "${CI:-}" ] && [ -f pnpm-lock.yaml ]; then
    pnpm install --frozen-lockfile --reporter=append-only
  else
    pnpm install --reporter=append-only
  fi
  touch "$stamp"
fi
