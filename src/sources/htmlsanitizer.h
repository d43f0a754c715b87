#pragma once
// An allow-list filter for HTML fetched from the network (the article text of
// a wiki) before it becomes part of an article page, where it could otherwise
// run script or reach the program's own URL schemes.
//
// The input is read as a fragment of HTML and written anew: only elements and
// attributes of ordinary article markup are kept, text and attribute values
// are escaped again, and every element left open is closed at the end, so the
// result nests by itself inside the page. What goes:
// - script, style, iframe, object, noscript, template, svg, math and the
//   like, with everything inside them; comments and declarations;
// - the tags, but not the content, of every other element outside the list:
//   form, meta, base, link, embed, input, unknown names;
// - every attribute outside the list, event handlers among them, and style
//   attributes that could fetch anything (url, image, expression, escapes);
// - addresses other than http, https and relative ones. Relative link
//   targets stay relative (the page looks them up as words); picture
//   addresses, and links of the form //host/..., are made absolute against
//   the source's own address.
// Stateless; callable from any thread.

#include <QString>
#include <QUrl>

namespace HtmlSanitizer {

// `html` is a fragment; `site` is the address against which relative picture
// addresses are resolved and whose scheme "//host/..." links take.
QString sanitize(QString const& html, QUrl const& site);

} // namespace HtmlSanitizer
