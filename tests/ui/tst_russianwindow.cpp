// The main window in Russian, with the program's catalogue loaded the way
// start-up loads it: the menu titles, the texts the window sets itself, and
// the welcome page, which the window asks for by its translated title.

#include "windowfixture.h"

#include "ui/translations.h"

#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTranslator>

using namespace WindowTest;

class tst_RussianWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dictionaries;
    QTranslator catalogue;
    std::unique_ptr<Window> w;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void menuTitlesAreRussian();
    void eachMenuHasDistinctAccelerators();
    void windowTextsAreRussian_data();
    void windowTextsAreRussian();
    void welcomePageIsFoundByItsRussianTitle();
};

void tst_RussianWindow::initTestCase() {
    QVERIFY(Translations::load(catalogue, "ru_RU", {LEXMORA_CATALOGUE_BUILD}));
    QVERIFY(QCoreApplication::installTranslator(&catalogue));
    QString const english = dictionaries.filePath("english");
    QVERIFY(makeDictd(english, "english", englishArticles()));
    w = std::make_unique<Window>(configFor({english}));
    QVERIFY(QTest::qWaitForWindowExposed(w->window.get()));
}

void tst_RussianWindow::cleanupTestCase() {
    w.reset();
    QCoreApplication::removeTranslator(&catalogue);
}

void tst_RussianWindow::menuTitlesAreRussian() {
    QStringList titles;
    for (QAction const* menu : w->window->menuBar()->actions())
        titles.append(menu->text());
    QCOMPARE(titles.mid(0, 3), (QStringList{"&Файл", "&Правка", "&Справка"}));
}

// Alt and a letter open a menu, a letter picks an item of the open menu:
// within one menu no two entries may share their letter.
void tst_RussianWindow::eachMenuHasDistinctAccelerators() {
    auto const letters = [](QList<QAction*> const& actions) {
        QStringList found;
        for (QAction const* action : actions) {
            QString const text = QString(action->text()).remove("&&");
            qsizetype const marker = text.indexOf('&');
            if (marker >= 0 && marker + 1 < text.size())
                found.append(text.at(marker + 1).toLower());
        }
        return found;
    };
    QMenuBar const* const bar = w->window->menuBar();
    QList<QList<QAction*>> menus{bar->actions()};
    for (QAction const* title : bar->actions())
        if (title->menu())
            menus.append(title->menu()->actions());
    for (QList<QAction*> const& actions : menus) {
        QStringList const found = letters(actions);
        QVERIFY2(found.size() == QSet<QString>(found.begin(), found.end()).size(),
                 qPrintable(found.join(' ')));
    }
}

void tst_RussianWindow::windowTextsAreRussian_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::newRow("quit") << "quit"
                          << "&Выход";
    QTest::newRow("dictionaries") << "dictionaries"
                                  << "&Словари...";
    QTest::newRow("save") << "saveArticle"
                          << "&Сохранить статью";
}

void tst_RussianWindow::windowTextsAreRussian() {
    QFETCH(QString, action);
    QFETCH(QString, text);
    QAction const* const found = w->action(qPrintable(action));
    QVERIFY(found);
    QCOMPARE(found->text(), text);
}

void tst_RussianWindow::welcomePageIsFoundByItsRussianTitle() {
    QTRY_COMPARE_WITH_TIMEOUT(w->view()->getTitle(), QString("Добро пожаловать!"), patience);
    // The web engine may answer with a page's new title before it tells of
    // the change, which names the tab.
    QTRY_COMPARE_WITH_TIMEOUT(w->tabs()->tabText(0), QString("Добро пожаловать!"), patience);
    QString const html = pageHtml(w->view());
    QVERIFY(html.contains("Добро пожаловать в <b>Lexmora</b>!"));
    QVERIFY(!html.contains("<div class=\"lxnotfound\">"));
    QVERIFY(TestSupport::screenshot(w->id(), QDir::temp().filePath("lexmora-russian-window.png")));
}

int main(int argc, char** argv) {
    return runWindowTest<tst_RussianWindow>(argc, argv);
}

#include "tst_russianwindow.moc"
