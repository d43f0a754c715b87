#include "popup/scanpopup.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <limits>

#include <malloc.h>

#include "engine/resources.h"
#include "popup/mouseover.h"
#include "text/folding.h"
#include "text/wstring_qt.h"
#include "ui/articleview.h"
#include "ui_scanpopup.h"

namespace {

// How long the popup stays after the pointer has left it.
constexpr int hideDelayMs = 400;
// How often the late-keys mode looks at the modifier keys.
constexpr int lateKeysPollMs = 50;
// The longest word shown whole in the label and the pinned window's title.
constexpr qsizetype elidedLength = 32;
// The word list menu: the entries shown, and the longest result listed.
constexpr size_t wordListEntries = 20;
constexpr qsizetype wordListLongestEntry = 64;

// The late-keys period in milliseconds. The seconds come from the
// configuration file, which may hold any number: the period is capped at the
// longest a timer can wait instead of overflowing.
int lateKeysPeriodMs(unsigned seconds) {
    return int(std::min<unsigned long long>(seconds * 1000ULL, std::numeric_limits<int>::max()));
}

// Counted in characters, so that a letter outside the Basic Multilingual
// Plane counts once and is never cut in half.
qsizetype characterCount(QString const& text) {
    return QStringView(text).toUcs4().size();
}

QString trimmedCandidate(QString const& text) {
    return lx::toQString(Folding::trimWhitespaceOrPunct(lx::toWString(text)));
}

// The code point at `at` and the UTF-16 units it takes; a lone surrogate
// stands for itself.
char32_t codePointAt(QString const& text, qsizetype at, qsizetype& units) {
    QChar const first = text[at];
    if (first.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(first, text[at + 1]);
    }
    units = 1;
    return first.unicode();
}

// The characters of the page address that the code point takes: letters,
// digits and "-._~" stand for themselves, every other byte of its UTF-8
// form is written as "%XX". A lone surrogate is written as U+FFFD.
qsizetype encodedLength(char32_t c) {
    if (c < 0x80) {
        bool const unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        return unreserved ? 1 : 3;
    }
    return 3 * (c < 0x800 ? 2 : c < 0x10000 ? 3 : 4);
}

// The longest start of the word that the page address can carry, cut
// between characters.
QString addressable(QString const& word) {
    qsizetype taken = 0;
    qsizetype end = 0;
    while (end < word.size()) {
        qsizetype units = 0;
        taken += encodedLength(codePointAt(word, end, units));
        if (taken > ScanPopup::longestEncodedWord)
            return word.left(end);
        end += units;
    }
    return word;
}

// The word that a selection or the clipboard gives: without white space and
// punctuation at either end, and no longer than the page address can carry,
// so that the page shown is always the page of the word in the label. Of a
// long text only the start that can be looked up is trimmed, which copies
// it twice, and the blanks and punctuation before it are passed first.
QString candidateOf(QString const& text) {
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype units = 0;
        char32_t const c = codePointAt(text, start, units);
        if (c == 0 || !(Folding::isWhitespace(wchar_t(c)) || Folding::isPunct(wchar_t(c))))
            break;
        start += units;
    }
    // Each character takes at least one character of the address.
    qsizetype length = std::min(text.size() - start, ScanPopup::longestEncodedWord);
    if (length > 0 && start + length < text.size() && text[start + length - 1].isHighSurrogate())
        --length;
    QString const trimmed = trimmedCandidate(text.mid(start, length));
    QString const cut = addressable(trimmed);
    return cut.size() == trimmed.size() ? cut : trimmedCandidate(cut);
}

// The top-left corner of a window of `size` shown for the pointer at
// `pointer` on `screen`: 4 pixels right of and 15 below the pointer, on the
// other side when it would cross the right or bottom edge, centred on that
// axis when it fits on neither side.
QPoint placementNear(QPoint pointer, QRect screen, QSize size) {
    auto place = [](int p, int offset, int low, int high, int length) {
        int at = p + offset;
        if (at + length > high) {
            at = p - offset - length;
            if (at < low)
                at = low + (high + 1 - low - length) / 2;
        }
        return at;
    };
    return {place(pointer.x(), 4, screen.left(), screen.right(), size.width()),
            place(pointer.y(), 15, screen.top(), screen.bottom(), size.height())};
}

} // namespace

ScanPopup::ScanPopup(QWidget* parent, Config::Class& cfg_,
                     ArticleNetworkAccessManager& articleNetworkManager,
                     std::vector<sptr<Dictionary::Class>> const& allDictionaries_,
                     Instances::Groups const& runtimeGroups_)
    : QDialog(parent)
    , cfg(cfg_)
    , allDictionaries(allDictionaries_)
    , runtimeGroups(runtimeGroups_)
    , ui(std::make_unique<Ui::ScanPopup>())
    , escapeAction(new QAction(this))
    , wordFinder(this)
    , hideDelayTimer(this) {
    registerEngineResources(); // the form's icons
    ui->setupUi(this);
    ui->queryError->hide();

    articleView = new ArticleView(ui->outerFrame, articleNetworkManager, allDictionaries,
                                  runtimeGroups, true, cfg);
    applyZoomFactor();
    ui->mainLayout->addWidget(articleView);

    ui->wordListButton->hide();
    ui->pronounceButton->hide();
    ui->groupList->fill(runtimeGroups);
    ui->groupList->setCurrentGroup(cfg.lastPopupGroupId);

    setWindowFlags(Qt::Popup);
    if (cfg.lastPopupSize.width() >= 0 && cfg.lastPopupSize.height() >= 0)
        resize(cfg.lastPopupSize);

    escapeAction->setShortcut(QKeySequence(QStringLiteral("Esc")));
    addAction(escapeAction);
    connect(escapeAction, &QAction::triggered, this, &ScanPopup::escapePressed);

    connect(ui->groupList, &QComboBox::currentIndexChanged, this, &ScanPopup::currentGroupChanged);
    connect(&wordFinder, &WordFinder::finished, this, &ScanPopup::prefixMatchFinished);
    connect(ui->pinButton, &QAbstractButton::clicked, this, &ScanPopup::pinButtonClicked);
    connect(articleView, &ArticleView::pageLoaded, this, &ScanPopup::pageLoaded);
    connect(QApplication::clipboard(), &QClipboard::changed, this, &ScanPopup::clipboardChanged);
    connect(MouseOver::instance(), &MouseOver::hovered, this, &ScanPopup::mouseHovered);

    hideDelayTimer.setSingleShot(true);
    hideDelayTimer.setInterval(hideDelayMs);
    connect(&hideDelayTimer, &QTimer::timeout, this, &ScanPopup::hideTimerExpired);
    lateKeysExpiryTimer.setSingleShot(true);
    lateKeysExpiryTimer.setInterval(lateKeysPeriodMs(cfg.preferences.scanPopupAltModeSecs));
    connect(&lateKeysExpiryTimer, &QTimer::timeout, this, &ScanPopup::altModeExpired);
    lateKeysPollTimer.setInterval(lateKeysPollMs);
    connect(&lateKeysPollTimer, &QTimer::timeout, this, &ScanPopup::altModePoll);
}

ScanPopup::~ScanPopup() {
    disableScanning();
}

void ScanPopup::enableScanning() {
    if (scanningEnabled)
        return;
    scanningEnabled = true;
    MouseOver::instance()->enableMouseOver();
}

void ScanPopup::disableScanning() {
    if (!scanningEnabled)
        return;
    MouseOver::instance()->disableMouseOver();
    scanningEnabled = false;
}

void ScanPopup::applyZoomFactor() {
    articleView->setZoomFactor(cfg.preferences.zoomFactor);
}

// Where the words come from

void ScanPopup::clipboardChanged(QClipboard::Mode mode) {
    if (!scanningEnabled)
        return;
    std::puts("clipboard changed");
    QString subtype = QStringLiteral("plain");
    handleInputWord(QApplication::clipboard()->text(subtype, mode));
}

void ScanPopup::translateWordFromClipboard() {
    std::puts("translating from clipboard");
    QString subtype = QStringLiteral("plain");
    pendingWord = candidateOf(QApplication::clipboard()->text(subtype, QClipboard::Clipboard));
    if (pendingWord.isEmpty())
        return;
    stopLateKeys();
    currentWord = pendingWord;
    engagePopup();
}

void ScanPopup::mouseHovered(QString const& word) {
    handleInputWord(word);
}

void ScanPopup::handleInputWord(QString const& text) {
    Config::Preferences const& preferences = cfg.preferences;
    pendingWord = candidateOf(text);
    if (pendingWord.isEmpty()) {
        if (preferences.scanPopupAltMode)
            stopLateKeys();
        return;
    }
    if (!preferences.enableScanPopupModifiers ||
        checkModifiersPressed(int(preferences.scanPopupModifiers))) {
        stopLateKeys();
        currentWord = pendingWord;
        engagePopup();
    } else if (preferences.scanPopupAltMode) {
        lateKeysExpiryTimer.start();
        lateKeysPollTimer.start();
    }
}

void ScanPopup::altModePoll() {
    if (pendingWord.isEmpty()) {
        stopLateKeys();
        return;
    }
    if (checkModifiersPressed(int(cfg.preferences.scanPopupModifiers))) {
        stopLateKeys();
        currentWord = pendingWord;
        engagePopup();
    }
}

void ScanPopup::altModeExpired() {
    lateKeysPollTimer.stop();
}

void ScanPopup::stopLateKeys() {
    lateKeysExpiryTimer.stop();
    lateKeysPollTimer.stop();
}

// Showing a word

// The title, which a pinned popup shows in its frame, follows the label.
void ScanPopup::engagePopup() {
    ui->word->setText(elideInputWord());
    setWindowTitle(elideInputWord());
    if (!isVisible()) {
        placeNearPointer();
        show();
    }
    initiateTranslation();
}

void ScanPopup::placeNearPointer() {
    QScreen const* screen = QGuiApplication::primaryScreen();
    QRect const screenGeometry = screen ? screen->geometry() : QRect();
    move(placementNear(QCursor::pos(), screenGeometry, size()));
}

void ScanPopup::initiateTranslation() {
    ui->wordListButton->hide();
    ui->pronounceButton->hide();
    articleView->showDefinition(currentWord, ui->groupList->getCurrentGroup());
    wordFinder.prefixMatch(currentWord, getActiveDicts());
}

std::vector<sptr<Dictionary::Class>> const& ScanPopup::getActiveDicts() const {
    int const index = ui->groupList->currentIndex();
    if (index >= 0 && size_t(index) < runtimeGroups.size())
        return runtimeGroups[size_t(index)].dictionaries;
    return allDictionaries;
}

QString ScanPopup::elideInputWord() const {
    if (characterCount(currentWord) <= elidedLength)
        return currentWord;
    QList<uint> const characters = currentWord.toUcs4();
    return QString::fromUcs4(reinterpret_cast<char32_t const*>(characters.constData()),
                             elidedLength) +
           QStringLiteral("...");
}

// Results, word list and pronunciation

void ScanPopup::prefixMatchFinished() {
    if (!isVisible())
        return;
    QString const& error = wordFinder.getSearchError();
    ui->queryError->setToolTip(error);
    ui->queryError->setVisible(!error.isEmpty());
    ui->wordListButton->setVisible(!wordFinder.getRankedResults().empty());
}

void ScanPopup::on_wordListButton_clicked() {
    WordFinder::SearchResults const& results = wordFinder.getRankedResults();
    if (!isVisible() || results.empty())
        return;

    // Results too long for a menu do not count towards its entries.
    QMenu menu(this);
    size_t limit = std::min(wordListEntries, results.size());
    for (size_t i = 0; i < limit; ++i) {
        QString const& word = results[i].first;
        if (characterCount(word) > wordListLongestEntry) {
            if (limit < results.size())
                ++limit;
            continue;
        }
        // The word travels as the entry's data: its text doubles every "&",
        // which would otherwise mark a shortcut letter.
        QString shown = word;
        menu.addAction(shown.replace(QLatin1Char('&'), QStringLiteral("&&")))->setData(word);
    }

    QPoint const below = ui->wordListButton->mapToGlobal(QPoint(0, ui->wordListButton->height()));
    if (QAction const* chosen = menu.exec(below))
        articleView->showDefinition(chosen->data().toString(), ui->groupList->getCurrentGroup());
}

void ScanPopup::on_pronounceButton_clicked() {
    articleView->playSound();
}

void ScanPopup::pageLoaded(ArticleView*) {
    ui->pronounceButton->setVisible(articleView->hasSound());
    if (cfg.preferences.pronounceOnLoadPopup)
        articleView->playSound();
}

void ScanPopup::currentGroupChanged(int) {
    if (isVisible())
        initiateTranslation();
    cfg.lastPopupGroupId = ui->groupList->getCurrentGroup();
}

// Staying and going

void ScanPopup::pinButtonClicked(bool checked) {
    if (checked) {
        setWindowFlags(Qt::Dialog);
        hideDelayTimer.stop();
    } else {
        setWindowFlags(Qt::Popup);
    }
    // Changing the flags hides the window.
    show();
}

void ScanPopup::enterEvent(QEnterEvent* event) {
    QDialog::enterEvent(event);
    hideDelayTimer.stop();
}

// A menu or the group drop-down opened over the popup takes the pointer
// while it is still over the popup; a drag or a selection holds a button.
// The leave that hiding the popup brings comes after the hiding: counted, it
// would hide the next showing.
void ScanPopup::leaveEvent(QEvent* event) {
    QDialog::leaveEvent(event);
    if (!isVisible() || ui->pinButton->isChecked() || geometry().contains(QCursor::pos()) ||
        QApplication::mouseButtons() != Qt::NoButton)
        return;
    hideDelayTimer.start();
}

void ScanPopup::hideTimerExpired() {
    if (!isVisible())
        return;
    unsetCursor();
    hide();
}

void ScanPopup::escapePressed() {
    if (articleView->closeSearch())
        return;
    unsetCursor();
    hide();
}

// Dragging on the popup's own area: the page and the buttons take their own
// mouse events.

void ScanPopup::mousePressEvent(QMouseEvent* event) {
    dragStartPos = event->globalPosition().toPoint();
    setCursor(Qt::ClosedHandCursor);
    QDialog::mousePressEvent(event);
}

void ScanPopup::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() != Qt::NoButton) {
        QPoint const position = event->globalPosition().toPoint();
        move(pos() + position - dragStartPos);
        dragStartPos = position;
    }
    QDialog::mouseMoveEvent(event);
}

void ScanPopup::mouseReleaseEvent(QMouseEvent* event) {
    unsetCursor();
    QDialog::mouseReleaseEvent(event);
}

// Size and group selector

void ScanPopup::resizeEvent(QResizeEvent* event) {
    cfg.lastPopupSize = event->size();
    QDialog::resizeEvent(event);
}

// A long selection leaves much freed memory behind: its copies on the way
// from the other program, the trimming's, the page's. Given back to the
// system when the popup goes, the program's memory returns to its level.
void ScanPopup::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    hideDelayTimer.stop();
    malloc_trim(0);
}

// There is no choice to offer with one group; the owner rebuilds the popup
// when the groups change.
//
// The popup takes the keyboard focus: a popup without a focus widget leaves
// it where it was, and over the owner's active window the owner's own Esc
// then matches as well as the popup's, so that neither would fire.
void ScanPopup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (runtimeGroups.size() <= 1)
        ui->groupList->hide();
    if (!focusWidget())
        setFocus(Qt::PopupFocusReason);
}
