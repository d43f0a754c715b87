#!/usr/bin/env bash
# Installs what is missing, builds into build/ and starts Lexmora. On a fresh
# machine it also installs two free dictionaries, Debian's dict-gcide and
# dict-wn, which the first run finds in /usr/share/dictd. Arguments go to the
# program (the toolkit's own options, such as -style).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

lexmora_install "${LEXMORA_BUILD_PACKAGES[@]}" "${LEXMORA_RUN_PACKAGES[@]}"
lexmora_build "$lexmora_root/build"

if ! lexmora_have_display; then
    echo "Lexmora needs an X display: DISPLAY is unset or no X server answers there." >&2
    exit 1
fi
exec "$lexmora_root/build/lexmora" "$@"
