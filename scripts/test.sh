#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs every test through
# CTest; then builds the libraries again with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ and runs their tests there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

lexmora_install "${LEXMORA_BUILD_PACKAGES[@]}" "${LEXMORA_TEST_PACKAGES[@]}"

lexmora_build "$lexmora_root/build"
(cd "$lexmora_root/build" && ctest --output-on-failure --parallel "$(nproc)")

lexmora_build "$lexmora_root/build-sanitize" -DLEXMORA_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$lexmora_root/build-sanitize" && ctest --output-on-failure --parallel "$(nproc)")
