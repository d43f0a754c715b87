/*
 * Turns a word into a page address and wraps that address in inline-frame markup, without
 * contacting the site. Each enabled settings record becomes one dictionary, which encodes its
 * address template once at construction. For an article the word is prepared in three character
 * sets, and a single scan of the template puts the fitting form in place of each placeholder.
 * Searches simply hand the word back, since whether the site has a page for it is not known here.
 */
#include "sources/website.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIcon>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "text/htmlescape.h"
#include "text/iconv.h"
#include "text/wstring_qt.h"

namespace WebSite {
namespace {

// The word in Windows-1251; a character the set lacks becomes "?".
QByteArray windows1251Of(std::wstring const& word) {
    // Optional, so that the converter can be constructed inside the try block and still be used
    // after it. If it cannot be created, the result is one "?" per character of the word.
    std::optional<Iconv> converter;
    try {
        converter.emplace("WINDOWS-1251", Iconv::LxWchar);
    } catch (Iconv::Ex const&) {
        return QByteArray(qsizetype(word.size()), '?');
    }
    QByteArray bytes;
    // Characters are converted one at a time, so that a failure costs only the character concerned
    // and the rest of the word survives. One byte of output is enough because Windows-1251 is a
    // single-byte set: "ж" gives E6.
    for (wchar_t const c : word) {
        char byte = '?';
        void const* in = &c;
        size_t inLeft = sizeof c;
        void* out = &byte;
        size_t outLeft = 1;
        try {
            // An output byte left unused means that nothing was written for the character, so this
            // counts as a failure even when the converter reports that it is done.
            if (converter->convert(in, inLeft, out, outLeft) != Iconv::Done || outLeft != 0)
                byte = '?';
        } catch (Iconv::Ex const&) {
            byte = '?';
        }
        bytes += byte;
    }
    return bytes;
}

class WebSiteDictionary final : public Dictionary::Class {
public:
    // The template is kept in the encoded form of the toolkit's URL class, in
    // which the placeholders' percent signs read "%25".
    WebSiteDictionary(std::string const& id, std::string const& name_, QString const& url)
        : Dictionary::Class(id, {})
        , name(name_)
        , urlTemplate(QUrl(url, QUrl::TolerantMode).toEncoded()) {}

    std::string getName() override { return name; }
    Dictionary::Properties getProperties() override { return {}; }
    uint32_t getArticleCount() override { return 0; }
    uint32_t getWordCount() override { return 0; }
    QIcon getIcon() override { return QIcon(QStringLiteral(":/icons/internet.png")); }

    // The word itself is the single match, so the limit on results plays no part.
    sptr<Dictionary::WordSearchRequest> prefixMatch(std::wstring const& word,
                                                    unsigned long) override {
        auto const request = std::make_shared<Dictionary::WordSearchRequestInstant>();
        request->getMatches().emplace_back(word, 1);
        return request;
    }

    sptr<Dictionary::DataRequest> getArticle(std::wstring const& word,
                                             std::vector<std::wstring> const&) override {
        // The frame's id joins a fixed prefix and the dictionary's id, which tells apart the
        // frames of several sites in one article page. The dictionary's id is escaped because it
        // comes from the settings and lands inside a quoted attribute.
        QByteArray const article = "<div class=\"website_padding\"></div>"
                                   "<iframe id=\"lxexpandframe-" +
                                   QByteArray::fromStdString(Html::escape(getId())) + "\" src=\"" +
                                   addressOf(word) +
                                   "\" scrolling=\"no\" marginwidth=\"0\" marginheight=\"0\" "
                                   "frameborder=\"0\" vspace=\"0\" hspace=\"0\" "
                                   "style=\"overflow:visible; width:100%; display:none;\">"
                                   "</iframe>";
        auto const request = std::make_shared<Dictionary::DataRequestInstant>(true);
        request->getData().assign(article.begin(), article.end());
        return request;
    }

private:
    // The template with the word in place of each placeholder. All three are
    // replaced in one pass, so a word that spells a placeholder stays as it
    // is. The encoded form holds no quote or angle bracket, and the word is
    // percent-encoded in full, so the address needs no escaping inside the
    // frame's markup.
    QByteArray addressOf(std::wstring const& word) const {
        QString const text = lx::toQString(word);
        // The keys are spelled as in the encoded template. A template ending in "?q=%LXWORD%" is
        // stored with "?q=%25LXWORD%25", and the word "a b" makes it "?q=a%20b". A "?" that stands
        // for a character the set lacks is encoded too, as "%3F", so it cannot start a query
        // string.
        std::pair<QByteArray, QByteArray> const placeholders[] = {
            {"%25LXWORD%25", text.toUtf8().toPercentEncoding()},
            {"%25LX1251%25", windows1251Of(word).toPercentEncoding()},
            {"%25LXISO1%25", text.toLatin1().toPercentEncoding()}};
        QByteArray address;
        qsizetype at = 0;
        while (at < urlTemplate.size()) {
            auto const placeholder =
                std::find_if(std::begin(placeholders), std::end(placeholders), [&](auto const& p) {
                    // The loop condition keeps the offset below the template's size, as sliced()
                    // requires.
                    return QByteArrayView(urlTemplate).sliced(at).startsWith(p.first);
                });
            if (placeholder == std::end(placeholders)) {
                address += urlTemplate[at++];
            } else {
                // The offset advances by the placeholder's length in the template, not by the
                // length of the inserted word.
                address += placeholder->second;
                at += placeholder->first.size();
            }
        }
        return address;
    }

    std::string name;
    QByteArray urlTemplate;
};

} // namespace

std::vector<sptr<Dictionary::Class>> makeDictionaries(std::vector<Config::WebSite> const& sites) {
    std::vector<sptr<Dictionary::Class>> dictionaries;
    // The id and name are passed on as UTF-8 strings, while the address stays a QString for QUrl
    // to parse. Without enabled records the result is empty.
    for (Config::WebSite const& site : sites)
        if (site.enabled)
            dictionaries.push_back(std::make_shared<WebSiteDictionary>(
                site.id.toUtf8().toStdString(), site.name.toUtf8().toStdString(), site.url));
    return dictionaries;
}

} // namespace WebSite
