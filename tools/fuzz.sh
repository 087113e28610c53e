#!/usr/bin/env bash
# Builds the fuzzers of fuzz/ with clang in build-fuzz and runs each one for SECONDS
# (default 600) on its seed corpus; new inputs go to build-fuzz/corpus/<target>, and an input
# that fails is left in build-fuzz/findings and stops the run.
#   tools/fuzz.sh [SECONDS] [TARGET...]     targets: log_file options_section dns_reply smtp_reply form_page
set -euo pipefail
QUELVORA_ROOT=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(log_file options_section dns_reply smtp_reply form_page)
build=$QUELVORA_ROOT/build-fuzz

cmake -S "$QUELVORA_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target "${targets[@]/%/_fuzzer}"

mkdir -p "$build/findings"
for target in "${targets[@]}"; do
    mkdir -p "$build/corpus/$target"
    echo "fuzzing $target for $seconds seconds"
    "$build/bin/${target}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target-" \
        "$build/corpus/$target" "$QUELVORA_ROOT/fuzz/corpus/$target"
done
