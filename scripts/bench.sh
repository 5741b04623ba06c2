#!/usr/bin/env bash
# Runs every benchmark program and script and prints their figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
status=0
for program in "$build"/host/bench/* "$build"/server/bench/*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  [[ "$program" == */varnel-bench-load ]] && continue # below, on a bigger bank
  echo "== $program"
  "$program" || status=1
done

# listQuestions and importPaper on one seeded bank: SQLite, then PostgreSQL with one and with two
# instances. VARNEL_BENCH_QUESTIONS sets the bank's size (100 000; 1000000 takes minutes to seed).
load="$build/server/bench/varnel-bench-load"
if [ -x "$load" ]; then
  questions=${VARNEL_BENCH_QUESTIONS:-100000}
  bank=$(mktemp -d /tmp/varnel-bench-bank.XXXXXX)
  postgres=$(mktemp -d /tmp/varnel-bench-postgres.XXXXXX)
  trap 'rm -rf "$bank"; scripts/test-postgres.sh stop "$postgres" >/dev/null 2>&1 || true' EXIT
  echo "== $load --questions $questions (SQLite)"
  "$load" --questions "$questions" --data-dir "$bank/data" || status=1
  # A durable cluster, as a deployment runs it, so that the writes compare fairly with SQLite's.
  if VARNEL_POSTGRES_DURABLE=1 scripts/test-postgres.sh start "$postgres" && [ -s "$postgres/url" ]; then
    for instances in 1 2; do
      echo "== $load --questions $questions (PostgreSQL, $instances instance(s))"
      "$load" --data-dir "$bank/data" --database "$(cat "$postgres/url")" --instances "$instances" || status=1
    done
  else
    echo "== PostgreSQL is not installed: its load runs are skipped"
  fi
fi
# The fuzzers, far longer than in the suite, under the sanitizers of the test build.
fuzz=build/debug/host/varnel_host_tests
if [ -x "$fuzz" ]; then
  echo "== $fuzz (LineHandler, 2000 streams)"
  VARNEL_FUZZ_RUNS=2000 "$fuzz" --gtest_filter='LineHandler.*' --gtest_brief=1 || status=1
fi
fuzz=build/debug/server/fuzz/varnel-body-fuzz
if [ -x "$fuzz" ]; then
  echo "== $fuzz (200 000 bodies)"
  "$fuzz" 200000 11 || status=1
fi
for pkg in web runtime e2e; do
  if node -e "process.exit(require('./$pkg/package.json').scripts?.bench ? 0 : 1)"; then
    echo "== $pkg"
    pnpm --filter "./$pkg" bench || status=1
  fi
done
exit $status
