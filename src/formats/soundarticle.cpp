/*
 * Turns the index links found for a word into one HTML table of play links. The article function
 * gathers the links, drops repeated addresses, sorts the sounds into two groups and passes them as
 * one list to playTable, which has row write each line. Nothing is kept between calls; the index
 * is reached only through the dictionary passed in, and the work is done before the call returns.
 */
#include "formats/soundarticle.h"

#include <QString>

#include <exception>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "dictionary/audiolink.h"
#include "text/folding.h"
#include "text/htmlescape.h"
#include "text/utf8.h"

namespace SoundArticle {
namespace {

// A raw address as it goes into the link: "%" first becomes "%25", which
// the shared encoder then keeps, so that a name holding "%41" is not read
// back as "A".
std::string encodedAddress(std::string const& address) {
    std::string escaped;
    escaped.reserve(address.size());
    for (char const c : address) {
        if (c == '%')
            escaped += "%25";
        else
            escaped += c;
    }
    return encodeSoundAddress(escaped);
}

// The quotes are part of ref, so each href takes it as it stands; adding quotes there would break
// the attribute.
std::string row(std::string const& dictionaryId, Sound const& sound) {
    std::string const ref = "\"lxau://" + dictionaryId + "/" + encodedAddress(sound.address) + "\"";
    return "<tr>" + addAudioLink(ref, dictionaryId) + "<td><a href=" + ref +
           "><img src=\"qrcx://localhost/icons/playsound.png\" border=\"0\" "
           "alt=\"Play\"/></a></td><td><a href=" +
           ref + ">" + Html::escape(sound.headword) + "</a></td></tr>";
}

} // namespace

std::string playTable(std::string const& dictionaryId, std::vector<Sound> const& sounds) {
    std::string html = "<table class=\"lsa_play\">";
    for (Sound const& sound : sounds)
        html += row(dictionaryId, sound);
    return html + "</table>";
}

sptr<Dictionary::DataRequest>
article(BtreeIndexing::BtreeDictionary& dictionary, std::wstring const& word,
        std::vector<std::wstring> const& alts,
        std::function<std::string(BtreeIndexing::WordArticleLink const&)> const& addressOf) {
    // Decoding, addressOf and building the table also run inside this block, so their standard
    // exceptions become error text too.
    try {
        std::vector<BtreeIndexing::WordArticleLink> links = dictionary.findArticles(word);
        for (std::wstring const& alt : alts) {
            std::vector<BtreeIndexing::WordArticleLink> altLinks = dictionary.findArticles(alt);
            links.insert(links.end(), altLinks.begin(), altLinks.end());
        }

        std::wstring const wordCaseFolded = Folding::applySimpleCaseOnly(word);

        // Keyed by the folded headword; a multimap keeps sounds of equal keys
        // in the order they were found.
        std::multimap<std::wstring, Sound> mainSounds;
        std::multimap<std::wstring, Sound> alternateSounds;
        std::set<uint32_t> addressesTaken;

        for (BtreeIndexing::WordArticleLink const& link : links) {
            // The first link to an address wins and gives the row its headword: addresses 7, 9, 7
            // make two rows, even if the second 7 came from an alternate.
            if (!addressesTaken.insert(link.articleAddress).second)
                continue;
            std::wstring key = Folding::applySimpleCaseOnly(Utf8::decode(link.word));
            // The group depends on the headword, not on which search found it: for "Run", a link
            // "run" is a main sound even when an alternate led to it. The comparison must come
            // before key is moved from below.
            auto& sounds = key == wordCaseFolded ? mainSounds : alternateSounds;
            sounds.emplace(std::move(key), Sound{addressOf(link), link.word});
        }

        if (mainSounds.empty() && alternateSounds.empty())
            return std::make_shared<Dictionary::DataRequestInstant>(false);

        std::vector<Sound> sounds;
        // Main sounds go first because playTable keeps the order it is given.
        for (auto const* group : {&mainSounds, &alternateSounds})
            for (auto const& [key, sound] : *group)
                sounds.push_back(sound);

        std::string const html = playTable(dictionary.getId(), sounds);
        auto request = std::make_shared<Dictionary::DataRequestInstant>(true);
        request->getData().assign(html.begin(), html.end());
        return request;
    } catch (std::exception const& e) {
        auto request = std::make_shared<Dictionary::DataRequestInstant>(false);
        request->setErrorString(QString::fromUtf8(e.what()));
        return request;
    }
}

} // namespace SoundArticle
