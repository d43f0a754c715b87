#!/usr/bin/env python3
"""Hundreds of small dictionaries at once: Lexmora against sdcv, in one run.

    bench/many_dictionaries.py [--build DIR] [--compare DIR]... [--work DIR]
                               [--dictionaries K] [--headwords N] [--rounds R]
                               [--typed W]

Generates K synthetic StarDict dictionaries of N headwords with
bench/make_stardict.py (default 200 of 2,000) under the work folder, unless
they are there already, and indexes them with lexmora-bench. Then, R times
(default 5) in turn, it runs:

- lexmora-bench find over the first W words (default 200), typed letter by
  letter through the word finder, each word's page made by the article maker:
  the keystroke and page latencies;
- lexmora-bench lookup over the same words: every prefix through prefixMatch
  on every dictionary at once, without the word finder;
- 1000 exact lookups (every word of words.txt, articles printed to
  /dev/null) by lexmora-bench lookup --exact --print, and the same by
  `sdcv -0 -1 -e -x --data-dir` over the same dictionaries, one right after
  the other.

It prints the medians over the rounds: latencies in milliseconds, and the
exact lookups' CPU time (user and system) and wall time of both programs with
their ratio. With --compare, every Lexmora measure is also taken with the
lexmora-bench of another build (an older checkout, say; the option may be
given more than once), right after the first, so that all see the same load.
sdcv's cache of each .idx is built by a first run that is not counted. Needs
Debian's sdcv.
"""

import argparse
import os
import re
import resource
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LATENCY = re.compile(r"^(\w+)\s+\d+ samples\s+median\s+([\d.]+) ms\s+p95\s+([\d.]+) ms")


def run_measured(command, stdin_path=None):
    """Runs command with stdout to /dev/null; returns (user s, system s, wall
    s, stderr text)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.monotonic()
    with open(stdin_path or os.devnull, "rb") as stdin:
        done = subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, check=False)
    wall = time.monotonic() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (done.returncode, " ".join(command),
                                          done.stderr.decode(errors="replace")))
    return (after.ru_utime - before.ru_utime, after.ru_stime - before.ru_stime, wall,
            done.stderr.decode(errors="replace"))


def latencies(stderr):
    """{name: (median ms, p95 ms)} from lexmora-bench's latency lines."""
    found = {}
    for line in stderr.splitlines():
        match = LATENCY.match(line)
        if match:
            found[match.group(1)] = (float(match.group(2)), float(match.group(3)))
    return found


def prepare(args, bench):
    data = os.path.join(args.work, "dictionaries")
    stamp = os.path.join(data, "made-with")
    wanted = "%d %d\n" % (args.dictionaries, args.headwords)
    if not os.path.exists(stamp) or open(stamp).read() != wanted:
        subprocess.run(["rm", "-rf", data, os.path.join(args.work, "index")], check=True)
        subprocess.run([sys.executable, os.path.join(ROOT, "bench", "make_stardict.py"), data,
                        "--headwords", str(args.headwords),
                        "--dictionaries", str(args.dictionaries)], check=True)
        with open(stamp, "w") as out:
            out.write(wanted)
    folders = sorted(os.path.join(data, name) for name in os.listdir(data)
                     if name.startswith("dict"))
    index = os.path.join(args.work, "index")
    os.makedirs(index, exist_ok=True)
    subprocess.run([bench, "index", "--index-dir", index] + folders, check=True,
                   stdout=subprocess.DEVNULL)
    words = os.path.join(data, "words.txt")
    typed = os.path.join(args.work, "typed.txt")
    with open(words) as source, open(typed, "w") as out:
        out.writelines(source.readlines()[:args.typed])
    return data, folders, index, words, typed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--compare", metavar="BUILD", action="append", default=[],
                        help="another build, measured in turn with the first (repeatable)")
    parser.add_argument("--work", default="/tmp/lx-many")
    parser.add_argument("--dictionaries", type=int, default=200)
    parser.add_argument("--headwords", type=int, default=2000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--typed", type=int, default=200)
    args = parser.parse_args()

    builds = [("Lexmora", args.build)]
    if args.compare:
        builds = [("this build", args.build)] + [
            ("compared %d" % number, build) for number, build in enumerate(args.compare, 1)]
    tool = {name: os.path.join(build, "bench", "lexmora-bench") for name, build in builds}
    data, folders, index, words, typed = prepare(args, tool[builds[0][0]])
    sdcv_exact = ["sdcv", "-0", "-1", "-e", "-x", "--data-dir", data]

    run_measured(sdcv_exact, words)  # builds sdcv's cache of every .idx

    figures = {}

    def note(name, value):
        figures.setdefault(name, []).append(value)

    for number in range(1, args.rounds + 1):
        for name, _ in builds:
            bench = tool[name]
            find = [bench, "find", "--index-dir", index, "--words", typed] + folders
            for what, (median, p95) in latencies(run_measured(find)[3]).items():
                note((name, what + " p50"), median)
                note((name, what + " p95"), p95)
            prefix = [bench, "lookup", "--index-dir", index, "--words", typed] + folders
            for what, (median, p95) in latencies(run_measured(prefix)[3]).items():
                if what == "prefix":
                    note((name, "prefixMatch p50"), median)
                    note((name, "prefixMatch p95"), p95)
        exact = [(name, [tool[name], "lookup", "--index-dir", index, "--words", words, "--exact",
                         "--print"] + folders) for name, _ in builds]
        for name, command in exact + [("sdcv", sdcv_exact)]:
            user, system, wall, _ = run_measured(command, words)
            note((name, "cpu"), user + system)
            note((name, "system"), system)
            note((name, "wall"), wall)
        print("round %d of %d done" % (number, args.rounds), file=sys.stderr)

    median = {key: statistics.median(values) for key, values in figures.items()}
    names = [name for name, _ in builds]
    count = sum(1 for _ in open(words))
    print("%d dictionaries of %d headwords, medians of %d rounds"
          % (len(folders), args.headwords, args.rounds))
    if args.compare:
        for name, build in builds:
            print("%s: %s" % (name, build))
    print("%-44s" % "measure" + "".join("%12s" % name for name in names + ["sdcv"]) +
          "".join("%8s" % "ratio" for _ in names))
    for what, key in (("CPU time (user + system), s", "cpu"), ("  of it system time, s", "system"),
                      ("wall time, s", "wall")):
        values = [median[(name, key)] for name in names]
        sdcv = median[("sdcv", key)]
        print("%-44s" % ("%d exact lookups: %s" % (count, what)) +
              "".join("%12.3f" % value for value in values + [sdcv]) +
              "".join("%8.2f" % (value / sdcv if sdcv else float("nan")) for value in values))
    for what, key in (("keystroke (word finder)", "keystroke"), ("page (article maker)", "page"),
                      ("prefixMatch on every dictionary", "prefixMatch")):
        for quantile in ("p50", "p95"):
            if (names[0], key + " " + quantile) in median:
                print("%-44s" % ("%s %s, ms" % (what, quantile)) +
                      "".join("%12.3f" % median[(name, key + " " + quantile)] for name in names))


if __name__ == "__main__":
    main()
