#pragma once
// Language ids and the built-in table of two-letter language codes.
//
// A language id packs a two-letter ISO 639-1 code into 32 bits: the first
// letter's character code in the low byte, the second's in the next one
// ("en" is 0x6E65); the two upper bytes are zero and 0 means no language.
// Index headers store these ids, so the packing is part of their format.
//
// LangCoder maps English names, file names and codes to ids, and ids to their
// code, English name and flag icon. The table and the global langCoder are
// complete before main() runs and only read afterwards: every operation may
// run on any thread at once. Nothing here throws but std::bad_alloc.

#include <QIcon>
#include <QMap>
#include <QString>
#include <QtGlobal>

#include <string>
#include <utility>

struct LangCode {
    char code[3];     // two lower-case letters, zero-terminated
    char const* lang; // English name in ASCII
};

// 185 rows in code order, then a row with an empty code and name.
extern LangCode const LangCodes[];

// The id of a two-letter code.
inline quint32 code2toInt(char const* code) {
    return quint32(static_cast<unsigned char>(code[0])) |
           (quint32(static_cast<unsigned char>(code[1])) << 8);
}

struct LangStruct {
    int order;    // row in LangCodes, -1 when the id is not in the table
    quint32 code; // the id asked for, known or not
    QIcon icon;   // flag icon; empty when unknown or without a picture
    QString lang; // English name; empty when unknown
};

class LangCoder {
public:
    LangCoder();

    // The two characters of a non-zero id, low byte first, whether the table
    // holds the code or not; a null string for 0.
    static QString intToCode2(quint32 id);

    // The id of the first two characters of `code`, lower-cased; 0 when it
    // has fewer than two. Not checked against the table.
    static quint32 code3toInt(std::string const& code);

    // A code or an English name, as a user or a file gives it: the id of the
    // name when the simplified, lower-cased text is a whole name, else the
    // id of its first two characters (in the table or not); 0 for fewer than
    // two characters.
    static quint32 guessId(QString const& codeOrName);

    // The id of the row whose English name folds to the same key as `name`
    // (so case, diacritics, blanks and punctuation do not matter); 0 when
    // none does.
    static quint32 findIdForLanguage(std::wstring const& name);

    // Source and target languages from a file name such as "eng-rus_big.ifo":
    // two codes of two or three letters joined by a hyphen and bounded by
    // anything but a lower-case ASCII letter (the name's ends included), in
    // the last path component only. (0, 0) when there is no such pair.
    static std::pair<quint32, quint32> findIdsForFilename(QString const& fileName);

    // The flag of a known id from the compiled-in "flags" collection; an
    // empty icon for an unknown id or a code without a picture.
    static QIcon icon(quint32 id);

    // The English name of a known id; empty otherwise.
    static QString decode(quint32 id);

    LangStruct langStruct(quint32 id) const;

private:
    QMap<quint32, int> codeMap; // id to row in LangCodes
};

extern LangCoder langCoder;
