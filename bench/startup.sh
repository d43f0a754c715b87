#!/usr/bin/env bash
# Start-up of Lexmora with ten indexed dictionaries (the six Debian ones,
# three Hunspell, one DSL fixture) against QStarDict's launch-to-window with
# the two StarDict dictionaries, on one Xvfb of its own, in one run:
#
#   bench/startup.sh [BUILD_DIR] [RUNS]
#
# Needs dict-gcide dict-wn dict-jargon dict-freedict-eng-deu stardict-czech
# stardict-xmlittre hunspell-en-us hunspell-de-de hunspell-ru, qstardict and
# xvfb. The first Lexmora run builds every index (cold); the others find them
# fresh (warm).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
tool=$build/bench/lexmora-startup

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lexmora" "$work/qstardict" "$work/dsl"
cp "$root/tests/data/dsl/sample-utf8.dsl" "$work/dsl/"

HOME=$work/lexmora "$tool" configure /usr/share/dictd /usr/share/stardict/dic "$work/dsl" \
    --hunspell /usr/share/hunspell en_US de_DE ru_RU

cat >"$work/measure.sh" <<EOS
set -e
export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
echo "Lexmora, cold:"
HOME=$work/lexmora "$tool" measure --runs 1 --title Lexmora --word house --quit-with-ctrl-q -- "$build/lexmora"
echo "Lexmora, warm:"
HOME=$work/lexmora "$tool" measure --runs $runs --title Lexmora --word house --quit-with-ctrl-q -- "$build/lexmora"
echo "QStarDict:"
HOME=$work/qstardict "$tool" measure --runs $runs --title QStarDict -- qstardict
EOS
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/measure.sh" 2> "$work/errors" ||
    { cat "$work/errors" >&2; exit 1; }
