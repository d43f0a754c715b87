#!/usr/bin/python3
"""Writes the small Babylon glossaries of tests/data/bgl.

Run it with /usr/bin/python3 from anywhere: python3 make_bgl_fixtures.py [DIR]
(DIR defaults to tests/data/bgl beside this script's folder). The output is
deterministic, so the checked-in files can be compared with a fresh run.

Layout written (see src/formats/bgl_babylon.cpp): a six-byte header
12 34 00 01 and the big-endian offset of a gzip stream, then the stream, whose
data is a run of blocks, each a byte (type in the low four bits, n in the high
four), n + 1 big-endian length bytes when n < 4 (else the length is n - 4), and
the data.
"""

import os
import struct
import sys
import zlib

# Character-set codes (the byte of a type 0, 26 or 27 block).
LATIN = 0x42
CYRILLIC = 0x44
BIG5 = 0x46

# Language codes.
ENGLISH, FRENCH, GERMAN, RUSSIAN, TRAD_CHINESE, OTHER_BALTIC = 0, 1, 6, 7, 9, 24

# Part-of-speech codes.
NOUN, ADJECTIVE, VERB = 0x30, 0x31, 0x32


def block(kind, data):
    """One block in its shortest form."""
    size = len(data)
    if size < 12:
        return bytes([((size + 4) << 4) | kind]) + data
    for count in range(1, 5):
        if size < 1 << (8 * count):
            return bytes([((count - 1) << 4) | kind]) + size.to_bytes(count, "big") + data
    raise ValueError("block too long")


def raw_block(kind, length, data):
    """A block with a four-byte length that need not match its data."""
    return bytes([0x30 | kind]) + length.to_bytes(4, "big") + data


def prop(code, value):
    return block(3, b"\x00" + bytes([code]) + value)


def language(code, which):
    return block(3, bytes([0, which, 0, 0, 0, code]))


def charset(code, which):
    return prop(which, bytes([code]))


def default_charset(code):
    return block(0, bytes([8, 0, code]))


def entry(headword, definition, alternates=(), kind=1):
    body = bytes([len(headword)]) + headword
    body += struct.pack(">H", len(definition)) + definition
    for alternate in alternates:
        body += bytes([len(alternate)]) + alternate
    return block(kind, body)


def resource(name, body):
    return block(2, bytes([len(name)]) + name + body)


def fields(pos=None, title=None, transcription=None, hidden=None):
    """The trailing fields of a definition, after the 0x14 that opens them."""
    out = b"\x14"
    if pos is not None:
        out += bytes([0x02, pos])
    if title is not None:
        out += bytes([0x18, len(title)]) + title
    if transcription is not None:
        out += bytes([0x50, 0x1B, len(transcription)]) + transcription
    if hidden is not None:
        out += bytes([0x3F + len(hidden), 0x1B]) + hidden
    return out


def png(width, height, rgba):
    """A PNG of one colour."""

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    row = b"\x00" + bytes(rgba) * width
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(row * height, 9)) + chunk(b"IEND", b""))


def gzip_member(data, crc=None):
    """A gzip member with a fixed time stamp, optionally with a false CRC."""
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = packer.compress(data) + packer.flush()
    if crc is None:
        crc = zlib.crc32(data) & 0xFFFFFFFF
    size = 0 if crc == 0 else len(data) & 0xFFFFFFFF
    return (b"\x1f\x8b\x08\x00" + b"\x00" * 4 + b"\x02\xff" + packed +
            struct.pack("<II", crc, size))


def glossary(blocks, crc=None, cut=None, end=True):
    data = b"".join(blocks) + (b"\x04" if end else b"")
    stream = gzip_member(data, crc)
    if cut is not None:
        stream = stream[:cut]
    return b"\x12\x34\x00\x01\x00\x06" + stream


def main_glossary():
    icon = png(16, 32, (200, 30, 30, 255))
    return glossary([
        default_charset(LATIN),
        prop(1, b"Test Glossary"),
        language(ENGLISH, 7),
        language(GERMAN, 8),
        charset(LATIN, 26),
        charset(LATIN, 27),
        prop(11, icon),
        prop(9, b"A description\nof two lines"),
        resource(b"pic.png", png(2, 2, (0, 0, 255, 255))),
        entry(b"bank$1$", b"a financial institution" + fields(pos=NOUN)),
        entry(b"bank$2$", b"the side of a river" + fields(transcription=b"b\xe6nk")),
        entry(b"shore", b"land along the edge of water", [b"bank"]),
        entry(b"  word$2$ ", b"a unit of language"),
        entry(b"apple", b"a round fruit\nred or green" +
              fields(pos=ADJECTIVE, title=b"Apple (fruit)"), [b"apples", b"/note"]),
        entry(b"abc$x$", b"a marker that is no homonym number"),
        resource(b"b.png", png(3, 1, (0, 255, 0, 255))),
        entry(b"picture", b"see <img src=\"\x1epic.png\x1f\">"),
        entry(b"caf\xe9", b"a coffee house", [b"cafe"]),
        entry(b"hidden", b"visible text" + fields(hidden=b"xyz")),
        resource(b"Pic.PNG", png(1, 1, (9, 9, 9, 255))),
        entry(b"New York-City", b"a city", kind=10),
        entry(b"coast", b"where land meets the sea", [b"beach", b"Beach"]),
    ])


def cp1251_glossary():
    name = "рисунок.png".encode("cp1251")
    return glossary([
        prop(1, "Русский словарь".encode("cp1251")),
        language(RUSSIAN, 7),
        language(ENGLISH, 8),
        charset(CYRILLIC, 26),
        charset(CYRILLIC, 27),
        resource(name, png(2, 1, (1, 2, 3, 255))),
        entry("привет".encode("cp1251"), "здравствуй".encode("cp1251") + fields(pos=NOUN)),
        entry("картинка".encode("cp1251"),
              b"<img src=\"\x1e" + name + b"\x1f\">" + "рисунок".encode("cp1251")),
        entry("дом".encode("cp1251"), "жилище".encode("cp1251"),
              ["дома".encode("cp1251")]),
    ])


def big5_glossary():
    return glossary([
        prop(1, "中文詞典".encode("big5")),
        language(TRAD_CHINESE, 7),
        language(ENGLISH, 8),
        charset(BIG5, 26),
        charset(BIG5, 27),
        entry("中文".encode("big5"), "漢語的書面語".encode("big5")),
        entry("電腦".encode("big5"), "計算機".encode("big5"), ["電子計算機".encode("big5")]),
    ])


def nocharset_glossary():
    return glossary([
        prop(1, b"No Charset \xc9dition"),
        language(ENGLISH, 7),
        language(FRENCH, 8),
        entry(b"na\xefve", b"r\xe9sum\xe9 of the na\xefve"),
        entry(b"plain", b"ascii only"),
    ])


def zerocrc_glossary():
    entries = [entry(b"word%04d" % i, b"definition number %d of the zero checksum glossary" % i)
               for i in range(3000)]
    return glossary([prop(1, b"Zero Checksum"), language(OTHER_BALTIC, 7),
                     charset(LATIN, 26), charset(LATIN, 27)] +
                    entries, crc=0)


def damaged_glossaries():
    good = [prop(1, b"Damaged"), entry(b"first", b"the first entry")]
    yield "damaged_length.bgl", glossary(
        good + [raw_block(1, 0xFFFFFFFF, b"\x05never"), entry(b"after", b"unreachable")])
    yield "damaged_blocks.bgl", glossary(good + [
        block(0, b"\x08"),                                  # too short for its code
        block(3, b"\x00"),                                  # property without a code
        block(3, b"\x00\x07\x00"),                          # language without byte 5
        block(3, b"\x00\x1a"),                              # charset without its code
        block(1, b"\x09abc"),                               # headword past the block
        block(1, b"\x03abc\x00"),                           # no room for the length
        block(1, b"\x03abc\x00\x20short"),                  # definition past the block
        block(2, b"\x20pic"),                               # resource name past the block
        block(2, b""),                                      # empty resource
        block(1, b"\x05alter\x00\x03def\x03one\x09tw"),     # second alternate cut short
        entry(b"", b"an empty headword"),
        entry(b"ovr", b"1.\x18\x09Foo", [b"ok"]),           # displayed headword overrun
        entry(b"last", b"the last entry"),
    ])
    whole = glossary(good + [entry(b"entry%03d" % i, b"text %d" % (i * 7919 % 1000))
                             for i in range(300)])
    yield "truncated.bgl", whole[:len(whole) // 2]


def hostile_glossary():
    """A title far too long to show, and definitions whose bytes do not fit
    their code page: each would once print a warning per byte."""
    return glossary([
        prop(1, b"Long Title " * 60),
        charset(LATIN, 26),
        charset(BIG5, 27),
    ] + [entry(b"bad%d" % i, b"text " + b"\xff" * 200) for i in range(3)] + [
        entry(b"good", b"plain text"),
    ])


def fixtures():
    yield "glossary.bgl", main_glossary()
    yield "empty.bgl", glossary([prop(1, b"Nothing Inside")])
    yield "cp1251.bgl", cp1251_glossary()
    yield "big5.bgl", big5_glossary()
    yield "nocharset.bgl", nocharset_glossary()
    yield "zerocrc.bgl", zerocrc_glossary()
    yield "hostile.bgl", hostile_glossary()
    yield from damaged_glossaries()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "bgl")
    os.makedirs(out, exist_ok=True)
    for name, data in fixtures():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
