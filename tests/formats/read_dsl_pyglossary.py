#!/usr/bin/python3
"""Prints what pyglossary's own DSL reader finds in a DSL file, as JSON.

Usage: /usr/bin/python3 read_dsl_pyglossary.py FILE ENCODING
Output: {"name": ..., "indexLanguage": ..., "contentsLanguage": ...,
         "entries": [[headword line, further headword lines...], ...]}
The headword lines are as the file has them, without trailing blanks; only
articles with a body are listed.
Exit code 2 when pyglossary is not installed, 1 when it cannot read the file.
"""

import json
import logging
import sys

try:
    from pyglossary.plugins.dsl import Reader
except ImportError:
    sys.exit(2)


class Collector:
    """The little of a pyglossary glossary that its DSL reader calls."""

    sourceLangName = ""
    targetLangName = ""

    def __init__(self):
        self.info = {}

    def setInfo(self, key, value):
        self.info[key] = value

    def newEntry(self, words, definition, **kwargs):
        return words


def main():
    logging.disable(logging.CRITICAL)
    glossary = Collector()
    reader = Reader(glossary)
    reader._encoding = sys.argv[2]
    try:
        reader.open(sys.argv[1])
        entries = list(reader)
    except Exception:
        sys.exit(1)
    reader.close()
    json.dump({"name": glossary.info.get("name", ""),
               "indexLanguage": glossary.sourceLangName,
               "contentsLanguage": glossary.targetLangName,
               "entries": entries}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
