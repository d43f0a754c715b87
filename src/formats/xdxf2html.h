#pragma once
// XDXF article markup turned into HTML.
//
// XDXF is the small XML vocabulary that StarDict fields of type x are written
// in (headword, example, abbreviation, translation, comment, transcription,
// cross-reference, colour). Xdxf2Html::convert keeps the field's line
// structure, wraps it in a <div class="sdct_x"> block and renames the XDXF
// elements to HTML elements of the xdxf_* CSS classes; cross-references
// become bword:// links that look their text up in the same group.
//
// A pure function: safe to call from several threads at once, throws nothing
// but std::bad_alloc. Its time grows with the field's size and its memory is
// a small multiple of it, whatever the field's shape; a field whose
// elements nest 1000 deep or more, or with an element of more than 64
// attributes, is treated as one that does not parse.

#include <string>

namespace Xdxf2Html {

// The HTML fragment of one XDXF field (UTF-8 in and out), or `in` unchanged
// when it does not parse as XML; a parse failure is reported on the error
// output. The field itself is echoed on the standard output.
std::string convert(std::string const& in);

} // namespace Xdxf2Html
