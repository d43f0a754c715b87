#pragma once
// The "Sources" page of the dictionary editor and the item models behind its
// five lists. The page edits copies of the configuration's source lists
// (dictionary folders, sound folders, the Hunspell folder with its enabled
// dictionaries, the transliteration switches, MediaWiki sites and web sites);
// it never writes the configuration. Its owner reads the edited lists back
// through the getters and listens to rescan().
//
// GUI thread only. The models are members of the page and are parented to it.

#include "config/config.h"
#include "sources/hunspell.h"

#include <QAbstractItemModel>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;

namespace Ui {
class Sources;
}

// A flat table over one list: only the root has rows, every row is one entry
// of the list in list order. Out-of-range rows and columns give an invalid
// index; cells of rows outside the list answer nothing and refuse changes.
class FlatTableModel : public QAbstractItemModel {
    Q_OBJECT

public:
    QModelIndex index(int row, int column, QModelIndex const& parent = {}) const override;
    QModelIndex parent(QModelIndex const& child) const override;
    int rowCount(QModelIndex const& parent = {}) const override;
    int columnCount(QModelIndex const& parent = {}) const override;

protected:
    FlatTableModel(QWidget* parent, int columns);

    virtual int entryCount() const = 0;

    // True when the index is a cell of an entry of the list.
    bool isEntry(QModelIndex const&) const;

    // `texts[section]` in the display role, an empty value otherwise.
    static QVariant headerText(QStringList const& texts, int section, int role);

    template <class List>
    void appendEntry(List& list, typename List::value_type entry) {
        int const row = static_cast<int>(list.size());
        beginInsertRows(QModelIndex(), row, row);
        list.push_back(std::move(entry));
        endInsertRows();
    }

    template <class List>
    void removeEntry(List& list, int row) {
        beginRemoveRows(QModelIndex(), row, row);
        list.erase(list.begin() + row);
        endRemoveRows();
    }

private:
    int const columns;
};

// Dictionary folders: "Path" (read-only text), "Recursive" (check).
class PathsModel : public FlatTableModel {
    Q_OBJECT

public:
    PathsModel(QWidget* parent, Config::Paths const&);

    void addNewPath(QString const& path);
    void removePath(int row);
    Config::Paths const& getCurrentPaths() const { return paths; }

    QVariant data(QModelIndex const&, int role) const override;
    bool setData(QModelIndex const&, QVariant const& value, int role) override;
    QVariant headerData(int section, Qt::Orientation, int role) const override;
    Qt::ItemFlags flags(QModelIndex const&) const override;

protected:
    int entryCount() const override { return static_cast<int>(paths.size()); }

private:
    Config::Paths paths;
};

// Sound folders: "Path" and "Name", both editable text.
class SoundDirsModel : public FlatTableModel {
    Q_OBJECT

public:
    SoundDirsModel(QWidget* parent, Config::SoundDirs const&);

    void addNewSoundDir(QString const& path, QString const& name);
    void removeSoundDir(int row);
    Config::SoundDirs const& getCurrentSoundDirs() const { return soundDirs; }

    QVariant data(QModelIndex const&, int role) const override;
    bool setData(QModelIndex const&, QVariant const& value, int role) override;
    QVariant headerData(int section, Qt::Orientation, int role) const override;
    Qt::ItemFlags flags(QModelIndex const&) const override;

protected:
    int entryCount() const override { return static_cast<int>(soundDirs.size()); }

private:
    Config::SoundDirs soundDirs;
};

// The Hunspell dictionaries of one folder: "Enabled" (check) and "Name"
// (display only). The enabled ids are kept apart from the folder's listing:
// they keep the order in which the dictionaries were switched on, and ids of
// dictionaries that the folder lacks stay in the list.
class HunspellDictsModel : public FlatTableModel {
    Q_OBJECT

public:
    // Copies the enabled ids, then lists the record's folder (changePath).
    HunspellDictsModel(QWidget* parent, Config::Hunspell const&);

    // Lists the Hunspell dictionaries of `folder` in place of the current
    // ones and resets the model; the enabled ids stay as they are.
    void changePath(QString const& folder);
    std::vector<QString> const& getEnabledDictionaries() const { return enabledDictionaries; }

    QVariant data(QModelIndex const&, int role) const override;
    bool setData(QModelIndex const&, QVariant const& value, int role) override;
    QVariant headerData(int section, Qt::Orientation, int role) const override;
    Qt::ItemFlags flags(QModelIndex const&) const override;

protected:
    int entryCount() const override { return static_cast<int>(dataFiles.size()); }

private:
    std::vector<QString> enabledDictionaries;
    std::vector<HunspellMorpho::DataFiles> dataFiles;
};

// The online sources, MediaWiki sites and web sites: "Enabled" (check),
// "Name" and "Address" (editable text). The entries' ids are never shown.
// `kind` starts the text whose digest is a new entry's id.
template <class Source>
class OnlineSourcesModel : public FlatTableModel {
public:
    QVariant data(QModelIndex const&, int role) const override;
    bool setData(QModelIndex const&, QVariant const& value, int role) override;
    Qt::ItemFlags flags(QModelIndex const&) const override;

protected:
    OnlineSourcesModel(QWidget* parent, std::vector<Source> const& sources, QString const& kind)
        : FlatTableModel(parent, 3)
        , sources(sources)
        , kind(kind) {}

    int entryCount() const override { return static_cast<int>(sources.size()); }

    // Appends a disabled entry with a fresh id, no name and "http://".
    void addNewSource();
    void removeSource(int row) { removeEntry(sources, row); }

    std::vector<Source> sources;

private:
    QString const kind;
};

class MediaWikisModel : public OnlineSourcesModel<Config::MediaWiki> {
    Q_OBJECT

public:
    MediaWikisModel(QWidget* parent, Config::MediaWikis const&);

    void addNewWiki() { addNewSource(); }
    void removeWiki(int row) { removeSource(row); }
    Config::MediaWikis const& getCurrentWikis() const { return sources; }

    QVariant headerData(int section, Qt::Orientation, int role) const override;
};

class WebSitesModel : public OnlineSourcesModel<Config::WebSite> {
    Q_OBJECT

public:
    WebSitesModel(QWidget* parent, Config::WebSites const&);

    void addNewSite() { addNewSource(); }
    void removeSite(int row) { removeSource(row); }
    Config::WebSites const& getCurrentWebSites() const { return sources; }

    QVariant headerData(int section, Qt::Orientation, int role) const override;
};

class Sources : public QWidget {
    Q_OBJECT

public:
    Sources(QWidget* parent, Config::Paths const&, Config::SoundDirs const&,
            Config::Hunspell const&, Config::Transliteration const&, Config::MediaWikis const&,
            Config::WebSites const&);
    ~Sources() override;

    Config::Paths const& getPaths() const { return pathsModel.getCurrentPaths(); }
    Config::SoundDirs const& getSoundDirs() const { return soundDirsModel.getCurrentSoundDirs(); }
    Config::MediaWikis const& getMediaWikis() const { return mediaWikisModel.getCurrentWikis(); }
    Config::WebSites const& getWebSites() const { return webSitesModel.getCurrentWebSites(); }

    // The folder shown in the Morphology tab and the enabled ids, in the
    // order they were switched on.
    Config::Hunspell getHunspell() const;

    // The checked states of the eight transliteration boxes, the disabled
    // ones and those inside an unchecked romaji group included.
    Config::Transliteration getTransliteration() const;

signals:
    // The user pressed "Re&scan now".
    void rescan();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_addPath_clicked();
    void on_removePath_clicked();
    void on_addSoundDir_clicked();
    void on_removeSoundDir_clicked();
    void on_changeHunspellPath_clicked();
    void on_addMediaWiki_clicked();
    void on_removeMediaWiki_clicked();
    void on_addWebSite_clicked();
    void on_removeWebSite_clicked();
    void on_rescan_clicked();

private:
    std::unique_ptr<Ui::Sources> ui;
    MediaWikisModel mediaWikisModel;
    WebSitesModel webSitesModel;
    PathsModel pathsModel;
    SoundDirsModel soundDirsModel;
    HunspellDictsModel hunspellDictsModel;

    QString chooseDirectory();
    int confirmedRemoval(QAbstractItemView*, QString const& question,
                         std::function<QString(int)> const& nameOfRow);
    void fitPathsColumns();
    void fitSoundDirsColumns();
    void fitHunspellDictsColumns();
};
