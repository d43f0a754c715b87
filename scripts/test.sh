#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs every test through
# CTest; then builds the libraries again with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ and runs their tests there;
# last, the lookup engine's tests and the requests' own, which cross threads,
# once more with ThreadSanitizer in build-tsan/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The tests, and the programs they start, run in a UTF-8 locale whatever the
# caller's (a container, a cron job or a fresh root has none set); C.UTF-8
# is always there on Debian. Tests of another language set their own.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE

lexmora_install "${LEXMORA_BUILD_PACKAGES[@]}" "${LEXMORA_TEST_PACKAGES[@]}"

lexmora_build "$lexmora_root/build"
(cd "$lexmora_root/build" && ctest --output-on-failure --parallel "$(nproc)")

lexmora_build "$lexmora_root/build-sanitize" -DLEXMORA_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$lexmora_root/build-sanitize" && ctest --output-on-failure --parallel "$(nproc)")

# Only the engine's tests and the libraries below them are built here.
cmake -S "$lexmora_root" -B "$lexmora_root/build-tsan" -DLEXMORA_TSAN=ON
cmake --build "$lexmora_root/build-tsan" --parallel "$(nproc)" --target lexmora_engine_tests
export TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$lexmora_root/scripts/tsan.supp"
(cd "$lexmora_root/build-tsan" && ctest --output-on-failure --parallel "$(nproc)" \
    -R '^(engine_|dictionary_requests$)')
