#!/usr/bin/env bash
# run_short.sh BUILD_DIR RUNS: runs every fuzz target built in BUILD_DIR/fuzz over a seed corpus
# made from the repository's own Python files, then for RUNS more inputs it derives from them.
# A short, fixed amount of work, so that a target that no longer builds or crashes at once is
# caught; the long runs (fuzz/README.md) stay manual.
set -euo pipefail
build=${1:?usage: run_short.sh BUILD_DIR RUNS}
runs=${2:?usage: run_short.sh BUILD_DIR RUNS}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
# Far above what one input takes; only a hang reaches it.
input_timeout_s=10

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seeds="$work/seeds"
mkdir -p "$seeds"
# The first byte makes the targets read the rest as UTF-8 (see fuzz_python.cpp).
while IFS= read -r -d '' file; do
    name=$(sha1sum < "$file" | cut -c1-16)
    { printf '\001'; cat "$file"; } > "$seeds/$name"
done < <(find "$source_dir/tests/data/python" -name '*.py' -print0)
echo "$(find "$seeds" -type f | wc -l) seeds"

targets=("$build"/fuzz/fuzz_*)
[[ -x "${targets[0]}" ]] || { echo "no fuzz targets in $build/fuzz" >&2; exit 1; }
for target in "${targets[@]}"; do
    [[ -x "$target" && -f "$target" ]] || continue
    corpus="$work/corpus-$(basename "$target")"
    cp -r "$seeds" "$corpus"
    echo "== $(basename "$target"): seeds, then $runs inputs"
    log="$work/$(basename "$target").log"
    # The corpus copy takes the new inputs libFuzzer finds; a crash leaves its input in $work.
    status=0
    "$target" -runs="$runs" -seed=1 -timeout="$input_timeout_s" -max_len=65536 \
        -rss_limit_mb=4096 -artifact_prefix="$work/" -print_final_stats=1 "$corpus" \
        > "$log" 2>&1 || status=$?
    grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::(number_of_executed_units|peak_rss_mb))' "$log" || true
    if ((status != 0)); then
        tail -n 60 "$log" >&2
        echo "FAIL: $(basename "$target") exited with $status" >&2
        exit 1
    fi
done
echo "fuzz targets: all passed"
