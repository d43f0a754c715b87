#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/NAME/: small
inputs in each target's own input form, made from the test fixtures
(tests/data) and from small dictionaries written here. Run it again only to
change the seeds; libFuzzer grows its working corpus from them."""

import gzip
import os
import shutil
import struct
import subprocess
import tempfile
import wave
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "tests", "data")
SEPARATOR = b"\n#####\n"


def damage(*changes):
    """Changes to the index files, as the back-end targets read them after
    their last section: (kind, position, value) each."""
    return b"".join(struct.pack("<BHB", kind, position, value)
                    for kind, position, value in changes)


def corpus(name):
    folder = os.path.join(HERE, "corpus", name)
    os.makedirs(folder, exist_ok=True)
    return folder


def write(name, seed, content):
    with open(os.path.join(corpus(name), seed), "wb") as f:
        f.write(content)


def fixture(*path):
    with open(os.path.join(DATA, *path), "rb") as f:
        return f.read()


def dictzip(data, chunk_length, name=None, comment=None, header_crc=False):
    """A dictzip file of `data` in chunks of `chunk_length` bytes."""
    stream = zlib.compressobj(9, zlib.DEFLATED, -15)
    pieces = [data[i:i + chunk_length] for i in range(0, len(data), chunk_length)] or [b""]
    chunks = []
    for i, piece in enumerate(pieces):
        last = i == len(pieces) - 1
        chunks.append(stream.compress(piece) +
                      stream.flush(zlib.Z_FINISH if last else zlib.Z_FULL_FLUSH))
    flags = 0x04 | (0x08 if name else 0) | (0x10 if comment else 0) | (0x02 if header_crc else 0)
    extra = b"RA" + struct.pack("<HHHH", 6 + 2 * len(chunks), 1, chunk_length, len(chunks))
    extra += b"".join(struct.pack("<H", len(c)) for c in chunks)
    head = b"\x1f\x8b\x08" + bytes([flags]) + struct.pack("<I", 0) + b"\x02\x03"
    head += struct.pack("<H", len(extra)) + extra
    if name:
        head += name + b"\0"
    if comment:
        head += comment + b"\0"
    if header_crc:
        head += struct.pack("<H", zlib.crc32(head) & 0xFFFF)
    trailer = struct.pack("<II", zlib.crc32(data), len(data))
    return head + b"".join(chunks) + trailer


TEXT = b"".join(b"Line %d of the text, with some words to read back.\n" % i for i in range(12))


def dictzip_seeds():
    def ranges(*pairs):
        pairs = list(pairs) + [(0, 0)] * (8 - len(pairs))
        return b"".join(struct.pack("<II", start, size) for start, size in pairs)

    common = ranges((0, 16), (60, 10), (63, 2), (100, 200), (0, len(TEXT)), (len(TEXT) - 1, 1),
                    (len(TEXT), 1), (0xFFFFFFF0, 0x20))
    write("dictzip", "plain", common + TEXT)
    write("dictzip", "chunks", common + dictzip(TEXT, 64))
    write("dictzip", "fields", common + dictzip(TEXT[:300], 100, b"text.txt", b"a comment", True))
    write("dictzip", "sample", ranges((0, 12), (8, 40), (190, 20)) + fixture("dictd", "sample.dict.dz"))
    write("dictzip", "gzip", common + gzip.compress(TEXT, mtime=0))


def chunked_storage_seeds():
    def store(lead, blocks, changes=(), addresses=()):
        out = bytes([lead, len(blocks)])
        out += b"".join(struct.pack("<HB", size, seed) for size, seed in blocks)
        out += bytes([len(changes)])
        out += b"".join(struct.pack("<BIB", kind, position, value)
                        for kind, position, value in changes)
        out += b"".join(struct.pack("<I", a) for a in addresses)
        return out

    write("chunkedstorage", "small", store(0, [(10, 1), (0, 2), (300, 3)]))
    write("chunkedstorage", "two_chunks", store(7, [(40000, 4), (30000, 5), (100, 6)]))
    write("chunkedstorage", "damaged",
          store(0, [(50, 1), (60, 2)], [(0, 4100, 0xFF), (1, 4120, 0), (3, 4097, 1)]))
    write("chunkedstorage", "table", store(3, [(20, 9)], [(2, 0, 0), (0, 3, 200)],
                                           [0x10000, 0xFFFF, 25]))


def btree_seeds():
    vocabulary = ["New York-City", "walk", "walked", "walking", "walkietalkie", "Cafe", "CAFE",
                  "Café", "Le Cafe", "-word", "zebra", "Straße", "東京", "a b c"]
    many = ["word%03d" % i for i in range(150)] + ["alpha beta %d" % i for i in range(20)]

    def tree(words, changes=()):
        out = "\n".join(words).encode("utf-8") + b"\0"
        return out + b"".join(struct.pack("<BHB", kind, position, value)
                              for kind, position, value in changes)

    write("btree", "vocabulary", tree(vocabulary))
    write("btree", "internal", tree(many))
    write("btree", "file_bytes", tree(vocabulary, [(0, 20, 0xFF), (1, 30, 0)]))
    write("btree", "node_bytes", tree(vocabulary, [(0x80, 0, 1), (0x80, 9, 0x41)]))
    write("btree", "internal_nodes", tree(many, [(0x81, 4, 0), (0x85, 300, 0), (0x7D, 3, 0)]))
    write("btree", "cut", tree(many, [(0x7F, 900, 0)]))
    write("btree", "empty", tree([]))


def stardict(words, synonyms=(), sametypesequence="m", compress_idx=False, dz=False,
             extra_ifo=""):
    """Sections of a StarDict dictionary: (headword, article bytes) pairs and
    (synonym, headword number) pairs."""
    data = b""
    idx = b""
    for word, article in words:
        idx += word.encode("utf-8") + b"\0" + struct.pack(">II", len(data), len(article))
        data += article
    syn = b"".join(s.encode("utf-8") + b"\0" + struct.pack(">I", n) for s, n in synonyms)
    ifo = ("StarDict's dict ifo file\nversion=2.4.2\nbookname=Fuzz dictionary\n"
           "wordcount=%d\nidxfilesize=%d\n" % (len(words), len(idx)))
    if synonyms:
        ifo += "synwordcount=%d\n" % len(synonyms)
    if sametypesequence:
        ifo += "sametypesequence=%s\n" % sametypesequence
    ifo += extra_ifo
    parts = [ifo.encode("utf-8"), gzip.compress(idx, mtime=0) if compress_idx else idx,
             dictzip(data, 64) if dz else data]
    if synonyms:
        parts.append(syn)
    return SEPARATOR.join(parts)


def stardict_seeds():
    simple = [("apple", b"A fruit."), ("Apple", b"A company."), ("banana", b"Yellow."),
              ("cherry tree", b"A tree.")]
    write("stardict", "simple", stardict(simple))
    write("stardict", "synonyms", stardict(simple, [("pomme", 0), ("fruit", 2), ("tree", 3)]))
    write("stardict", "compressed", stardict(simple, compress_idx=True, dz=True))
    typed = [("x", b"m" + b"plain text\0" + b"h<b>html</b>\0" + b"W" + struct.pack(">I", 3) + b"wav"),
             ("y", b"x<k>key</k><c c=\"red\">red</c>\0t'trans\0")]
    write("stardict", "typed", stardict(typed, sametypesequence=None))
    two_fields = [("word", b"first field\0<i>second</i>")]
    write("stardict", "sametype", stardict(two_fields, sametypesequence="mh"))
    blobs = [("pic", struct.pack(">I", 4) + b"\x89PNG" + b"caption")]
    write("stardict", "blob_fields", stardict(blobs, sametypesequence="Pm"))
    # Index header: book name size at 28, chunk table offset at 8, B-tree
    # root at 16; the chunk store follows the header and the book name.
    write("stardict", "damaged_header", stardict(simple) + SEPARATOR + SEPARATOR +
          damage((0, 28, 0x40), (0, 8, 0x10)))
    write("stardict", "damaged_store", stardict(simple) + SEPARATOR + SEPARATOR +
          damage((0, 70, 0xFF), (2, 4150, 0), (0, 16, 0x30)))
    write("stardict", "damaged_synonyms",
          stardict(simple, [("pomme", 0), ("fruit", 2)]) + SEPARATOR +
          damage((1, 4300, 0), (3, 4200, 7)))


def xdxf2html_seeds():
    write("xdxf2html", "article",
          "<k>house</k>\n <tr>ha\u028as</tr>\n<abr>n.</abr> <c c=\"green\">(pl. houses)</c>\n"
          " 1. <dtrn>Haus</dtrn> <co>(building)</co>\n  <ex>a big house</ex>\n"
          " <i>see</i> <kref>home</kref>, <rref>house.wav</rref>\n".encode())
    write("xdxf2html", "markup",
          b"a &amp; b <nu z='1' a=\"&quot;\">x<![CDATA[ <y> ]]></nu><!-- c --><?p d?>"
          b"<k>a<k>b</k></k><kref class='old' href='x'>p<b>q</b></kref>&#160;\r\n <c>d</c>")
    write("xdxf2html", "prefixed", b"<p:k xmlns:p='u' a:b=\"1\" a6:2=''>x<kref x:y='z'>w</kref></p:k>")
    write("xdxf2html", "malformed", b"<k>a & b</ex><!DOCTYPE x>&nbsp;")
    write("xdxf2html", "deep", b"<kref>" * 40 + b"\n  word" + b"</kref>" * 40)
    write("xdxf2html", "crowded",
          b"<nu" + b"".join(b" a%d=\"\"" % i for i in range(70)) + b">x</nu>")


def dictd_seeds():
    index = fixture("dictd", "sample.index")
    write("dictd", "sample", index + SEPARATOR + fixture("dictd", "sample.dict.dz"))
    text = b"apple\n  A fruit.\nbanana\n  Yellow.\n"
    write("dictd", "plain", b"apple\tA\tR\nbanana\tR\tR\nbad line\n" + SEPARATOR + text)
    write("dictd", "long_numbers", b"apple\tAAAAAAB\t////////\n" + SEPARATOR + text)
    # Index header: B-tree root at 16; the tree follows the 28-byte header.
    write("dictd", "damaged_index", index + SEPARATOR + fixture("dictd", "sample.dict.dz") +
          SEPARATOR + damage((0, 16, 0x1D), (0, 40, 0xFF), (1, 300, 0)))


def bgl_seeds():
    for name in sorted(os.listdir(os.path.join(DATA, "bgl"))):
        if name.endswith(".bgl"):
            shutil.copy(os.path.join(DATA, "bgl", name), corpus("bgl_babylon"))
            shutil.copy(os.path.join(DATA, "bgl", name), corpus("bgl"))
    # Index header: resource list offset at 36 and count at 40, icon size at
    # 56, title length at 60.
    glossary = fixture("bgl", "glossary.bgl")
    write("bgl", "damaged_resources", glossary + SEPARATOR +
          damage((0, 36, 0x40), (0, 41, 0x7F), (0, 56, 0x09)))
    write("bgl", "damaged_title", glossary + SEPARATOR + damage((0, 60, 0xF0), (1, 700, 0)))


def crash(name, seed, content):
    """A regression input of fuzz/crashes/NAME."""
    folder = os.path.join(HERE, "crashes", name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, seed), "wb") as f:
        f.write(content)


def hostile_seeds():
    """Small forms of the hostile files that once hung the readers, exhausted
    memory, flooded the output or showed wrong articles."""
    long_headword = "a b " * 16384 + "end"
    crash("stardict", "long_headword",
          stardict([(long_headword, b"long"), ("apple", b"A fruit.")],
                   [(long_headword.replace("a", "c"), 0)]))
    crash("stardict", "headword_not_utf8",
          stardict([("apple", b"A fruit.")]).replace(b"apple\0", b"ap\xffle\0", 1))
    nested = b"<kref>" * 900 + b"<k>" + b"word " * 20000 + b"</k>" + b"</kref>" * 900
    crash("stardict", "nested_links", stardict([("x", nested)], sametypesequence="x"))
    text = b"apple\n  A fruit.\nbanana\n  Yellow.\n"
    crash("dictd", "long_line",
          b"x" * 20000 + b"tail\tA\tR\napple\tA\tR\n" + SEPARATOR + text)
    crash("dictd", "long_headword", ("a b " * 4000).encode() + b"\tA\tR\n" + SEPARATOR + text)
    crash("dictd", "headword_not_utf8", b"ap\xffle\tA\tR\nbanana\tR\tR\n" + SEPARATOR + text)
    sound = dictzip(TEXT, 64)
    no_ranges = struct.pack("<16I", *([0, 40] * 8))
    crash("dictzip", "chunk_length_lies", no_ranges + sound.replace(
        struct.pack("<HH", 64, (len(TEXT) + 63) // 64), struct.pack("<HH", 100, (len(TEXT) + 63) // 64), 1))
    crash("dictzip", "chunks_short_of_the_file",
          no_ranges + sound[:-8] + b"\0" * 300 + sound[-8:])


def lsa_entry(name, offset, length, first, two_byte_marker=False):
    """One entry of an LSA archive's table; the first states no offset."""
    entry = name.encode("utf-16-le") + b"\x0d\x00\x0a\x00"
    entry += b"\x00\xff" if two_byte_marker else b"\xff"
    if not first:
        entry += struct.pack("<I", offset) + b"\xff"
    return entry + struct.pack("<I", length)


def lsa(entries, stream):
    """An LSA archive: (name, offset, length[, two-byte marker]) entries, then
    the stream."""
    table = b"".join(lsa_entry(*entry[:3], i == 0, *entry[3:]) for i, entry in enumerate(entries))
    return b"L\x009\x00S\x00A\x00\xff" + struct.pack("<I", len(entries)) + table + stream


def speech(words, channels=1):
    """The words spoken by espeak-ng one after another, encoded by oggenc at
    8 kHz and its lowest quality: (Ogg bytes, [(word, offset, length)])."""
    with tempfile.TemporaryDirectory() as folder:
        pcm, entries = b"", []
        for word in words:
            path = os.path.join(folder, word + ".wav")
            subprocess.run(["espeak-ng", "-w", path, word], check=True)
            with wave.open(path) as spoken:
                rate = spoken.getframerate()
                frames = spoken.readframes(spoken.getnframes())
            entries.append((word, len(pcm) // 2, len(frames) // 2))
            pcm += frames
        if channels == 2:
            pcm = b"".join(pcm[i:i + 2] * 2 for i in range(0, len(pcm), 2))
        raw = os.path.join(folder, "speech.raw")
        with open(raw, "wb") as f:
            f.write(pcm)
        ogg = os.path.join(folder, "speech.ogg")
        subprocess.run(["oggenc", "-Q", "--serial", "1", "-r", "-B", "16", "-C", str(channels),
                        "-R", str(rate), "--resample", "8000", "-q", "-1", "-o", ogg, raw],
                       check=True)
        with open(ogg, "rb") as f:
            stream = f.read()
    # The offsets and lengths are those of the resampled stream; a length
    # counts the samples of every channel.
    scale = 8000 / rate
    return stream, [(word, round(offset * scale), round(length * scale) * channels)
                    for word, offset, length in entries]


def lsa_seeds():
    stream, entries = speech(["hello", "world", "pear"])
    hello, world, pear = entries
    write("lsa", "speech", lsa([hello, world + (True,), pear], stream))
    write("lsa", "names", lsa([("Hello.WAV",) + hello[1:], ("New York",) + world[1:],
                               ("hello",) + pear[1:] + (True,)], stream))
    write("lsa", "lengths", lsa([(hello[0], 0, 0xFFFFFFFF), (world[0], pear[1], pear[2] + 1),
                                 (pear[0], 0x7FFFFFFF, 1)], stream))
    write("lsa", "fake_stream", lsa([hello, world], b"OggS\x00\x02 not Vorbis"))
    # Names with zero characters, one of them nothing else before it.
    write("lsa", "zero_names", lsa([("hel\0lo",) + hello[1:], ("\0world",) + world[1:],
                                    ("pear\0.wav",) + pear[1:]], stream))
    # Sounds longer than what the stream holds after their start: by far,
    # and by a few samples.
    write("lsa", "past_the_stream", lsa([(hello[0], 0, hello[2]), (world[0], world[1], 40000),
                                         (pear[0], pear[1], pear[2] + 3)], stream))
    # Index header: sounds count at 8, Vorbis offset at 12, B-tree root at 20.
    write("lsa", "damaged_index", lsa([hello, world, pear], stream) + SEPARATOR +
          damage((0, 12, 0x30), (0, 9, 0x7F), (0, 20, 0x18)))
    stereo, entries = speech(["seven", "eight"], channels=2)
    write("lsa", "stereo", lsa(entries, stereo))


def config_seeds():
    for name in ("default.xml", "filled.xml"):
        shutil.copy(os.path.join(DATA, "config", name), corpus("config"))
    write("config", "legacy",
          b"<config><preferences><mainWindowHotkey>Ctrl+Alt+X</mainWindowHotkey>"
          b"<proxyserver enabled=\"1\"><host>proxy</host><password>secret</password>"
          b"</proxyserver><zoomFactor>1.2345678</zoomFactor></preferences>"
          b"<groups><group name=\"no id\"><dictionary>x</dictionary></group></groups>"
          b"<lastPopupWidth>-3</lastPopupWidth><lastPopupHeight>4</lastPopupHeight>"
          b"<timeForNewReleaseCheck>2020-01-02T03:04:05+02:00</timeForNewReleaseCheck>"
          b"<mainWindowState>AAEC=</mainWindowState></config>")
    write("config", "characters",
          b"<config><paths><path recursive=\"1\">a\tb\r\nc&#13;d</path></paths>"
          b"<skippedRelease><![CDATA[<x>]]></skippedRelease></config>")


def dsl_seeds():
    """The scanner's input is a form byte and the file; the parser's a form
    byte and an article body (see dsl_scanner.cpp and dsl_dom.cpp)."""
    for name in ("sample-utf8.dsl", "sample-utf16le.dsl", "sample-utf16be.dsl",
                 "sample-1250.dsl", "sample-1251.dsl", "sample-1252.dsl", "sample_abrv.dsl"):
        write("dsl_scanner", name, b"\0" + fixture("dsl", name))
    text = fixture("dsl", "sample.txt")
    write("dsl_scanner", "bom-added", b"\3" + text)
    write("dsl_scanner", "latin-added", b"\4" + text.decode("utf-8").encode("cp1252"))
    write("dsl_scanner", "gzip", b"\7" + b"\xef\xbb\xbf" + text)
    write("dsl_scanner", "line-ends", b"\1" + "#NAME \"x\"\r\n\r\nw\r\r\n b\r".encode("utf-16-le") + b"A")
    write("dsl_scanner", "undefined", b"\4#NAME \"\x81\"\n\nw(a)(b)\n \x8d\n")

    bodies = [line[1:] for line in text.decode("utf-8").split("\n") if line.startswith("\t")]
    write("dsl_dom", "sample", b"\0" + "\n".join(bodies).encode("utf-8"))
    write("dsl_dom", "wide", b"\1" + "\n".join(bodies).encode("utf-32-le"))
    write("dsl_dom", "misnested", b"\0[b]a[i]b[u]c[/b]d[/u]e[/i][c red][b]x[/c]y[/b][m1]a[m2]b[/m]")
    write("dsl_dom", "cut-off", b"\0x[/i]y[t]1'0[/t]<<a>b>>a{{n}o}}b\\ c[c  darkred ]x[/c]<<ab")
    write("dsl_dom", "deep", b"\0" + b"[i]" * 120 + b"x" + b"[/i]" * 60)


def dsl_dictionary_seeds():
    """Data file, abbreviation file, resource archive and index damage (see
    dsl.cpp)."""
    import io
    import zipfile

    def archive(entries):
        data = io.BytesIO()
        with zipfile.ZipFile(data, "w") as z:
            for name, content in entries:
                z.writestr(name, content)
        return data.getvalue()

    resources = archive([("apple.wav", b"RIFF...."), ("Pic.PNG", b"\x89PNG"), ("sub/", b""),
                         ("Sub/A.OGG", b"OggS"), ("../fuzz.dsl", b"odd")])
    abbreviations = fixture("dsl", "sample_abrv.dsl")
    for name in ("sample-utf8.dsl", "sample-1251.dsl"):
        write("dsl", name, SEPARATOR.join([fixture("dsl", name), abbreviations, resources]))
    # Index header: chunk table at 12, abbreviation block at 20, B-tree root at 28.
    write("dsl", "damaged", SEPARATOR.join([fixture("dsl", "sample-utf16le.dsl"), abbreviations,
                                            b"", damage((0, 12, 0x30), (0, 20, 0x09),
                                                        (0, 28, 0x40), (1, 200, 0))]))
    mini = ("#NAME \"Mini\"\n\n{the }c(a)t\n~s\n  [b]~[/b] [p]n.[/p] [s]a.wav[/s]\n"
            "  [url]javascript:x[/url] <<cat>>\n\n  garbage\nx(y\n").encode("utf-8")
    write("dsl", "mini", b"\xef\xbb\xbf" + mini)
def dsl_hostile_seeds():
    """Small forms of the hostile DSL files that once damaged an index, lost
    a dictionary's resources or cost time and memory out of all proportion:
    zero characters and UTF-8 forms past U+10FFFF in headwords, a line of
    unmatched parentheses, lines past the length that is read, and an
    archive as Python's zipfile writes it, with an entry that states more
    than it holds."""
    import io
    import zipfile

    def entry(name, mode):
        info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
        info.create_system = 3
        info.external_attr = mode << 16
        return info

    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(entry("a.wav", 0o600), b"RIFF....")
        z.writestr(entry("pic.png", 0o120777), b"a.wav")
        z.writestr(entry("x.txt", 0o100644), b"x")
    overstated = bytearray(data.getvalue())
    central = overstated.find(b"PK\x01\x02")
    struct.pack_into("<I", overstated, 22, 250 << 20)
    struct.pack_into("<I", overstated, central + 24, 250 << 20)

    bom = b"\xef\xbb\xbf"
    head = b'#NAME "Hostile"\n\n'
    articles = {
        "zero_headword": bom + head + b"apple\n  a\nba\0na\n  [s]a.wav[/s]\nche\\\0rry\n  c\n",
        "zero_headword_utf16": b"\xff\xfe" + (
            '#NAME "Hostile"\n\napple\n  a\nba\0na\n  b\n').encode("utf-16-le"),
        "past_unicode": bom + head + b"apple\n  a\nb\xf8\x88\x80\x80\x80c\n  [b]\xfd\xbf\xbf\xbf\xbf\xbf[/b]\n"
                        b"\xf4\x90\x80\x80\n  d\n",
        "unmatched_parentheses": head + b"y" + b"(" * 5000 + b"\n  [s]pic.png[/s]\n",
        "long_lines": b'#NAME "' + b"n" * 5000 + b'\n\n' + b"h" * 5000 + b"\n  " + b"b" * 5000 +
                      b"\n(" + b"o" * 5000 + b")x\n  ~\n",
    }
    for name, article in articles.items():
        write("dsl", name, SEPARATOR.join([article, b"", bytes(overstated)]))
    write("dsl", "long_abbreviation", SEPARATOR.join(
        [head + b"w\n  [p]n.[/p]\n", head + b"n.\n  " + b"noun " * 1000 + b"\n", b""]))

    # The scanner's form byte: the encoding in its low three bits, the length
    # the second scanner cuts lines to above them.
    write("dsl_scanner", "zero_characters", bytes([3 + 8 * 4]) + b"a\0b\n \0\n\0\n")
    write("dsl_scanner", "past_unicode", bytes([3 + 8 * 2]) +
          b"\xf8\x88\x80\x80\x80\n\xfd\xbf\xbf\xbf\xbf\xbf\r\n\xf4\x90\x80\x80\r")
    write("dsl_scanner", "long_header", bytes([0 + 8 * 7]) + b'#NAME "' + b"n" * 5000 +
          b'\n#INDEX_LANGUAGE "' + b"e" * 5000 + b'"\n\nw\n')
    write("dsl_scanner", "cut_lines", bytes([1 + 8 * 3]) +
          "abcd\r\nabc\r\nab\r\r\n\r".encode("utf-16-le"))
    write("dsl_dom", "long_text", b"\0" + b"x" * 5000 + b"[b]" + b"y" * 5000 + b"[/b]\\" +
          b"z" * 100 + b"[t]" + b"1" * 100 + b"[/t]<<" + b"r" * 100 + b">>")


WIKI_PAGE = (
    '<div class="mw-parser-output"><table class="infobox" style="width:22em">'
    '<tr><th colspan="2">Apple</th></tr><tr><td><a href="/wiki/File:Apple_tree.jpg" '
    'class="mw-file-description"><img src="//upload.example/thumb/a.jpg" '
    'srcset="//upload.example/b.jpg 1.5x, //upload.example/c.jpg 2x" width="220"></a>'
    '</td></tr></table><p>An <b>apple</b> is the fruit of the <a href="/wiki/Malus_domestica" '
    'title="Malus domestica">apple tree</a><sup id="cite_ref-1" class="reference">'
    '<a href="#cite_note-1">[1]</a></sup>.</p><h2><span class="mw-headline" id="See_also">'
    'See also</span><span class="mw-editsection"><a href="/w/index.php?title=Apple&amp;'
    'action=edit&amp;section=1">edit</a></span></h2><ul><li><a href="/wiki/Help:Some_topic">'
    'Help</a></li><li><a href="/wiki/Some_page#Some_section">S</a></li></ul>'
    '<!-- NewPP limit report --></div>')

HOSTILE_PAGE = (
    '<p onclick="x()">a<script>alert(1)</script><iframe src="lxlookup://localhost/"></iframe>'
    '<a href="javascript:alert(1)">j</a><a href=" jav&#x61;script:x">k</a>'
    '<img src=x onerror=alert(1)><object data="x"><embed src="y"></object>'
    '<form action="bres://x/"><input name="q"></form><meta http-equiv="refresh">'
    '<base href="qrcx://x/"><link rel="stylesheet" href="x.css">'
    '<span style="background:url(bres://x/a.png)">s</span><svg><script>x</script></svg>'
    '<noscript><p title="</noscript><img src=x onerror=y>"></noscript>'
    '<div><b>unclosed<i>tags</div></div></span>')


def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def parse_answer(html, revid="7"):
    return ('<?xml version="1.0"?><api><parse title="T" pageid="3" revid="%s">'
            '<text xml:space="preserve">%s</text></parse></api>' % (revid, xml_text(html))).encode()


def all_pages(*titles):
    pages = "".join('<p pageid="1" ns="0" title="%s" />' % t for t in titles)
    return ('<?xml version="1.0"?><api><query><allpages>%s</allpages></query></api>'
            % pages).encode()


def mediawiki_seeds():
    """A flag byte, then the allpages answer and the three parse answers."""
    def seed(name, flags, *answers):
        write("mediawiki", name, bytes([flags]) + SEPARATOR.join(answers))
    seed("ordinary", 0, all_pages("Apple", "Apple pie", "Apricot"), parse_answer(WIKI_PAGE),
         parse_answer("<p>alt one</p>"), parse_answer("<p>alt two</p>"))
    seed("reversed", 5, all_pages("Ёж"), parse_answer(WIKI_PAGE), parse_answer("<b>x</b>"),
         parse_answer(HOSTILE_PAGE))
    seed("missing", 2, b"<api><query/></api>", parse_answer("gone", "0"),
         b"<api><error code=\"missingtitle\"/></api>", b"<api><parse revid=\"5\"/></api>")
    seed("failures", 0x08 | 0x20 | 0x40, all_pages("x"), parse_answer("a"), parse_answer("b"),
         parse_answer("c"))
    seed("malformed", 0x81, b"<api><query><allpages><p title=", b"<api><parse>",
         parse_answer(HOSTILE_PAGE), b"not xml")


def htmlsanitizer_seeds():
    write("htmlsanitizer", "wiki", WIKI_PAGE.encode())
    write("htmlsanitizer", "hostile", HOSTILE_PAGE.encode())
    write("htmlsanitizer", "references",
          b'<a href="&#106;avascript:x" title=\'a"b\'>&eacute; &amp; &#0; & &#x110000;</a>'
          b'<img srcset="a.png 2x,, b,c.png" src="  //u.example/x.png ">'
          b'<td nowrap colspan=2 ONCLICK=x>c</td><!--><!---><![CDATA[<x>]]></x y z')


def main():
    config_seeds()
    dictzip_seeds()
    chunked_storage_seeds()
    btree_seeds()
    stardict_seeds()
    xdxf2html_seeds()
    dictd_seeds()
    bgl_seeds()
    dsl_seeds()
    dsl_dictionary_seeds()
    dsl_hostile_seeds()
    hostile_seeds()
    lsa_seeds()
    mediawiki_seeds()
    htmlsanitizer_seeds()


if __name__ == "__main__":
    main()
