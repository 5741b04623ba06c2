#!/usr/bin/env bash
# Tries the two Debian packages on this machine: lintian, install, the installed programs (the
# server on a temporary data folder answering /api/health and serving the interface, the unit
# checked by systemd-analyze), remove keeping the data, then purge leaving no file behind.
# Needs root and dpkg, as in CI; elsewhere it says so and skips. An installation of these packages
# that this script did not make is left alone (the script then skips).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${1:-build/packages}
version=$(sed -n 's/^project(varnel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
server_deb=$dir/varnel-server_${version}_amd64.deb
desktop_deb=$dir/varnel_${version}_amd64.deb
marker=/var/lib/varnel-package-test

skip() {
  echo "== package test skipped: $*"
  exit 0
}
fail() {
  echo "package test FAILED: $*" >&2
  exit 1
}
[ "$(id -u)" = 0 ] || skip "installing packages needs root (CI runs as root); run it as root: make test-package"
command -v dpkg >/dev/null || skip "dpkg not found: a Debian system is needed"
[ -f "$server_deb" ] && [ -f "$desktop_deb" ] || fail "missing $server_deb or $desktop_deb (make package)"

installed() { [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || true)" = "installed" ]; }
purge_all() { dpkg --purge varnel varnel-server >/dev/null 2>&1 || true; }
if installed varnel || installed varnel-server || [ -d /etc/varnel-server ]; then
  [ -f "$marker" ] || skip "varnel or varnel-server is installed here and this test did not install it"
  purge_all # left over by an interrupted run of this test
fi

passed=0
failed=0
check() { # check NAME COMMAND...: one line per check, and a count at the end
  if "${@:2}"; then
    echo "  ok   $1"
    passed=$((passed + 1))
  else
    echo "  FAIL $1" >&2
    failed=$((failed + 1))
  fi
}

echo "== lintian (errors fail the test)"
lintian --fail-on error --tag-display-limit 0 "$server_deb" "$desktop_deb" | sed 's/^/  /' ||
  fail "lintian reported errors"

# Every path the packages may touch, to compare after the purge.
snapshot() {
  find /etc /usr /opt /srv /var/lib /var/log -xdev \
    \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/lib/postgresql -o -path /var/log/journal \
    -o -path /usr/share/icons/hicolor/icon-theme.cache -o -path /usr/share/applications/mimeinfo.cache \
    -o -path /etc/ld.so.cache -o -path /var/lib/systemd/catalog \) -prune -o -print 2>/dev/null | sort
}
work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
snapshot >"$work/before"

echo "== installing $server_deb and $desktop_deb"
touch "$marker"
dpkg -i "$server_deb" "$desktop_deb" | sed 's/^/  /' || fail "dpkg -i"

echo "== the installed server"
check "varnel-server --version" test "$(varnel-server --version)" = "varnel-server $version"
check "system user varnel-server" sh -c 'getent passwd varnel-server >/dev/null'
check "data folder /var/lib/varnel-server, 0700, owned by varnel-server" \
  test "$(stat -c '%a %U' /var/lib/varnel-server)" = "700 varnel-server"
check "settings file is a conffile" grep -qx /etc/varnel-server/varnel-server.env \
  /var/lib/dpkg/info/varnel-server.conffiles
missing=$(varnel-server --help | grep -o 'env VARNEL_[A-Z_]*' | cut -c5- | while read -r name; do
  grep -q "^#\?$name=" /etc/varnel-server/varnel-server.env || echo "$name"
done)
check "settings file lists every setting${missing:+ (missing: $(echo $missing))}" test -z "$missing"
check "systemd-analyze verify varnel-server.service and the backup timer" \
  systemd-analyze verify /lib/systemd/system/varnel-server.service \
  /lib/systemd/system/varnel-server-backup.service /lib/systemd/system/varnel-server-backup.timer
check "backups folder /var/backups/varnel-server, 0700, owned by varnel-server" \
  test "$(stat -c '%a %U' /var/backups/varnel-server)" = "700 varnel-server"

port=$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
VARNEL_WEB_DIR=/usr/share/varnel-server/web VARNEL_ADMIN_PASSWORD_FILE="$work/data/initial-admin-password" \
  VARNEL_NO_ACCESS_LOG=1 varnel-server serve --port "$port" --data-dir "$work/data" >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  curl -fs "http://127.0.0.1:$port/api/health" >"$work/health" 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.2
done
check "/api/health answers ok with the version" \
  grep -q "\"status\":\"ok\".*\"version\":\"$version\"" "$work/health"
curl -fs "http://127.0.0.1:$port/" >"$work/index.html" || true
script=$(grep -o 'src="/assets/[^"]*\.js"' "$work/index.html" | head -1 | cut -d'"' -f2)
check "the interface is served at /" grep -q '<title>Varnel</title>' "$work/index.html"
check "its script ${script:-(none)} is served" curl -fso /dev/null "http://127.0.0.1:$port${script:-/none.js}"
check "the first start says where the administrator password went" \
  grep -q "password is in $work/data/initial-admin-password" "$work/server.out"
check "the password file is owner-only" test "$(stat -c '%a' "$work/data/initial-admin-password")" = 600
kill "$server_pid" && wait "$server_pid" 2>/dev/null || true
server_pid=""

echo "== the installed desktop client"
check "varnel --version" test "$(varnel --version)" = "varnel $version"
check "bundled Node.js runs" sh -c '/usr/share/varnel/node-runtime/node -e "process.exit(0)"'
check "AI runtime bundle installed" test -f /usr/share/varnel/sidecar/index.mjs
check "desktop entry" test -f /usr/share/applications/com.varnel.desktop.desktop

echo "== remove keeps the data, purge removes it"
touch /var/lib/varnel-server/kept
dpkg --remove varnel-server >/dev/null
check "remove keeps /var/lib/varnel-server" test -f /var/lib/varnel-server/kept
check "remove keeps the settings" test -f /etc/varnel-server/varnel-server.env
dpkg --purge varnel varnel-server >/dev/null
rm -f "$marker"
snapshot >"$work/after"
left=$(comm -13 "$work/before" "$work/after")
gone=$(comm -23 "$work/before" "$work/after")
check "purge leaves no file behind${left:+: $left}" test -z "$left"
check "purge removes nothing that was there before${gone:+: $gone}" test -z "$gone"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
