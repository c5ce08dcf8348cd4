/*
 * Shows and edits the program steps of one module, split by step type. TProgramStepFrame builds a
 * tab and a list per step type, and each list picks its steps out of the module's shared
 * collection by their channel. RefreshSteps fills the model rows and m_rows side by side, so a
 * selected row leads back to the step object that the dialog loads and saves. Module notices and a
 * timer keep the active program box and the enabled states current. The module and its step types
 * are borrowed and have to outlive the widgets.
 */
#include "editors/ProgramStepEditors.h"

#include "editors/DisplayTexts.h"
#include "editors/ProgramStepDialog.h"

#include "app/dialogs/ModalRun.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "catalogue/ProgramStepTypes.h"
#include "catalogue/ProgramStepsActionsLoader.h"
#include "core/Brindo.h"
#include "core/Channel.h"
#include "core/ModuleInterfaces.h"
#include "core/ModuleSenders.h"
#include "core/ProgramCollection.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The action-list type of the thermostat's steps.
constexpr int ThermostatActionList = 2;
// GetAddress() gives this value for a channel that has no address yet. UsableChannels leaves such
// channels out, and the constructor locks a thermostat list whose first channel has it.
constexpr std::uint8_t NoAddress = 255;
// Four passes a second: short enough for the buttons to seem immediate, so UpdateActions has to
// stay cheap.
constexpr int IdlePassMs = 250;

// Casts across from the module to its programs interface. A null module fails the cast too and
// raises the same message, so callers go on with a usable pointer.
IPrograms *RequirePrograms(TModule *module, const QString &message)
{
    auto *programs = dynamic_cast<IPrograms *>(module);
    if (!programs)
        throw Exception(message);
    return programs;
}

// Runs Action; what it raises goes to the standard error box.
template <typename F>
void ShowingErrors(F &&action)
{
    try {
        action();
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

// The button takes its caption, enabled state and click from the action. UpdateActions therefore
// changes the actions and leaves the buttons alone.
QToolButton *FlatButton(QWidget *parent, QAction *action)
{
    auto *button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

// The programs check sits in the initialiser list, so a module without programs raises before a
// widget exists or a link is registered. The step type is kept by reference and is not copied.
TConfigFrmProgramSteps::TConfigFrmProgramSteps(QWidget *owner, const TProgramStepType &stepType, TModule *module)
    : QWidget(owner), m_module(module),
      m_programs(RequirePrograms(module, QStringLiteral("Module does not support Programs"))), m_stepType(stepType)
{
    setObjectName(QStringLiteral("ConfigFrmProgramSteps"));
    setWindowTitle(tr("Etapes de programme"));
    const TDisplayTexts &texts = DisplayTexts();

    pnlInner = new QWidget(this);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(tr("Programme actif:"), pnlInner));
    cbActiveProgram = new QComboBox(pnlInner);
    cbActiveProgram->setObjectName(QStringLiteral("cbActiveProgram"));
    // The position in the box is the program number itself, 0 to 3. cbActiveProgramChange sends
    // the index as it is and SelectActiveProgram sets it the same way, so entries cannot be
    // reordered or inserted freely.
    for (int program = 0; program <= 3; ++program)
        cbActiveProgram->addItem(TableText(texts.ActiveProgramNames, program));
    bar->addWidget(cbActiveProgram);

    // Each handler runs inside ReportExceptions because Qt does not support exceptions that leave
    // a slot and pass through its event loop.
    auto newAction = [this](const QString &caption, const char *name, void (TConfigFrmProgramSteps::*handler)()) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, handler] { ReportExceptions([&] { (this->*handler)(); }); });
        return action;
    };
    actAddProgramStep = newAction(tr("&Ajouter"), "actAddProgramStep", &TConfigFrmProgramSteps::actAddProgramStepExecute);
    actEditProgramStep = newAction(tr("&Modifier"), "actEditProgramStep", &TConfigFrmProgramSteps::actEditProgramStepExecute);
    actDeleteProgramStep =
        newAction(tr("&Supprimer"), "actDeleteProgramStep", &TConfigFrmProgramSteps::actDeleteProgramStepExecute);
    actClearProgramSteps =
        newAction(tr("Tout &effacer"), "actClearProgramSteps", &TConfigFrmProgramSteps::actClearProgramStepsExecute);
    for (QAction *action : {actAddProgramStep, actEditProgramStep, actDeleteProgramStep, actClearProgramSteps})
        bar->addWidget(FlatButton(pnlInner, action));
    bar->addStretch();
    imgInfo = new QLabel(pnlInner);
    imgInfo->setObjectName(QStringLiteral("imgInfo"));
    imgInfo->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(20, 20));
    bar->addWidget(imgInfo);

    VTP = new QTreeView(pnlInner);
    VTP->setObjectName(QStringLiteral("VTP"));
    // The four columns follow the column numbers of VTPGetText. The view owns the model.
    m_model = new QStandardItemModel(0, 4, VTP);
    m_model->setHorizontalHeaderLabels({tr("Canal"), tr("Programme"), tr("Récurrence"), tr("Action")});
    VTP->setModel(m_model);
    VTP->setRootIsDecorated(false);
    VTP->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One step at a time: "&Modifier" and "&Supprimer" act on the selected step.
    VTP->setSelectionMode(QAbstractItemView::SingleSelection);
    VTP->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The rows keep the list's order: the header never sorts them.
    VTP->setSortingEnabled(false);
    const int widths[] = {250, 120, 186, 120};
    for (int column = 0; column < 4; ++column)
        VTP->setColumnWidth(column, widths[column]);

    auto *innerLayout = new QVBoxLayout(pnlInner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->addLayout(bar);
    innerLayout->addWidget(VTP);

    pnlTemp = new QLabel(this);
    pnlTemp->setObjectName(QStringLiteral("pnlTemp"));
    pnlTemp->setWordWrap(true);
    pnlTemp->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlTemp);
    layout->addWidget(pnlInner);

    connect(VTP, &QTreeView::doubleClicked, this,
            [this] { ReportExceptions([this] { actEditProgramStepExecute(); }); });
    // A view gets its selection model from setModel, so this connection has to come after it.
    connect(VTP->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });

    // 1-2: programs required (above), the module link.
    m_moduleLink.OnChange = [this](TModule *) { ReportExceptions([this] { ModuleChanged(); }); };
    // The module now holds a pointer to a member of this widget. The destructor takes it back.
    m_module->AddLink(&m_moduleLink);
    // 3-4: the list, the active program without the change handler.
    RefreshSteps();
    SelectActiveProgram();
    connect(cbActiveProgram, &QComboBox::activated, this,
            [this](int index) { ReportExceptions([this, index] { cbActiveProgramChange(index); }); });
    // 5
    imgInfo->setToolTip(
        tr("Le programme actif définit quel jeu d’étapes de programme est exécuté sur ce module.") +
        QStringLiteral("\n\n") +
        tr("Lorsque le programme 1 est actif, toutes les étapes du programme 1 de ce module sont exécutées. "
           "Lorsque le programme 2 est actif, toutes les étapes du programme 2 sont exécutées. Il en va de même "
           "pour le programme 3. Si aucun programme n'est actif, aucune étape du programme ne sera exécutée sur "
           "ce module.") +
        QStringLiteral("\n\n") +
        tr("Le programme actif est défini par module et peut être modifié par des actions ou en utilisant les "
           "dialogues Piloter ou Configuration de Tarnwell."));
    // Until here m_editable was false, so the UpdateActions call inside RefreshSteps returned at
    // once and the first real update is the one below.
    m_editable = true;
    // 6: a thermostat without an address takes no steps.
    const TSubChannels *channels = m_stepType.Channels();
    if (m_stepType.ActionListType() == ThermostatActionList && channels && channels->GetCount() > 0 &&
        channels->GetItem(0)->GetAddress() == NoAddress) {
        // The inner panel is disabled as a whole, which leaves existing steps readable. The
        // message label is a sibling of that panel and keeps its normal look.
        pnlInner->setEnabled(false);
        pnlTemp->setText(tr("Aucune adresse a été assignée au thermostat, vous ne pouvez pas créer des étapes de "
                            "programme jusqu'à ce qu'une adresse a été assignée."));
        pnlTemp->show();
        // With m_editable false, UpdateActions returns early and the handlers do nothing, so
        // neither the timer nor a selection can switch the actions below on again.
        m_editable = false;
        for (QAction *action : {actAddProgramStep, actEditProgramStep, actDeleteProgramStep, actClearProgramSteps})
            action->setEnabled(false);
    }
    // 7
    UpdateActions();
    // The idle pass: the online state changes without telling the module.
    auto *idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, [this] { UpdateActions(); });
    idle->start(IdlePassMs);
}

// The link has to leave the module before m_moduleLink is destroyed, or the next notice would
// reach a dead object. The module must still exist at this point.
TConfigFrmProgramSteps::~TConfigFrmProgramSteps()
{
    m_module->RemoveLink(&m_moduleLink);
}

// A step belongs to this list through its channel. A step without a channel belongs to none, so it
// is neither shown here nor removed by the clear action.
bool TConfigFrmProgramSteps::Contains(const TProgramStep_V2 &step) const
{
    return m_stepType.Channels() && step.Channel && m_stepType.Channels()->Contains(step.Channel);
}

// Rebuilds the rows from the module's collection. Row i of the model and m_rows[i] must stand for
// the same step, which is why both are emptied and filled in one pass. Call it after each change
// to the steps. The old selection goes with the old rows.
void TConfigFrmProgramSteps::RefreshSteps()
{
    // Removing the rows, unlike clearing the model, keeps the header captions.
    m_model->removeRows(0, m_model->rowCount());
    m_rows.clear();
    const TProgramSteps_V2 &steps = m_programs->GetPrograms().Steps();
    for (int i = 0; i < steps.GetCount(); ++i) {
        TProgramStep_V2 *step = steps.GetItem(i);
        if (!Contains(*step))
            continue;
        QList<QStandardItem *> cells;
        for (int column = 0; column < 4; ++column) {
            auto *cell = new QStandardItem(VTPGetText(*step, column));
            cell->setEditable(false);
            cells << cell;
        }
        m_model->appendRow(cells);
        m_rows.push_back(step);
    }
    UpdateActions();
}

// Builds one cell's text from the step, without touching the model, so it also works for a step
// that is not in the list.
QString TConfigFrmProgramSteps::VTPGetText(const TProgramStep_V2 &step, int column) const
{
    const TDisplayTexts &texts = DisplayTexts();
    switch (column) {
    case 0:
        return step.Channel ? step.Channel->GetFullCaption() : QString();
    case 1:
        return TableText(texts.ActiveProgramNames, step.Program);
    case 2: {
        // Mode 2 is the monthly recurrence. DayOfMonth counts from 0, so a stored 14 reads "Jour
        // 15".
        const QString day = step.RecurrenceMode == 2
                                ? tr("Jour %1 de %2").arg(step.DayOfMonth + 1).arg(TableText(texts.ProgramMonthNames, step.Month))
                                : TableText(texts.ProgramDayNames, step.DayOfWeek);
        // Time base 0 means the step's own clock time. Other values name a reference moment, in
        // lower case because it stands inside the phrase.
        const QString time = step.TimeBase != 0 ? TableText(texts.TimeReferenceNames, step.TimeBase).toLower()
                                                : step.Time.toString(QStringLiteral("H:mm"));
        QString text = tr("%1 à %2").arg(day, time);
        // RelativeTime counts quarter hours and the text table runs downward from +15. An offset
        // of +2 reads entry 13, an offset of -4 entry 19.
        if (step.RelativeTime != 0)
            text += QStringLiteral(" (%1)").arg(TableText(texts.SunOffsetNames, 15 - step.RelativeTime));
        return text;
    }
    case 3: {
        // A code the list lacks (a step read from a module with a newer
        // catalogue) shows its number rather than failing the whole list.
        const TProgramStepActionMap *map =
            ProgramStepsActionsLoader->GetActionList(m_stepType.ActionListType()).FindActionMap(step.ActionCode);
        return map ? map->Name : QStringLiteral("? (%1)").arg(step.ActionCode);
    }
    default:
        return QString();
    }
}

// The dialog offers exactly these channels, and UpdateActions enables the add action by the same
// result, so the button and the dialog agree.
std::vector<TChannel *> TConfigFrmProgramSteps::UsableChannels() const
{
    std::vector<TChannel *> channels;
    if (const TSubChannels *sub = m_stepType.Channels())
        for (int i = 0; i < sub->GetCount(); ++i)
            if (sub->GetItem(i)->GetAddress() != NoAddress)
                channels.push_back(sub->GetItem(i));
    return channels;
}

// The result points into the module's collection and is not owned here. Use it before the step is
// removed. The bounds test covers a row that has no entry in m_rows.
TProgramStep_V2 *TConfigFrmProgramSteps::SelectedStep() const
{
    QModelIndexList rows = VTP->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return nullptr;
    // selectedRows() promises no order, so the rows are sorted before the first is taken.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    const int row = rows.front().row();
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(row)] : nullptr;
}

// The state is tested again here because the method is public and can be called without going
// through the action's enabled state.
void TConfigFrmProgramSteps::actAddProgramStepExecute()
{
    if (!m_editable)
        return;
    const std::vector<TChannel *> channels = UsableChannels();
    if (channels.empty())
        return;
    TProgramCollection &programs = m_programs->GetPrograms();
    TProgramStepDialog_V2 dialog(this);
    dialog.SetChannels(channels);
    dialog.SetActionList(ProgramStepsActionsLoader->GetActionList(m_stepType.ActionListType()));
    dialog.SetAlarm1(programs.GetAlarm(0));
    dialog.SetAlarm2(programs.GetAlarm(1));
    dialog.SetSolarCalendar(programs.Calendar());
    // Nothing has been added yet, so cancelling leaves the collection as it was.
    if (!IsPositiveResult(ExecModal(dialog)))
        return;
    // Add puts the step into the shared collection and SaveStep then fills it. An error is shown
    // here and does not travel on, so RefreshSteps still runs and the rows match the collection.
    ShowingErrors([&] {
        TProgramStep_V2 *step = programs.Steps().Add();
        dialog.SaveStep(*step);
    });
    RefreshSteps();
}

// Edits the step object in place, so it keeps its position in the collection. The double click on
// a row comes here too, which is why having no selection is a normal case.
void TConfigFrmProgramSteps::actEditProgramStepExecute()
{
    TProgramStep_V2 *step = SelectedStep();
    if (!m_editable || !step)
        return;
    TProgramCollection &programs = m_programs->GetPrograms();
    TProgramStepDialog_V2 dialog(this);
    dialog.SetActionList(ProgramStepsActionsLoader->GetActionList(m_stepType.ActionListType()));
    dialog.SetChannels(UsableChannels());
    dialog.SetAlarm1(programs.GetAlarm(0));
    dialog.SetAlarm2(programs.GetAlarm(1));
    dialog.SetSolarCalendar(programs.Calendar());
    // Stays false when LoadStep raises. The error box has then been shown already, and a
    // half-filled dialog is not opened.
    bool loaded = false;
    ShowingErrors([&] {
        dialog.LoadStep(*step);
        loaded = true;
    });
    if (!loaded || !IsPositiveResult(ExecModal(dialog)))
        return;
    dialog.SaveStep(*step);
    RefreshSteps();
}

// The step is looked up before the question is asked, so a call without a selection ends silently.
void TConfigFrmProgramSteps::actDeleteProgramStepExecute()
{
    TProgramStep_V2 *step = SelectedStep();
    if (!m_editable || !step)
        return;
    if (AskConfirmation(tr("Etes-vous sûr de vouloir supprimer cette étape de programme?")) != mrYes)
        return;
    // The rebuild has to follow directly: m_rows still holds the pointer to the removed step until
    // then.
    m_programs->GetPrograms().Steps().Remove(step);
    RefreshSteps();
}

void TConfigFrmProgramSteps::actClearProgramStepsExecute()
{
    if (!m_editable)
        return;
    if (AskConfirmation(tr("Supprimer toutes les étapes de programme?")) != mrYes)
        return;
    // With steps 0 to 3 of which 1 and 3 belong here, 3 goes first and index 1 still names the
    // same step.
    TProgramSteps_V2 &steps = m_programs->GetPrograms().Steps();
    // From the end: the other types' steps stay where they are.
    for (int i = steps.GetCount() - 1; i >= 0; --i)
        if (Contains(*steps.GetItem(i)))
            steps.Remove(steps.GetItem(i));
    RefreshSteps();
}

// An index of -1 means no choice, and nothing is sent for it.
void TConfigFrmProgramSteps::cbActiveProgramChange(int index)
{
    // The module is told at once; the box then follows what it reports.
    if (index >= 0)
        SendSelectProgram(*m_module, static_cast<std::uint8_t>(index));
}

// Shows what the module reports. A number outside 0 to 3 leaves the box empty, and the blocked
// signals keep this update from looking like a choice of the user.
void TConfigFrmProgramSteps::SelectActiveProgram()
{
    const QSignalBlocker quiet(cbActiveProgram);
    const int program = m_programs->GetPrograms().ActiveProgram;
    cbActiveProgram->setCurrentIndex(program >= 0 && program <= 3 ? program : -1);
}

// Runs on each change notice of the module. It leaves the rows alone; rebuilding them here would
// drop the selection each time.
void TConfigFrmProgramSteps::ModuleChanged()
{
    SelectActiveProgram();
    UpdateActions();
}

// Runs after a rebuild, on selection changes, on module notices and on each timer pass, so it
// derives the states afresh and keeps nothing between calls.
void TConfigFrmProgramSteps::UpdateActions()
{
    if (!m_editable)
        return;
    const bool selected = VTP->selectionModel()->hasSelection();
    // Without a channel to offer, a new step would have no target.
    actAddProgramStep->setEnabled(!UsableChannels().empty());
    actEditProgramStep->setEnabled(selected);
    actDeleteProgramStep->setEnabled(selected);
    actClearProgramSteps->setEnabled(m_model->rowCount() > 0);
    // Choosing a program sends a command to the module, so it needs a project that is online. The
    // step actions change objects in memory and stay usable offline.
    const TBrindo *engine = m_module->GetBrindo();
    cbActiveProgram->setEnabled(engine && engine->GetOnline());
}

// TProgramStepFrame

TProgramStepFrame::TProgramStepFrame(QWidget *owner, TModule *module) : QWidget(owner)
{
    setObjectName(QStringLiteral("ProgramStepFrame"));
    // Checked before the tabs are built, so a module without programs is refused under this
    // frame's own message.
    auto *programs = RequirePrograms(module, QStringLiteral("Module does not support program steps"));
    tabProgramSteps = new QTabWidget(this);
    tabProgramSteps->setObjectName(QStringLiteral("tabProgramSteps"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabProgramSteps);
    // The lists keep references to the types in this group, so the group has to stay in place
    // while the frame exists.
    const TProgramStepGroup &group = programs->GetPrograms().Group();
    for (int i = 0; i < group.GetCount(); ++i) {
        const TProgramStepType &type = *group.GetItem(i);
        auto *sheet = new QWidget;
        auto *sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->setContentsMargins(0, 0, 0, 0);
        tabProgramSteps->addTab(sheet, TProgramStepsActionsLoader::GetTypeName(type.TypeNameIndex()));
        // The sheet owns the list through Qt's parent relation. m_lists holds plain pointers to it
        // and must not delete them.
        auto *list = new TConfigFrmProgramSteps(sheet, type, module);
        sheetLayout->addWidget(list);
        list->show();
        m_lists.push_back(list);
    }
}
