/*
 * Percent-encodes sound addresses byte by byte and builds the script element that carries such an
 * address into an article page.
 */
#include "dictionary/audiolink.h"

namespace {

bool keptAsIs(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/' || c == ':' || c == '%';
}

} // namespace

std::string encodeSoundAddress(std::string const& address) {
    static char const hexDigits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(address.size());
    for (char const byte : address) {
        // Plain char may be signed; without the cast a byte such as 0xE9 would give a negative
        // index into hexDigits.
        unsigned char const c = static_cast<unsigned char>(byte);
        if (keptAsIs(c)) {
            result += byte;
        } else {
            result += '%';
            // High digit first: a double quote, 0x22, becomes %22.
            result += hexDigits[c >> 4];
            result += hexDigits[c & 0x0F];
        }
    }
    return result;
}

// The url also lands inside eval's single-quoted string, which a raw apostrophe would end early.
std::string addAudioLink(std::string const& url, std::string const& dictionaryId) {
    return "<script language=\"JavaScript\">var lxAudioLink; if ( !lxAudioLink ) lxAudioLink=" +
           url + "; if ( typeof lxActivateAudioLink_" + dictionaryId +
           " != 'function' ) {eval( 'function lxActivateAudioLink_" + dictionaryId +
           "() {lxAudioLink=" + url + "; }' ); }</script>";
}
