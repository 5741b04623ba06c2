#!/usr/bin/env bash
# Runs every benchmark program and script and prints their figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
status=0
for program in "$build"/host/bench/* "$build"/server/bench/*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  echo "== $program"
  "$program" || status=1
done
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
