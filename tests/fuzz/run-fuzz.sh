#!/usr/bin/env bash
# Runs the fuzz targets for real: run-fuzz.sh <bin dir> <work dir> <seconds a target> <parallel> [<name>...]
# (every target when no name is given).
# Each target starts from its seed corpus (tests/fuzz/corpus/<name>, only read) and the inputs it
# found in earlier runs (<work dir>/<name>/corpus); what it finds goes to <work dir>/<name>/findings.
# A target that finds a crash, leak, timeout or out-of-memory input keeps running (fork mode)
# and its findings are listed at the end. Exits non-zero when any target found something.
set -euo pipefail

seed_root=$(dirname "$(realpath "$0")")/corpus
read -r -a limits < "$(dirname "$(realpath "$0")")/limits.txt"

# One target, in a child of this script: run-fuzz.sh --target <name> <bin dir> <work dir> <seconds>
if [ "${1:-}" = --target ]; then
  name=$2 bin_dir=$3 work_dir=$4 seconds=$5
  dir=$work_dir/$name
  rm -rf "$dir/findings" "$dir/tmp"
  mkdir -p "$dir/corpus" "$dir/findings" "$dir/tmp"
  # Targets that need files write them under tmp.
  cd "$dir"
  TMPDIR=$dir/tmp UBSAN_OPTIONS=print_stacktrace=1 "$bin_dir/fuzz-$name" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    "${limits[@]}" -max_total_time="$seconds" -artifact_prefix="$dir/findings/" \
    "$dir/corpus" "$seed_root/$name" >"$dir/log" 2>&1 || true
  exit 0
fi

bin_dir=$(realpath "$1")
work_dir=$(realpath -m "$2")
seconds=$3
parallel=$4

shift 4
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$bin_dir"/fuzz-*; do
    targets+=("${exe##*/fuzz-}")
  done
fi
for name in "${targets[@]}"; do
  if [ ! -x "$bin_dir/fuzz-$name" ]; then
    echo "No fuzz target '$name' in $bin_dir" >&2
    exit 2
  fi
done
echo "Fuzzing ${#targets[@]} targets for ${seconds}s each, ${parallel} at once (${limits[*]})"
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} "$0" --target {} "$bin_dir" "$work_dir" "$seconds"

found=0
printf '%-22s %12s %10s %10s %8s %9s\n' target runs coverage features corpus findings
for name in "${targets[@]}"; do
  dir=$work_dir/$name
  # Fork mode's progress lines: "#<runs>: cov: <n> ft: <n> corp: <n> exec/s <n> ...".
  stats=$(grep -E '^#[0-9]+: cov:' "$dir/log" | tail -n 1 || true)
  runs=$(sed -nE 's/^#([0-9]+):.*/\1/p' <<<"$stats")
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$stats")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$stats")
  corpus=$(find "$dir/corpus" -type f | wc -l)
  findings=$(find "$dir/findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  printf '%-22s %12s %10s %10s %8s %9s\n' "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$corpus" "$findings"
  if [ "$findings" -gt 0 ]; then
    found=1
    find "$dir/findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) -printf '    %p\n'
  fi
done
exit $found
