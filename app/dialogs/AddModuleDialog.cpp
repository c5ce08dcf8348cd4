/*
 * Lets the user describe a new module and checks the answers before the dialog may close with OK.
 * Choosing a category fills the type list through VTCChange, and choosing a type fills the name,
 * builds and address rows through VTTChange. A temporary sample module of the chosen type tells
 * which address slots it has and how long its name may be. Every way of closing passes through
 * done, which runs FormCloseQuery for OK only. BuildAddresses turns the fields into an address
 * set, both for that check and for the caller. The engine is only read here: nothing is added to
 * the project.
 */
#include "app/dialogs/AddModuleDialog.h"

#include "app/project/ChannelTypeNames.h"
#include "app/services/AppServices.h"
#include "app/dialogs/DialogParts.h"
#include "app/services/FirmwareCatalogueSeam.h"
#include "app/services/ImageLookups.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "bus/Utils.h"
#include "core/BusAddresses.h"
#include "core/Brindo.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Address types of the slots: extra push-button pages, sensor or thermostat.
constexpr int PageAddressType = 1;
// Together with PageAddressType this is used both as a bit number in the mask of HasAddressType
// and as the type value stored in a slot, so the two uses must stay in step.
constexpr int SensorAddressType = 2;

// Reads GetAddressTypes as a bit mask, one bit per type. A mask of 6 (binary 110) has bits 1 and 2
// set, so both the pages and the sensor are present; a mask of 2 means pages only.
bool HasAddressType(const TBusAddresses &addresses, int type)
{
    return (addresses.GetAddressTypes() >> type) & 1u;
}

// Rows of the type list compare by model name, without regard to case.
class TTypeItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        return QString::localeAwareCompare(text(0).toLower(), other.text(0).toLower()) < 0;
    }
};

int FieldAddress(const QLineEdit *edit) { return StrToAddress(edit->text()); }

// 255 passes although it means "unassigned": page and sensor slots may be left without an address.
// The main address may not, so FormCloseQuery tests it for 255 separately.
bool InRange(int address) { return address >= 1 && address <= 255; }

// Such values name no module on the bus, so they are left out when addresses are compared with
// each other and with the project.
bool Unused(int address) { return address == 0 || address == 255; }

} // namespace

// The engine is kept by reference and must outlive the dialog.
TAddModuleDialog::TAddModuleDialog(const TBrindo &engine, QWidget *owner) : QDialog(owner), m_engine(engine)
{
    setObjectName(QStringLiteral("AddModuleDialog"));
    setWindowTitle(tr("Ajouter nouveau module"));
    setWindowFlags(CloseBoxOnlyFlags | Qt::MSWindowsFixedSizeDialogHint);

    VTC = new QTreeWidget;
    VTC->setObjectName(QStringLiteral("VTC"));
    VTC->setHeaderHidden(true);
    VTC->setRootIsDecorated(false);
    VTC->setIconSize(QSize(24, 24));
    VTC->setSelectionMode(QAbstractItemView::SingleSelection);
    VTC->setMinimumWidth(200);
    // Room for seven rows of 34 pixels, the height given to the category rows below, plus 6 for
    // the frame: 244 in all.
    VTC->setMinimumHeight(7 * 34 + 6);
    VTT = new QTreeWidget;
    VTT->setObjectName(QStringLiteral("VTT"));
    VTT->setHeaderHidden(true);
    VTT->setRootIsDecorated(false);
    VTT->setColumnCount(2);
    VTT->setColumnWidth(0, 120);
    VTT->setColumnWidth(1, 290);
    VTT->setSelectionMode(QAbstractItemView::SingleSelection);
    VTT->setMinimumWidth(430);

    auto *pnlSelection = new QWidget;
    pnlSelection->setObjectName(QStringLiteral("pnlSelection"));
    auto *selection = new QHBoxLayout(pnlSelection);
    selection->setContentsMargins(0, 0, 0, 0);
    auto *categories = new QVBoxLayout;
    categories->addWidget(new QLabel(tr("Catégorie:")));
    categories->addWidget(VTC);
    auto *types = new QVBoxLayout;
    types->addWidget(new QLabel(tr("Type de module:")));
    types->addWidget(VTT);
    selection->addLayout(categories);
    selection->addLayout(types, 1);

    auto newAddressField = [](const char *name) {
        auto *edit = new QLineEdit;
        edit->setObjectName(QLatin1String(name));
        // The longest valid entry is "255" in decimal and "FF" in hexadecimal. The length alone
        // still lets through 0 or 300, which FormCloseQuery refuses.
        edit->setMaxLength(UseDecimalAddresses ? 3 : 2);
        edit->setToolTip(UseDecimalAddresses ? QStringLiteral("1-255") : QStringLiteral("01-FF"));
        edit->setMaximumWidth(60);
        return edit;
    };
    txtAddress = newAddressField("txtAddress");
    txtAddressPage34 = newAddressField("txtAddressPage34");
    txtAddressPage56 = newAddressField("txtAddressPage56");
    txtAddressPage78 = newAddressField("txtAddressPage78");
    txtAddressSensor = newAddressField("txtAddressSensor");
    txtModuleName = new QLineEdit;
    txtModuleName->setObjectName(QStringLiteral("txtModuleName"));
    lblModuleDescription = new QLabel;
    lblModuleDescription->setObjectName(QStringLiteral("lblModuleDescription"));
    lblModuleDescription->setWordWrap(true);
    // Reserves two lines of text, so a longer description does not push the fields below it up and
    // down as the selection changes.
    lblModuleDescription->setMinimumHeight(2 * lblModuleDescription->fontMetrics().lineSpacing() + 4);
    lblModuleDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    txtBuild = new QComboBox;
    txtBuild->setObjectName(QStringLiteral("txtBuild"));
    txtBuild->setEnabled(false);
    txtBuild->setMinimumContentsLength(4);

    pnlModuleInfo = new QWidget;
    pnlModuleInfo->setObjectName(QStringLiteral("pnlModuleInfo"));
    auto *form = new QFormLayout(pnlModuleInfo);
    form->addRow(tr("Adresse:"), txtAddress);
    form->addRow(tr("Adresse de page 3-4:"), txtAddressPage34);
    form->addRow(tr("Adresse de page 5-6:"), txtAddressPage56);
    form->addRow(tr("Adresse de page 7-8:"), txtAddressPage78);
    form->addRow(tr("Adresse du capteur:"), txtAddressSensor);
    form->addRow(tr("Nom du module:"), txtModuleName);
    form->addRow(QString(), lblModuleDescription);
    form->addRow(tr("Version:"), txtBuild);
    // Remembers the field widgets by which VTTChange finds their form rows, to show or hide each
    // label and field together.
    m_pageRows[0] = txtAddressPage34;
    m_pageRows[1] = txtAddressPage56;
    m_pageRows[2] = txtAddressPage78;
    m_sensorRow = txtAddressSensor;
    pnlModuleInfo->hide();

    btnOK = NewResultButton(this, tr("&OK"), Accepted, true);
    btnCancel = NewResultButton(this, tr("&Annuler"), Rejected);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnlSelection, 1);
    layout->addWidget(pnlModuleInfo);
    layout->addLayout(NewButtonRow({btnOK, btnCancel}));
    resize(700, 600);

    // Create: the first free address, the others unassigned.
    txtAddress->setText(AddressToStr(m_engine.NextFreeAddress(0)));
    // 255 is the unassigned address, a valid answer for these slots. They keep it while their rows
    // are hidden, unless something is typed.
    for (QLineEdit *edit : {txtAddressSensor, txtAddressPage34, txtAddressPage56, txtAddressPage78})
        edit->setText(AddressToStr(255));

    // FormCreate: the category rows, the stored one selected.
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    // The upper bound is included, so mcConfiguration must stay the last category. The rows are
    // added from 0 upwards, which makes the row number equal to the category; done relies on that
    // when it stores the row number.
    for (int category = 0; category <= mcConfiguration; ++category) {
        auto *row = new QTreeWidgetItem(VTC, {ModuleCategoryName(category)});
        row->setData(0, Qt::UserRole, category);
        row->setSizeHint(0, QSize(0, 34));
        row->setIcon(0, closed);
    }
    // Connected before the stored category is selected further down, so that this first selection
    // already fills the type list. The icons are captured by copy because the handler outlives the
    // constructor.
    connect(VTC, &QTreeWidget::itemSelectionChanged, this, [this, closed, open] {
        for (int i = 0; i < VTC->topLevelItemCount(); ++i)
            VTC->topLevelItem(i)->setIcon(0, VTC->topLevelItem(i)->isSelected() ? open : closed);
        VTCChange();
    });
    connect(VTT, &QTreeWidget::itemSelectionChanged, this, [this] { VTTChange(); });
    connect(VTT, &QTreeWidget::itemDoubleClicked, this, [this] { VTTDblClick(); });
    // A module may keep a different number of name characters at another build, so the limit
    // follows the build field.
    connect(txtBuild, &QComboBox::currentIndexChanged, this, [this] { UpdateNameLimit(); });
    const int stored = ApplicationSettings ? ApplicationSettings->GetModuleCategory() : 0;
    // topLevelItem gives null for a number outside the list, so an outdated stored category just
    // leaves nothing selected.
    if (QTreeWidgetItem *row = VTC->topLevelItem(stored))
        VTC->setCurrentItem(row);
    pnlModuleInfo->hide();
}

TAddModuleDialog::~TAddModuleDialog() = default;

// Lists the supported types of the selected category. Categories is a set, so one type can turn up
// under several categories. The rows come in ordinal order.
void TAddModuleDialog::VTCChange()
{
    VTT->setUpdatesEnabled(false);
    // Dropping the rows also drops their selection, which runs VTTChange and hides the details of
    // the type chosen before.
    VTT->clear();
    const QList<QTreeWidgetItem *> selected = VTC->selectedItems();
    if (!selected.isEmpty()) {
        const auto category = static_cast<TModuleCategory>(selected.first()->data(0, Qt::UserRole).toInt());
        for (int type = 0; type < ModuleTypeCount; ++type) {
            const TModuleInfo &info = GetModuleInfo(type);
            if (!IsModuleTypeSupported(type) || !info.Categories.Contains(category))
                continue;
            auto *row = new TTypeItem(VTT, {info.GetName(), info.Description()});
            row->setData(0, Qt::UserRole, type);
            row->setIcon(0, GetModuleTypeImage(type));
        }
    }
    VTT->setUpdatesEnabled(true);
}

// Refills the details for the newly selected type. The name is replaced by the type's display
// name, so a name typed for another type is lost.
void TAddModuleDialog::VTTChange()
{
    const QList<QTreeWidgetItem *> selected = VTT->selectedItems();
    if (selected.size() != 1) {
        pnlModuleInfo->hide();
        return;
    }
    const int type = selected.first()->data(0, Qt::UserRole).toInt();
    const TModuleInfo &info = GetModuleInfo(type);
    lblModuleDescription->setText(info.Description());
    txtModuleName->setText(info.GetDisplayName());
    // Clearing and filling the box can change its current index and so run UpdateNameLimit several
    // times on the way; only the call at the end of this method counts.
    txtBuild->clear();
    if (const IFirmwareCatalogue *catalogue = FirmwareCatalogue())
        for (int build : catalogue->GetTypeHistoryBuilds(type))
            txtBuild->addItem(BuildToStr(build));
    // Developers may pick any known build; otherwise the newest is shown.
    txtBuild->setEnabled(ApplicationSettings && ApplicationSettings->Debug().GetAddModuleDialogShowModuleBuilds());
    // Takes the last entry of the history as the newest. Without a catalogue the box stays empty
    // and GetBuild answers 0.
    if (txtBuild->count() > 0)
        txtBuild->setCurrentIndex(txtBuild->count() - 1);
    auto *form = static_cast<QFormLayout *>(pnlModuleInfo->layout());
    bool pages = false, sensor = false;
    // The slots are known only from a real module, so one is made for the question and freed at
    // the end of the block. If none can be made, the page and sensor rows stay hidden.
    if (std::unique_ptr<TModule> sample = TModuleFactory::CreateModule(type)) {
        pages = HasAddressType(sample->Addresses(), PageAddressType);
        sensor = HasAddressType(sample->Addresses(), SensorAddressType);
    }
    for (QWidget *row : m_pageRows)
        form->setRowVisible(row, pages);
    form->setRowVisible(m_sensorRow, sensor);
    // Needed even though the build box calls it as well: with an empty build list its index does
    // not change and no signal comes.
    UpdateNameLimit();
    pnlModuleInfo->show();
}

void TAddModuleDialog::UpdateNameLimit()
{
    int limit = -1;
    if (const int type = GetSelectedModuleType(); type >= 0)
        if (std::unique_ptr<TModule> sample = TModuleFactory::CreateModule(type)) {
            // The build must be set before the limit is asked, since the limit can depend on it.
            sample->SetBuild(GetBuild());
            limit = sample->GetCaptionLimit();
        }
    // A negative limit means no limit, and so does having no selected type; 32767 is the line
    // edit's own default. Lowering the maximum cuts a name already in the field.
    txtModuleName->setMaxLength(limit >= 0 ? limit : 32767);
}

// A double click counts as OK and goes through the same checks in done.
void TAddModuleDialog::VTTDblClick()
{
    if (VTT->selectedItems().size() == 1)
        done(Accepted);
}

int TAddModuleDialog::GetSelectedModuleType() const
{
    const QList<QTreeWidgetItem *> selected = VTT->selectedItems();
    return selected.isEmpty() ? -1 : selected.first()->data(0, Qt::UserRole).toInt();
}

QString TAddModuleDialog::GetModuleName() const
{
    return txtModuleName->text();
}

int TAddModuleDialog::GetBuild() const
{
    bool ok = false;
    // The text is read in base 16, so "1A2B" gives 6699. An empty box fails to convert and gives
    // 0.
    const int build = txtBuild->currentText().toInt(&ok, 16);
    return ok ? build : 0;
}

std::unique_ptr<TBusAddresses> TAddModuleDialog::BuildAddresses()
{
    auto addresses = std::make_unique<TBusAddresses>();
    std::unique_ptr<TModule> sample = TModuleFactory::CreateModule(GetSelectedModuleType());
    // Without a selected type, or if no module can be made, the caller gets an empty set, never
    // null.
    if (!sample)
        return addresses;
    // The sample's slots give the set its shape. The slot types are carried over as well because
    // FormCloseQuery reads them back from this set to decide which fields to check.
    addresses->Assign(sample->Addresses());
    for (int i = 0; i < addresses->GetCount(); ++i)
        addresses->SetAddressType(i, sample->Addresses().GetAddressType(i));
    // Writes "00" into an empty field, so the user sees the value that is then refused. The mask
    // keeps the low byte only: 300 would become 44, which is why the range is checked on the
    // field's own number and not on this set.
    auto read = [](QLineEdit *edit) {
        if (edit->text().isEmpty())
            edit->setText(QStringLiteral("00"));
        return static_cast<std::uint8_t>(FieldAddress(edit) & 0xFF);
    };
    // Writes one field into its slot and adds slots when the sample had too few. A type of -1
    // leaves the slot's type as the sample gave it.
    auto store = [&](int slot, QLineEdit *edit, int type) {
        if (addresses->GetCount() <= slot)
            addresses->SetCount(slot + 1);
        addresses->StoreAddress(slot, read(edit));
        if (type >= 0)
            addresses->SetAddressType(slot, static_cast<std::uint8_t>(type));
    };
    if (addresses->GetCount() == 0)
        addresses->SetCount(1);
    store(0, txtAddress, -1);
    const bool pages = HasAddressType(sample->Addresses(), PageAddressType);
    if (pages) {
        store(1, txtAddressPage34, PageAddressType);
        store(2, txtAddressPage56, PageAddressType);
        store(3, txtAddressPage78, PageAddressType);
    }
    // The sensor comes after the main address and the three pages, so in slot 4; without pages it
    // follows the main address directly, in slot 1.
    if (HasAddressType(sample->Addresses(), SensorAddressType))
        store(pages ? 4 : 1, txtAddressSensor, SensorAddressType);
    return addresses;
}

// Returns false so that a check can show its message, move the focus and refuse in one return
// statement.
bool TAddModuleDialog::Refuse(const QString &text, QWidget *focus)
{
    ShowErrorMessage(text);
    focus->setFocus();
    return false;
}

// The checks run from the general to the particular, and the first failure ends them: a type, a
// main address, ranges, doubles within the module, addresses taken in the project, and last the
// build.
bool TAddModuleDialog::FormCloseQuery()
{
    const int type = GetSelectedModuleType();
    if (type < 0)
        return Refuse(tr("Veuillez sélectionner le type de module que vous voulez créer"), VTT);
    // Must come before BuildAddresses, which would turn the empty field into "00" and lead to the
    // out-of-range message instead.
    if (txtAddress->text().isEmpty())
        return Refuse(tr("Veuillez saisir une valeur"), txtAddress);
    // Also called for its effect on the fields: an empty page or sensor field it reads becomes
    // "00" before the numbers are taken, and is then refused as out of range.
    const std::unique_ptr<TBusAddresses> addresses = BuildAddresses();
    const int main = FieldAddress(txtAddress);
    const int page34 = FieldAddress(txtAddressPage34);
    const int page56 = FieldAddress(txtAddressPage56);
    const int page78 = FieldAddress(txtAddressPage78);
    const int sensor = FieldAddress(txtAddressSensor);
    const QString outOfRange = tr("Seulement les adresses 01-FF (hex) ou 1-255 (dec) sont permis");
    const QString duplicate = tr("Ce module à des adresses en double");
    const QString taken =
        tr("Cette adresse a déjà été attribuée à un autre module. Choisissez une autre addresse svp");

    // Tested before the range, because InRange lets 255 through.
    if (main == 255)
        return Refuse(tr("Veuillez saisir une adresse"), txtAddress);
    if (!InRange(main))
        return Refuse(outOfRange, txtAddress);
    const bool pages = HasAddressType(*addresses, PageAddressType);
    if (pages)
        for (QLineEdit *edit : {txtAddressPage34, txtAddressPage56, txtAddressPage78})
            if (!InRange(FieldAddress(edit)))
                return Refuse(outOfRange, edit);
    if (HasAddressType(*addresses, SensorAddressType) && !InRange(sensor))
        return Refuse(outOfRange, txtAddressSensor);
    // Hidden fields are compared too: their 255 never matches a valid address.
    if (main == page34 || main == page56 || main == page78 || main == sensor)
        return Refuse(duplicate, txtAddress);
    const struct
    {
        int Address;
        QLineEdit *Edit;
    } others[] = {{page34, txtAddressPage34}, {page56, txtAddressPage56}, {page78, txtAddressPage78},
                  {sensor, txtAddressSensor}};
    // Compares each pair once. The sensor is last and serves only as a partner, so the outer loop
    // stops before it. Unassigned slots are skipped: two pages at 255 are not a double.
    for (size_t i = 0; i < 3; ++i) {
        if (Unused(others[i].Address))
            continue;
        for (size_t j = i + 1; j < std::size(others); ++j)
            if (others[i].Address == others[j].Address)
                return Refuse(duplicate, others[i].Edit);
    }
    // The main address is between 1 and 254 by now, so the cast loses nothing.
    if (m_engine.Modules().FindByAddress(static_cast<std::uint8_t>(main)))
        return Refuse(taken, txtAddress);
    for (const auto &other : others)
        if (!Unused(other.Address) && m_engine.Modules().FindByAddress(static_cast<std::uint8_t>(other.Address)))
            return Refuse(taken, other.Edit);
    // The build limit is lifted only when settings exist and allow the debug dialog; without
    // settings it applies.
    if (!(ApplicationSettings && ApplicationSettings->Debug().GetAllowDebugDialog())) {
        // A type the catalogue knows no build of takes any build.
        const int newest = LatestReleasedBuild(type);
        if (newest >= 0 && GetBuild() > newest)
            return Refuse(tr("Numéro de build non valide, maximale est %s").replace(QStringLiteral("%s"), BuildToStr(newest)),
                          txtBuild);
    }
    return true;
}

// OK, cancel and the close box all end here. A refused OK returns before QDialog::done, so the
// dialog stays open with its contents.
void TAddModuleDialog::done(int result)
{
    if (result == Accepted && !FormCloseQuery())
        return;
    // The category is remembered after a cancel as well, so the next dialog opens on it.
    const QList<QTreeWidgetItem *> category = VTC->selectedItems();
    if (!category.isEmpty() && ApplicationSettings)
        ApplicationSettings->SetModuleCategory(VTC->indexOfTopLevelItem(category.first()));
    QDialog::done(result);
}
