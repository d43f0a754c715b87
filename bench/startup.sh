#!/usr/bin/env bash
# Start-up and memory of Lexmora against QStarDict, side by side on one Xvfb
# of its own, in one run:
#
#   bench/startup.sh [--stardict-only] [BUILD_DIR] [RUNS]
#
# Lexmora has ten indexed dictionaries (the six Debian ones, three Hunspell,
# one DSL fixture), or with --stardict-only the two StarDict ones; QStarDict
# has the two StarDict ones, which are all it reads. It prints, as ratios of
# Lexmora to QStarDict:
#   - launch to main window mapped, warm: RUNS launches of each (12 unless
#     given), in turn, medians;
#   - memory after the same ten lookups in each: private memory (USS) and
#     proportional share (PSS) summed over every process of the program,
#     three runs of each in turn, medians and ranges;
#   - the main process's anonymous memory after a first run that built every
#     index, against a warm start, both after the ten lookups.
# The raw lines of every run come first.
#
# Needs dict-gcide dict-wn dict-jargon dict-freedict-eng-deu stardict-czech
# stardict-xmlittre hunspell-en-us hunspell-de-de hunspell-ru, qstardict and
# xvfb. QTWEBENGINE_CHROMIUM_FLAGS and QTWEBENGINE_DISABLE_SANDBOX pass to
# Lexmora as they stand.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
stardictOnly=false
if [ "${1:-}" = --stardict-only ]; then
    stardictOnly=true
    shift
fi
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-12}
memoryRuns=3
tool=$build/bench/lexmora-startup
words=(table image nation orange note village animal police train silence)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lexmora" "$work/qstardict/.config/qstardict" "$work/dsl"
# QStarDict scans the selection by default; its popup would take the typing.
printf '[PopupWindow]\nscan=false\n' >"$work/qstardict/.config/qstardict/qstardict.conf"
cp "$root/tests/data/dsl/sample-utf8.dsl" "$work/dsl/"

if $stardictOnly; then
    lexmoraHas="the two StarDict dictionaries (XMLittre, czech-cizi)"
    HOME=$work/lexmora "$tool" configure /usr/share/stardict/dic
else
    lexmoraHas="ten: XMLittre, czech-cizi, gcide, wn, jargon, freedict-eng-deu, a DSL fixture, Hunspell en_US de_DE ru_RU"
    HOME=$work/lexmora "$tool" configure /usr/share/dictd /usr/share/stardict/dic "$work/dsl" \
        --hunspell /usr/share/hunspell en_US de_DE ru_RU
fi

wordOptions=()
for word in "${words[@]}"; do wordOptions+=(--word "$word"); done

cat >"$work/measure.sh" <<EOS
set -e
lexmora() { HOME=$work/lexmora "$tool" measure --title Lexmora --quit-with-ctrl-q "\$@" -- "$build/lexmora"; }
qstardict() { HOME=$work/qstardict "$tool" measure --title QStarDict --quit-with-ctrl-q "\$@" -- qstardict; }
rm -rf "$work/lexmora/.lexmora/index"
echo "cold Lexmora: \$(lexmora ${wordOptions[*]})"
echo "warm Lexmora: \$(lexmora ${wordOptions[*]})"
# QStarDict's first run writes its caches of the StarDict indexes.
echo "first QStarDict: \$(qstardict ${wordOptions[*]})"
for run in \$(seq $runs); do
    echo "launch Lexmora: \$(lexmora)"
    echo "launch QStarDict: \$(qstardict)"
done
for run in \$(seq $memoryRuns); do
    echo "memory Lexmora: \$(lexmora ${wordOptions[*]})"
    echo "memory QStarDict: \$(qstardict ${wordOptions[*]})"
done
EOS
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/measure.sh" >"$work/runs" 2>"$work/errors" ||
    { cat "$work/runs" "$work/errors" >&2; exit 1; }
cat "$work/runs"

# field KIND PROGRAM PATTERN: the number before PATTERN on each line of that
# kind, one a line, sorted.
field() {
    grep "^$1 $2:" "$work/runs" | sed -E "s/.* ([0-9.]+) $3.*/\1/" | sort -g
}
median() { awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { awk 'NR == 1 { low = $1 } { high = $1 } END { printf "%s-%s", low, high }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
processes() { field "$1" "$2" processes | range; }

launchL=$(field launch Lexmora 'ms' | median)
launchQ=$(field launch QStarDict 'ms' | median)
ussL=$(field memory Lexmora 'MiB, PSS' | median)
ussQ=$(field memory QStarDict 'MiB, PSS' | median)
pssL=$(field memory Lexmora 'MiB, main' | median)
pssQ=$(field memory QStarDict 'MiB, main' | median)
coldAnon=$(field cold Lexmora 'MiB, summed')
warmAnon=$(field warm Lexmora 'MiB, summed')

echo
echo "Lexmora had $lexmoraHas; QStarDict had XMLittre and czech-cizi."
echo "Looked up: ${words[*]}"
printf '%-62s %12s %12s %6s\n' "measure" "Lexmora" "QStarDict" "ratio"
printf '%-62s %9s ms %9s ms %6s\n' "launch to main window mapped, warm, median of $runs" \
    "$launchL" "$launchQ" "$(ratio "$launchL" "$launchQ")"
printf '%-62s %8s MiB %8s MiB %6s\n' \
    "USS summed, after ten lookups, median of $memoryRuns" "$ussL" "$ussQ" "$(ratio "$ussL" "$ussQ")"
printf '%-62s %12s %12s\n' "  its range" "$(field memory Lexmora 'MiB, PSS' | range)" \
    "$(field memory QStarDict 'MiB, PSS' | range)"
printf '%-62s %8s MiB %8s MiB %6s\n' \
    "PSS summed, after ten lookups, median of $memoryRuns" "$pssL" "$pssQ" "$(ratio "$pssL" "$pssQ")"
printf '%-62s %12s %12s\n' "  its range" "$(field memory Lexmora 'MiB, main' | range)" \
    "$(field memory QStarDict 'MiB, main' | range)"
printf '%-62s %12s %12s\n' "processes" "$(processes memory Lexmora)" "$(processes memory QStarDict)"
printf '%-62s %8s MiB\n' "main process anonymous, first run that built every index" "$coldAnon"
printf '%-62s %8s MiB\n' "main process anonymous, warm start" "$warmAnon"
