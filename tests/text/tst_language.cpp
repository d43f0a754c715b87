// Display names of languages, translated once by the translators installed
// at the first call.

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

#include <thread>
#include <vector>

#include "text/langcoder.h"
#include "text/language.h"

namespace {

// Translates one name in the "Language" context, as a catalogue would.
class RussianOnly : public QTranslator {
public:
    QString translate(char const* context, char const* source, char const* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (QByteArray(context) == "Language" && QByteArray(source) == "Russian")
            return QStringLiteral("Russisch");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void concurrentFirstCallsSeeOneTable();
    void namesFollowFirstCallsTranslators();
    void unknownIdsHaveNoName_data();
    void unknownIdsHaveNoName();
    void everyCodeHasBothNames();
};

void TestLanguage::concurrentFirstCallsSeeOneTable() {
    RussianOnly translator;
    QCoreApplication::installTranslator(&translator);

    // The first calls of all come from several threads at once.
    std::vector<QString> names(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < names.size(); ++i)
        threads.emplace_back(
            [&names, i] { names[i] = Language::localizedNameForId(code2toInt("ru")); });
    for (std::thread& t : threads)
        t.join();
    QCoreApplication::removeTranslator(&translator);

    for (QString const& name : names)
        QCOMPARE(name, QString("Russisch"));
}

void TestLanguage::namesFollowFirstCallsTranslators() {
    // Built while the translator was installed; its removal changes nothing.
    QCOMPARE(Language::localizedNameForId(code2toInt("ru")), QString("Russisch"));
    QCOMPARE(Language::englishNameForId(0x7572), QString("Russian"));
    // Without a translation the English name stands.
    QCOMPARE(Language::localizedNameForId(0x6E65), QString("English"));
    QCOMPARE(Language::localizedNameForId(code2toInt("gd")), QString("Scottish Gaelic"));
}

void TestLanguage::unknownIdsHaveNoName_data() {
    QTest::addColumn<quint32>("unknown");
    QTest::newRow("no language") << quint32(0);
    QTest::newRow("code outside the table") << code2toInt("zz");
}

void TestLanguage::unknownIdsHaveNoName() {
    QFETCH(quint32, unknown);
    QVERIFY(Language::localizedNameForId(unknown).isEmpty());
    QVERIFY(Language::englishNameForId(unknown).isEmpty());
}

void TestLanguage::everyCodeHasBothNames() {
    for (int row = 0; LangCodes[row].code[0]; ++row) {
        quint32 const id = code2toInt(LangCodes[row].code);
        QCOMPARE(Language::englishNameForId(id), QString::fromLatin1(LangCodes[row].lang));
        QVERIFY(!Language::localizedNameForId(id).isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
