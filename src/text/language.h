#pragma once
// Language names for display: the name of a language id (see
// text/langcoder.h) in the user's interface language or in English.
//
// The names are built once, on the first call, from the table of language
// codes, translated in the context "Language" by the translators installed at
// that moment; later changes of translators do not change them. Safe to call
// from any thread: concurrent first callers wait for one build.

#include <QString>
#include <QtGlobal>

namespace Language {

// The translated name; empty for 0 and for ids not in the table.
QString localizedNameForId(quint32 id);

// The English name; empty for 0 and for ids not in the table.
QString englishNameForId(quint32 id);

} // namespace Language
