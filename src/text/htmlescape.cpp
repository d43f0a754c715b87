/*
 * Rewrites text byte by byte for use in HTML or in script strings. preformat() builds on escape(),
 * while escapeForJavaScript() stands apart with its own set of characters.
 */
#include "text/htmlescape.h"

namespace Html {

std::string escape(std::string const& in) {
    std::string out;
    out.reserve(in.size());
    for (char const c : in) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string escapeForJavaScript(std::string const& in) {
    std::string out;
    out.reserve(in.size());
    for (char const c : in) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
        case '\'':
        case '\\':
            out += '\\';
            out += c;
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string preformat(std::string const& in) {
    // Escaping has to come first; done afterwards it would turn the added &nbsp; and <br/> into
    // visible text.
    std::string const escaped = escape(in);
    std::string out;
    out.reserve(escaped.size());
    bool lineStart = true;
    for (char const* p = escaped.c_str(); *p; ++p) {
        char const c = *p;
        if (c == ' ' && lineStart) {
            out += "&nbsp;";
        } else if (c == '\t' && lineStart) {
            out += "&nbsp;&nbsp;&nbsp;&nbsp;";
        } else if (c == '\n') {
            out += "<br/>";
            lineStart = true;
        } else if (c != '\r') {
            out += c;
            lineStart = false;
        }
    }
    return out;
}

} // namespace Html
