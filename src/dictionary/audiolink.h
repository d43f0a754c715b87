#pragma once
// The script an article page carries for each playable sound.
//
// Addresses of sounds come from dictionaries and end up inside page script
// (twice, once in a string handed to eval) and in link attributes. Every
// caller that builds a sound link passes the address through
// encodeSoundAddress() first and wraps the result in double quotes to make
// the url expression:
//
//     addAudioLink("\"" + encodeSoundAddress(address) + "\"", getId())

#include <string>

// The address with every byte other than ASCII letters, digits and
// - . _ ~ / : % written as %XX (upper-case hexadecimal). Quotes, apostrophes,
// backslashes, angle brackets and line breaks can thus never leave a string
// or an attribute, while an address already percent-encoded stays as it is.
std::string encodeSoundAddress(std::string const& address);

// A script that sets the page's lxAudioLink to `url` unless an earlier one
// already did, and defines, once per dictionary, the function
// lxActivateAudioLink_<dictionaryId> that sets it to the `url` of that
// dictionary's first sound. `url` is a script expression, as a rule a
// double-quoted encodeSoundAddress() result; `dictionaryId` is the
// dictionary's 32 hexadecimal digits. The result is UTF-8 HTML.
std::string addAudioLink(std::string const& url, std::string const& dictionaryId);
