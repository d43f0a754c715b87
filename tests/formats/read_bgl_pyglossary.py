#!/usr/bin/python3
"""Prints what pyglossary's own Babylon reader finds in a glossary, as JSON.

Usage: /usr/bin/python3 read_bgl_pyglossary.py FILE.bgl
Output: {"entries": [{"words": [headword, alternates...], "definition": ...}],
         "resources": [{"name": ..., "size": ...}]}
Exit code 2 when pyglossary is not installed, 1 when it cannot read the file.
"""

import json
import logging
import sys

try:
    from pyglossary.plugins.babylon_bgl.bgl_reader import BglReader
except ImportError:
    sys.exit(2)


class Entry:
    def __init__(self, words, definition):
        self.words = words
        self.definition = definition


class Resource:
    def __init__(self, name, data):
        self.name = name
        self.data = data


class Collector:
    """The little of a pyglossary glossary that its Babylon reader calls."""

    sourceLangName = ""
    targetLangName = ""

    def setInfo(self, key, value):
        pass

    def newEntry(self, words, definition, **kwargs):
        return Entry(words, definition)

    def newDataEntry(self, name, data):
        return Resource(name, data)


def main():
    logging.disable(logging.CRITICAL)
    reader = BglReader(Collector())
    if not reader.open(sys.argv[1]):
        sys.exit(1)
    entries, resources = [], []
    for item in reader:
        if isinstance(item, Entry):
            entries.append({"words": item.words, "definition": item.definition})
        elif isinstance(item, Resource):
            resources.append({"name": item.name, "size": len(item.data)})
    reader.close()
    json.dump({"entries": entries, "resources": resources}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
