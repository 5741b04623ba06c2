#!/usr/bin/env bash
# clang-format on every C++ file; clang-tidy on the sources changed since BASE (default: all),
# using the compile commands of the test build.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror

db=build/debug/compile_commands.json
[ -f "$db" ] || { echo "run 'make cpp-debug' first: clang-tidy needs $db" >&2; exit 1; }
if [ -n "${BASE:-}" ]; then
  mapfile -t files < <(git diff --name-only --diff-filter=AM "$BASE" -- '*.cpp')
else
  mapfile -t files < <(git ls-files 'host/src/*.cpp' 'server/src/*.cpp')
fi
[ "${#files[@]}" -eq 0 ] || clang-tidy -p build/debug --quiet "${files[@]}"
