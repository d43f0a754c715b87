#!/usr/bin/env bash
# Two of Debian's dictionaries against the programs made for them, 1000
# exact lookups each, the whole process timed on both sides: XMLittre
# (StarDict) against sdcv, and gcide (dictd) against dictd, which reads the
# commands from standard input as it would from inetd. Each pair is run RUNS
# times in turn and the medians are printed.
#
#   bench/real_dictionaries.sh [--runs N] [--baseline BUILD] [BUILD]
#
# BUILD is the build folder holding bench/lexmora-bench (default: build).
# --baseline BUILD measures a second build in the same turns, printed beside
# the first. The 1000 words are drawn from each dictionary's own list, the
# same for every run. Needs stardict-xmlittre, dict-gcide, sdcv and dictd.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/bench/timing.sh"
runs=15
readBuilds "$@"
for program in sdcv dictd; do
    command -v $program >/dev/null || [ -x /usr/sbin/$program ] ||
        { echo "$program is missing: apt-get install $program" >&2; exit 1; }
done
dictd=$(command -v dictd || echo /usr/sbin/dictd)
stardict=/usr/share/stardict/dic
dictdData=/usr/share/dictd
for file in $stardict/XMLittre.idx $dictdData/gcide.index; do
    [ -r $file ] || { echo "no $file: apt-get install stardict-xmlittre dict-gcide" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# dictd started as root reads its configuration as a user of its own.
chmod 755 "$work"
mkdir -p "$work/littre" "$work/gcide"
ln -s $stardict/XMLittre.* "$work/littre/"
ln -s $dictdData/gcide.* "$work/gcide/"

# 1000 headwords of each. XMLittre's .idx is a list of zero-terminated words,
# each followed by 8 bytes; gcide's .index has a word, a tab and two fields a
# line, and its first entries describe the database. Words a DEFINE command
# cannot quote are left out, and so are the few that end in a space, which
# the program's search line takes off (and dictd then does not find).
python3 - "$stardict/XMLittre.idx" "$dictdData/gcide.index" "$work" <<'EOF'
import random, sys
data = open(sys.argv[1], "rb").read()
littre, i = [], 0
while i < len(data):
    j = data.index(b"\0", i)
    littre.append(data[i:j].decode())
    i = j + 9
gcide = []
for line in open(sys.argv[2], encoding="utf-8"):
    word = line.split("\t", 1)[0]
    quotable = '"' not in word and "\\" not in word
    if word and word == word.strip() and quotable and not word.startswith("00-database"):
        gcide.append(word)
for name, words in (("littre", littre), ("gcide", gcide)):
    random.seed(1)
    drawn = random.sample(sorted(set(words)), 1000)
    with open(f"{sys.argv[3]}/{name}-words.txt", "w", encoding="utf-8") as out:
        out.write("\n".join(drawn) + "\n")
    if name == "gcide":
        with open(f"{sys.argv[3]}/gcide-commands.txt", "w", encoding="utf-8") as out:
            out.writelines(f'DEFINE gcide "{w}"\n' for w in drawn)
            out.write("QUIT\n")
EOF
printf 'database gcide { data %s/gcide.dict.dz\n index %s/gcide.index }\n' "$dictdData" \
    "$dictdData" >"$work/dictd.conf"

# The commands measured, each spelled once: one of these sets `command` to
# its words and `input` to what it reads.
lexmoraLookups() { # SIDE NAME: that side's lookups in that dictionary
    command=("$(benchOf "$1")" lookup --index-dir "$work/index-$1" --words "$work/$2-words.txt"
        --exact --print "$work/$2")
    input=/dev/null
}
sdcvLookups() {
    command=(sdcv -0 -1 -e -x --data-dir "$work/littre" -u XMLittre)
    input=$work/littre-words.txt
}
dictdLookups() {
    command=("$dictd" -i -c "$work/dictd.conf" --locale C.UTF-8)
    input=$work/gcide-commands.txt
}

echo "indexing" >&2
for side in "${sides[@]}"; do
    "$(benchOf "$side")" index --index-dir "$work/index-$side" "$work/littre" "$work/gcide" >/dev/null
done
# Warm the page cache, let sdcv write its offset cache, and keep what each
# side printed for the count of words found.
for side in "${sides[@]}"; do
    for name in littre gcide; do
        lexmoraLookups "$side" $name
        "${command[@]}" <"$input" >"$work/articles-$side-$name" 2>/dev/null
    done
done
sdcvLookups
"${command[@]}" <"$input" >"$work/articles-sdcv" 2>&1
dictdLookups
"${command[@]}" <"$input" >"$work/articles-dictd" 2>&1

echo "lookups, $runs runs" >&2
for ((r = 0; r < runs; ++r)); do
    for side in "${sides[@]}"; do
        for name in littre gcide; do
            lexmoraLookups "$side" $name
            timed "$work/time-$side-$name" "${command[@]}" <"$input" >/dev/null
        done
    done
    sdcvLookups
    timed "$work/time-sdcv" "${command[@]}" <"$input" >/dev/null
    dictdLookups
    timed "$work/time-dictd" "${command[@]}" <"$input" >/dev/null
done

# LABEL NAME PEER FIELD: the median of each side and of the peer, and ratios.
row() {
    local cells=() ratios=() side v p
    p=$(column "$work/time-$3" "$4")
    for side in "${sides[@]}"; do
        v=$(column "$work/time-$side-$2" "$4")
        cells+=("$v s")
        ratios+=("$(ratio "$v" "$p")")
    done
    tableLine "$1" "${cells[0]}" "${cells[1]:-}" "$3 $p s" "${ratios[0]}" "${ratios[1]:-}"
}

printf '\n1000 exact lookups, whole process; medians of %d runs\n' "$runs"
labelWidth=34
tableHead
row "XMLittre, wall" littre sdcv 1
row "XMLittre, CPU" littre sdcv 2
row "gcide, wall" gcide dictd 1
row "gcide, CPU" gcide dictd 2

# What each side found: Lexmora prints a word, a tab and its article a line;
# sdcv a "-->" line naming the word for each article; dictd a 150 line for
# each word it has.
for side in "${sides[@]}"; do
    for name in littre gcide; do
        echo "the $side build found articles for $(cut -f1 "$work/articles-$side-$name" | sort -u |
            wc -l) of 1000 words in $name"
    done
done
echo "sdcv found articles for $(grep -c '^-->XMLittre$' "$work/articles-sdcv" || true) words in littre"
echo "dictd found articles for $(grep -c '^150 ' "$work/articles-dictd" || true) of 1000 words in gcide"
