#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts Lexmora.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

lexmora_install "${LEXMORA_BUILD_PACKAGES[@]}"
lexmora_build "$lexmora_root/build"
echo "Lexmora's libraries are built; the desktop window is not built yet."
