#!/usr/bin/env bash
# Every fuzz target once over its kept regression inputs and a fresh seed corpus:
#   run_regression.sh RUNNER_DIR PATCHLIB SOURCE_DIR WORK_DIR TARGET...
set -euo pipefail
runners=$1 patchlib=$2 src=$3 work=$4
shift 4

"$src/fuzz/make_seeds.sh" "$patchlib" "$src" "$work/seeds"
failed=0 passed=0
for target in "$@"; do
  inputs=("$work/seeds/$target")
  if [ -d "$src/tests/fixtures/fuzz/$target" ]; then inputs+=("$src/tests/fixtures/fuzz/$target"); fi
  if "$runners/fuzz_regression_$target" "${inputs[@]}"; then
    passed=$((passed + 1))
  else
    echo "FAILED: $target" >&2
    failed=$((failed + 1))
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
