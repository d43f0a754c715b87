# Helpers shared by the bench scripts; sourced, not run.

# Reads [--runs N] [--baseline BUILD] [BUILD] into runs (left as the caller
# set it when not given), baseline and build (default: the checkout's build),
# checks that each build has its bench program and sets sides: new, and old
# when there is a baseline.
readBuilds() {
    baseline=
    build=
    while [ $# -gt 0 ]; do
        case $1 in
        --runs) runs=$2; shift 2 ;;
        --baseline) baseline=$(cd "$2" && pwd); shift 2 ;;
        -*) echo "usage: $0 [--runs N] [--baseline BUILD] [BUILD]" >&2; exit 2 ;;
        *) build=$1; shift ;;
        esac
    done
    build=$(cd "${build:-$root/build}" && pwd)
    local b
    for b in "$build" $baseline; do
        [ -x "$b/bench/lexmora-bench" ] || { echo "no $b/bench/lexmora-bench: build it first" >&2; exit 1; }
    done
    sides=(new)
    [ -n "$baseline" ] && sides+=(old)
    return 0
}

# SIDE: the bench program of that side's build.
benchOf() { if [ "$1" = new ]; then echo "$build/bench/lexmora-bench"; else echo "$baseline/bench/lexmora-bench"; fi; }

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs the rest of the line and appends "wall-seconds cpu-seconds peak-KiB"
# to the file $1 (the peak is the largest resident size the process had),
# its standard error to $1.err and $1.err.last; standard input and output
# stay the caller's.
timed() {
    local out=$1; shift
    python3 -c '
import os, sys, time
start = time.perf_counter()
pid = os.fork()
if pid == 0:
    os.dup2(os.open(sys.argv[2], os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644), 2)
    os.execvp(sys.argv[3], sys.argv[3:])
_, status, usage = os.wait4(pid, 0)
wall = time.perf_counter() - start
with open(sys.argv[1], "a") as out:
    print("%.4f %.4f %d" % (wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss), file=out)
sys.exit(os.waitstatus_to_exitcode(status))' "$out" "$out.err.last" "$@"
    cat "$out.err.last" >>"$out.err"
}

# FILE FIELD: the median of that field over the lines of the file.
column() { awk -v f="$2" '{ print $f }' "$1" | median; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# LABEL NEW OLD PEER NEW-RATIO OLD-RATIO: a line of a table of figures, with
# the baseline's columns before the new build's when there is a baseline;
# `labelWidth` is the width of the first column.
tableLine() {
    if [ -n "$baseline" ]; then
        printf "%-${labelWidth}s %11s %11s %16s %7s %7s\n" "$1" "$3" "$2" "$4" "$6" "$5"
    else
        printf "%-${labelWidth}s %11s %16s %7s\n" "$1" "$2" "$4" "$5"
    fi
}

# The head of that table.
tableHead() {
    if [ -n "$baseline" ]; then
        tableLine measure after before peer after before
    else
        tableLine measure Lexmora - peer ratio -
    fi
}
