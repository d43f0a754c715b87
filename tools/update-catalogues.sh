#!/usr/bin/env bash
# Refreshes the program's catalogues locale/*.ts from the texts in src/:
# new texts come in unfinished, texts no longer in the sources go (no
# obsolete entries are kept), and no source locations are written, so that
# a catalogue changes only where the texts do. Translate the new entries of
# locale/ru_RU.ts afterwards.
#
#   tools/update-catalogues.sh              rewrite every locale/*.ts
#   tools/update-catalogues.sh locale/X.ts  also start the catalogue X
#   tools/update-catalogues.sh --check      only tell whether every
#                                           catalogue is current (exit 1
#                                           when one is not)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
cd "$root"

update() {
    "$lupdate" -silent -no-obsolete -locations none -extensions cpp,h,ui src -ts "$@"
}

if [ "${1:-}" = --check ]; then
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    copies=()
    for ts in locale/*.ts; do
        cp "$ts" "$scratch/"
        copies+=("$scratch/$(basename "$ts")")
    done
    update "${copies[@]}"
    stale=0
    for ts in locale/*.ts; do
        if ! cmp -s "$ts" "$scratch/$(basename "$ts")"; then
            echo "$ts is not current: run tools/update-catalogues.sh" >&2
            stale=1
        fi
    done
    exit $stale
fi

shopt -s nullglob
catalogues=(locale/*.ts "$@")
[ ${#catalogues[@]} -gt 0 ] || { echo "no catalogue in locale/" >&2; exit 1; }
update $(printf '%s\n' "${catalogues[@]}" | sort -u)
