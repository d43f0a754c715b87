#!/usr/bin/python3
"""Writes the small dictd database sample.index + sample.dict.dz beside this
script: articles that show case variants, several lines sharing one data
range, a zero byte inside an article and text that needs HTML escaping.
Needs the dictzip tool. Run it again only to change the sample."""

import os
import subprocess

ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def base64_number(value):
    digits = ""
    while True:
        digits = ALPHABET[value % 64] + digits
        value //= 64
        if value == 0:
            return digits


# (headwords of the article's lines, article text)
ARTICLES = [
    (["apple"], "apple\n  A fruit, <round> & \"red\".\n"),
    (["Apple"], "Apple\n\tA company.\n"),
    (["New York"], "New York\n  A city.\n  Also a state.\n"),
    (["pear", "pear"], "pear\n  Another fruit.\n"),
    (["zero"], "zero\n  before\0after\n"),
    (["alpha"], "alpha\n  First letter.\n"),
    (["beta"], "beta\n  Second letter.\n"),
    (["Straße"], "Straße\n  Road.\n"),
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = b""
    lines = []
    for headwords, text in ARTICLES:
        body = text.encode("utf-8")
        for headword in headwords:
            lines.append(b"%s\t%s\t%s\n" % (headword.encode("utf-8"),
                                           base64_number(len(data)).encode(),
                                           base64_number(len(body)).encode()))
        data += body
    with open(os.path.join(here, "sample.index"), "wb") as f:
        f.writelines(lines)
    plain = os.path.join(here, "sample.dict")
    with open(plain, "wb") as f:
        f.write(data)
    subprocess.run(["dictzip", "-f", plain], check=True)


if __name__ == "__main__":
    main()
