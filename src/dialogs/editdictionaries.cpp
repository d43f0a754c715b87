#include "dialogs/editdictionaries.h"

#include "ui_editdictionaries.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

#include "engine/loaddictionaries.h"
#include "engine/resources.h"

namespace {

bool operator==(Config::Romaji const& a, Config::Romaji const& b) {
    return a.enable == b.enable && a.enableHepburn == b.enableHepburn &&
           a.enableNihonShiki == b.enableNihonShiki && a.enableKunreiShiki == b.enableKunreiShiki &&
           a.enableHiragana == b.enableHiragana && a.enableKatakana == b.enableKatakana;
}

bool operator==(Config::Transliteration const& a, Config::Transliteration const& b) {
    return a.enableRussianTransliteration == b.enableRussianTransliteration &&
           a.enableGermanTransliteration == b.enableGermanTransliteration && a.romaji == b.romaji;
}

bool operator==(Config::Hunspell const& a, Config::Hunspell const& b) {
    return a.dictionariesPath == b.dictionariesPath &&
           a.enabledDictionaries == b.enabledDictionaries;
}

// A list of no dictionaries can show none of the stored references, so the
// pages built over it carry none: the stored ones stay. Groups are matched by
// id; a group created meanwhile has no stored references.
void keepStoredReferences(Config::Groups& groups, Config::Group& order, Config::Group& inactive,
                          Config::Class const& stored) {
    order = stored.dictionaryOrder;
    inactive = stored.inactiveDictionaries;
    for (Config::Group& group : groups)
        for (Config::Group const& storedGroup : stored.groups)
            if (storedGroup.id == group.id) {
                group.dictionaries = storedGroup.dictionaries;
                break;
            }
}

} // namespace

EditDictionaries::EditDictionaries(QWidget* parent, Config::Class& cfg_,
                                   std::vector<sptr<Dictionary::Class>>& allDictionaries_,
                                   Instances::Groups& runtimeGroups_,
                                   QNetworkAccessManager& networkManager_)
    : QDialog(parent)
    , cfg(cfg_)
    , allDictionaries(allDictionaries_)
    , runtimeGroups(runtimeGroups_)
    , networkManager(networkManager_)
    , baselineConfig(cfg_)
    , ui(std::make_unique<Ui::EditDictionaries>())
    , sources(this, cfg.paths, cfg.sounddirs, cfg.hunspell, cfg.transliteration, cfg.mediawikis,
              cfg.websites)
    , orderAndProps(std::make_shared<OrderAndProps>(this, cfg.dictionaryOrder,
                                                    cfg.inactiveDictionaries, allDictionaries))
    , groupsPage(std::make_shared<Groups>(this, allDictionaries, cfg.groups,
                                          orderAndProps->getCurrentDictionaryOrder())) {
    // The pages hold only loaded dictionaries, with current names, and the
    // complemented order: the baseline is what they show, so that comparing
    // with it later finds only what the user changed.
    baselineConfig.groups = groupsPage->getGroups();
    baselineConfig.dictionaryOrder = orderAndProps->getCurrentDictionaryOrder();
    baselineConfig.inactiveDictionaries = orderAndProps->getCurrentInactiveDictionaries();

    ui->setupUi(this);
    registerEngineResources();
    setWindowIcon(QIcon(":/icons/book.png"));
    while (ui->tabs->count() > 0)
        delete ui->tabs->widget(0);
    ui->tabs->addTab(&sources, QIcon(":/icons/reload.png"), tr("&Sources"));
    addOrderAndGroupsTabs();

    connect(&sources, &Sources::rescan, this, &EditDictionaries::rescanSources);
}

EditDictionaries::~EditDictionaries() {
    // A page destroyed takes its tab away; that is no change of tab by the
    // user, and the other pages may be gone already.
    ui->tabs->blockSignals(true);
}

void EditDictionaries::addOrderAndGroupsTabs() {
    ui->tabs->insertTab(1, orderAndProps.get(), QIcon(":/icons/book.png"), tr("&Dictionaries"));
    ui->tabs->insertTab(2, groupsPage.get(), QIcon(":/icons/bookcase.png"), tr("&Groups"));
}

bool EditDictionaries::isSourcesChanged() const {
    return sources.getPaths() != cfg.paths || sources.getSoundDirs() != cfg.sounddirs ||
           !(sources.getHunspell() == cfg.hunspell) ||
           !(sources.getTransliteration() == cfg.transliteration) ||
           sources.getMediaWikis() != cfg.mediawikis || sources.getWebSites() != cfg.websites;
}

void EditDictionaries::acceptChangedSources(bool rebuildTabs) {
    sourcesChanged = true;

    Config::Groups groups = groupsPage->getGroups();
    Config::Group order = orderAndProps->getCurrentDictionaryOrder();
    Config::Group inactive = orderAndProps->getCurrentInactiveDictionaries();

    cfg.paths = sources.getPaths();
    cfg.sounddirs = sources.getSoundDirs();
    Config::Hunspell const hunspell = sources.getHunspell();
    cfg.hunspell.dictionariesPath = hunspell.dictionariesPath;
    cfg.hunspell.enabledDictionaries = hunspell.enabledDictionaries;
    cfg.transliteration = sources.getTransliteration();
    cfg.mediawikis = sources.getMediaWikis();
    cfg.websites = sources.getWebSites();

    runtimeGroups.clear();

    {
        // The pages are about to show other dictionaries: taking them out
        // is no change of tab by the user.
        QSignalBlocker const quiet(ui->tabs);
        ui->tabs->setUpdatesEnabled(false);
        ui->tabs->removeTab(1);
        ui->tabs->removeTab(1);
        groupsPage.reset();
        orderAndProps.reset();
    }

    loadDictionaries(this, true, cfg, allDictionaries, networkManager, true);

    // What the user left as it was takes the stored value again, so that
    // stored references to dictionaries that were missing before the reload
    // count if those dictionaries are loaded now.
    bool const groupsKept = groups == baselineConfig.groups;
    bool const orderKept = order == baselineConfig.dictionaryOrder;
    bool const inactiveKept = inactive == baselineConfig.inactiveDictionaries;
    if (groupsKept)
        groups = cfg.groups;
    if (orderKept)
        order = cfg.dictionaryOrder;
    if (inactiveKept)
        inactive = cfg.inactiveDictionaries;
    Instances::updateNames(groups, allDictionaries);
    Instances::updateNames(order, allDictionaries);
    Instances::updateNames(inactive, allDictionaries);

    if (rebuildTabs) {
        QSignalBlocker const quiet(ui->tabs);
        orderAndProps = std::make_shared<OrderAndProps>(this, order, inactive, allDictionaries);
        groupsPage = std::make_shared<Groups>(this, allDictionaries, groups,
                                              orderAndProps->getCurrentDictionaryOrder());
        addOrderAndGroupsTabs();

        // An edit the user made keeps its old baseline, so that OK still
        // finds it changed and stores it.
        if (groupsKept)
            baselineConfig.groups = groupsPage->getGroups();
        if (orderKept)
            baselineConfig.dictionaryOrder = orderAndProps->getCurrentDictionaryOrder();
        if (inactiveKept)
            baselineConfig.inactiveDictionaries = orderAndProps->getCurrentInactiveDictionaries();
    }
    ui->tabs->setUpdatesEnabled(true);
}

void EditDictionaries::rescanSources() {
    acceptChangedSources(true);
}

void EditDictionaries::on_tabs_currentChanged(int index) {
    if (index == -1 || !isVisible())
        return;

    if (previousTabIndex == 0 && index != 0 && isSourcesChanged()) {
        ui->tabs->setCurrentIndex(0);
        QMessageBox question(QMessageBox::Question, tr("Sources changed"),
                             tr("Some sources were changed. Would you like to accept the changes?"),
                             QMessageBox::NoButton, this);
        QPushButton* acceptButton = question.addButton(tr("Accept"), QMessageBox::AcceptRole);
        question.addButton(tr("Cancel"), QMessageBox::RejectRole);
        question.exec();
        if (question.clickedButton() == acceptButton) {
            acceptChangedSources(true);
            previousTabIndex = index;
            ui->tabs->setCurrentIndex(index);
        } else
            previousTabIndex = 0;
        return;
    }

    if (previousTabIndex == 1 && index != 1)
        groupsPage->updateDictionaryOrder(orderAndProps->getCurrentDictionaryOrder());

    previousTabIndex = index;
}

void EditDictionaries::accept() {
    Config::Groups groups = groupsPage->getGroups();
    Config::Group order = orderAndProps->getCurrentDictionaryOrder();
    Config::Group inactive = orderAndProps->getCurrentInactiveDictionaries();
    bool const pagesHeldNoDictionaries = allDictionaries.empty();

    if (isSourcesChanged())
        acceptChangedSources(false);

    if (!(groups == baselineConfig.groups && order == baselineConfig.dictionaryOrder &&
          inactive == baselineConfig.inactiveDictionaries))
        storeGroupsAndOrder(groups, order, inactive, pagesHeldNoDictionaries);

    QDialog::accept();
}

// After a failed load (or with no sources at all) the pages showed no
// dictionaries; storing what they give back would drop every reference of
// the stored groups, order and inactive list.
void EditDictionaries::storeGroupsAndOrder(Config::Groups const& groups, Config::Group const& order,
                                           Config::Group const& inactive,
                                           bool pagesHeldNoDictionaries) {
    groupsChanged = true;
    Config::Groups storedGroups = groups;
    Config::Group storedOrder = order;
    Config::Group storedInactive = inactive;
    if (pagesHeldNoDictionaries)
        keepStoredReferences(storedGroups, storedOrder, storedInactive, cfg);
    cfg.groups = storedGroups;
    cfg.dictionaryOrder = storedOrder;
    cfg.inactiveDictionaries = storedInactive;
}
