#!/bin/sh
# Derives the encoded copies of the hand-written sample dictionary
# (sample.txt, UTF-8) and its abbreviations (sample_abrv.txt) beside this
# script: UTF-8 with a byte-order mark, UTF-16LE and UTF-16BE with one, the
# three 8-bit code pages (each naming itself in "#SOURCE_CODE_PAGE"), a
# dictzip'd copy and a plain-gzip copy of the UTF-16LE one. Needs iconv,
# dictzip and gzip. Run it again only to change the sample.
set -eu
cd "$(dirname "$0")"

utf8_bom='\357\273\277'
utf16le_bom='\377\376'
utf16be_bom='\376\377'

{ printf "$utf8_bom"; cat sample.txt; } > sample-utf8.dsl
{ printf "$utf16le_bom"; iconv -f UTF-8 -t UTF-16LE sample.txt; } > sample-utf16le.dsl
{ printf "$utf16be_bom"; iconv -f UTF-8 -t UTF-16BE sample.txt; } > sample-utf16be.dsl
{ printf "$utf16le_bom"; iconv -f UTF-8 -t UTF-16LE sample_abrv.txt; } > sample_abrv.dsl

for page in 1250:EasternEuropean 1251:Cyrillic 1252:Latin; do
    number=${page%%:*}
    name=${page#*:}
    sed "1a #SOURCE_CODE_PAGE\t\"$name\"" sample.txt |
        iconv -f UTF-8 -t "WINDOWS-$number" > "sample-$number.dsl"
done

cp sample-utf16le.dsl sample-dictzip.dsl
rm -f sample-dictzip.dsl.dz
dictzip sample-dictzip.dsl
gzip -n -c sample-utf16le.dsl > sample-gzip.dsl.dz

# A resource archive as Python's zipfile writes it: files handed over as
# bytes get bare permissions (0600) and no file type in their Unix mode; the
# folder, link and FIFO entries carry their types. Needs python3.
python3 - <<'PYTHON'
import zipfile

def entry(name, mode):
    info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
    info.create_system = 3  # Unix
    info.external_attr = mode << 16
    return info

with zipfile.ZipFile("python-zipfile.zip", "w") as archive:
    archive.writestr(entry("plain.wav", 0o600), b"RIFF plain")
    archive.writestr(entry("Picture.png", 0o100644), b"PNG regular")
    archive.writestr(entry("dir/", 0o40755), b"")
    archive.writestr(entry("link.wav", 0o120777), b"plain.wav")
    archive.writestr(entry("fifo.wav", 0o10644), b"")
PYTHON
