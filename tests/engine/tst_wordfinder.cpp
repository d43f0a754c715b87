// The ranked headword search: ranks and their bands, merging of letter case
// and of the speculative flag, the caps, the signals of a search that is
// answered at once, later, partly or never, and replaced or cancelled
// searches.

#include <QSignalSpy>
#include <QtTest>

#include "engine/wordfinder.h"
#include "fakedictionary.h"

using FakeDictionary::Answer;
using Fake = FakeDictionary::Dictionary;
using Dictionaries = std::vector<sptr<Dictionary::Class>>;

namespace {

// The published words, each with a leading "?" when speculative.
QStringList published(WordFinder const& finder) {
    QStringList words;
    for (auto const& [word, speculative] : finder.getRankedResults())
        words << (speculative ? "?" + word : word);
    return words;
}

// Prefix and stemmed searches get the same words, so a test can use either. `answer` sets when a
// request ends: inside the call, when the test calls answerAll(), or on a pool thread.
sptr<Fake> fake(int n, QStringList const& words, Answer answer = Answer::AtOnce) {
    auto dictionary =
        std::make_shared<Fake>(FakeDictionary::idOf(n), "dictionary " + std::to_string(n), answer);
    dictionary->prefixReply.matches = FakeDictionary::matches(words);
    dictionary->stemmedReply.matches = FakeDictionary::matches(words);
    return dictionary;
}

std::vector<std::wstring> wide(QStringList const& words) {
    std::vector<std::wstring> result;
    for (QString const& word : words)
        result.push_back(word.toStdWString());
    return result;
}

// Lets queued answers reach the finder.
void deliverQueued() {
    // The second round takes in events that handlers of the first one posted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// A prefix search for "s" over two dictionaries that answer on command:
// "fast" from the first, "slow" from the second.
struct LateSearch {
    // The body runs after the members below are initialised, so both spies are connected before
    // the search starts and cannot miss a signal.
    LateSearch() { finder.prefixMatch("s", {fast, slow}); }

    sptr<Fake> const fast = fake(1, {"fast"}, Answer::OnCommand);
    sptr<Fake> const slow = fake(2, {"slow"}, Answer::OnCommand);
    WordFinder finder;
    // The spies come after the finder because they connect to it when they are made.
    QSignalSpy finished{&finder, &WordFinder::finished};
    QSignalSpy updated{&finder, &WordFinder::updated};
};

} // namespace

// Holds no state of its own: each test makes its finder and its fake dictionaries, so no search
// can leak from one test into the next.
class WordFinderTest : public QObject {
    Q_OBJECT

private slots:
    void ranking_data();
    void ranking();
    void publicationIsCapped_data();
    void publicationIsCapped();
    void everyDictionaryIsAskedForEveryWriting();
    void emptyListFinishesAtOnce();
    void laterAnswersArePublishedAtMostOncePerSecond();
    void lastAnswerPublishesAtOnce();
    void replacedSearchSendsNothing();
    void onlyTheLatestQueuedSearchStarts();
    void cancelKeepsPublishedResults();
    void failingDictionaryReportsError();
    void errorOfCancelledSearchIsIgnored();
    void searchKeepsItsDictionariesAlive();
    void answersFromPoolThreads();
    void hundredsOfPoolDictionariesPublishWhatInstantOnesDo_data();
    void hundredsOfPoolDictionariesPublishWhatInstantOnesDo();
};

void WordFinderTest::ranking_data() {
    QTest::addColumn<bool>("stemmed");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("writings");       // alternate writings of the first dictionary
    QTest::addColumn<QList<QStringList>>("answers"); // per dictionary; "?" marks speculative
    QTest::addColumn<QStringList>("expected");

    // Words of a chosen length for the two length rows: there, word order and length would give
    // opposite results.
    QString const c254(254, 'c'), b300(300, 'b'), c200(200, 'c'), b220(220, 'b');

    // Three bands: the exact word, then the query as a whole word inside a phrase, then words that
    // begin with it. In the last band "cats" with 4 letters goes before "category" with 8.
    QTest::newRow("exact, bounded, then longer by length")
        << false << "cat" << QStringList()
        << QList<QStringList>{{"category", "cats", "the cat", "cat"}}
        << QStringList{"cat", "the cat", "cats", "category"};
    // Full folding turns the sharp s into "ss", so "Straße" equals the query once folded. The
    // spelling that needs no such folding still goes first.
    QTest::newRow("full case folding") << false << "strasse" << QStringList()
                                       << QList<QStringList>{{"strassex", "Straße", "strasse"}}
                                       << QStringList{"strasse", "Straße", "strassex"};
    // "café" equals the query without its accent and leads. Among the extensions the plain
    // "cafeteria" precedes "cafés", although it is longer: a match that needs the accent removed
    // ranks below one that does not.
    QTest::newRow("diacritics") << false << "cafe" << QStringList()
                                << QList<QStringList>{{"cafés", "café", "cafe au lait",
                                                       "cafeteria"}}
                                << QStringList{"café", "cafe au lait", "cafeteria", "cafés"};
    // Punctuation is ignored in the same banded way, and white space in the next row: "e-mail"
    // counts as the query itself, but "e-mails" falls behind the plain extension "emailer".
    QTest::newRow("punctuation") << false << "email" << QStringList()
                                 << QList<QStringList>{{"e-mails", "emailer", "my e-mail",
                                                        "e-mail"}}
                                 << QStringList{"e-mail", "my e-mail", "emailer", "e-mails"};
    QTest::newRow("white space") << false << "icecream" << QStringList()
                                 << QList<QStringList>{{"ice creams", "icecreamery", "ice cream"}}
                                 << QStringList{"ice cream", "icecreamery", "ice creams"};
    // The whole word "cat" starts at position 0, 2, 4 and 7 in the first four results. "concat"
    // holds it only inside a word and comes last.
    QTest::newRow("bounded occurrence by position")
        << false << "cat" << QStringList()
        << QList<QStringList>{{"concat", "concat cat", "the cat", "a cat", "cat food"}}
        << QStringList{"cat food", "a cat", "the cat", "concat cat", "concat"};
    // The lengths are 201 and 221. Length decides, although by word order the one with b would
    // come first.
    QTest::newRow("shorter extension first")
        << false << "a" << QStringList() << QList<QStringList>{{"a" + b220, "a" + c200}}
        << QStringList{"a" + c200, "a" + b220};
    // The lengths are 255 and 301, and both count as 255. The ranks are then equal, and word order
    // puts the one with b first, in spite of its greater length.
    QTest::newRow("length saturates at 255")
        << false << "a" << QStringList() << QList<QStringList>{{"a" + c254, "a" + b300}}
        << QStringList{"a" + b300, "a" + c254};
    // Neither word holds the query, so the ranks are equal and word order decides. The last
    // stemmed row has the same words and expects the shorter one first.
    QTest::newRow("no match: word order")
        << false << "zz" << QStringList() << QList<QStringList>{{"b", "ab"}}
        << QStringList{"ab", "b"};
    // The two dictionaries differ only in letter case. One entry is left, and it shows the
    // lower-case spelling, which is the key.
    QTest::newRow("letter case merges into the key")
        << false << "ap" << QStringList() << QList<QStringList>{{"Apple"}, {"apple"}}
        << QStringList{"apple"};
    QTest::newRow("letter case beyond ASCII merges into the key")
        << false << "är" << QStringList() << QList<QStringList>{{"ÄRGER"}, {"ärger"}}
        << QStringList{"ärger"};
    // Simple folding maps one character to one, so the sharp s does not become "ss" here and the
    // two words stay separate entries. With 6 letters against 7, "Straße" goes first.
    QTest::newRow("simple case folding keeps sharp s apart")
        << false << "stra" << QStringList() << QList<QStringList>{{"STRASSE"}, {"Straße"}}
        << QStringList{"Straße", "STRASSE"};
    QTest::newRow("the same spelling stays")
        << false << "ap" << QStringList() << QList<QStringList>{{"Apple"}, {"Apple"}}
        << QStringList{"Apple"};
    // One dictionary that really lists the word is enough to clear the flag, even though the
    // speculative one answered first.
    QTest::newRow("a listed word is not speculative")
        << false << "pe" << QStringList() << QList<QStringList>{{"?pear"}, {"pear"}}
        << QStringList{"pear"};
    QTest::newRow("speculative in every source")
        << false << "pe" << QStringList() << QList<QStringList>{{"?pear"}, {"?pear"}}
        << QStringList{"?pear"};
    // "colours" extends the other writing "colour" and has 7 letters, "colorful" extends "color"
    // and has 8. Judged by the query alone, "colours" would not match at all.
    QTest::newRow("best rank of any writing")
        << false << "color" << QStringList{"colour"} << QList<QStringList>{{"colorful", "colours"}}
        << QStringList{"colours", "colorful"};
    // "runner" shares the 4 letters "runn" with the query and "run" shares 3, so the longer word
    // wins here.
    QTest::newRow("stemmed: longest common stem first")
        << true << "running" << QStringList() << QList<QStringList>{{"run", "runner"}}
        << QStringList{"runner", "run"};
    // Both words share "run" with "runs". At equal rank, 4 letters go before 5.
    QTest::newRow("stemmed: shorter first at equal rank")
        << true << "runs" << QStringList() << QList<QStringList>{{"runes", "rung"}}
        << QStringList{"rung", "runes"};
    QTest::newRow("stemmed: no common stem, shorter first")
        << true << "zz" << QStringList() << QList<QStringList>{{"ab", "b"}}
        << QStringList{"b", "ab"};
}

void WordFinderTest::ranking() {
    QFETCH(bool, stemmed);
    QFETCH(QString, query);
    QFETCH(QStringList, writings);
    QFETCH(QList<QStringList>, answers);
    QFETCH(QStringList, expected);

    Dictionaries dictionaries;
    for (int i = 0; i < answers.size(); ++i)
        dictionaries.push_back(fake(i, answers[i]));
    // Only the first dictionary supplies alternate writings, so `answers` must hold at least one
    // entry in each row. The cast is needed because the list holds pointers to the base class.
    std::static_pointer_cast<Fake>(dictionaries.front())->alternateWritings = wide(writings);

    WordFinder finder;
    QSignalSpy finished(&finder, &WordFinder::finished);
    QSignalSpy updated(&finder, &WordFinder::updated);
    if (stemmed)
        finder.stemmedMatch(query, dictionaries);
    else
        finder.prefixMatch(query, dictionaries);

    // Every answer came at once, so the search ended inside the call.
    QCOMPARE(finished.count(), 1);
    // No partial list was announced: a search that ends at once sends finished() alone.
    QCOMPARE(updated.count(), 0);
    QCOMPARE(published(finder), expected);
    QCOMPARE(finder.getSearchError(), QString());
}

void WordFinderTest::publicationIsCapped_data() {
    QTest::addColumn<bool>("stemmed");
    QTest::addColumn<int>("matches");
    QTest::addColumn<int>("shown");

    // The caps are 500 words for a prefix search and 15 for a stemmed one; the middle row stays
    // below the cap and must lose nothing.
    QTest::newRow("prefix: 600 found") << false << 600 << 500;
    QTest::newRow("prefix: 100 found") << false << 100 << 100;
    QTest::newRow("stemmed: 40 found") << true << 40 << 15;
}

void WordFinderTest::publicationIsCapped() {
    QFETCH(bool, stemmed);
    QFETCH(int, matches);
    QFETCH(int, shown);

    // Built from the highest number down, so the expected order cannot come from merely keeping
    // the order of arrival. Padding to three digits turns 7 into "w007".
    QStringList words;
    for (int i = matches - 1; i >= 0; --i)
        words << QString("w%1").arg(i, 3, 10, QChar('0'));
    sptr<Fake> const dictionary = fake(1, words);

    WordFinder finder;
    if (stemmed)
        finder.stemmedMatch("w", {dictionary});
    else
        finder.prefixMatch("w", {dictionary});

    // Equal ranks: the first ones in word order are shown.
    QStringList const results = published(finder);
    QCOMPARE(results.size(), shown);
    QCOMPARE(results.first(), QString("w000"));
    // Numbering starts at 0: with 500 shown the last one is "w499", with 15 it is "w014".
    QCOMPARE(results.last(), QString("w%1").arg(shown - 1, 3, 10, QChar('0')));

    // What each request may return.
    if (stemmed) {
        QCOMPARE(dictionary->stemmedCalls.size(), size_t(1));
        Fake::SearchCall const& call = dictionary->stemmedCalls.front();
        QCOMPARE(call.minLength, 3u);
        QCOMPARE(call.maxSuffixVariation, 3u);
        QCOMPARE(call.maxResults, 30ul);
    } else {
        // The limit given to a single dictionary is separate from the cap on the published list.
        // The fake answers with all its words whatever the limit, which is how 600 words reach a
        // finder that asked for 40.
        QCOMPARE(dictionary->prefixCalls.size(), size_t(1));
        QCOMPARE(dictionary->prefixCalls.front().maxResults, 40ul);
    }
}

void WordFinderTest::everyDictionaryIsAskedForEveryWriting() {
    sptr<Fake> const first = fake(1, {"one"});
    sptr<Fake> const second = fake(2, {"two"});
    // "x1" is offered by both dictionaries, to see whether repeated writings are dropped.
    first->alternateWritings = {L"x1"};
    second->alternateWritings = {L"x2", L"x1"};

    WordFinder finder;
    finder.prefixMatch("Word", {first, second});

    // The word first, then each dictionary's writings; duplicates stay.
    std::vector<std::wstring> const expected = {L"Word", L"x1", L"x2", L"x1"};
    // Each dictionary gets all four requests, also those for writings that came from the other
    // one, and the capital letter of the query is kept.
    for (sptr<Fake> const& dictionary : {first, second}) {
        std::vector<std::wstring> asked;
        for (Fake::SearchCall const& call : dictionary->prefixCalls)
            asked.push_back(call.word);
        QVERIFY(asked == expected);
    }
}

void WordFinderTest::emptyListFinishesAtOnce() {
    WordFinder finder;
    QSignalSpy finished(&finder, &WordFinder::finished);
    QSignalSpy updated(&finder, &WordFinder::updated);
    finder.prefixMatch("anything", {});
    // Checked without running the event loop: with nobody to ask, finished() is sent from inside
    // prefixMatch().
    QCOMPARE(finished.count(), 1);
    QCOMPARE(updated.count(), 0);
    QVERIFY(finder.getRankedResults().empty());
    QCOMPARE(finder.getSearchError(), QString());
}

void WordFinderTest::laterAnswersArePublishedAtMostOncePerSecond() {
    LateSearch search;
    search.fast->answerAll();
    deliverQueued();
    // The partial list waits for the timer.
    QCOMPARE(search.updated.count(), 0);
    // Five seconds is just an upper limit for slow machines; the wait ends with the signal.
    QVERIFY(search.updated.wait(5000));
    QCOMPARE(published(search.finder), QStringList{"fast"});

    search.slow->answerAll();
    deliverQueued();
    QCOMPARE(search.finished.count(), 1);
    // The count is still 1 from the partial list: the final one is announced by finished() alone.
    QCOMPARE(search.updated.count(), 1);
    // "slow" begins with the query "s", while "fast" merely contains it, so the later answer goes
    // to the front.
    QCOMPARE(published(search.finder), (QStringList{"slow", "fast"}));
}

void WordFinderTest::lastAnswerPublishesAtOnce() {
    LateSearch search;
    search.fast->answerAll();
    deliverQueued();
    search.slow->answerAll();
    deliverQueued();
    // The final list does not wait for the running timer.
    QCOMPARE(search.finished.count(), 1);
    QCOMPARE(search.updated.count(), 0);
    QCOMPARE(published(search.finder), (QStringList{"slow", "fast"}));

    // Nor does the timer publish again afterwards.
    QTest::qWait(1200);
    QCOMPARE(search.updated.count(), 0);
    QCOMPARE(search.finished.count(), 1);
}

void WordFinderTest::replacedSearchSendsNothing() {
    sptr<Fake> const dictionary = fake(1, {}, Answer::OnCommand);
    // Replies are set per query here, so the published word tells which of the two searches it
    // came from.
    dictionary->prefixReplies[L"a"].matches = FakeDictionary::matches({"apple"});
    dictionary->prefixReplies[L"b"].matches = FakeDictionary::matches({"banana"});

    WordFinder finder;
    QSignalSpy finished(&finder, &WordFinder::finished);
    QSignalSpy updated(&finder, &WordFinder::updated);
    finder.prefixMatch("a", {dictionary});
    // Refers to the request that the fake still holds; it is read before answerAll() lets that
    // request go.
    auto const& first = static_cast<FakeDictionary::Search&>(*dictionary->heldRequests.at(0));
    finder.prefixMatch("b", {dictionary});

    // The first search is cancelled; the second waits until it has drained.
    QVERIFY(first.cancelled);
    // One call so far: "b" has been asked of the finder, but not yet of the dictionary.
    QCOMPARE(dictionary->prefixCalls.size(), size_t(1));
    dictionary->answerAll();
    deliverQueued();
    QCOMPARE(dictionary->prefixCalls.size(), size_t(2));
    QVERIFY(dictionary->prefixCalls.back().word == L"b");
    // The first search has ended, but it was replaced, so it must not announce itself.
    QCOMPARE(finished.count(), 0);

    dictionary->answerAll();
    deliverQueued();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(updated.count(), 0);
    QCOMPARE(published(finder), QStringList{"banana"});
}

void WordFinderTest::onlyTheLatestQueuedSearchStarts() {
    sptr<Fake> const dictionary = fake(1, {"word"}, Answer::OnCommand);
    WordFinder finder;
    QSignalSpy finished(&finder, &WordFinder::finished);
    finder.prefixMatch("a", {dictionary});
    // The search for "b" is still waiting when "c" takes its place, so it must never reach the
    // dictionary: one prefix call, for "a", and one stemmed call, for "c".
    finder.prefixMatch("b", {dictionary});
    finder.stemmedMatch("c", {dictionary});

    dictionary->answerAll();
    deliverQueued();
    QCOMPARE(dictionary->prefixCalls.size(), size_t(1));
    QCOMPARE(dictionary->stemmedCalls.size(), size_t(1));
    QVERIFY(dictionary->stemmedCalls.front().word == L"c");
    dictionary->answerAll();
    deliverQueued();
    QCOMPARE(finished.count(), 1);
}

void WordFinderTest::cancelKeepsPublishedResults() {
    LateSearch search;
    // No explicit delivery is needed: wait() runs an event loop, which passes on the answer and
    // then the timer's partial list.
    search.fast->answerAll();
    QVERIFY(search.updated.wait(5000));

    search.finder.cancel();
    search.slow->answerAll();
    deliverQueued();
    // Leaves time for a timer that survived the cancel to publish again; the counts below must not
    // have moved.
    QTest::qWait(1200);
    QCOMPARE(search.finished.count(), 0);
    QCOMPARE(search.updated.count(), 1);
    QCOMPARE(published(search.finder), QStringList{"fast"});
}

void WordFinderTest::failingDictionaryReportsError() {
    sptr<Fake> const good = fake(1, {"good"});
    // This dictionary returns words together with an error. The words are published all the same,
    // and the error adds a general message that does not quote the dictionary's own text.
    sptr<Fake> const failing = fake(2, {"partial"});
    failing->prefixReply.error = "The index is damaged";

    WordFinder finder;
    QSignalSpy finished(&finder, &WordFinder::finished);
    finder.prefixMatch("g", {good, failing});
    QCOMPARE(finished.count(), 1);
    QCOMPARE(published(finder), (QStringList{"good", "partial"}));
    QCOMPARE(finder.getSearchError(), QString("Failed to query some dictionaries."));

    // The next search starts without it.
    finder.prefixMatch("g", {good});
    QCOMPARE(finder.getSearchError(), QString());
}

void WordFinderTest::errorOfCancelledSearchIsIgnored() {
    sptr<Fake> const failing = fake(1, {}, Answer::OnCommand);
    failing->prefixReply.error = "The index is damaged";
    WordFinder finder;
    QSignalSpy finished(&finder, &WordFinder::finished);
    finder.prefixMatch("g", {failing});
    // Cancelled while the request is still held, so the error arrives when nobody is interested in
    // it any more.
    finder.cancel();
    failing->answerAll();
    deliverQueued();
    QCOMPARE(finder.getSearchError(), QString());
    QCOMPARE(finished.count(), 0);
}

void WordFinderTest::searchKeepsItsDictionariesAlive() {
    bool destroyed = false;
    sptr<Fake> dictionary = fake(1, {"kept"}, Answer::OnCommand);
    dictionary->destroyed = &destroyed;
    // A raw pointer lets the test command the fake without owning it. Once `dictionary` is reset
    // and `list` cleared, the test holds no reference, and the object stays alive only if the
    // search keeps one.
    Fake* const raw = dictionary.get();
    Dictionaries list = {dictionary};
    dictionary.reset();

    {
        WordFinder finder;
        QSignalSpy finished(&finder, &WordFinder::finished);
        finder.prefixMatch("k", list);
        list.clear(); // as a reload empties the caller's list
        QVERIFY(!destroyed);
        raw->answerAll();
        deliverQueued();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(published(finder), QStringList{"kept"});
        // Still alive after the search has ended: the finder keeps its dictionaries, and they go
        // with it at the end of this block.
        QVERIFY(!destroyed);
    }
    QVERIFY(destroyed);
}

void WordFinderTest::answersFromPoolThreads() {
    Dictionaries dictionaries;
    QStringList expected;
    for (int i = 0; i < 8; ++i) {
        QString const word = QString("word%1").arg(i);
        // "stale" is the reply to any other query. If it shows up in the result for "word", an
        // answer of a replaced search has got in.
        sptr<Fake> const dictionary = fake(i, {"stale"}, Answer::OnPool);
        dictionary->prefixReplies[L"word"].matches = FakeDictionary::matches({word, "common"});
        dictionaries.push_back(dictionary);
        expected << word;
    }
    // The eight dictionaries share this word, which must appear once. It does not match the query
    // and so follows word0 to word7.
    expected.append("common");

    WordFinder finder;
    QStringList last;
    // How many of the replaced searches manage to finish depends on timing, so the test records
    // the latest list instead of counting signals.
    connect(&finder, &WordFinder::finished, this, [&] { last = published(finder); });
    // Searches replaced while their answers arrive on other threads; one
    // that ends before the next is asked for sends its finished().
    for (int i = 0; i < 20; ++i)
        finder.prefixMatch(QString("w%1").arg(i), dictionaries);
    finder.prefixMatch("word", dictionaries);
    // Keeps the event loop running until the last list is the expected one, passing over lists of
    // earlier searches that ended in time.
    QTRY_COMPARE_WITH_TIMEOUT(last, expected, 10000);
    QCOMPARE(published(finder), expected);
}

void WordFinderTest::hundredsOfPoolDictionariesPublishWhatInstantOnesDo_data() {
    QTest::addColumn<bool>("stemmed");
    QTest::newRow("prefix") << false;
    QTest::newRow("stemmed") << true;
}

// Two hundred dictionaries answering on pool threads, many finished
// answers seen in one go: the same words, flags and order as when every
// dictionary answers at once, past the cap of what is published.
void WordFinderTest::hundredsOfPoolDictionariesPublishWhatInstantOnesDo() {
    QFETCH(bool, stemmed);
    Dictionaries instant, onPool;
    for (int i = 0; i < 200; ++i) {
        QStringList words;
        for (int j = 0; j < 40; ++j) {
            // Within one dictionary the numbers differ, as j * 13 goes no further than 507, but
            // across dictionaries they repeat, so there is much to merge. For i = 1 and j = 2 this
            // is 7 + 26 = 33, giving "w033".
            int const n = (i * 7 + j * 13) % 900;
            QString word = QString("w%1").arg(n, 3, 10, QChar('0'));
            // Some copies get a capital letter and others the speculative mark, so that merging of
            // case and of flags is exercised as well. For i = 5 and j = 6 the sum is 11 and the
            // word "W113"; for i = 10 and j = 7 it is 17 and the word "?w161".
            if ((i + j) % 11 == 0)
                word[0] = 'W';
            words << ((i + j) % 17 == 0 ? "?" + word : word);
        }
        instant.push_back(fake(i, words));
        onPool.push_back(fake(i, words, Answer::OnPool));
    }

    auto search = [&](Dictionaries const& dictionaries) {
        WordFinder finder;
        QSignalSpy finished(&finder, &WordFinder::finished);
        if (stemmed)
            finder.stemmedMatch("w", dictionaries);
        else
            finder.prefixMatch("w", dictionaries);
        // Instant dictionaries finish inside the call, and waiting for another signal would then
        // last the full ten seconds.
        if (finished.isEmpty())
            finished.wait(10000);
        // A search that did not finish exactly once gives a list that no real result can equal, so
        // it fails the comparisons instead of passing as an empty result.
        return finished.size() == 1 ? published(finder) : QStringList{"(unfinished)"};
    };
    QStringList const expected = search(instant);
    // Confirms that the data really goes past the caps; below them the comparison would not cover
    // the cutting of the list.
    QCOMPARE(expected.size(), stemmed ? 15 : 500);
    QCOMPARE(search(onPool), expected);
}

// No window is needed, but the timer and the queued answers need the event loop of a
// QCoreApplication.
QTEST_GUILESS_MAIN(WordFinderTest)
#include "tst_wordfinder.moc"
