#!/usr/bin/env bash
# scripts/fuzz.sh TARGET SECONDS
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ and runs
# TARGET (utf8, iconv, dictzip, ...) for SECONDS. It grows a working corpus in
# build-fuzz/corpus/TARGET from fuzz/corpus/TARGET; inputs that crash land in
# build-fuzz/crashes/TARGET: keep each, once fixed, in fuzz/crashes/TARGET.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ $# -ne 2 ]; then
    echo "usage: scripts/fuzz.sh TARGET SECONDS" >&2
    exit 2
fi
target=$1
seconds=$2

lexmora_install "${LEXMORA_BUILD_PACKAGES[@]}" "${LEXMORA_FUZZ_PACKAGES[@]}"
build="$lexmora_root/build-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$lexmora_root" -B "$build" -DLEXMORA_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)" --target "fuzz_$target"

corpus="$build/corpus/$target"
crashes="$build/crashes/$target"
mkdir -p "$corpus" "$crashes"
cp -n "$lexmora_root/fuzz/corpus/$target/"* "$corpus/" 2>/dev/null || true
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export QT_QPA_PLATFORM=offscreen
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus"
