#!/usr/bin/env bash
# clang-format on every C++ file; clang-tidy on the sources changed since BASE (default: all).
# clang-tidy needs compile commands: those of the sanitizer build when it exists, else a build tree
# of its own (LINT_BUILD_DIR, default build/lint) that is configured here and never compiled. The
# one generated header (the version) is written at configure time.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror

tree=${LINT_BUILD_DIR:-}
if [ -z "$tree" ]; then
  if [ -f build/debug/compile_commands.json ]; then tree=build/debug; else tree=build/lint; fi
fi
if [ ! -f "$tree/compile_commands.json" ]; then
  echo "== configuring $tree for clang-tidy's compile commands"
  cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Debug -DVARNEL_BUILD_TESTS=ON -DVARNEL_TEST_AUTOMATION=ON >/dev/null
fi

if [ -n "${BASE:-}" ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=AM "$BASE" -- 'host/src/*.cpp' 'server/src/*.cpp')
else
  mapfile -t files < <(git ls-files 'host/src/*.cpp' 'server/src/*.cpp')
fi
[ "${#files[@]}" -gt 0 ] || exit 0
echo "== clang-tidy on ${#files[@]} files"
printf '%s\n' "${files[@]}" | xargs -r -n 4 -P "${JOBS:-$(nproc)}" clang-tidy -p "$tree" --quiet
