/*
 * Keeps the user's edits of the dictionary sources in working copies and shows them as flat
 * tables. Each model copies its list on construction; views read it through data() and change it
 * through setData(), which announces an accepted change with dataChanged, while rows come and go
 * through the base's appendEntry() and removeEntry(). The page attaches the models to the form's
 * views, and its slots act on a model only after a folder was chosen or a removal confirmed, where
 * the action asks for one. The Hunspell folder and the transliteration switches are held by the
 * widgets themselves, so the getters read them from there.
 */
#include "dialogs/sources.h"

#include "dialogs/flagpictures.h"
#include "ui_sources.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>

#include <algorithm>

namespace {

QVariant checkState(bool on) {
    return on ? Qt::Checked : Qt::Unchecked;
}

// Both roles give the same text, so an in-place editor opens with exactly what the cell displays.
bool isTextRole(int role) {
    return role == Qt::DisplayRole || role == Qt::EditRole;
}

} // namespace

// FlatTableModel

FlatTableModel::FlatTableModel(QWidget* parent, int columns)
    : QAbstractItemModel(parent)
    , columns(columns) {}

QModelIndex FlatTableModel::index(int row, int column, QModelIndex const& parent) const {
    // hasIndex() checks against rowCount() and columnCount() of the given parent. Both are 0 under
    // a valid parent, so asking for a child of an entry also ends here.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    // No internal pointer is stored: the row number alone finds the entry, so an index means a
    // position and not a particular entry.
    return createIndex(row, column);
}

QModelIndex FlatTableModel::parent(QModelIndex const&) const {
    return QModelIndex();
}

int FlatTableModel::rowCount(QModelIndex const& parent) const {
    // Only the invisible root has children. Returning entryCount() for a valid parent as well
    // would make every cell look like the parent of another copy of the table.
    return parent.isValid() ? 0 : entryCount();
}

int FlatTableModel::columnCount(QModelIndex const& parent) const {
    return parent.isValid() ? 0 : columns;
}

bool FlatTableModel::isEntry(QModelIndex const& index) const {
    // The upper bound matters apart from isValid(): an index obtained before the list shrank is
    // still formally valid but may point past the end. The data() and setData() methods of the
    // models rely on this check before they subscript their lists.
    return index.isValid() && index.row() >= 0 && index.row() < entryCount();
}

QVariant FlatTableModel::headerText(QStringList const& texts, int section, int role) {
    if (role != Qt::DisplayRole || section < 0 || section >= texts.size())
        return QVariant();
    return texts[section];
}

// PathsModel

PathsModel::PathsModel(QWidget* parent, Config::Paths const& paths)
    : FlatTableModel(parent, 2)
    , paths(paths) {}

void PathsModel::addNewPath(QString const& path) {
    // A new folder starts as not recursive; the user switches that on in the second column.
    appendEntry(paths, Config::Path{path, false});
}

void PathsModel::removePath(int row) {
    // The row is not range-checked on the way to erase(), so it must be an existing one. The page
    // passes the row of the view's current index.
    removeEntry(paths, row);
}

QVariant PathsModel::data(QModelIndex const& index, int role) const {
    if (!isEntry(index))
        return QVariant();
    Config::Path const& entry = paths[index.row()];
    if (index.column() == 0 && isTextRole(role))
        return entry.path;
    if (index.column() == 1 && role == Qt::CheckStateRole)
        return checkState(entry.recursive);
    return QVariant();
}

bool PathsModel::setData(QModelIndex const& index, QVariant const&, int role) {
    if (!isEntry(index) || index.column() != 1 || role != Qt::CheckStateRole)
        return false;
    // The value passed in is ignored: each accepted call flips the flag. A call that passes
    // Qt::Checked for an already recursive folder therefore turns it off.
    paths[index.row()].recursive = !paths[index.row()].recursive;
    emit dataChanged(index, index);
    return true;
}

QVariant PathsModel::headerData(int section, Qt::Orientation, int role) const {
    return headerText({tr("Path"), tr("Recursive")}, section, role);
}

Qt::ItemFlags PathsModel::flags(QModelIndex const& index) const {
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    // The base flags already make a valid cell enabled and selectable. ItemIsEditable is never
    // added, which is what keeps the path text read-only.
    if (index.isValid() && index.column() == 1)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

// SoundDirsModel

SoundDirsModel::SoundDirsModel(QWidget* parent, Config::SoundDirs const& soundDirs)
    : FlatTableModel(parent, 2)
    , soundDirs(soundDirs) {}

void SoundDirsModel::addNewSoundDir(QString const& path, QString const& name) {
    appendEntry(soundDirs, Config::SoundDir{path, name});
}

void SoundDirsModel::removeSoundDir(int row) {
    removeEntry(soundDirs, row);
}

QVariant SoundDirsModel::data(QModelIndex const& index, int role) const {
    if (!isEntry(index) || !isTextRole(role))
        return QVariant();
    Config::SoundDir const& entry = soundDirs[index.row()];
    return index.column() == 0 ? entry.path : entry.name;
}

bool SoundDirsModel::setData(QModelIndex const& index, QVariant const& value, int role) {
    if (!isEntry(index) || !isTextRole(role))
        return false;
    // Must be a reference: the conditional below then yields the stored string itself, and the
    // assignment changes the list rather than a temporary.
    Config::SoundDir& entry = soundDirs[index.row()];
    (index.column() == 0 ? entry.path : entry.name) = value.toString();
    emit dataChanged(index, index);
    return true;
}

QVariant SoundDirsModel::headerData(int section, Qt::Orientation, int role) const {
    return headerText({tr("Path"), tr("Name")}, section, role);
}

Qt::ItemFlags SoundDirsModel::flags(QModelIndex const& index) const {
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    if (index.isValid())
        result |= Qt::ItemIsEditable;
    return result;
}

// HunspellDictsModel

HunspellDictsModel::HunspellDictsModel(QWidget* parent, Config::Hunspell const& hunspell)
    : FlatTableModel(parent, 2)
    , enabledDictionaries(hunspell.enabledDictionaries) {
    changePath(hunspell.dictionariesPath);
}

void HunspellDictsModel::changePath(QString const& folder) {
    // The new folder may have a different number of dictionaries, so no old row can be mapped to a
    // new one. The swap happens between the two reset calls, which make attached views drop their
    // old indexes and read everything again.
    beginResetModel();
    dataFiles = HunspellMorpho::findDataFiles(folder);
    endResetModel();
}

QVariant HunspellDictsModel::data(QModelIndex const& index, int role) const {
    if (!isEntry(index))
        return QVariant();
    HunspellMorpho::DataFiles const& entry = dataFiles[index.row()];
    // The check is not stored with the listing but looked up by id for each request. After a
    // change of folder, a dictionary whose id is among the enabled ones thus shows as checked
    // without further work.
    if (index.column() == 0 && role == Qt::CheckStateRole)
        return checkState(std::find(enabledDictionaries.rbegin(), enabledDictionaries.rend(),
                                    entry.dictId) != enabledDictionaries.rend());
    if (index.column() == 1 && role == Qt::DisplayRole)
        return entry.dictName;
    return QVariant();
}

// Switching off removes the last occurrence of the id, so that an id listed
// twice stays on until it has been switched off twice; switching on appends,
// which keeps the ids in the order they were switched on.
bool HunspellDictsModel::setData(QModelIndex const& index, QVariant const&, int role) {
    if (!isEntry(index) || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // The reference points into the folder listing and not into the enabled ids, so the erase or
    // push_back below cannot invalidate it.
    QString const& id = dataFiles[index.row()].dictId;
    // A reverse iterator's base() lies one element behind the one it refers to, hence the
    // std::next() before the erase. With the ids a, b, a and the id a, the search stops at
    // position 2, std::next(last).base() is position 2 as well, and a, b remain.
    auto const last = std::find(enabledDictionaries.rbegin(), enabledDictionaries.rend(), id);
    if (last != enabledDictionaries.rend())
        enabledDictionaries.erase(std::next(last).base());
    else
        enabledDictionaries.push_back(id);
    emit dataChanged(index, index);
    return true;
}

QVariant HunspellDictsModel::headerData(int section, Qt::Orientation, int role) const {
    return headerText({tr("Enabled"), tr("Name")}, section, role);
}

Qt::ItemFlags HunspellDictsModel::flags(QModelIndex const& index) const {
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    if (index.isValid() && index.column() == 0)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

// OnlineSourcesModel

template <class Source>
QVariant OnlineSourcesModel<Source>::data(QModelIndex const& index, int role) const {
    if (!isEntry(index))
        return QVariant();
    Source const& source = sources[index.row()];
    if (index.column() == 0 && role == Qt::CheckStateRole)
        return checkState(source.enabled);
    if (index.column() == 1 && isTextRole(role))
        return source.name;
    if (index.column() == 2 && isTextRole(role))
        return source.url;
    return QVariant();
}

template <class Source>
bool OnlineSourcesModel<Source>::setData(QModelIndex const& index, QVariant const& value,
                                         int role) {
    if (!isEntry(index))
        return false;
    Source& source = sources[index.row()];
    // As in the other models, the check role flips the flag whatever value is passed, while the
    // text columns take over the value.
    if (index.column() == 0 && role == Qt::CheckStateRole)
        source.enabled = !source.enabled;
    else if (index.column() == 1 && isTextRole(role))
        source.name = value.toString();
    else if (index.column() == 2 && isTextRole(role))
        source.url = value.toString();
    else
        return false;
    // Reached only when one of the three branches changed the entry; a refused column or role
    // returns earlier, so views get no notice of it.
    emit this->dataChanged(index, index);
    return true;
}

template <class Source>
Qt::ItemFlags OnlineSourcesModel<Source>::flags(QModelIndex const& index) const {
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    // The first column can be checked but not edited, the other two the reverse. The page depends
    // on this when it opens an editor in the name cell of a new entry.
    if (index.isValid())
        result |= index.column() == 0 ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return result;
}

// The id of a new entry is the MD5 digest of the kind's name in quotes and
// the current local time to the millisecond: entries made in different
// milliseconds differ.
template <class Source>
void OnlineSourcesModel<Source>::addNewSource() {
    QString const stamp = QDateTime::currentDateTime().toString(
        QStringLiteral("\"%1\"dd.MM.yyyy hh:mm:ss.zzz").arg(kind));
    Source source;
    // An MD5 digest has 16 bytes, so the id is 32 lower-case hexadecimal digits, all ASCII, and
    // fromLatin1() loses nothing.
    source.id = QString::fromLatin1(
        QCryptographicHash::hash(stamp.toUtf8(), QCryptographicHash::Md5).toHex());
    source.url = QStringLiteral("http://");
    source.enabled = false;
    // The entry is complete before it is appended, because views may read the row as soon as the
    // insertion ends. With three entries in the list, the row announced and filled is 3.
    appendEntry(sources, std::move(source));
}

// The template's larger members are defined in this source file, so these instantiations provide
// them to code that sees only the header. They must stay below those definitions, and a further
// source type needs its own line here.
template class OnlineSourcesModel<Config::MediaWiki>;
template class OnlineSourcesModel<Config::WebSite>;

// MediaWikisModel

MediaWikisModel::MediaWikisModel(QWidget* parent, Config::MediaWikis const& mediaWikis)
    : OnlineSourcesModel(parent, mediaWikis, QStringLiteral("MediaWiki")) {}

// Qt does not support Q_OBJECT in class templates, so the header texts are translated in the
// concrete class, where tr() uses that class's own context.
QVariant MediaWikisModel::headerData(int section, Qt::Orientation, int role) const {
    return headerText({tr("Enabled"), tr("Name"), tr("Address")}, section, role);
}

// WebSitesModel

WebSitesModel::WebSitesModel(QWidget* parent, Config::WebSites const& webSites)
    : OnlineSourcesModel(parent, webSites, QStringLiteral("WebSite")) {}

QVariant WebSitesModel::headerData(int section, Qt::Orientation, int role) const {
    return headerText({tr("Enabled"), tr("Name"), tr("Address")}, section, role);
}

// Sources

Sources::Sources(QWidget* parent, Config::Paths const& paths, Config::SoundDirs const& soundDirs,
                 Config::Hunspell const& hunspell, Config::Transliteration const& transliteration,
                 Config::MediaWikis const& mediaWikis, Config::WebSites const& webSites)
    : QWidget(parent)
    , ui(std::make_unique<Ui::Sources>())
    , mediaWikisModel(this, mediaWikis)
    , webSitesModel(this, webSites)
    , pathsModel(this, paths)
    , soundDirsModel(this, soundDirs)
    , hunspellDictsModel(this, hunspell) {
    registerFlagPictures();
    // Creates the widgets and also connects the on_<object>_<signal> slots by name; no other
    // connection is made here. Renaming a button or its slot alone still compiles but leaves the
    // button without effect.
    ui->setupUi(this);

    ui->mediaWikis->setTabKeyNavigation(true);
    // The model has to be attached before the columns are measured, otherwise there is no content
    // to fit. The site lists are fitted only here, whereas the folder lists are fitted again after
    // each addition or removal.
    ui->mediaWikis->setModel(&mediaWikisModel);
    for (int column = 0; column < 3; ++column)
        ui->mediaWikis->resizeColumnToContents(column);

    ui->webSites->setTabKeyNavigation(true);
    ui->webSites->setModel(&webSitesModel);
    for (int column = 0; column < 3; ++column)
        ui->webSites->resizeColumnToContents(column);

    ui->paths->setTabKeyNavigation(true);
    ui->paths->setModel(&pathsModel);
    fitPathsColumns();

    ui->soundDirs->setTabKeyNavigation(true);
    ui->soundDirs->setModel(&soundDirsModel);
    fitSoundDirsColumns();

    ui->hunspellDictionaries->setTabKeyNavigation(true);
    ui->hunspellDictionaries->setModel(&hunspellDictsModel);
    fitHunspellDictsColumns();

    // This field is also the store of the chosen folder: getHunspell() reads it back, and the
    // model keeps only the listing made from it.
    ui->hunspellPath->setText(hunspell.dictionariesPath);
    // The field only shows the folder; Enter there would reach the dialog's
    // default button and close the whole editor.
    ui->hunspellPath->installEventFilter(this);

    // From here on the check boxes hold the transliteration settings. A new switch has to be added
    // both here and in getTransliteration(), or the user's choice is lost.
    ui->enableRussianTransliteration->setChecked(transliteration.enableRussianTransliteration);
    ui->enableGermanTransliteration->setChecked(transliteration.enableGermanTransliteration);
    Config::Romaji const& romaji = transliteration.romaji;
    ui->enableRomaji->setChecked(romaji.enable);
    ui->enableHepburn->setChecked(romaji.enableHepburn);
    ui->enableNihonShiki->setChecked(romaji.enableNihonShiki);
    ui->enableKunreiShiki->setChecked(romaji.enableKunreiShiki);
    ui->enableHiragana->setChecked(romaji.enableHiragana);
    ui->enableKatakana->setChecked(romaji.enableKatakana);
}

// Defined here because unique_ptr needs the complete Ui::Sources to delete it. The models, being
// members, are destroyed before the QWidget base and detach from their parent as they go, so the
// base does not delete them a second time.
Sources::~Sources() = default;

bool Sources::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->hunspellPath && event->type() == QEvent::KeyPress) {
        int const key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad. Returning true ends the
        // event here; every other key goes on to the field, so selecting and copying still work.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Joins two places: the folder comes from the text field, the ids from the model. The ids may
// include some that the shown folder does not contain.
Config::Hunspell Sources::getHunspell() const {
    Config::Hunspell result;
    result.dictionariesPath = ui->hunspellPath->text();
    result.enabledDictionaries = hunspellDictsModel.getEnabledDictionaries();
    return result;
}

Config::Transliteration Sources::getTransliteration() const {
    Config::Transliteration result;
    result.enableRussianTransliteration = ui->enableRussianTransliteration->isChecked();
    result.enableGermanTransliteration = ui->enableGermanTransliteration->isChecked();
    Config::Romaji& romaji = result.romaji;
    romaji.enable = ui->enableRomaji->isChecked();
    romaji.enableHepburn = ui->enableHepburn->isChecked();
    romaji.enableNihonShiki = ui->enableNihonShiki->isChecked();
    romaji.enableKunreiShiki = ui->enableKunreiShiki->isChecked();
    romaji.enableHiragana = ui->enableHiragana->isChecked();
    romaji.enableKatakana = ui->enableKatakana->isChecked();
    return result;
}

// Gives an empty string when the user cancels; the callers take that as "change nothing".
QString Sources::chooseDirectory() {
    return QFileDialog::getExistingDirectory(this, tr("Choose a directory"), QString(),
                                             QFileDialog::ShowDirsOnly);
}

// The row of the view's current entry once the user has confirmed its
// removal, or -1. Folder paths and site names come from the user's files and
// from the network: they are escaped before they go into the rich-text
// question.
int Sources::confirmedRemoval(QAbstractItemView* view, QString const& question,
                              std::function<QString(int)> const& nameOfRow) {
    // With no current entry, as in an empty list, the result is -1 without a question being shown,
    // and nameOfRow is not called.
    QModelIndex const current = view->currentIndex();
    if (!current.isValid())
        return -1;
    int const row = current.row();
    QMessageBox::StandardButton const answer = QMessageBox::question(
        this, tr("Confirm removal"), question.arg(nameOfRow(row).toHtmlEscaped()),
        QMessageBox::Ok | QMessageBox::Cancel);
    // Escape or closing the box counts as Cancel, so only an explicit OK lets the caller remove
    // the row.
    return answer == QMessageBox::Ok ? row : -1;
}

void Sources::fitPathsColumns() {
    ui->paths->resizeColumnToContents(0);
    ui->paths->resizeColumnToContents(1);
}

void Sources::fitSoundDirsColumns() {
    ui->soundDirs->resizeColumnToContents(0);
    ui->soundDirs->resizeColumnToContents(1);
}

void Sources::fitHunspellDictsColumns() {
    ui->hunspellDictionaries->resizeColumnToContents(0);
    ui->hunspellDictionaries->resizeColumnToContents(1);
}

void Sources::on_addPath_clicked() {
    QString const dir = chooseDirectory();
    if (dir.isEmpty())
        return;
    pathsModel.addNewPath(dir);
    // Called after the model has changed, since the widths are measured from the rows present at
    // that moment.
    fitPathsColumns();
}

void Sources::on_removePath_clicked() {
    int const row =
        confirmedRemoval(ui->paths, tr("Remove directory <b>%1</b> from the list?"),
                         [this](int row) { return pathsModel.getCurrentPaths()[row].path; });
    if (row < 0)
        return;
    pathsModel.removePath(row);
    fitPathsColumns();
}

void Sources::on_addSoundDir_clicked() {
    QString const dir = chooseDirectory();
    if (dir.isEmpty())
        return;
    // The name defaults to the folder's last component, "sounds" for /data/sounds, and can be
    // edited in the list afterwards.
    soundDirsModel.addNewSoundDir(dir, QDir(dir).dirName());
    fitSoundDirsColumns();
}

void Sources::on_removeSoundDir_clicked() {
    int const row = confirmedRemoval(
        ui->soundDirs, tr("Remove directory <b>%1</b> from the list?"),
        [this](int row) { return soundDirsModel.getCurrentSoundDirs()[row].path; });
    if (row < 0)
        return;
    soundDirsModel.removeSoundDir(row);
    fitSoundDirsColumns();
}

void Sources::on_changeHunspellPath_clicked() {
    QString const dir = chooseDirectory();
    if (dir.isEmpty())
        return;
    // The field and the listing must change together: getHunspell() returns the field's text,
    // while the user ticks dictionaries in the listing.
    ui->hunspellPath->setText(dir);
    hunspellDictsModel.changePath(dir);
    fitHunspellDictsColumns();
}

void Sources::on_addMediaWiki_clicked() {
    mediaWikisModel.addNewWiki();
    // Taken after the insertion, so the last row is the new one: three entries become four, and
    // the row is 3. Column 1 is the name, which is still empty.
    QModelIndex const name = mediaWikisModel.index(mediaWikisModel.rowCount() - 1, 1);
    // Scrolling comes first so that the editor opens in a visible cell.
    ui->mediaWikis->scrollTo(name);
    ui->mediaWikis->edit(name);
}

void Sources::on_removeMediaWiki_clicked() {
    int const row =
        confirmedRemoval(ui->mediaWikis, tr("Remove site <b>%1</b> from the list?"),
                         [this](int row) { return mediaWikisModel.getCurrentWikis()[row].name; });
    if (row < 0)
        return;
    // Only the working copy shrinks; the configuration itself is untouched until the page's owner
    // takes the lists.
    mediaWikisModel.removeWiki(row);
}

void Sources::on_addWebSite_clicked() {
    webSitesModel.addNewSite();
    // Same sequence as for a new MediaWiki entry: find the appended row, bring it into view, then
    // edit its name.
    QModelIndex const name = webSitesModel.index(webSitesModel.rowCount() - 1, 1);
    ui->webSites->scrollTo(name);
    ui->webSites->edit(name);
}

void Sources::on_removeWebSite_clicked() {
    int const row =
        confirmedRemoval(ui->webSites, tr("Remove site <b>%1</b> from the list?"),
                         [this](int row) { return webSitesModel.getCurrentWebSites()[row].name; });
    if (row < 0)
        return;
    webSitesModel.removeSite(row);
}

void Sources::on_rescan_clicked() {
    // The page starts no scan itself; it only passes the request on to whoever is connected to the
    // signal.
    emit rescan();
}
