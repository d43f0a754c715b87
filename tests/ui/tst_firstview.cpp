// The first article view of a process, made before the web engine runs:
// its window shows without waiting for the engine, what it is asked
// meanwhile comes once its page is there, and the window is not made anew
// on the way. The views after it make their pages at once. The order of the
// test functions matters: the first one meets the engine not yet started.

#include "viewfixture.h"

#include <QWebEngineProfile>

using namespace ViewTest;

namespace {

unsigned const animals = 3;

} // namespace

class tst_FirstView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void askedBeforeThePageIsThereComesAfter();
    void laterViewsMakeTheirOwnPageAtOnce();
    void cleanupTestCase();

private:
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Window> first;
};

void tst_FirstView::initTestCase() {
    engine = std::make_unique<Engine>();
    engine->add(1, "Dictionary 1").articles[L"cat"] = "<p id=\"cat-1\">cat</p>";
    engine->groups.push_back(makeGroup(animals, "Animals", "", engine->pick({1})));
}

void tst_FirstView::cleanupTestCase() {
    first.reset();
    engine.reset();
}

void tst_FirstView::askedBeforeThePageIsThereComesAfter() {
    // Shown by the fixture, and asked at once, before any event is handled.
    first = std::make_unique<Window>(*engine);
    WId const windowId = first->widget.winId();
    first->view->setZoomFactor(1.5);
    QSignalSpy loaded(first->view, &ArticleView::pageLoaded);
    first->view->showDefinition("cat", animals);
    QCOMPARE(first->view->getTitle(), QString());
    // A view that is not on the screen, as the scan popup's until it pops
    // up, gets its page as well.
    ArticleView hidden(nullptr, engine->manager, engine->dictionaries, engine->groups, true,
                       engine->cfg);
    QSignalSpy hiddenLoaded(&hidden, &ArticleView::pageLoaded);
    hidden.showDefinition("cat", animals);

    QVERIFY(loaded.wait(20000));
    QVERIFY(hiddenLoaded.count() || hiddenLoaded.wait(20000));
    QCOMPARE(hidden.getArticlesList(), QStringList{QString::fromStdString(idOf(1))});
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(first->word(), "cat");
    QCOMPARE(first->group(), animals);
    QCOMPARE(first->view->getArticlesList(), QStringList{QString::fromStdString(idOf(1))});
    QCOMPARE(first->webView()->zoomFactor(), 1.5);
    QVERIFY(first->webView()->isVisible());
    // The same window all along: made anew it would have vanished from the
    // screen for a moment.
    QCOMPARE(first->widget.winId(), windowId);
    QTRY_COMPARE(first->view->getTitle(), "cat");
}

void tst_FirstView::laterViewsMakeTheirOwnPageAtOnce() {
    QVERIFY(first);
    Window second(*engine);
    // Asked before any event: the page is the view's own, on the profile
    // the views share, not one the web view would make for itself.
    QCOMPARE(second.page()->profile(), first->page()->profile());
    QVERIFY(second.show("cat", animals));
    QCOMPARE(second.word(), "cat");
}

LEXMORA_VIEW_TEST_MAIN(tst_FirstView)
#include "tst_firstview.moc"
