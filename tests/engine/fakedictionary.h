#pragma once
// A dictionary for the engine's tests whose answers the test sets: headword
// searches, alternate writings, synonyms and articles. Each request is
// answered at once (finished when returned), on command (held until the test
// calls answerAll), or on the global thread pool.

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"

namespace FakeDictionary {

enum class Answer { AtOnce, OnCommand, OnPool };

// What one request answers: matches or article bytes, and an error text.
struct Reply {
    std::vector<Dictionary::WordMatch> matches;
    bool hasArticle = false;
    std::string article;
    QString error;
};

// A headword search that the test fills and finishes.
class Search : public Dictionary::WordSearchRequest {
public:
    using Base = Dictionary::WordSearchRequest;
    void cancel() override { cancelled = true; }
    void deliver(Reply const& reply) {
        for (Dictionary::WordMatch const& match : reply.matches)
            addMatch(match);
        if (!reply.error.isEmpty())
            setErrorString(reply.error);
        finish();
    }
    std::atomic<bool> cancelled{false};
};

// An article request that the test fills and finishes.
class Data : public Dictionary::DataRequest {
public:
    using Base = Dictionary::DataRequest;
    void cancel() override { cancelled = true; }
    void deliver(Reply const& reply) {
        if (reply.hasArticle)
            appendData(reply.article.data(), reply.article.size());
        if (!reply.error.isEmpty())
            setErrorString(reply.error);
        finish();
    }
    std::atomic<bool> cancelled{false};
};

// The same answered by a job on the global thread pool, which the request's
// destructor waits for, as every pool request of the program does.
template <class Base>
class OnPool : public Dictionary::PoolRequest<Base> {
public:
    explicit OnPool(Reply reply_)
        : reply(std::move(reply_)) {}
    void run() {
        if constexpr (std::is_same_v<Base, Dictionary::WordSearchRequest>)
            for (Dictionary::WordMatch const& match : reply.matches)
                this->addMatch(match);
        else if (reply.hasArticle)
            this->appendData(reply.article.data(), reply.article.size());
        if (!reply.error.isEmpty())
            this->setErrorString(reply.error);
        this->finish();
    }

private:
    Reply reply;
};

// Parses "word" or "?word" (speculative) into a match.
inline Dictionary::WordMatch match(QString const& text) {
    bool const speculative = text.startsWith('?');
    return {(speculative ? text.mid(1) : text).toStdWString(), speculative ? 1 : 0};
}

inline std::vector<Dictionary::WordMatch> matches(QStringList const& texts) {
    std::vector<Dictionary::WordMatch> result;
    for (QString const& text : texts)
        result.push_back(match(text));
    return result;
}

class Dictionary : public ::Dictionary::Class {
public:
    Dictionary(std::string const& id, std::string const& name_, Answer answer_ = Answer::AtOnce)
        : Class(id, {})
        , name(name_)
        , answer(answer_) {}
    ~Dictionary() override {
        if (destroyed)
            *destroyed = true;
    }

    void deferredInit() override {
        if (onDeferredInit)
            onDeferredInit(*this);
    }

    std::string getName() override { return name; }
    ::Dictionary::Properties getProperties() override { return {}; }
    uint32_t getArticleCount() override { return 0; }
    uint32_t getWordCount() override { return 0; }

    std::vector<std::wstring> getAlternateWritings(std::wstring const&) override {
        return alternateWritings;
    }

    sptr<::Dictionary::WordSearchRequest> prefixMatch(std::wstring const& word,
                                                      unsigned long maxResults) override {
        prefixCalls.push_back({word, maxResults});
        return search(searchReply(word));
    }

    sptr<::Dictionary::WordSearchRequest> stemmedMatch(std::wstring const& word, unsigned minLength,
                                                       unsigned maxSuffixVariation,
                                                       unsigned long maxResults) override {
        stemmedCalls.push_back({word, maxResults, minLength, maxSuffixVariation});
        return search(stemmedReply);
    }

    sptr<::Dictionary::WordSearchRequest> findHeadwordsForSynonym(std::wstring const&) override {
        Reply reply;
        reply.matches = synonyms;
        return search(reply);
    }

    sptr<::Dictionary::DataRequest> getArticle(std::wstring const& word,
                                               std::vector<std::wstring> const& alts) override {
        articleCalls.push_back({word, alts});
        return start<Data>(articleReply);
    }

    sptr<::Dictionary::DataRequest> getResource(std::string const& name) override {
        resourceCalls.push_back(name);
        if (!resourceFailure.empty())
            throw std::runtime_error(resourceFailure);
        auto const found = resources.find(name);
        return start<Data>(found == resources.end() ? Reply() : found->second);
    }

    // Answers every held request, oldest first.
    void answerAll() {
        std::vector<std::function<void()>> held;
        held.swap(onCommand);
        heldRequests.clear();
        for (auto& answerOne : held)
            answerOne();
    }

    // The requests waiting for answerAll, oldest first.
    std::vector<sptr<::Dictionary::Request>> heldRequests;

    struct SearchCall {
        std::wstring word;
        unsigned long maxResults;
        unsigned minLength = 0;
        unsigned maxSuffixVariation = 0;
    };
    struct ArticleCall {
        std::wstring word;
        std::vector<std::wstring> alts;
    };

    std::string name;
    Answer answer;
    std::vector<std::wstring> alternateWritings;
    // Prefix answers by query word; other words get prefixReply.
    std::map<std::wstring, Reply> prefixReplies;
    Reply prefixReply;
    Reply stemmedReply;
    std::vector<::Dictionary::WordMatch> synonyms;
    Reply articleReply;
    std::vector<SearchCall> prefixCalls;
    std::vector<SearchCall> stemmedCalls;
    std::vector<ArticleCall> articleCalls;
    // Resources by name; others have no data. A non-empty resourceFailure
    // makes getResource throw it, as archives that cannot be read do.
    std::map<std::string, Reply> resources;
    std::string resourceFailure;
    std::vector<std::string> resourceCalls;
    bool* destroyed = nullptr;
    std::function<void(Dictionary&)> onDeferredInit;

private:
    Reply const& searchReply(std::wstring const& word) const {
        auto const found = prefixReplies.find(word);
        return found == prefixReplies.end() ? prefixReply : found->second;
    }

    sptr<::Dictionary::WordSearchRequest> search(Reply const& reply) {
        return start<Search>(reply);
    }

    // A request of type R (Search or Data) answered as `answer` says. A
    // held request stays alive until answered.
    template <class R>
    sptr<typename R::Base> start(Reply const& reply) {
        if (answer == Answer::OnPool)
            return ::Dictionary::makePoolRequest<OnPool<typename R::Base>>(reply);
        auto request = std::make_shared<R>();
        if (answer == Answer::AtOnce)
            request->deliver(reply);
        else {
            onCommand.push_back([request, reply] { request->deliver(reply); });
            heldRequests.push_back(request);
        }
        return request;
    }

    std::vector<std::function<void()>> onCommand;
};

// A dictionary id made from a small number, as the tests name them. It
// starts with letters, as a URL host made of digits alone would be read as
// an IPv4 address.
inline std::string idOf(int n) {
    std::string id = "fa000000000000000000000000000000" + std::to_string(n);
    return "fa" + id.substr(id.size() - 30);
}

} // namespace FakeDictionary
