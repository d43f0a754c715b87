#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs every test through CTest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

lexmora_install "${LEXMORA_BUILD_PACKAGES[@]}" "${LEXMORA_TEST_PACKAGES[@]}"
lexmora_build "$lexmora_root/build"
cd "$lexmora_root/build"
ctest --output-on-failure --parallel "$(nproc)"
