#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the server's tests, in a folder of its own.
#   test-postgres.sh start DIR   initdb + pg_ctl start in a new temporary folder; writes DIR/url
#                                (the cluster's "postgres" database, over a unix socket in that
#                                folder) and DIR/cluster (the folder)
#   test-postgres.sh stop DIR    stops the cluster, removes its folder and DIR
# The cluster skips flushing to disk, which tests do not need; VARNEL_POSTGRES_DURABLE=1 keeps the
# defaults (for benchmarks that write).
# PostgreSQL refuses to run as root, so under root the cluster runs as an unprivileged user
# ("postgres" when the Debian package made it, else "nobody"). Without PostgreSQL, `start` writes
# no url and the tests that need it skip; under CI that is a failure instead.
set -euo pipefail

command=${1:-}
dir=${2:-}
if [[ -z "$command" || -z "$dir" ]]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

pg_bin() {
  local found
  found=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [[ -n "$found" && -x "$found/initdb" ]]; then
    echo "$found"
  elif command -v initdb >/dev/null; then
    dirname "$(command -v initdb)"
  fi
}

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    setpriv --reuid="$owner" --regid="$(id -g "$owner")" --clear-groups -- "$@"
  else
    "$@"
  fi
}

unavailable() {
  echo "test-postgres: $1" >&2
  if [[ -n "${CI:-}" ]]; then exit 1; fi
  exit 0
}

owner=$(id -un)
if [[ $(id -u) -eq 0 ]]; then
  if id postgres >/dev/null 2>&1; then owner=postgres; else owner=nobody; fi
fi

case "$command" in
  start)
    bin=$(pg_bin)
    [[ -n "$bin" ]] || unavailable "initdb not found (install the Debian package postgresql)"
    # A cluster left over from an interrupted run is stopped first.
    if [[ -f "$dir/cluster" ]]; then "$0" stop "$dir" || true; fi
    mkdir -p "$dir"
    rm -f "$dir/url"
    # Under /tmp, so that the unprivileged owner reaches it whatever the build folder's modes.
    cluster=$(mktemp -d /tmp/varnel-test-postgres.XXXXXX)
    echo "$cluster" >"$dir/cluster"
    mkdir -p "$cluster/socket"
    chmod 0755 "$cluster"
    if [[ $(id -u) -eq 0 ]]; then chown -R "$owner" "$cluster"; fi
    # Any port will do: the cluster listens only on its own socket folder.
    port=5432
    as_owner "$bin/initdb" --pgdata="$cluster/data" --username=varnel --auth=trust \
      --encoding=UTF8 --locale=C.UTF-8 >"$cluster/initdb.log" 2>&1 ||
      unavailable "initdb failed: $(tail -n 5 "$cluster/initdb.log")"
    fast="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    if [[ -n "${VARNEL_POSTGRES_DURABLE:-}" ]]; then fast=""; fi
    as_owner "$bin/pg_ctl" --pgdata="$cluster/data" --log="$cluster/server.log" --wait \
      --timeout=60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$cluster/socket' -c port=$port \
          $fast -c max_connections=300" \
      start >/dev/null || unavailable "pg_ctl start failed: $(tail -n 5 "$cluster/server.log")"
    echo "postgresql:///postgres?host=$cluster/socket&port=$port&user=varnel" >"$dir/url"
    ;;
  stop)
    bin=$(pg_bin)
    cluster=$(cat "$dir/cluster" 2>/dev/null || true)
    if [[ "$cluster" == /tmp/varnel-test-postgres.* ]]; then
      if [[ -n "$bin" && -f "$cluster/data/postmaster.pid" ]]; then
        as_owner "$bin/pg_ctl" --pgdata="$cluster/data" --mode=immediate --wait stop \
          >/dev/null || true
      fi
      rm -rf "$cluster"
    fi
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
