#!/usr/bin/env bash
# One of scripts/test's suites: builds the fuzz targets as scripts/fuzz does (clang, libFuzzer, the
# sanitizers) and runs each once over its seeds and the inputs of earlier findings, so that neither
# the clang build nor a fixed finding can break unseen.
set -uo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib/build.sh
mkdir -p build-fuzz
if ! tarnwick_fuzz_build "${tarnwick_fuzz_targets[@]}" >build-fuzz/build.log 2>&1; then
  grep -E -A5 'error|Error' build-fuzz/build.log | head -n 60
  echo "the fuzz build failed (build-fuzz/build.log)"
  exit 1
fi

failed=0
for target in "${tarnwick_fuzz_targets[@]}"; do
  mapfile -t inputs < <(find "tests/fuzz/seeds/$target" "tests/fuzz/regressions/$target" -type f 2>/dev/null | sort)
  if ((${#inputs[@]} == 0)); then
    echo "$target: no inputs"
    failed=1
    continue
  fi
  # Given files rather than folders, libFuzzer runs each once and stops at the first failure.
  if build-fuzz/tests/fuzz/"${target}_fuzz" -rss_limit_mb=4096 "${inputs[@]}" >"build-fuzz/$target-replay.log" 2>&1; then
    echo "$target: ${#inputs[@]} inputs replayed"
  else
    echo "$target: failed; its log:"
    tail -n 40 "build-fuzz/$target-replay.log"
    failed=1
  fi
done
exit "$failed"
