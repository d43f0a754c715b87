#!/usr/bin/python3
"""Generate the folding tables behind index keys.

Writes src/text/inc_case_folding.h, src/text/inc_diacritic_folding.h and
src/text/inc_char_classes.h from Debian's unicode-data package (CaseFolding.txt,
UnicodeData.txt, DerivedAge.txt), keeping only code points assigned in Unicode
5.1 or earlier. The whitespace set, the punctuation runs, the extra diacritic
rows and the kept letters are fixed lists written out below: they are part of
the index format and hold over anything the data files say.

Every table is checked against its known row count; a mismatch stops the run
without writing anything. Run from anywhere:

    /usr/bin/python3 tools/gen_folding_tables.py [UNICODE_DATA_DIR [OUTPUT_DIR]]
"""

import os
import sys

UNICODE_DIR = "/usr/share/unicode"
OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "text")
MAX_AGE = (5, 1)

# Tab, line feed, carriage return and the Unicode 5.1 space, line and
# paragraph separators.
WHITESPACE = "0009-000A 000D 0020 00A0 1680 180E 2000-200A 2028-2029 202F 205F 3000"

# Unicode 4.0 connector, dash, closing, final, initial and other punctuation
# up to U+FFFF, less U+201B and U+201F; opening punctuation is not in the set.
PUNCTUATION = """
0021-0023 0025-0027 0029-002A 002C-002F 003A-003B 003F-0040 005C-005D 005F 007D 00A1 00AB
00B7 00BB 00BF 037E 0387 055A-055F 0589-058A 05BE 05C0 05C3 05F3-05F4 060C-060D 061B 061F
066A-066D 06D4 0700-070D 0964-0965 0970 0DF4 0E4F 0E5A-0E5B 0F04-0F12 0F3B 0F3D 0F85
104A-104F 10FB 1361-1368 166D-166E 169C 16EB-16ED 1735-1736 17D4-17D6 17D8-17DA 1800-180A
1944-1945 2010-2019 201C-201D 2020-2027 2030-2043 2046-2051 2053-2054 2057 207E 208E 232A
23B5-23B6 2769 276B 276D 276F 2771 2773 2775 27E7 27E9 27EB 2984 2986 2988 298A 298C 298E
2990 2992 2994 2996 2998 29D9 29DB 29FD 3001-3003 3009 300B 300D 300F 3011 3015 3017 3019
301B-301C 301E-301F 3030 303D 30A0 30FB FD3F FE30-FE34 FE36 FE38 FE3A FE3C FE3E FE40 FE42
FE44-FE46 FE48-FE52 FE54-FE58 FE5A FE5C FE5E-FE61 FE63 FE68 FE6A-FE6B FF01-FF03 FF05-FF07
FF09-FF0A FF0C-FF0F FF1A-FF1B FF1F-FF20 FF3C-FF3D FF3F FF5D FF60-FF61 FF63-FF65
"""

# The code point ranges the diacritic table covers.
DIACRITIC_RANGES = [(0x00C0, 0x04FF), (0x1E00, 0x1FFF), (0xFB1D, 0xFB4E)]

# Letters whose decomposition would give a row but which stay as they are:
# Cyrillic IO, GJE, YI, KJE, SHORT U and SHORT I in both cases, the Greek
# upsilon with hook symbol with acute or diaeresis, Hebrew yod yod patah.
KEPT_LETTERS = """
0401 0403 0407 040C 040E 0419 0439 0451 0453 0457 045C 045E 03D3 03D4 FB1F
"""

# Letters without a canonical decomposition that fold to a base letter.
EXTRA_ROWS = """
00D8:004F 00F8:006F 0110:0044 0111:0064 0126:0048 0127:0068 0140:006C 0141:004C 0142:006C
0166:0054 0167:0074
0180:0062 0181:0042 0182:0042 0183:0062 0187:0043 0188:0063 018A:0044 018B:0044 018C:0064
0191:0046 0192:0066 0193:0047 0197:0049 0198:004B 0199:006B 019A:006C 019D:004E 019E:006E
019F:004F 01A4:0050 01A5:0070 01AB:0074 01AC:0054 01AD:0074 01AE:0054 01B2:0056 01B3:0059
01B4:0079 01B5:005A 01B6:007A 01BA:0292 01E4:0047 01E5:0067 0220:004E 0221:0064 0224:005A
0225:007A 0234:006C 0235:006E 0236:0074
0253:0062 0255:0063 0256:0064 0257:0064 025A:0259 0260:0067 0266:0068 0268:0069 026B:006C
026C:006C 026D:006C 0271:006D 0272:006E 0273:006E 027C:0072 027D:0072 0282:0073 0286:0283
0288:0074 028B:0076 0290:007A 0291:007A 0293:0292 029D:006A 02A0:0071
047C:0460 047D:0461 048A:0419 048B:0439 048E:0420 048F:0440 0490:0413 0491:0433 0492:0413
0493:0433 0494:0413 0495:0433 0496:0416 0497:0436 0498:0417 0499:0437 049A:041A 049B:043A
049C:041A 049D:043A 049E:041A 049F:043A 04A2:041D 04A3:043D 04A6:041F 04A7:043F 04AA:0421
04AB:0441 04AC:0422 04AD:0442 04B0:04AE 04B1:04AF 04B2:0425 04B3:0425 04B6:04BC 04B7:04BC
04B8:04BC 04B9:0447 04BE:04BC 04BF:04BC 04C3:041A 04C4:043A 04C5:041B 04C6:043B 04C7:041D
04C8:043D 04C9:041D 04CA:043D 04CB:04BC 04CC:04BC 04CD:041C 04CE:043C
1E9A:0061
"""

# Decompositions of kept letters that still form pairs.
EXTRA_PAIRS = [(0x03D2, 0x0301), (0x03D2, 0x0308)]

# Combining ypogegrammeni: sequences ending in it are not pairs or triples.
YPOGEGRAMMENI = 0x0345

EXPECTED = {
    "full folding rows": 1111,
    "full folding to one": 1007,
    "full folding to two": 88,
    "full folding to three": 16,
    "simple folding rows": 1035,
    "whitespace code points": 23,
    "punctuation code points": 300,
    "punctuation runs": 127,
    "kept letters": 15,
    "extra diacritic rows": 129,
    "diacritic rows from decompositions": 805,
    "chained diacritic rows": 2,
    "diacritic singles": 936,
    "diacritic pairs": 535,
    "diacritic triples": 195,
}


def parse_ranges(text):
    """Code point runs written as XXXX or XXXX-YYYY, in their order."""
    runs = []
    for item in text.split():
        first, _, last = item.partition("-")
        runs.append((int(first, 16), int(last or first, 16)))
    return runs


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def read_ages(directory):
    ages = {}
    for fields in read_lines(os.path.join(directory, "DerivedAge.txt")):
        first, _, last = fields[0].partition("..")
        age = tuple(int(part) for part in fields[1].split("."))
        for cp in range(int(first, 16), int(last or first, 16) + 1):
            ages[cp] = age
    return ages


def read_unicode_data(directory):
    """Maps code points to (general category, canonical decomposition)."""
    data = {}
    range_start = None
    with open(os.path.join(directory, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            cp = int(fields[0], 16)
            name, category, decomposition = fields[1], fields[2], fields[5]
            if name.endswith(", First>"):
                range_start = cp
                continue
            if name.endswith(", Last>"):
                for inner in range(range_start, cp + 1):
                    data[inner] = (category, [])
                continue
            canonical = [] if decomposition.startswith("<") or not decomposition else [
                int(part, 16) for part in decomposition.split()]
            data[cp] = (category, canonical)
    return data


def full_decomposition(cp, data):
    _, canonical = data.get(cp, ("Cn", []))
    if not canonical:
        return [cp]
    result = []
    for part in canonical:
        result.extend(full_decomposition(part, data))
    return result


def case_tables(directory, is_old):
    full, simple = {}, {}
    for fields in read_lines(os.path.join(directory, "CaseFolding.txt")):
        cp, status = int(fields[0], 16), fields[1]
        mapping = [int(part, 16) for part in fields[2].split()]
        if not is_old(cp):
            continue
        if status in ("C", "F"):
            if status == "F" or cp not in full:
                full[cp] = mapping
        if status in ("C", "S"):
            simple[cp] = mapping[0]
    return full, simple


def diacritic_tables(data, is_old):
    kept = {cp for cp, _ in parse_ranges(KEPT_LETTERS)}
    extra = {}
    for item in EXTRA_ROWS.split():
        source, _, target = item.partition(":")
        extra[int(source, 16)] = int(target, 16)
    singles, pairs, triples = {}, set(EXTRA_PAIRS), set()
    from_decomposition = chained = 0
    for first, last in DIACRITIC_RANGES:
        for cp in range(first, last + 1):
            if not is_old(cp):
                continue
            if cp in extra:
                singles[cp] = extra[cp]
                continue
            if cp in kept:
                continue
            sequence = full_decomposition(cp, data)
            if len(sequence) < 2 or not data[sequence[0]][0].startswith("L"):
                continue
            base = sequence[0]
            if base in extra:
                singles[cp] = extra[base]
                chained += 1
            else:
                singles[cp] = base
                from_decomposition += 1
            if sequence[-1] == YPOGEGRAMMENI:
                continue
            if len(sequence) == 2:
                pairs.add(tuple(sequence))
            elif len(sequence) == 3:
                triples.add(tuple(sequence))
    for triple in triples:
        if triple[:2] not in pairs:
            sys.exit("triple %s starts with no pair" % " ".join("%04X" % c for c in triple))
    counts = {
        "kept letters": len(kept),
        "extra diacritic rows": len(extra),
        "diacritic rows from decompositions": from_decomposition,
        "chained diacritic rows": chained,
    }
    return singles, sorted(pairs), sorted(triples), counts


def check(counts):
    wrong = ["%s: %d, expected %d" % (name, counts[name], expected)
             for name, expected in EXPECTED.items() if counts[name] != expected]
    if wrong:
        sys.exit("tables not written:\n  " + "\n  ".join(wrong))


def hexes(values):
    return ", ".join("0x%04X" % v for v in values)


def rows(lines, per_line):
    out = []
    for start in range(0, len(lines), per_line):
        out.append("    " + " ".join(lines[start:start + per_line]))
    return "\n".join(out)


HEADER = """#pragma once
// {what}
// Generated by tools/gen_folding_tables.py from the Unicode data files; do not edit.
// clang-format off

#include "text/folding_internal.h"

namespace Folding::Tables {{
"""

FOOTER = """
}} // namespace Folding::Tables
"""


def write(directory, name, what, body):
    with open(os.path.join(directory, name), "w", encoding="utf-8") as f:
        f.write(HEADER.format(what=what) + body + FOOTER.format())


def case_header(full, simple):
    full_rows = ["{0x%04X, %d, {%s}}," % (cp, len(m), hexes(m + [0] * (3 - len(m))))
                 for cp, m in sorted(full.items())]
    simple_rows = ["{0x%04X, 0x%04X}," % (cp, m) for cp, m in sorted(simple.items())]
    return ("\n// Full case folding, sorted by code point.\n"
            "inline constexpr FullFoldRow fullFolding[] = {\n%s\n};\n"
            "\n// Simple case folding, sorted by code point.\n"
            "inline constexpr SimpleFoldRow simpleFolding[] = {\n%s\n};\n"
            % (rows(full_rows, 2), rows(simple_rows, 4)))


def mark_runs(pairs, triples):
    """The runs of the combining marks that occur in pairs and triples."""
    marks = sorted({p[1] for p in pairs} | {m for t in triples for m in t[1:]})
    runs = []
    for mark in marks:
        if runs and runs[-1][1] + 1 == mark:
            runs[-1][1] = mark
        else:
            runs.append([mark, mark])
    return runs


def diacritic_header(singles, pairs, triples):
    single_rows = ["{0x%04X, 0x%04X}," % item for item in sorted(singles.items())]
    pair_rows = ["{%s}," % hexes(p) for p in pairs]
    triple_rows = ["{%s}," % hexes(t) for t in triples]
    marks = ["{%s}," % hexes(run) for run in mark_runs(pairs, triples)]
    return ("\n// Single code points and their bare letters, sorted.\n"
            "inline constexpr SimpleFoldRow diacriticSingles[] = {\n%s\n};\n"
            "\n// Letter and mark; a pair folds to its letter. Sorted.\n"
            "inline constexpr DiacriticPair diacriticPairs[] = {\n%s\n};\n"
            "\n// Letter and two marks; a triple folds to its letter. Sorted.\n"
            "inline constexpr DiacriticTriple diacriticTriples[] = {\n%s\n};\n"
            "\n// The combining marks that occur in pairs and triples, as sorted runs.\n"
            "inline constexpr CodePointRun diacriticMarkRuns[] = {\n%s\n};\n"
            % (rows(single_rows, 5), rows(pair_rows, 5), rows(triple_rows, 3), rows(marks, 5)))


def classes_header(whitespace, punctuation):
    def runs(items):
        return rows(["{%s}," % hexes(run) for run in items], 5)
    return ("\n// Whitespace runs, sorted.\n"
            "inline constexpr CodePointRun whitespaceRuns[] = {\n%s\n};\n"
            "\n// Punctuation runs, sorted.\n"
            "inline constexpr CodePointRun punctuationRuns[] = {\n%s\n};\n"
            % (runs(whitespace), runs(punctuation)))


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else UNICODE_DIR
    out = sys.argv[2] if len(sys.argv) > 2 else OUT_DIR
    ages = read_ages(directory)

    def is_old(cp):
        return cp in ages and ages[cp] <= MAX_AGE

    data = read_unicode_data(directory)
    full, simple = case_tables(directory, is_old)
    singles, pairs, triples, counts = diacritic_tables(data, is_old)
    whitespace = parse_ranges(WHITESPACE)
    punctuation = parse_ranges(PUNCTUATION)
    for table in (whitespace, punctuation):
        if table != sorted(table) or any(a[1] + 1 >= b[0] for a, b in zip(table, table[1:])):
            sys.exit("runs overlap, touch or are out of order")
    if sorted(cp for cp in full if cp < 0x80) != list(range(0x41, 0x5B)):
        sys.exit("ASCII case folding is not A-Z alone")

    counts.update({
        "full folding rows": len(full),
        "full folding to one": sum(len(m) == 1 for m in full.values()),
        "full folding to two": sum(len(m) == 2 for m in full.values()),
        "full folding to three": sum(len(m) == 3 for m in full.values()),
        "simple folding rows": len(simple),
        "whitespace code points": sum(b - a + 1 for a, b in whitespace),
        "punctuation code points": sum(b - a + 1 for a, b in punctuation),
        "punctuation runs": len(punctuation),
        "diacritic singles": len(singles),
        "diacritic pairs": len(pairs),
        "diacritic triples": len(triples),
    })
    check(counts)

    write(out, "inc_case_folding.h", "Unicode 5.1.0 case folding (statuses C, F and S).",
          case_header(full, simple))
    write(out, "inc_diacritic_folding.h",
          "Latin, Greek, Cyrillic and Hebrew letters with diacritics and their bare letters.",
          diacritic_header(singles, pairs, triples))
    write(out, "inc_char_classes.h", "The whitespace and punctuation sets.",
          classes_header(whitespace, punctuation))
    for name, value in counts.items():
        print("%s: %d" % (name, value))


if __name__ == "__main__":
    main()
