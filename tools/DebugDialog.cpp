/*
 * Builds a developer window whose tabs change debug settings, list the action catalogue, add test
 * modules to the open project and show how a picture is coded in segments. Button pages are made
 * from pairs of caption and handler; a handler typically writes to the shared memo through Out,
 * while some write files or change the project. Two combo boxes steer the handlers: one picks a
 * module type by name, the other a module of the project by row. FormCreate runs last, since it
 * fills widgets the constructor has made. On the picture tab, choosing a list row marks that
 * segment's pixels in the text beside it.
 */
#include "tools/DebugDialog.h"

#include "app/dialogs/ModalRun.h"
#include "app/project/Project.h"
#include "app/project/ProjectQueries.h"
#include "app/services/FirmwareCatalogueSeam.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "bus/Utils.h"
#include "catalogue/BrindoActions.h"
#include "core/Capabilities.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleFactory.h"
#include "core/ModuleInfo.h"
#include "core/ModuleInterfaces.h"
#include "core/ProgramCollection.h"
#include "core/Modules.h"
#include "core/SolarCalendar.h"
#include "models/RLEncoder.h"
#include "tools/GlobalProgramStepsOverviewForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>
#include <set>

namespace {

// The developer switches: caption, hint, and the setting they store.
struct TSwitch
{
    // The caption doubles as the key by which Switch() finds the check box, so captions must be
    // unique. Hint may be null, which leaves the box without a tooltip.
    const char *Caption;
    const char *Hint;
    // Pointers to members of TDebugSettings, called on m_settings.Debug(): a new row in the table
    // is enough to get a box that is created, loaded and stored.
    bool (TDebugSettings::*Get)() const;
    void (TDebugSettings::*Set)(bool);
};
const TSwitch Switches[] = {
    {"Show XAI4 config points", "Shows the XAI4 Sensor's configuration points", &TDebugSettings::GetShowConfigPoints,
     &TDebugSettings::SetShowConfigPoints},
    {"Show calibration (XAI4, XGLx-R)", "Shows calibration settings of the module",
     &TDebugSettings::GetShowCalibrationSettings, &TDebugSettings::SetShowCalibrationSettings},
    {"Fast Advanced Mode", "Doesn't give a message when going into Advanced Mode", &TDebugSettings::GetFastServiceMode,
     &TDebugSettings::SetFastServiceMode},
    {"Don't warn address 255", nullptr, &TDebugSettings::GetDontWarnAddress255, &TDebugSettings::SetDontWarnAddress255},
    {"Allow same firmware update in multiple firmware update dlg", nullptr, &TDebugSettings::GetAllowSameFirmwareUpdate,
     &TDebugSettings::SetAllowSameFirmwareUpdate},
    {"Show XGLx-1 touch revision indicator", nullptr, &TDebugSettings::GetShowXGLxRIndicator,
     &TDebugSettings::SetShowXGLxRIndicator},
    {"Auto-start firmware update", nullptr, &TDebugSettings::GetAutoStartFirmwareUpdate,
     &TDebugSettings::SetAutoStartFirmwareUpdate},
    {"Selectable module builds in 'Add Module'", nullptr, &TDebugSettings::GetAddModuleDialogShowModuleBuilds,
     &TDebugSettings::SetAddModuleDialogShowModuleBuilds},
    {"Show XGL2 touch print version", nullptr, &TDebugSettings::GetShowXGL2TouchVersion,
     &TDebugSettings::SetShowXGL2TouchVersion},
    {"Show hidden PIR settings", nullptr, &TDebugSettings::GetShowHiddenPIRSettings,
     &TDebugSettings::SetShowHiddenPIRSettings},
    {"Show unreleased modules", nullptr, &TDebugSettings::GetShowUnreleasedModules,
     &TDebugSettings::SetShowUnreleasedModules},
};

const QString ParameterSeparator = QStringLiteral("|");
const QString CrLf = QStringLiteral("\r\n");

QString ModelName(int type)
{
    return GetModuleInfo(type).GetName();
}

// Parameters with ids 3 and 7 give "3|7"; a map without parameters gives an empty text.
QString ParameterIds(const TBrindoActionMap &map)
{
    QStringList ids;
    for (const TBrindoActionParameter *parameter : map.Parameters)
        ids << QString::number(parameter->Id);
    return ids.join(ParameterSeparator);
}

// Lines with CR LF ends, 8-bit, into Name in the working directory; a file
// that cannot be written raises, leaving the files already written.
void WriteCsv(const QString &name, const QStringList &lines)
{
    const QString path = QDir::current().filePath(name);
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed open
    // or a short write leaves an existing file of this name as it was.
    QSaveFile file(path);
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += ToWindows1252(line + CrLf);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot create file \"%1\": %2").arg(path, file.errorString()));
}

QString Dashes(int count)
{
    return QString(count, QLatin1Char('-'));
}

} // namespace

// The dialog keeps references to the project and the settings, so both must outlive it.
TDebugDialog::TDebugDialog(QWidget *owner, TProject &project, TApplicationSettings &settings)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_project(project),
      m_settings(settings)
{
    setObjectName(QStringLiteral("DebugDialog"));
    setWindowTitle(QStringLiteral("DebugDialog"));

    cbModules = new QComboBox(this);
    cbModules->setObjectName(QStringLiteral("cbModules"));
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *clear = new QPushButton(QStringLiteral("Clear"), this);
    m_buttons.emplace_back(clear->text(), clear);
    connect(clear, &QPushButton::clicked, Memo, &QPlainTextEdit::clear);

    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));

    // Switches.
    auto *switchPage = new QWidget;
    auto *switchLayout = new QVBoxLayout(switchPage);
    for (const TSwitch &s : Switches) {
        auto *box = new QCheckBox(QLatin1String(s.Caption), switchPage);
        if (s.Hint)
            box->setToolTip(QLatin1String(s.Hint));
        switchLayout->addWidget(box);
        // Box i belongs to row i of Switches; FormCreate relies on this order.
        m_switches.emplace_back(box->text(), box);
        // A click stores its setting at once, so closing the dialog undoes nothing. clicked,
        // unlike toggled, stays quiet when FormCreate sets the boxes, and the table row is
        // captured by value.
        connect(box, &QCheckBox::clicked, this, [this, s](bool checked) { (m_settings.Debug().*s.Set)(checked); });
    }
    switchLayout->addStretch();
    Tabs->addTab(switchPage, QStringLiteral("ApplicationSettings"));

    // Catalogue listings.
    Tabs->addTab(
        NewButtonPage({
            {QStringLiteral("Print ALL CSV For HTML"), [this] { WriteCsvFiles(); }},
            {QStringLiteral("Print all categories"),
             [this] {
                 Out(QStringLiteral("-- Printing all categories --"));
                 Out();
                 for (const TBrindoActionCategory *category : ActionsLoader->GetCategories()) {
                     Out(category->GetText());
                     Out();
                 }
                 Out(Dashes(132));
             }},
            {QStringLiteral("Print actions for selected module"), [this] { PrintActionsOfType(SelectedType()); }},
            {QStringLiteral("Print all ActionMaps.ToString()"),
             [this] {
                 Out(QStringLiteral("-- Printing all actionmaps --"));
                 Out();
                 for (const TBrindoActionMap *map : ActionsLoader->GetActionMaps()) {
                     Out(map->GetText());
                     Out();
                 }
                 Out(Dashes(132));
             }},
            {QStringLiteral("Print all parameters"),
             [this] {
                 Out(QStringLiteral("-- Printing all parameters --"));
                 Out();
                 for (const TBrindoActionParameter *parameter : ActionsLoader->GetParameters()) {
                     Out(parameter->GetText());
                     Out();
                 }
                 Out(Dashes(132));
             }},
            {QStringLiteral("Print all action maps per categories"),
             [this] {
                 int total = 0;
                 for (const TBrindoActionCategory *category : ActionsLoader->GetCategories()) {
                     Out(category->Name);
                     Out();
                     for (const TBrindoActionMap *map : ActionsLoader->GetCategoryActionMaps(category)) {
                         Out(QString::number(map->GetFullNumber()) + QLatin1Char(' ') + map->Name);
                         ++total;
                     }
                     Out();
                 }
                 Out(QStringLiteral("Total AM: %1").arg(total));
             }},
            {QStringLiteral("Print all action maps with full number and category"),
             [this] {
                 Out(QStringLiteral("-- Printing all actionmaps --"));
                 Out();
                 for (const TBrindoActionMap *map : ActionsLoader->GetActionMaps())
                     Out(QStringLiteral("%1;%2;%3").arg(map->GetFullNumber()).arg(map->Category->Name, map->Name));
                 Out(Dashes(37));
             }},
            {QStringLiteral("Print all action maps with full number"),
             [this] {
                 for (const TBrindoActionMap *map : ActionsLoader->GetActionMaps())
                     Out(QStringLiteral("%1;%2").arg(map->GetFullNumber()).arg(map->Name));
             }},
            {QStringLiteral("Print all action maps with full number and parameters"),
             [this] {
                 for (const TBrindoActionMap *map : ActionsLoader->GetActionMaps()) {
                     QString line = QStringLiteral("%1;%2").arg(map->GetFullNumber()).arg(map->Name);
                     // Only maps with parameters get a third field: number 12 named "N" with ids 3
                     // and 7 gives "12;N;3|7", without parameters just "12;N".
                     if (map->Parameters.GetCount() > 0)
                         line += QLatin1Char(';') + ParameterIds(*map);
                     Out(line);
                 }
             }},
            {QStringLiteral("Print all actions for every module"),
             [this] {
                 // Steps the combo box itself, because SelectedType reads the type from it; the
                 // last module stays selected afterwards.
                 for (int i = 0; i < cbModules->count(); ++i) {
                     cbModules->setCurrentIndex(i);
                     PrintActionsOfType(SelectedType());
                 }
             }},
            {QStringLiteral("Check missing actions by jumping numbers"),
             [this] {
                 for (int type = 0; type < ModuleTypeCount; ++type) {
                     Out(ModelName(type) + Dashes(18));
                     const TBrindoActionsList list = ActionsLoader->GetModuleTypeActions(static_cast<TModuleType>(type));
                     for (int r = 0; r + 1 < list.GetCount(); ++r) {
                         const TBrindoAction &a = list.GetItem(r), &b = list.GetItem(r + 1);
                         // Reports a gap only between neighbours with the same build range. With
                         // codes 4, 5, 8 in rows 0 to 2 the output is "Curr = 1": the row before
                         // the gap, not its code.
                         if (b.Code != a.Code + 1 && a.MinBuild == b.MinBuild && a.MaxBuild == b.MaxBuild)
                             Out(QStringLiteral("Curr = %1").arg(r));
                     }
                 }
             }},
            {QStringLiteral("btnVirtualModules"),
             [this] {
                 // Shared by all lists, so a map used by several module types is reported once.
                 std::set<int> found;
                 for (const TBrindoActionsList &list : ActionsLoader->GetActionLists())
                     for (const TBrindoAction &action : list) {
                         const TBrindoActionMap *map = action.Map;
                         // The size test must come before the index into WriteMethods, and the
                         // insert must stay last: placed earlier, it would record a map that fails
                         // another test here and so hide a later action that passes with the same
                         // map.
                         if (action.ChannelType != chPushButton || map->WriteMethods.size() < 2 ||
                             map->WriteMethods[1] != pwmFF || !found.insert(map->GetFullNumber()).second)
                             continue;
                         Out(QStringLiteral("Found at %1").arg(map->GetFullNumber()));
                     }
             }},
            {QStringLiteral("Check for duplicate action numbers in modules"), [this] { CheckDuplicateActions(); }},
            {QStringLiteral("Clean duplicate actions"), [this] { RemoveDuplicateActions(m_project); }},
            {QStringLiteral("Make List ID|Name|ShortDescription"),
             [this] {
                 for (const TBrindoActionMap *map : ActionsLoader->GetActionMaps())
                     Out(QStringLiteral("%1;%2;%3").arg(map->GetFullNumber()).arg(map->Name, map->Description));
             }},
        }),
        QStringLiteral("Actions"));

    // Test modules.
    Tabs->addTab(
        NewButtonPage({
            {QStringLiteral("Create 255 $FF modules"), [this] { CreateUnassignedModules(); }},
            {QStringLiteral("Create 254 assigned modules"), [this] { CreateAssignedModules(); }},
            {QStringLiteral("Give all modules in project addr $FF"),
             [this] {
                 // Walks a copy of the list, so the loop does not depend on the project's own list
                 // staying unchanged while modules take new addresses.
                 const std::vector<TModule *> modules(m_project.Modules().begin(), m_project.Modules().end());
                 for (TModule *module : modules)
                     module->ApplyNewAddresses();
             }},
            {QStringLiteral("sButton4"),
             [this] {
                 for (int type = 0; type < ModuleTypeCount; ++type)
                     Out(ModelName(type));
             }},
            {QStringLiteral("btnLedFeedbackCheck"),
             [this] {
                 for (int type = 0; type < ModuleTypeCount; ++type) {
                     if (!IsModuleTypeSupported(type))
                         continue;
                     Out(ModelName(type));
                     // A throwaway module of each supported type, made only to be questioned; it
                     // never joins the project and goes at the end of the pass.
                     const std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
                     for (TChannel *channel : module->Channels())
                         if (const auto *feedback = dynamic_cast<const ILedFeedback *>(channel))
                             Out(channel->GetFullCaption() + QStringLiteral(": ") +
                                 QString::number(feedback->GetHasFeedback() ? -1 : 0));
                     Out();
                 }
             }},
            {QStringLiteral("Create all module types"), [this] { CreateAllModuleTypes(); }},
        }),
        QStringLiteral("Modules"));

    // Odds and ends.
    cbModule = new QComboBox;
    cbModule->setObjectName(QStringLiteral("cbModule"));
    QWidget *cool = NewButtonPage({
        {QStringLiteral("Print sunrise-sunset cycle 365d"),
         [this] {
             TModule *module = SelectedModule();
             if (!module)
                 return;
             // Modules with programs are asked first, then those with a plain sunrise and sunset
             // interface; a module with neither prints nothing.
             const TSolarCalendar *calendar = nullptr;
             if (auto *programs = dynamic_cast<IPrograms *>(module))
                 calendar = &programs->GetPrograms().Calendar();
             else if (auto *sun = dynamic_cast<ISunriseSunset *>(module))
                 calendar = &sun->GetSolarCalendar();
             if (!calendar)
                 return;
             // 2011 is no leap year, so with both ends included this prints 365 lines.
             for (QDate day(2011, 1, 1); day <= QDate(2011, 12, 31); day = day.addDays(1)) {
                 const auto cycle = calendar->CalculateCycle(true, day);
                 Out(QLocale().toString(day, QLocale::ShortFormat) + QStringLiteral(" | Up: ") +
                     cycle->Sunrise.toString(QStringLiteral("hh:mm")) + QStringLiteral(" (0) - Down: ") +
                     cycle->Sunset.toString(QStringLiteral("hh:mm")) + QStringLiteral(" (0)"));
             }
         }},
        {QStringLiteral("EL Oled "),
         [this] {
             if (ShowPictureEditor)
                 ShowPictureEditor(this);
         }},
        {QStringLiteral("Check channel ID/internal id's"),
         [this] {
             for (int type = 0; type < ModuleTypeCount; ++type) {
                 Out(GetModuleInfo(type).GetDisplayName() + CrLf + CrLf);
                 if (IsModuleTypeSupported(type)) {
                     const std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
                     for (TChannel *channel : module->Channels())
                         Out(QStringLiteral("%1 | SEQ: %2 | ID: %3 | INTERNALID: %4")
                                 .arg(QString(channel->GetCaption()))
                                 .arg(channel->GetChannelIdx())
                                 .arg(channel->GetId())
                                 .arg(channel->GetInternalId()));
                 }
                 Out(CrLf + CrLf);
             }
         }},
        {QStringLiteral("Make module non-virtual and detect it"),
         [this] {
             if (TModule *module = SelectedModule()) {
                 module->SetSerial(49712);
                 module->SetDetected(true);
             }
         }},
        {QStringLiteral("Print module usages"),
         [this] {
             for (int type = 0; type < ModuleTypeCount - 1; ++type)
                 if (IsModuleTypeSupported(type))
                     Out(QStringLiteral("%1;%2").arg(GetModuleInfo(type).GetDisplayName(),
                                                     QString::number(GetModuleInfo(type).BusCurrent, 'f', 2)));
         }},
        {QStringLiteral("Test global exception"), [] { throw Exception(QStringLiteral("Something went wrong!")); }},
        {QStringLiteral("Program step overview"),
         [this] {
             TGlobalProgramStepsOverviewForm overview(this, m_project);
             ExecModal(overview);
         }},
    });
    auto *moduleRow = new QHBoxLayout;
    moduleRow->addWidget(new QLabel(QStringLiteral("Module:")));
    moduleRow->addWidget(cbModule, 1);
    // NewButtonPage stretches row 99, so row 100 sits at the bottom, below the buttons. The cast
    // relies on that page having a grid layout; adding the row also gives the combo box its
    // parent.
    static_cast<QGridLayout *>(cool->layout())->addLayout(moduleRow, 100, 0, 1, 2);
    Tabs->addTab(cool, QStringLiteral("Cool sheez"));

    // The picture coder.
    auto *rle = new QWidget;
    auto *btnRLE = new QPushButton(QStringLiteral("btnRLE"), rle);
    m_buttons.emplace_back(btnRLE->text(), btnRLE);
    connect(btnRLE, &QPushButton::clicked, this, [this] { ReportExceptions([this] { btnRLEClick(); }); });
    listRLE = new QListWidget(rle);
    listRLE->setObjectName(QStringLiteral("listRLE"));
    editRLE = new QPlainTextEdit(rle);
    editRLE->setObjectName(QStringLiteral("editRLE"));
    editRLE->setReadOnly(true);
    txtCompressed = new QPlainTextEdit(rle);
    txtCompressed->setObjectName(QStringLiteral("txtCompressed"));
    txtCompressed->setReadOnly(true);
    // Fires for keyboard moves as well as clicks; row -1 means that no row is current.
    connect(listRLE, &QListWidget::currentRowChanged, this, [this](int row) { listRLEClick(row); });
    auto *rleLayout = new QGridLayout(rle);
    rleLayout->addWidget(btnRLE, 0, 0);
    rleLayout->addWidget(listRLE, 1, 0);
    rleLayout->addWidget(editRLE, 1, 1);
    rleLayout->addWidget(txtCompressed, 2, 0, 1, 2);
    Tabs->addTab(rle, QStringLiteral("tabRLE"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("All modules:")));
    top->addWidget(cbModules, 1);
    top->addWidget(clear);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Memo, 1);
    layout->addWidget(Tabs, 2);
    resize(820, 700);

    FormCreate();
}

TDebugDialog::~TDebugDialog() = default;

// Lays the buttons out in two columns in the given order and registers them by caption for
// Button(). The page has no parent yet; adding it to Tabs hands it over.
QWidget *TDebugDialog::NewButtonPage(const std::vector<std::pair<QString, std::function<void()>>> &buttons)
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    int index = 0;
    for (const auto &[caption, handler] : buttons) {
        auto *button = new QPushButton(caption, page);
        // The handler is copied into the connection, since the caller's list is gone once the page
        // is built. Handlers may throw, so they run through ReportExceptions rather than straight
        // from the signal.
        connect(button, &QPushButton::clicked, this, [handler] { ReportExceptions(handler); });
        grid->addWidget(button, index / 2, index % 2);
        m_buttons.emplace_back(caption, button);
        ++index;
    }
    // The empty row 99 takes the spare height and pushes the buttons up, which holds while a page
    // has fewer than 199 buttons.
    grid->setRowStretch(99, 1);
    return page;
}

// Captions must match exactly, trailing spaces included; the first match wins and an unknown
// caption gives null.
QPushButton *TDebugDialog::Button(const QString &caption) const
{
    for (const auto &[name, button] : m_buttons)
        if (name == caption)
            return button;
    return nullptr;
}

QCheckBox *TDebugDialog::Switch(const QString &caption) const
{
    for (const auto &[name, box] : m_switches)
        if (name == caption)
            return box;
    return nullptr;
}

QString TDebugDialog::MemoText() const
{
    return Memo->toPlainText();
}

void TDebugDialog::Out(const QString &line)
{
    Memo->appendPlainText(line);
}

void TDebugDialog::FormCreate()
{
    for (size_t i = 0; i < std::size(Switches); ++i)
        m_switches[i].second->setChecked((m_settings.Debug().*Switches[i].Get)());
    // Offers supported types only, under the name that SelectedType later turns back into a type
    // number.
    for (int type = 0; type < ModuleTypeCount; ++type)
        if (IsModuleTypeSupported(type))
            cbModules->addItem(ModelName(type));
    if (cbModules->count() > 0)
        cbModules->setCurrentIndex(0);
    // Rows follow the project's module order, which SelectedModule uses as an index. The box is
    // filled this once.
    for (const TModule *module : m_project.Modules())
        cbModule->addItem(module->GetFullCaption());
}

void TDebugDialog::done(int result)
{
    // Accepting, rejecting and closing the window all pass through here. This switch is also held
    // in a separate variable, which is brought up to date only now, while the setting itself
    // changed on the click.
    AllowUnreleasedModules = m_settings.Debug().GetShowUnreleasedModules();
    QDialog::done(result);
}

int TDebugDialog::SelectedType() const
{
    // Looks the name up again because the combo box holds only supported types, so its row is not
    // the type number: if types 0 and 2 are supported and 1 is not, row 1 is type 2. The first
    // type with that name wins; -1 means no match.
    const QString name = cbModules->currentText();
    for (int type = 0; type < ModuleTypeCount; ++type)
        if (ModelName(type) == name)
            return type;
    return -1;
}

TModule *TDebugDialog::SelectedModule() const
{
    const int index = cbModule->currentIndex();
    // The row is checked against the project as it is now, since the list may have become shorter
    // after the box was filled; no selection gives -1 and so null.
    return index >= 0 && index < m_project.Modules().GetCount() ? m_project.Modules().GetItem(index) : nullptr;
}

void TDebugDialog::PrintActionsOfType(int type)
{
    if (type < 0)
        return;
    Out(QStringLiteral("Module: ") + ModelName(type));
    Out(QStringLiteral("---------"));
    for (const TBrindoAction &action : ActionsLoader->GetModuleTypeActions(static_cast<TModuleType>(type))) {
        Out(action.GetText());
        Out();
    }
}

void TDebugDialog::WriteCsvFiles()
{
    // Collects each file in memory before writing it and stops at the first that fails, so later
    // files are not made.
    QStringList maps;
    // Name and ids are filled in by one arg call, so a name that contains "%4" stays as it is
    // instead of swallowing the ids.
    for (const TBrindoActionMap *map : ActionsLoader->GetActionMaps())
        maps << QStringLiteral("%1;%2;%3;%4").arg(map->Category->Id).arg(map->InternalId).arg(map->Name, ParameterIds(*map));
    WriteCsv(QStringLiteral("actionmaps.csv"), maps);

    QStringList modules;
    // Lists unsupported types too, marked False, so line n, counted from 0, describes type n.
    for (int type = 0; type < ModuleTypeCount; ++type)
        modules << QStringLiteral("%1;%2;%3")
                       .arg(type)
                       .arg(ModelName(type), IsModuleTypeSupported(type) ? QStringLiteral("True") : QStringLiteral("False"));
    WriteCsv(QStringLiteral("modules.csv"), modules);

    QStringList actions;
    for (int type = 0; type < ModuleTypeCount; ++type)
        for (const TBrindoAction &action : ActionsLoader->GetModuleTypeActions(static_cast<TModuleType>(type)))
            actions << QStringLiteral("%1;%2;%3;%4;%5")
                           .arg(ModelName(type))
                           .arg(action.Code)
                           .arg(action.Map->GetFullNumber())
                           .arg(action.MinBuild)
                           .arg(action.MaxBuild);
    WriteCsv(QStringLiteral("actions.csv"), actions);

    QStringList categories;
    for (const TBrindoActionCategory *category : ActionsLoader->GetCategories())
        categories << QStringLiteral("%1;%2").arg(category->Id).arg(category->Name);
    WriteCsv(QStringLiteral("categories.csv"), categories);
}

void TDebugDialog::CreateUnassignedModules()
{
    // One more than there are free addresses: 254 free ones give 255 modules. The number is taken
    // before the loop, so adding modules does not shift it.
    const int count = m_project.CountFreeAddresses() + 1;
    for (int i = 0; i < count; ++i)
        m_project.Modules().Add(TModuleFactory::CreateModule(XRL4).release());
}

void TDebugDialog::CreateAssignedModules()
{
    // The free addresses from 254 down: one module each, none taken twice.
    std::set<int> used;
    // A module can hold several addresses; all of them count as taken.
    for (const TModule *module : m_project.Modules())
        for (int i = 0; i < module->Addresses().GetCount(); ++i)
            used.insert(module->Addresses().GetAddress(i));
    // Two limits end the loop: address 1 is the last tried, and no more modules are made than the
    // project counts as free. With 254 and 252 taken, the first new ones get 253 and 251.
    int count = m_project.CountFreeAddresses();
    for (int address = 254; address >= 1 && count > 0; --address) {
        if (used.count(address))
            continue;
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(XRL4);
        module->Addresses().StoreAddress(0, static_cast<std::uint8_t>(address));
        m_project.Modules().Add(module.release());
        used.insert(address);
        --count;
    }
}

void TDebugDialog::CreateAllModuleTypes()
{
    for (int type = 0; type < ModuleTypeCount; ++type) {
        if (!IsModuleTypeSupported(type))
            continue;
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
        // With no catalogue, or no history for the type, the module keeps the build the factory
        // gave it; otherwise it takes the last build listed.
        if (const IFirmwareCatalogue *catalogue = FirmwareCatalogue()) {
            const std::vector<int> builds = catalogue->GetTypeHistoryBuilds(type);
            if (!builds.empty())
                module->SetBuild(builds.back());
        }
        module->Addresses().StoreAddress(0, static_cast<std::uint8_t>(type));
        m_project.Modules().Add(module.release());
    }
}

void TDebugDialog::CheckDuplicateActions()
{
    // The builds to test come from the firmware catalogue, so without one there is nothing to
    // check and nothing is printed.
    const IFirmwareCatalogue *catalogue = FirmwareCatalogue();
    if (!catalogue)
        return;
    for (int type = 0; type < ModuleTypeCount; ++type) {
        if (!GetModuleInfo(type).HasModelClass)
            continue;
        for (int build : catalogue->GetTypeHistoryBuilds(type)) {
            // The list depends on the build, so each build is checked by itself; the same clash
            // can show up once per build.
            const TBrindoActionsList list = ActionsLoader->GetModuleActions(static_cast<TModuleType>(type), build);
            // b starts after a, so a pair is compared once and no action with itself: three
            // actions give the pairs 0-1, 0-2 and 1-2.
            for (int a = 0; a < list.GetCount(); ++a)
                for (int b = a + 1; b < list.GetCount(); ++b) {
                    const TBrindoAction &x = list.GetItem(a), &y = list.GetItem(b);
                    // A code used twice for the same map is no clash; only two different maps
                    // under one code are reported.
                    if (x.Code == y.Code && x.Map != y.Map)
                        Out(QStringLiteral("[%1] Has duplicate address number %2 (%3 <> %4)")
                                .arg(GetModuleInfo(type).GetDisplayName())
                                .arg(x.Code)
                                .arg(x.Map->Name, y.Map->Name));
                }
        }
    }
}

void TDebugDialog::btnRLEClick()
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Open;
    request.Filter = QStringLiteral("Bitmaps (*.bmp)|*.bmp");
    request.FileMustExist = true;
    const QString fileName = UiServices().ChooseFile(request);
    if (fileName.isEmpty())
        return;
    const QImage bitmap(fileName);
    if (bitmap.isNull())
        throw Exception(QStringLiteral("Cannot read the bitmap %1").arg(fileName));
    // The coder knows only the panel's picture size.
    if (bitmap.width() != 128 || bitmap.height() != 128)
        throw Exception(QStringLiteral("Bitmap must be 128 x 128"));
    TRLEncoder encoder(bitmap);
    encoder.Threshold = 25;
    const std::vector<TRLESegment> segments = encoder.Encode();

    // List rows and m_segments are emptied and filled together: row i of the list must be entry i
    // of the spans.
    listRLE->clear();
    m_segments.clear();
    QString all;
    for (size_t i = 0; i < segments.size(); ++i) {
        QString line;
        // Upper case is applied to the whole text and the prefix then put back: 10 becomes "0x0a
        // ", then "0X0A ", then "0x0A ".
        for (std::uint8_t byte : segments[i].Data)
            line += QStringLiteral("0x%1 ").arg(byte, 2, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("0X"), QLatin1String("0x"));
        all += line;
        listRLE->addItem(line);
        const TRLESegment &s = segments[i];
        // Turns column and row into an index into the picture read row by row: column 5 of row 2
        // gives 5 + 2 * 128 = 261.
        const int start = s.Column + s.Row * 128;
        // A segment runs up to the start of the next one. The last runs to the end of the picture,
        // unless it starts at column or row 128, which lies outside and leaves it empty.
        int end = start;
        if (i + 1 < segments.size())
            end = segments[i + 1].Column + segments[i + 1].Row * 128;
        else if (s.Column != 128 && s.Row != 128)
            end = OledPixelCount;
        // max keeps a span from running backwards when the next segment starts before this one.
        m_segments.push_back({start, std::max(start, end)});
    }
    txtCompressed->setPlainText(all);
    QString pixels;
    pixels.reserve(OledPixelCount);
    // One character per pixel and no line breaks, so a pixel's index is also its position in the
    // text, which listRLEClick needs. Only pure white gives 1.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            pixels += QColor(bitmap.pixel(x, y)) == QColor(Qt::white) ? QLatin1Char('1') : QLatin1Char('0');
    editRLE->setPlainText(pixels);
}

void TDebugDialog::listRLEClick(int row)
{
    // The upper bound also covers a row whose span is not stored yet, since btnRLEClick adds the
    // list item before the span.
    if (row < 0 || row >= static_cast<int>(m_segments.size()))
        return;
    const TSegmentSpan span = m_segments[static_cast<size_t>(row)];
    QTextCursor cursor(editRLE->document());
    // The first call sets both ends of the selection, the second moves one and keeps the anchor.
    // With start 261 and end 300, characters 261 to 299 are marked.
    cursor.setPosition(std::min(span.Start, OledPixelCount));
    cursor.setPosition(std::min(span.End, OledPixelCount), QTextCursor::KeepAnchor);
    editRLE->setTextCursor(cursor);
}
