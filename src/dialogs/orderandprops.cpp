/*
 * Turns stored dictionary references into two editable lists, and the lists back into storable
 * groups when asked. The lists themselves hold the edited state, so the getters read whatever rows
 * they have at that moment. A click in either list goes through one shared routine, which fills
 * the description box or clears it.
 */
#include "dialogs/orderandprops.h"

#include "dialogs/flagpictures.h"
#include "ui_orderandprops.h"

#include "engine/instances.h"
#include "text/langcoder.h"
#include "text/language.h"

namespace {

// The flag and the name of a language, for a rich-text label; empty when the
// language has no name.
QString makeLangText(quint32 id) {
    QString const name = Language::localizedNameForId(id);
    if (name.isEmpty())
        return QString();
    // Both values go in through a single arg call, so a percent sequence inside the name is not
    // expanded a second time.
    return QString("<img src=\":/flags/%1.png\"> %2").arg(LangCoder::intToCode2(id), name);
}

// Borrows a nameless Instances::Group to convert the rows, so the references are made by
// makeConfigGroup.
Config::Group currentGroup(DictListWidget const* list) {
    Instances::Group group{QString()};
    group.dictionaries = list->getCurrentDictionaries();
    return group.makeConfigGroup();
}

} // namespace

OrderAndProps::OrderAndProps(QWidget* parent, Config::Group const& order,
                             Config::Group const& inactive, DictionaryList const& allDictionaries)
    : QWidget(parent)
    , ui(std::make_unique<Ui::OrderAndProps>()) {
    // setupUi also connects the on_..._clicked slots by object name; renaming a slot or its list
    // widget breaks that link without a compile error.
    ui->setupUi(this);
    // The language lines show flag pictures.
    registerFlagPictures();

    Instances::Group dictionaryOrder(order, allDictionaries);
    Instances::Group const inactiveDictionaries(inactive, allDictionaries);
    // The inactive group must be resolved first, as its members are not to be appended. With A, B
    // and C loaded, B in the order and C inactive, the order becomes B, A.
    Instances::complementDictionaryOrder(dictionaryOrder, inactiveDictionaries, allDictionaries);

    ui->dictionaryOrder->populate(dictionaryOrder.dictionaries, allDictionaries);
    ui->inactiveDictionaries->populate(inactiveDictionaries.dictionaries, allDictionaries);

    disableDictionaryDescription();
}

// Defined here because the unique pointer needs the complete form type, which the header only
// declares.
OrderAndProps::~OrderAndProps() = default;

Config::Group OrderAndProps::getCurrentDictionaryOrder() const {
    return currentGroup(ui->dictionaryOrder);
}

Config::Group OrderAndProps::getCurrentInactiveDictionaries() const {
    return currentGroup(ui->inactiveDictionaries);
}

void OrderAndProps::on_dictionaryOrder_clicked(QModelIndex const& index) {
    describeDictionary(ui->dictionaryOrder, index);
}

void OrderAndProps::on_inactiveDictionaries_clicked(QModelIndex const& index) {
    describeDictionary(ui->inactiveDictionaries, index);
}

void OrderAndProps::describeDictionary(DictListWidget* list, QModelIndex const& index) {
    DictionaryList const& dictionaries = list->getCurrentDictionaries();
    // A list of two dictionaries accepts rows 0 and 1; an empty list accepts none. The cast keeps
    // the comparison signed.
    if (!index.isValid() || index.row() >= int(dictionaries.size())) {
        disableDictionaryDescription();
        return;
    }
    Dictionary::Class& dictionary = *dictionaries[index.row()];

    ui->dictionaryInformation->setEnabled(true);
    std::string const name = dictionary.getName();
    ui->dictionaryName->setText(QString::fromUtf8(name.data(), qsizetype(name.size())));
    ui->dictionaryTotalArticles->setText(QString::number(dictionary.getArticleCount()));
    ui->dictionaryTotalWords->setText(QString::number(dictionary.getWordCount()));
    ui->dictionaryTranslatesFrom->setText(makeLangText(dictionary.getLangFrom()));
    ui->dictionaryTranslatesTo->setText(makeLangText(dictionary.getLangTo()));

    // File names are decoded with the local 8-bit encoding, unlike the UTF-8 name above.
    QString files;
    for (std::string const& file : dictionary.getDictionaryFiles())
        files += QString::fromLocal8Bit(file.c_str()) + '\n';
    ui->dictionaryFileList->setPlainText(files);
}

void OrderAndProps::disableDictionaryDescription() {
    ui->dictionaryInformation->setEnabled(false);
    ui->dictionaryName->clear();
    ui->dictionaryTotalArticles->clear();
    ui->dictionaryTotalWords->clear();
    ui->dictionaryTranslatesFrom->clear();
    ui->dictionaryTranslatesTo->clear();
    ui->dictionaryFileList->clear();
}
