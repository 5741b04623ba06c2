#!/usr/bin/env bash
# The web tests that talk to a real varnel-server, run again with the server on PostgreSQL: a
# throwaway cluster (scripts/test-postgres.sh) gives each server a fresh database of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d /tmp/varnel-web-postgres.XXXXXX)
trap '"$root/scripts/test-postgres.sh" stop "$dir"' EXIT
"$root/scripts/test-postgres.sh" start "$dir"
if [[ ! -s "$dir/url" ]]; then
  echo "test-web-postgres: no PostgreSQL cluster; the server's web tests ran on SQLite only" >&2
  exit 0
fi
cd "$root/web"
mapfile -t files < <(grep -rl --include='*.test.ts' --include='*.test.tsx' 'startServer' src | sort)
VARNEL_TEST_POSTGRES_URL=$(cat "$dir/url") pnpm exec vitest run "${files[@]}"
