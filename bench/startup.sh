#!/usr/bin/env bash
# Start-up and memory of Lexmora against QStarDict, side by side on one Xvfb
# of its own, in one run:
#
#   bench/startup.sh [--user NAME] [BUILD_DIR] [RUNS]
#
# QStarDict has the two StarDict dictionaries it reads (stardict-czech,
# stardict-xmlittre), and so has Lexmora for the comparison. It prints, as
# ratios of Lexmora to QStarDict:
#   - launch to main window mapped, warm: RUNS launches of each (12 unless
#     given), in turn, medians;
#   - memory after the same ten lookups in each: private memory (USS), the
#     part of it written, and proportional share (PSS), summed over every
#     process of the program, three runs of each in turn, medians and ranges;
# and, for Lexmora with ten indexed dictionaries (those two, the four dictd
# ones, three Hunspell, one DSL fixture), its memory after the ten lookups
# and its main process's anonymous memory after a first run that built every
# index against a warm start. The raw lines of every run come first.
#
# With --user, both programs run as that user (run the script as root): the
# web engine's sandbox, which it refuses as root, is then on.
#
# Needs dict-gcide dict-wn dict-jargon dict-freedict-eng-deu stardict-czech
# stardict-xmlittre hunspell-en-us hunspell-de-de hunspell-ru, qstardict and
# xvfb. QTWEBENGINE_CHROMIUM_FLAGS and QTWEBENGINE_DISABLE_SANDBOX pass to
# Lexmora as they stand.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
user=
if [ "${1:-}" = --user ]; then
    user=$2
    shift 2
fi
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-12}
memoryRuns=3
tool=$build/bench/lexmora-startup
words=(table image nation orange note village animal police train silence)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/same" "$work/all" "$work/qstardict/.config/qstardict" "$work/dsl"
cp "$root/tests/data/dsl/sample-utf8.dsl" "$work/dsl/"
# QStarDict scans the selection by default; its popup would take the typing.
printf '[PopupWindow]\nscan=false\n' >"$work/qstardict/.config/qstardict/qstardict.conf"

HOME=$work/same "$tool" configure /usr/share/stardict/dic
HOME=$work/all "$tool" configure /usr/share/dictd /usr/share/stardict/dic "$work/dsl" \
    --hunspell /usr/share/hunspell en_US de_DE ru_RU

# How a program is started: as the user given, or as whoever runs this.
as=(env)
if [ -n "$user" ]; then
    chmod 755 "$work"
    chown -R "$user" "$work"
    as=(setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --init-groups env)
fi

wordOptions=()
for word in "${words[@]}"; do wordOptions+=(--word "$word"); done

cat >"$work/measure.sh" <<EOS
set -e
if [ -n "$user" ]; then
    # The user must reach the display too.
    cp "\$XAUTHORITY" "$work/xauthority"
    chown "$user" "$work/xauthority"
    export XAUTHORITY=$work/xauthority
fi
lexmora() { # HOME OPTIONS...
    local home=\$1; shift
    "$tool" measure --title Lexmora --quit-with-ctrl-q "\$@" -- ${as[*]} HOME=\$home "$build/lexmora"
}
qstardict() { "$tool" measure --title QStarDict --quit-with-ctrl-q "\$@" -- ${as[*]} HOME=$work/qstardict qstardict; }
echo "cold all: \$(lexmora $work/all ${wordOptions[*]})"
echo "warm all: \$(lexmora $work/all ${wordOptions[*]})"
# The first runs of the two that are compared write their indexes and caches.
echo "first Lexmora: \$(lexmora $work/same ${wordOptions[*]})"
echo "first QStarDict: \$(qstardict ${wordOptions[*]})"
for run in \$(seq $runs); do
    echo "launch Lexmora: \$(lexmora $work/same)"
    echo "launch QStarDict: \$(qstardict)"
done
for run in \$(seq $memoryRuns); do
    echo "memory Lexmora: \$(lexmora $work/same ${wordOptions[*]})"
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

uss='MiB, of it'
written='MiB, PSS'
pss='MiB, main'
anonymous='MiB, summed'

# row LABEL UNIT PATTERN KIND: medians of both programs and their ratio.
row() {
    local l q
    l=$(field "$4" Lexmora "$3" | median)
    q=$(field "$4" QStarDict "$3" | median)
    printf '%-58s %8s %-3s %8s %-3s %6s\n' "$1" "$l" "$2" "$q" "$2" "$(ratio "$l" "$q")"
}
# spread LABEL PATTERN KIND: the ranges of both programs.
spread() {
    printf '%-58s %12s %12s\n' "$1" "$(field "$3" Lexmora "$2" | range)" \
        "$(field "$3" QStarDict "$2" | range)"
}

echo
echo "Both had XMLittre and czech-cizi${user:+, and ran as $user}."
echo "Looked up: ${words[*]}"
printf '%-58s %12s %12s %6s\n' "measure" "Lexmora" "QStarDict" "ratio"
row "launch to main window mapped, warm, median of $runs" ms ms launch
spread "  its range" ms launch
row "USS summed after ten lookups, median of $memoryRuns" MiB "$uss" memory
spread "  its range" "$uss" memory
row "  of it written (Private_Dirty), median" MiB "$written" memory
row "PSS summed after ten lookups, median of $memoryRuns" MiB "$pss" memory
spread "  its range" "$pss" memory
spread "processes" processes memory
echo
echo "Lexmora with ten dictionaries: XMLittre, czech-cizi, gcide, wn, jargon, freedict-eng-deu,"
echo "a DSL fixture, Hunspell en_US de_DE ru_RU"
printf '%-58s %8s MiB\n' "USS summed after ten lookups, warm" "$(field warm all "$uss")"
printf '%-58s %8s MiB\n' "PSS summed after ten lookups, warm" "$(field warm all "$pss")"
printf '%-58s %8s MiB\n' "main process anonymous, first run that built every index" \
    "$(field cold all "$anonymous")"
printf '%-58s %8s MiB\n' "main process anonymous, warm start" "$(field warm all "$anonymous")"
