#!/usr/bin/env python3
"""Synthetic StarDict dictionaries for the benchmarks, and words to look up.

    bench/make_stardict.py OUT --headwords N [--dictionaries K] [--vocabulary V]
                           [--lookups L] [--seed S]

Writes K dictionaries (OUT/dict0001/..., one folder each) of N headwords:
with one dictionary its headwords are N distinct generated words; with more,
each takes N words of a shared vocabulary of V words (default 10 N), so that
one word is found in many of them. OUT/words.txt gets L headwords (default
1000) drawn from what was written, one a line. Headwords are lower-case ASCII,
which StarDict's order (ASCII case-insensitive, then bytewise) sorts as
Python does, so that every reader can search the .idx. Articles are plain
text (type "m") of about 60 bytes; the .dict is left uncompressed.
"""

import argparse
import os
import random
import struct

LETTERS = "abcdefghijklmnopqrstuvwxyz"


def distinct_words(count, rng):
    words = set()
    while len(words) < count:
        length = rng.randint(4, 12)
        words.add("".join(rng.choice(LETTERS) for _ in range(length)))
    return sorted(words)


def write_dictionary(folder, name, words):
    os.makedirs(folder, exist_ok=True)
    base = os.path.join(folder, name)
    idx = bytearray()
    offset = 0
    with open(base + ".dict", "wb") as data:
        for number, word in enumerate(words):
            article = ("%s, n. the %d-th synthetic sense of %s in %s.\n"
                       % (word, number, word, name)).encode()
            data.write(article)
            idx += word.encode() + b"\0" + struct.pack(">II", offset, len(article))
            offset += len(article)
    with open(base + ".idx", "wb") as out:
        out.write(idx)
    with open(base + ".ifo", "w") as ifo:
        ifo.write("StarDict's dict ifo file\nversion=2.4.2\n")
        ifo.write("bookname=%s\nwordcount=%d\nidxfilesize=%d\n"
                  % (name, len(words), len(idx)))
        ifo.write("sametypesequence=m\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--headwords", type=int, required=True)
    parser.add_argument("--dictionaries", type=int, default=1)
    parser.add_argument("--vocabulary", type=int, default=0)
    parser.add_argument("--lookups", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    if args.dictionaries == 1:
        vocabulary = distinct_words(args.headwords, rng)
    else:
        vocabulary = distinct_words(args.vocabulary or 10 * args.headwords, rng)
    written = set()
    for number in range(1, args.dictionaries + 1):
        name = "synthetic%04d" % number
        if args.dictionaries == 1:
            words = vocabulary
        else:
            words = sorted(rng.sample(vocabulary, args.headwords))
        written.update(words)
        write_dictionary(os.path.join(args.out, "dict%04d" % number), name, words)
    lookups = rng.sample(sorted(written), min(args.lookups, len(written)))
    with open(os.path.join(args.out, "words.txt"), "w") as out:
        out.write("\n".join(lookups) + "\n")


if __name__ == "__main__":
    main()
