/*
 * Edits pulse counters: a dialog for one channel's unit, rate, alarm limits and start value, a
 * grid of one module's counters, and a grid choosing which counters of the project get a page. The
 * dialog works on a copy of the settings: SetButton fills it, done() checks the fields and stores
 * them there, and the calling frame copies it back on a positive result. Both frames keep a vector
 * indexed by grid row, and Repaint rewrites the grid from it with m_filling set, so its writes are
 * not taken for typed names.
 */
#include "editors/PowerSettingsFrame.h"

#include "editors/AutoSendFrame.h"
#include "editors/DisplayTexts.h"
#include "editors/PartGrids.h"

#include "app/dialogs/CaptionDelegate.h"
#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ModalRun.h"
#include "app/services/ImageLookups.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "bus/Utils.h"
#include "core/Brindo.h"
#include "core/Channel.h"
#include "core/ModuleInterfaces.h"
#include "core/ModuleSenders.h"
#include "core/Modules.h"
#include "models/PushButtonsV2.h"
#include "models/RemoteSensors.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// RefreshList reads this many inputs, 0 to 3, from each input module.
constexpr int CounterInputs = 4;
const QColor HiddenText(128, 128, 128);

// Gives null both for a null channel and for one without the interface, so callers can pass
// m_button before it is set and test just the result.
IPowerSettings *PowerOf(TChannel *channel)
{
    return dynamic_cast<IPowerSettings *>(channel);
}

// The rows a list shows are told apart from the hidden ones by this picture.
QIcon HiddenPicture()
{
    QPixmap pixmap(16, 16);
    // A new QPixmap holds undefined pixels, so it has to be cleared before the strokes are drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(HiddenText, 1.5));
    painter.drawEllipse(QRectF(2, 5, 12, 6));
    painter.drawLine(3, 13, 13, 3);
    return QIcon(pixmap);
}

// The button takes its text and enabled state from the action, so enabling or disabling the action
// is enough to update it.
QToolButton *NewActionButton(QWidget *parent, QAction *action)
{
    auto *button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

QAction *NewAction(QObject *parent, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

// Climbs the parent chain, starting with the widget itself, and returns the nearest form, or null
// when the widget sits in none.
TConfigForm *OwningConfigForm(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (auto *form = qobject_cast<TConfigForm *>(w))
            return form;
    return nullptr;
}

// TPowerSettingsDialog

TPowerSettingsDialog::TPowerSettingsDialog(QWidget *owner)
    : QDialog(owner), m_powerSettings(std::make_unique<TPowerSettings>())
{
    setObjectName(QStringLiteral("PowerSettingsDialog"));
    setWindowTitle(tr("Configuration du compteur"));
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));

    // &Compteur
    auto *counter = new QWidget;
    counter->setObjectName(QStringLiteral("tsCounter"));
    pcMain->addTab(counter, tr("&Compteur"));
    auto *counterLayout = new QVBoxLayout(counter);
    auto *rate = new QFormLayout;
    cbUnitType = new QComboBox(counter);
    cbUnitType->setObjectName(QStringLiteral("cbUnitType"));
    // The item order must match the values of TEnergyCounterUnit: the index is cast to that type
    // and back without a table.
    cbUnitType->addItems({tr("litres"), tr("m³"), tr("kWh")});
    rate->addRow(tr("Unité:"), cbUnitType);
    cbPulses = new QComboBox(counter);
    cbPulses->setObjectName(QStringLiteral("cbPulses"));
    cbPulses->setMaxVisibleItems(20);
    rate->addRow(tr("Pulsations:"), cbPulses);
    counterLayout->addLayout(rate);
    auto *notice = new QHBoxLayout;
    imgSynchronizeRequired = new QLabel(counter);
    imgSynchronizeRequired->setObjectName(QStringLiteral("imgSynchronizeRequired"));
    imgSynchronizeRequired->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    imgSynchronizeRequired->setToolTip(tr("Assurez-vous de synchroniser le module avant d'utiliser le compteur!"));
    imgSynchronizeRequired->hide();
    lblSynchronizeRequired = new QLabel(tr("Synchronisation requise"), counter);
    lblSynchronizeRequired->setObjectName(QStringLiteral("lblSynchronizeRequired"));
    lblSynchronizeRequired->hide();
    notice->addWidget(imgSynchronizeRequired);
    notice->addWidget(lblSynchronizeRequired);
    notice->addStretch();
    counterLayout->addLayout(notice);
    pnlPower = new QWidget(counter);
    pnlPower->setObjectName(QStringLiteral("pnlPower"));
    auto *power = new QGridLayout(pnlPower);
    power->setContentsMargins(0, 0, 0, 0);
    lblPower = new QLabel(pnlPower);
    lblPower->setObjectName(QStringLiteral("lblPower"));
    power->addWidget(lblPower, 0, 0, 1, 4);
    power->addWidget(new QLabel(tr("Configurer la valeur de départ de la consommation totale"), pnlPower), 1, 0, 1, 4);
    txtCounter = new QDoubleSpinBox(pnlPower);
    txtCounter->setObjectName(QStringLiteral("txtCounter"));
    txtCounter->setDecimals(3);
    txtCounter->setSingleStep(0.5);
    // Values outside the range are clipped by setValue, and the default maximum of 99.99 would cut
    // a loaded energy total.
    txtCounter->setRange(0, 1e12);
    lblUnitType = new QLabel(pnlPower);
    lblUnitType->setObjectName(QStringLiteral("lblUnitType"));
    btnResetEnergyCounter = new QPushButton(tr("&Appliquer"), pnlPower);
    btnResetEnergyCounter->setObjectName(QStringLiteral("btnResetEnergyCounter"));
    power->addWidget(new QLabel(tr("Mettre à:"), pnlPower), 2, 0);
    power->addWidget(txtCounter, 2, 1);
    power->addWidget(lblUnitType, 2, 2);
    power->addWidget(btnResetEnergyCounter, 2, 3);
    counterLayout->addWidget(pnlPower);
    counterLayout->addStretch();

    // &Alertes
    auto *alarms = new QWidget;
    alarms->setObjectName(QStringLiteral("tsAlarms"));
    pcMain->addTab(alarms, tr("&Alertes"));
    auto *alarmsLayout = new QGridLayout(alarms);
    chkEnabled = new QCheckBox(tr("Activer les alertes"), alarms);
    chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    chkInverted = new QCheckBox(tr("Inverser les alertes"), alarms);
    chkInverted->setObjectName(QStringLiteral("chkInverted"));
    txtAlarmLimit = new QSpinBox(alarms);
    txtAlarmLimit->setObjectName(QStringLiteral("txtAlarmLimit"));
    // The spin box default maximum is 99, which would clip larger limits on loading; the int
    // maximum is also the ceiling SaveToSettings applies.
    txtAlarmLimit->setRange(0, std::numeric_limits<int>::max());
    txtSafeLimit = new QSpinBox(alarms);
    txtSafeLimit->setObjectName(QStringLiteral("txtSafeLimit"));
    txtSafeLimit->setRange(0, std::numeric_limits<int>::max());
    lblAlarmLimitUnit = new QLabel(alarms);
    lblAlarmLimitUnit->setObjectName(QStringLiteral("lblAlarmLimitUnit"));
    lblSafeLimitUnit = new QLabel(alarms);
    lblSafeLimitUnit->setObjectName(QStringLiteral("lblSafeLimitUnit"));
    alarmsLayout->addWidget(chkEnabled, 0, 0, 1, 3);
    alarmsLayout->addWidget(chkInverted, 1, 0, 1, 3);
    alarmsLayout->addWidget(new QLabel(tr("Enclencher l'alerte quand la consommation atteint:"), alarms), 2, 0);
    alarmsLayout->addWidget(txtAlarmLimit, 2, 1);
    alarmsLayout->addWidget(lblAlarmLimitUnit, 2, 2);
    alarmsLayout->addWidget(new QLabel(tr("Débrancher l'alerte quand la consommation atteint:"), alarms), 3, 0);
    alarmsLayout->addWidget(txtSafeLimit, 3, 1);
    alarmsLayout->addWidget(lblSafeLimitUnit, 3, 2);
    alarmsLayout->setRowStretch(4, 1);

    const TOkCancelRow row = NewOkCancelRow(this, QDialog::Accepted, QDialog::Rejected);
    btnOK = row.Ok;
    btnCancel = row.Cancel;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcMain);
    layout->addLayout(row.Row);

    FillPulsesList();
    // The first fill starts from an empty box at index -1 and puts that index back, so "Désactivé"
    // has to be selected here.
    cbPulses->setCurrentIndex(0);

    // Wraps a handler so that what it throws is reported here instead of travelling through Qt's
    // signal dispatch. The member pointer is captured by value because the connection outlives
    // this constructor.
    auto guarded = [this](void (TPowerSettingsDialog::*handler)()) {
        return [this, handler] { ReportExceptions([&] { (this->*handler)(); }); };
    };
    // Connected after the lists are filled, so that building them does not run the handlers.
    connect(cbUnitType, &QComboBox::currentIndexChanged, this, guarded(&TPowerSettingsDialog::cbUnitTypeChange));
    connect(cbPulses, &QComboBox::currentIndexChanged, this, guarded(&TPowerSettingsDialog::cbPulsesChange));
    connect(btnResetEnergyCounter, &QPushButton::clicked, this,
            guarded(&TPowerSettingsDialog::btnResetEnergyCounterClick));
    connect(chkEnabled, &QCheckBox::toggled, this, guarded(&TPowerSettingsDialog::UpdateActions));
    UpdateActions();
}

// The channel holds a plain pointer to the link this dialog owns, so it must be taken off before
// m_link frees it. The channel therefore has to outlive the dialog.
TPowerSettingsDialog::~TPowerSettingsDialog()
{
    if (m_button && m_link)
        m_button->RemoveLink(m_link.get());
}

// Switches the dialog to a channel: moves the change link over, copies the settings and loads the
// fields. Throws for a null channel or one without power settings.
void TPowerSettingsDialog::SetButton(TChannel *channel)
{
    // The old link leaves the old channel first, because assigning m_link below destroys it.
    if (m_button && m_link)
        m_button->RemoveLink(m_link.get());
    m_button = channel;
    m_link = std::make_unique<TChannelLink>();
    m_link->OnChange = [this](TChannel *) { ReportExceptions([this] { ChannelChanged(); }); };
    if (m_button)
        m_button->AddLink(m_link.get());
    IPowerSettings *power = PowerOf(channel);
    if (!power || !power->GetPowerSettings())
        throw Exception(QStringLiteral("Channel does not support IPowerSettings"));
    // Edits go to this copy, so Cancel leaves the channel's settings as they were.
    m_powerSettings->CopyFrom(*power->GetPowerSettings());
    LoadFromSettings();
    // Remembers the state at loading, which cbPulsesChange compares with the user's choice to
    // decide whether a synchronization is needed first.
    m_pulsesWereOff = m_powerSettings->Pulses == 0;
}

// Fills the fields from m_powerSettings. The unit comes before the rates because FillPulsesList
// words its items for the unit selected at that time.
void TPowerSettingsDialog::LoadFromSettings()
{
    const TPowerSettings &s = *m_powerSettings;
    chkEnabled->setChecked(s.Alarm.Enabled);
    chkInverted->setChecked(s.Alarm.Inverted);
    txtAlarmLimit->setValue(s.Alarm.OnValue);
    txtSafeLimit->setValue(s.Alarm.OffValue);
    txtCounter->setValue(s.Energy);
    {
        // The list is rebuilt below, once, for the unit loaded here.
        const QSignalBlocker blocker(cbUnitType);
        cbUnitType->setCurrentIndex(static_cast<int>(s.UnitType));
    }
    const int preset = FindPulsePreset(s);
    // A rate that matches no preset is kept as an extra item, so that pressing OK without touching
    // the list does not change it. Pulses of 0 mark that there is no such item, and a counter that
    // is off gets none.
    m_unlistedRate = preset < 0 && s.Pulses != 0 ? TPulsePreset{s.Factor, s.Pulses} : TPulsePreset{ef1_00, 0};
    FillPulsesList();
    {
        const QSignalBlocker blocker(cbPulses);
        // Item 0 is "Désactivé", preset n stands at n + 1 and the extra rate follows the last
        // preset. Preset 2 thus selects item 3, and a result of -1 for a counter that is off
        // selects item 0.
        cbPulses->setCurrentIndex(m_unlistedRate.Pulses != 0 ? PulsePresetCount + 1 : preset + 1);
    }
    // Needed although toggling chkEnabled already triggers it: that ran before the lists were set,
    // with their signals blocked.
    UpdateActions();
}

// Rebuilds the rate texts for the selected unit and keeps the selection by position. Changing the
// unit alters the wording but not the order, so the same index still means the same rate.
void TPowerSettingsDialog::FillPulsesList()
{
    // Clearing and adding items moves the current index; without the blocker cbPulsesChange would
    // run and could ask for a synchronization nobody chose.
    const QSignalBlocker blocker(cbPulses);
    const int selected = cbPulses->currentIndex();
    cbPulses->clear();
    cbPulses->addItem(tr("Désactivé"));
    TPowerSettings sample;
    // An empty selection gives index -1, which the clamp turns into the first unit instead of a
    // value outside the enumeration.
    sample.UnitType = static_cast<TEnergyCounterUnit>(std::clamp(cbUnitType->currentIndex(), 0, 2));
    for (const TPulsePreset &preset : PulsePresets) {
        sample.Factor = preset.Factor;
        sample.Pulses = preset.Pulses;
        cbPulses->addItem(FormatPulsesPerUnit(sample));
    }
    if (m_unlistedRate.Pulses != 0) {
        sample.Factor = m_unlistedRate.Factor;
        sample.Pulses = m_unlistedRate.Pulses;
        cbPulses->addItem(FormatPulsesPerUnit(sample));
    }
    // When the extra item is gone and the old index pointed at it, the selection is cleared rather
    // than moved to another rate.
    cbPulses->setCurrentIndex(selected < cbPulses->count() ? selected : -1);
}

// Reads the rate back from the lists, reversing the numbering LoadFromSettings uses: item 1 is
// PulsePresets[0], and the item after the last preset is the unlisted rate. Just Factor, Pulses
// and UnitType of the result are filled in from the lists.
TPowerSettings TPowerSettingsDialog::ChosenRate() const
{
    TPowerSettings rate;
    rate.UnitType = static_cast<TEnergyCounterUnit>(std::clamp(cbUnitType->currentIndex(), 0, 2));
    const int item = cbPulses->currentIndex();
    if (item >= 1 && item <= PulsePresetCount) {
        rate.Factor = PulsePresets[static_cast<size_t>(item - 1)].Factor;
        rate.Pulses = PulsePresets[static_cast<size_t>(item - 1)].Pulses;
    } else if (item == PulsePresetCount + 1 && m_unlistedRate.Pulses != 0) {
        rate.Factor = m_unlistedRate.Factor;
        rate.Pulses = m_unlistedRate.Pulses;
    } else {
        // Reached for "Désactivé" and for no selection at all; Pulses of 0 is what the rest of the
        // code takes as switched off.
        rate.Factor = static_cast<TEnergyCounterFactor>(0);
        rate.Pulses = 0;
    }
    return rate;
}

// Writes the fields to the dialog's copy, not to the channel. Energy is left out on purpose of the
// flow: the start value goes out through btnResetEnergyCounterClick instead.
void TPowerSettingsDialog::SaveToSettings()
{
    TPowerSettings &s = *m_powerSettings;
    const TPowerSettings rate = ChosenRate();
    // The new rate must be in place before the limits are stored, because QuantizePower is called
    // on these same settings.
    s.Factor = rate.Factor;
    s.Pulses = rate.Pulses;
    s.UnitType = rate.UnitType;
    s.Alarm.Enabled = chkEnabled->isChecked();
    s.Alarm.Inverted = chkInverted->isChecked();
    // A small rate gives back powers beyond an int: the limit then stays at
    // the largest the field can hold rather than wrapping round.
    const auto limit = [&s](int typed) {
        return static_cast<int>(std::clamp<std::int64_t>(s.QuantizePower(typed), 0, std::numeric_limits<int>::max()));
    };
    s.Alarm.OnValue = limit(txtAlarmLimit->value());
    s.Alarm.OffValue = limit(txtSafeLimit->value());
}

// Checks what would make active alarms meaningless and tells the user. With alarms off nothing is
// checked, so their limits may then hold any values.
bool TPowerSettingsDialog::Validate()
{
    if (!chkEnabled->isChecked())
        return true;
    // Covers item 0, "Désactivé", as well as -1 for no selection.
    if (cbPulses->currentIndex() <= 0) {
        ShowErrorMessage(tr("Pulsations/kWh ne peut pas être désactivé avec des alertes actives."));
        return false;
    }
    // The limits typed are compared: the module's pulse periods may round two
    // different limits to one stored value, which is no reason to refuse them.
    if (txtAlarmLimit->value() <= txtSafeLimit->value()) {
        ShowErrorMessage(tr("La valeur du niveau ON doit être supérieure à celle du niveau OFF."));
        return false;
    }
    return true;
}

// QDialog's accept() and reject() both end here, so this one override guards each way of
// accepting. Rejecting skips the checks and the saving.
void TPowerSettingsDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        // Starts as false so that an exception inside Validate also keeps the dialog open.
        bool valid = false;
        ReportExceptions([&] { valid = Validate(); });
        if (!valid)
            return;
        ReportExceptions([this] { SaveToSettings(); });
    }
    QDialog::done(result);
}

// Runs when the channel reports a change while the dialog is open. Just the two measured values
// are taken over; copying the whole settings would mix the channel's state into the copy being
// edited.
void TPowerSettingsDialog::ChannelChanged()
{
    if (IPowerSettings *power = PowerOf(m_button); power && power->GetPowerSettings()) {
        m_powerSettings->Energy = power->GetPowerSettings()->Energy;
        m_powerSettings->Power = power->GetPowerSettings()->Power;
    }
    UpdateActions();
}

// A channel without a parent module, or a module without a TBrindo, counts as offline.
bool TPowerSettingsDialog::Online() const
{
    TModule *module = m_button ? m_button->GetParent() : nullptr;
    return module && module->GetBrindo() && module->GetBrindo()->GetOnline();
}

// Recomputes texts and enabled states from the fields and the channel. It keeps no state of its
// own, so it can be called after any change and in any order.
void TPowerSettingsDialog::UpdateActions()
{
    const bool alarms = chkEnabled->isChecked();
    txtAlarmLimit->setEnabled(alarms);
    txtSafeLimit->setEnabled(alarms);
    chkInverted->setEnabled(alarms);
    // The alarm units follow the unit picked in the list, even before it is saved.
    const QString unit = TableText(DisplayTexts().PowerUnitNames, cbUnitType->currentIndex());
    lblAlarmLimitUnit->setText(unit);
    lblSafeLimitUnit->setText(unit);
    // Hidden for item 0 and for no selection, as a counter that is off has no total to show or
    // set.
    pnlPower->setVisible(cbPulses->currentIndex() > 0);
    // The start value can be set while the module is online, and not after a counter that was off
    // has been switched on in this dialog.
    const bool counterEditable = !m_syncRequired && Online();
    txtCounter->setEnabled(counterEditable);
    btnResetEnergyCounter->setEnabled(counterEditable);
    // This label shows the unit in the copy, not the one picked in the list: the reading below is
    // formatted from that same copy, which keeps its unit until SaveToSettings.
    lblUnitType->setText(TableText(DisplayTexts().CounterUnitShortNames, static_cast<int>(m_powerSettings->UnitType)));
    // The counter as the module last reported it; "-" before it did.
    IPowerSettings *power = PowerOf(m_button);
    // Read from the channel itself, because ChannelChanged brings over Energy and Power but not
    // this flag.
    const bool reported = power && power->GetPowerSettings() && power->GetPowerSettings()->HasSynchronized;
    lblPower->setText(tr("Valeur actuelle") +
                      QStringLiteral(": %1").arg(FormatReading(reported, *m_powerSettings, FormatEnergy)));
}

void TPowerSettingsDialog::cbUnitTypeChange()
{
    // The item texts name the rate per unit, so they have to be made again for the new unit.
    FillPulsesList();
    UpdateActions();
}

void TPowerSettingsDialog::cbPulsesChange()
{
    // A counter that was off must reach the module before its start value
    // can be set.
    if (m_pulsesWereOff && cbPulses->currentIndex() > 0) {
        // UpdateActions below then locks the start value. The flag and the notice stay, even if
        // the list goes back to "Désactivé".
        m_syncRequired = true;
        lblSynchronizeRequired->show();
        imgSynchronizeRequired->show();
    }
    UpdateActions();
}

void TPowerSettingsDialog::btnResetEnergyCounterClick()
{
    if (!m_button)
        return;
    if (!IsPositiveResult(AskConfirmation(tr("Remettre les compteurs d'énergie à la valeur spécifiée?"))))
        return;
    // The value goes out at once, apart from OK and Cancel, so cancelling the dialog afterwards
    // does not take it back.
    SendEnergyCounterValue(*m_button, txtCounter->value());
}

// TPowerSettingsFrame

TPowerSettingsFrame::TPowerSettingsFrame(QWidget *parent) : TConfigPart(parent)
{
    setObjectName(QStringLiteral("PowerSettingsFrame"));
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pcPower = new QTabWidget(this);
    pcPower->setObjectName(QStringLiteral("pcPower"));
    layout->addWidget(pcPower);

    auto *counters = new QWidget;
    counters->setObjectName(QStringLiteral("tsCounters"));
    pcPower->addTab(counters, tr("&Compteurs"));
    auto *countersLayout = new QVBoxLayout(counters);
    actEditPower = NewAction(this, "actEditPower", tr("&Modifier"));
    actEditName = NewAction(this, "actEditName", tr("&Nom"));
    auto *bar = new QHBoxLayout;
    bar->addWidget(NewActionButton(counters, actEditPower));
    bar->addWidget(NewActionButton(counters, actEditName));
    bar->addStretch();
    countersLayout->addLayout(bar);
    VT = NewPartGrid(counters, {tr("Nom"), tr("Impulsions"), tr("Alerte ACTIVÉE"), tr("Alerte DESACTIVÉE"), tr("Inversé")},
                     true);
    VT->setColumnWidth(0, 150);
    VT->setColumnWidth(1, 300);
    // Gives the delegate the caption limit of the channel in that row, or -1 when there is none.
    // An invalid index has row -1, which becomes a huge size_t and fails the test too.
    const auto captionLimit = [this](const QModelIndex &index) {
        const auto at = static_cast<size_t>(index.row());
        return at < m_inputs.size() ? m_inputs[at]->GetCaptionLimit() : -1;
    };
    VT->setItemDelegateForColumn(0, new TCaptionDelegate(captionLimit, VT));
    countersLayout->addWidget(VT, 1);

    auto *report = new QWidget;
    report->setObjectName(QStringLiteral("tsReport"));
    pcPower->addTab(report, tr("&Rapport"));
    // Must exist before AutoSend is added, since report->layout() below returns it.
    new QVBoxLayout(report);
    AutoSend = Own(new TAutoSendFrame(report));
    report->layout()->addWidget(AutoSend);

    // actEditPowerExecute runs the dialog through this callable and judges its return value with
    // IsPositiveResult, so a replacement has to return a dialog result of the same kind.
    RunDialog = [](TPowerSettingsDialog &dialog) { return ExecModal(dialog); };
    connect(actEditPower, &QAction::triggered, this, [this] { RunShowingErrors([this] { actEditPowerExecute(); }); });
    connect(actEditName, &QAction::triggered, this, [this] { RunShowingErrors([this] { actEditNameExecute(); }); });
    connect(VT, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        RunShowingErrors([&] { VTNodeDblClick(index.row(), index.column()); });
    });
    // Reacts to names typed in column 0. While Repaint writes cells m_filling is set, and its
    // changes are passed over.
    connect(GridModel(VT), &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        if (!m_filling && item->column() == 0)
            RunShowingErrors([&] { VTNewText(item->row(), item->text()); });
    });
    connect(VT->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    UpdateActions();
}

// Collects the module's channels that have power settings; grid row n then stands for m_inputs[n].
// A null module empties the grid. The vector holds plain pointers, so the frame must be bound
// again when the module's channels are replaced.
void TPowerSettingsFrame::BindModule(TModule *module)
{
    m_bound = module;
    m_inputs.clear();
    if (module)
        for (int i = 0; i < module->Channels().GetCount(); ++i) {
            TChannel *channel = module->Channels().GetItem(i);
            // Every entry stored here passes the interface test, which is why VTGetText can use
            // PowerOf without checking for null.
            if (IPowerSettings *power = PowerOf(channel); power && power->HasPowerSettings())
                m_inputs.push_back(channel);
        }
    Repaint();
    AutoSend->BindModule(module);
}

QString TPowerSettingsFrame::VTGetText(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(m_inputs.size()))
        return {};
    TChannel *channel = m_inputs[static_cast<size_t>(row)];
    // Up to this build the alarm columns 2 to 4 do not apply, whatever the settings hold; name and
    // pulses are still shown.
    if (m_bound && m_bound->GetBuild() <= LastBuildWithoutAlarms && column >= 2)
        return tr("N/A");
    const TPowerSettings *settings = PowerOf(channel)->GetPowerSettings();
    // Stays as it is in the alarm columns when the alarm is off.
    QString text = QStringLiteral("-");
    switch (column) {
    case 0:
        text = channel->GetCaption();
        break;
    case 1:
        text = settings->Pulses != 0 ? FormatPulsesPerUnit(*settings) : tr("Désactivé");
        break;
    // Both limits share one format: an OnValue of 500 shows as "500" followed by the power unit's
    // name.
    case 2:
    case 3:
        if (settings->Alarm.Enabled)
            text = QStringLiteral("%1 %2")
                       .arg(column == 2 ? settings->Alarm.OnValue : settings->Alarm.OffValue)
                       .arg(TableText(DisplayTexts().PowerUnitNames, static_cast<int>(settings->UnitType)));
        break;
    case 4:
        if (settings->Alarm.Enabled)
            text = settings->Alarm.Inverted ? tr("Oui") : tr("Non");
        break;
    default:
        break;
    }
    return text;
}

// Writes the grid anew from m_inputs. The selection is remembered by row number and put back at
// the end, because changing the row count can drop it.
void TPowerSettingsFrame::Repaint()
{
    QStandardItemModel *model = GridModel(VT);
    const std::vector<int> selected = SelectedGridRows(VT);
    m_filling = true;
    model->setRowCount(static_cast<int>(m_inputs.size()));
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            QStandardItem *cell = NewGridCell(VTGetText(row, column));
            if (column == 0) {
                cell->setEditable(true);
                cell->setIcon(GetChannelImage(ikNormal, *m_inputs[static_cast<size_t>(row)]));
            }
            // The model takes ownership of the new cell and deletes the one it replaces, so
            // pointers to cells must not be kept across a Repaint.
            model->setItem(row, column, cell);
        }
    m_filling = false;
    SelectGridRows(VT, selected);
}

void TPowerSettingsFrame::UpdateActions()
{
    const bool any = !SelectedGridRows(VT).empty();
    actEditPower->setEnabled(any);
    actEditName->setEnabled(any);
}

void TPowerSettingsFrame::VTNodeDblClick(int row, int column)
{
    // The two edit handlers work from the selection, so the clicked row has to be selected first.
    SelectGridRows(VT, {row});
    if (column == 0)
        actEditNameExecute();
    else
        actEditPowerExecute();
}

void TPowerSettingsFrame::actEditNameExecute()
{
    const std::vector<int> rows = SelectedGridRows(VT);
    if (rows.empty())
        return;
    // Opens the editor in the cell of the first selected row. The typed name comes back through
    // itemChanged to VTNewText.
    VT->edit(GridModel(VT)->index(rows.front(), 0));
}

// Stores a typed name in the channel. No Repaint is needed, as the cell already shows the text.
void TPowerSettingsFrame::VTNewText(int row, const QString &text)
{
    if (row < 0 || row >= static_cast<int>(m_inputs.size()))
        return;
    m_inputs[static_cast<size_t>(row)]->SetCaption(text);
    if (OnChange)
        OnChange(this);
}

void TPowerSettingsFrame::actEditPowerExecute()
{
    const std::vector<int> rows = SelectedGridRows(VT);
    // The dialog serves one channel, so nothing happens with no row or several rows selected.
    if (rows.size() != 1)
        return;
    TChannel *channel = m_inputs[static_cast<size_t>(rows.front())];
    TPowerSettingsDialog dialog(this);
    // Throws when the channel has no power settings; the action's RunShowingErrors then handles it
    // and the dialog is not run.
    dialog.SetButton(channel);
    if (IsPositiveResult(RunDialog(dialog)))
        PowerOf(channel)->GetPowerSettings()->CopyFrom(dialog.PowerSettings());
    Repaint();
}

// TEnergyCountersFrame

TEnergyCountersFrame::TEnergyCountersFrame(QWidget *parent) : TConfigPart(parent)
{
    setObjectName(QStringLiteral("EnergyCountersFrame"));
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NewTitleLabel(tr("Ajuster vos compteurs d'énergie")));
    auto *text = new QLabel(tr("Pour chaque compteur d'énergie sélectionné, une page de compteur supplémentaire sera "
                               "ajoutée.\r\n\r\nCes compteurs peuvent uniquement être affichés et non contrôlés."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    actShow = NewAction(this, "actShow", tr("&Afficher"));
    actHide = NewAction(this, "actHide", tr("&Masquer"));
    actEditName = NewAction(this, "actEditName", tr("&Modifier nom"));
    actMoveUp = NewAction(this, "actMoveUp", tr("Monter"));
    actMoveDown = NewAction(this, "actMoveDown", tr("Descendre"));
    auto *row = new QHBoxLayout;
    // VTGetText, Repaint and the handlers address these columns by number: 0 is the page, 1 the
    // address, 2 the name and 3 the pulses. A new order has to be made in all of them.
    VTC = NewPartGrid(this, {QString(), tr("Adresse"), tr("Nom"), tr("Impulsions")}, true);
    VTC->setObjectName(QStringLiteral("VTC"));
    VTC->setColumnWidth(0, 30);
    VTC->setColumnWidth(1, 70);
    VTC->setColumnWidth(2, 160);
    const auto captionLimit = [this](const QModelIndex &index) {
        const auto at = static_cast<size_t>(index.row());
        return at < m_rows.size() ? m_rows[at].Channel->GetCaptionLimit() : -1;
    };
    VTC->setItemDelegateForColumn(2, new TCaptionDelegate(captionLimit, VTC));
    VTC->setColumnWidth(3, 300);
    row->addWidget(VTC, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(NewActionPushButton(this, "btnShow", actShow));
    buttons->addWidget(NewActionPushButton(this, "btnHide", actHide));
    buttons->addWidget(NewActionPushButton(this, "btnEditName", actEditName));
    buttons->addSpacing(12);
    buttons->addWidget(NewActionPushButton(this, "btnListUp", actMoveUp));
    buttons->addWidget(NewActionPushButton(this, "btnListDown", actMoveDown));
    buttons->addStretch();
    row->addLayout(buttons);
    layout->addLayout(row, 1);

    // UpdateActions runs after each action because showing, hiding or moving can change what is
    // allowed while the selected row numbers, and so the selection signal, stay the same.
    auto run = [this](void (TEnergyCountersFrame::*handler)()) {
        return [this, handler] {
            RunShowingErrors([&] { (this->*handler)(); });
            UpdateActions();
        };
    };
    connect(actShow, &QAction::triggered, this, run(&TEnergyCountersFrame::actShowExecute));
    connect(actHide, &QAction::triggered, this, run(&TEnergyCountersFrame::actHideExecute));
    connect(actEditName, &QAction::triggered, this, run(&TEnergyCountersFrame::actEditNameExecute));
    connect(actMoveUp, &QAction::triggered, this, run(&TEnergyCountersFrame::actMoveUpExecute));
    connect(actMoveDown, &QAction::triggered, this, run(&TEnergyCountersFrame::actMoveDownExecute));
    connect(GridModel(VTC), &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        if (!m_filling && item->column() == 2)
            RunShowingErrors([&] { VTNewText(item->row(), item->text()); });
    });
    connect(VTC->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    UpdateActions();
}

// Looks up the counter interface once for the other methods. They test m_counters for null, since
// it is unset before a module that supports it is assigned.
void TEnergyCountersFrame::ModuleAssigned()
{
    m_counters = dynamic_cast<IEnergyCounters *>(Module());
    if (!m_counters)
        throw Exception(QStringLiteral("Module does not support energy counters"));
}

void TEnergyCountersFrame::LoadFromModule()
{
    RefreshList();
}

// Builds one row for each input in the project that counts pulses, then lets OrderShown sort and
// paint them. Without a project or counter list the grid ends up empty.
void TEnergyCountersFrame::RefreshList()
{
    m_rows.clear();
    TBrindo *engine = Module() ? Module()->GetBrindo() : nullptr;
    if (engine && m_counters) {
        const TEnergyCounters &list = m_counters->GetEnergyCounters();
        const TModules &modules = engine->Modules();
        for (int m = 0; m < modules.GetCount(); ++m) {
            TModule *module = modules.GetItem(m);
            auto *inputs = dynamic_cast<TXDI7 *>(module);
            // Both the class and the type id must match: a module of this class that reports
            // another type id is skipped.
            if (!inputs || module->GetTypeId() != XDI7)
                continue;
            for (int i = 0; i < CounterInputs; ++i) {
                TChannel *channel = inputs->Button(i);
                const TPowerSettings *settings = PowerOf(channel) ? PowerOf(channel)->GetPowerSettings() : nullptr;
                // Inputs without settings and counters that are switched off get no row.
                if (settings && settings->Pulses > 0)
                    m_rows.push_back({channel, module, list.IndexOf(channel) >= 0});
            }
        }
    }
    OrderShown();
}

// Moves the rows of listed counters to the top in list order; the others keep their order below.
// With rows A, B, C, D and a list of D, B, the first step gives D, A, B, C and the second D, B, A,
// C.
void TEnergyCountersFrame::OrderShown()
{
    if (m_counters) {
        const TEnergyCounters &list = m_counters->GetEnergyCounters();
        int target = 0;
        for (int j = 0; j < list.GetCount(); ++j) {
            TChannel *counter = list.GetCounter(j);
            auto found = std::find_if(m_rows.begin(), m_rows.end(),
                                      [counter](const TRow &row) { return counter && row.Channel == counter; });
            // List entries without a channel or without a row are passed over, and target does not
            // advance, so the shown rows stay without gaps.
            if (found == m_rows.end())
                continue;
            // Copied first, because erase invalidates the iterator and the row it points to.
            const TRow moved = *found;
            m_rows.erase(found);
            m_rows.insert(m_rows.begin() + std::min<int>(target, static_cast<int>(m_rows.size())), moved);
            ++target;
        }
    }
    Repaint();
}

QString TEnergyCountersFrame::VTGetText(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return {};
    const TRow &r = m_rows[static_cast<size_t>(row)];
    switch (column) {
    case 0: {
        // The counter's page on the panel: records kept for counters of
        // modules that are not in the project hold their pages too.
        if (!r.Shown || !m_counters)
            return {};
        const TEnergyCounters &list = m_counters->GetEnergyCounters();
        const int index = list.IndexOf(r.Channel);
        // Slots count from 0 and pages from 1, so slot 2 shows as "3".
        return index < 0 ? QString() : QString::number(list.SlotOf(index) + 1);
    }
    case 1:
        return AddressToStr(r.Module->GetMainAddress());
    case 2:
        return r.Channel->GetCaption();
    case 3:
        if (const TPowerSettings *settings = PowerOf(r.Channel)->GetPowerSettings())
            return FormatPulsesPerUnit(*settings);
        return {};
    default:
        return {};
    }
}

// Writes the grid from m_rows, with hidden counters in grey and the picture in column 0 where
// shown ones have their page number.
void TEnergyCountersFrame::Repaint()
{
    QStandardItemModel *model = GridModel(VTC);
    const std::vector<int> selected = SelectedGridRows(VTC);
    // Keeps itemChanged from treating these writes as typed names, which would set captions and
    // mark other modules as changed.
    m_filling = true;
    model->setRowCount(static_cast<int>(m_rows.size()));
    for (int row = 0; row < model->rowCount(); ++row) {
        const TRow &r = m_rows[static_cast<size_t>(row)];
        for (int column = 0; column < model->columnCount(); ++column) {
            QStandardItem *cell = NewGridCell(VTGetText(row, column));
            if (!r.Shown)
                cell->setForeground(HiddenText);
            if (column == 0 && !r.Shown)
                cell->setIcon(HiddenPicture());
            if (column == 2) {
                cell->setEditable(true);
                cell->setIcon(GetModuleImage(ikNormal, *r.Module));
            }
            model->setItem(row, column, cell);
        }
    }
    m_filling = false;
    SelectGridRows(VTC, selected);
}

// Show, hide and rename depend on the selected rows; moving needs exactly one selected row that is
// shown.
void TEnergyCountersFrame::UpdateActions()
{
    const std::vector<int> rows = SelectedGridRows(VTC);
    EnableShowHideActions(
        rows, [this](int row) { return m_rows[static_cast<size_t>(row)].Shown; }, actShow, actHide, actEditName);
    TMoveLimits move;
    if (rows.size() == 1 && m_counters && m_rows[static_cast<size_t>(rows.front())].Shown) {
        const TEnergyCounters &list = m_counters->GetEnergyCounters();
        // The limits come from the position in the counter list, not from the grid row, because
        // Move works on list positions.
        move = MoveLimitsAt(list.IndexOf(m_rows[static_cast<size_t>(rows.front())].Channel), list.GetCount());
    }
    actMoveUp->setEnabled(move.Up);
    actMoveDown->setEnabled(move.Down);
}

// Kinds used here: 0 for a hidden counter with its row, 1 and 2 for a move up or down with the
// list position before the move, 3 after showing with -1 and after a rename with the row. The
// callback may be unset.
void TEnergyCountersFrame::FireListChanged(int kind, int index)
{
    if (OnListChanged)
        OnListChanged(this, kind, index);
}

void TEnergyCountersFrame::actShowExecute()
{
    if (!m_counters)
        return;
    TEnergyCounters &list = m_counters->GetEnergyCounters();
    // The selection is read once before the loop, and rows do not change places until OrderShown,
    // so the row numbers stay valid throughout.
    for (int row : SelectedGridRows(VTC)) {
        TRow &r = m_rows[static_cast<size_t>(row)];
        // A counter whose record the panel kept takes that record's room.
        if (!list.HasRoomFor(r.Shown ? nullptr : r.Channel)) {
            ShowErrorMessage(tr("Nombre maximum de compteurs (%1) atteint").arg(list.GetMaxCount()));
            // Counters added earlier in the loop stay added; the code below still orders and
            // reports them.
            break;
        }
        if (r.Shown)
            continue;
        const int address = r.Module->GetMainAddress();
        if (address == 0 || address == 0xFF) {
            ShowErrorMessage(tr("Ce capteur analogue ne peut pas être ajouté parce qu'il n'a pas encore reçu une adresse "
                                "valable.\r\nVeuillez assigner une adresse au capteur dans le gestionnaire "
                                "d'adresses."));
            // Goes on with the next row, as another selected counter may well have a valid
            // address.
            continue;
        }
        // The flag repeats what the list says and must change together with it: UpdateActions and
        // Repaint read the flag, OrderShown reads the list.
        r.Shown = true;
        list.Add(r.Channel);
    }
    OrderShown();
    FireListChanged(3, -1);
}

void TEnergyCountersFrame::actHideExecute()
{
    if (!m_counters)
        return;
    TEnergyCounters &list = m_counters->GetEnergyCounters();
    for (int row : SelectedGridRows(VTC)) {
        TRow &r = m_rows[static_cast<size_t>(row)];
        if (!r.Shown)
            continue;
        r.Shown = false;
        list.Remove(r.Channel);
        // Sent for each counter with its row number as it was when the action started, since the
        // rows are sorted after the loop.
        FireListChanged(0, row);
    }
    OrderShown();
}

void TEnergyCountersFrame::actEditNameExecute()
{
    const std::vector<int> rows = SelectedGridRows(VTC);
    // Nothing happens unless exactly one row is selected.
    if (rows.size() != 1)
        return;
    VTC->edit(GridModel(VTC)->index(rows.front(), 2));
}

void TEnergyCountersFrame::VTNewText(int row, const QString &text)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    const TRow &r = m_rows[static_cast<size_t>(row)];
    r.Channel->SetCaption(text);
    // The name lives in the other module's memory image: that module must be
    // encoded too, or closing the editor would not see it as changed.
    if (TConfigForm *form = OwningConfigForm(this); form && r.Module != Module())
        form->MarkModuleChanged(r.Module);
    // Reads the caption back from the channel into the grid, replacing the typed text.
    Repaint();
    FireListChanged(3, row);
}

// Shifts the selected counter by one place in the list. Its current place comes from the list, so
// a hidden counter gives a negative position and is left alone.
void TEnergyCountersFrame::Move(int delta)
{
    const std::vector<int> rows = SelectedGridRows(VTC);
    if (rows.size() != 1 || !m_counters)
        return;
    TEnergyCounters &list = m_counters->GetEnergyCounters();
    TChannel *channel = m_rows[static_cast<size_t>(rows.front())].Channel;
    const int position = list.IndexOf(channel);
    const int target = position + delta;
    // In a list of 3, moving position 0 up gives -1 and moving position 2 down gives 3; both are
    // refused before anything is removed.
    if (position < 0 || target < 0 || target >= list.GetCount())
        return;
    // The target counts places once the channel is out, so it needs no correction for either
    // direction: moving B down in A, B, C leaves A, C, and inserting at 2 gives A, C, B.
    list.Remove(channel);
    list.Insert(target, channel);
    RefreshList();
    SelectGridRows(VTC, {target});
    // Passes the position from before the move; the kind tells the direction, 1 for up and 2 for
    // down.
    FireListChanged(delta < 0 ? 1 : 2, position);
}

void TEnergyCountersFrame::actMoveUpExecute()
{
    Move(-1);
}

void TEnergyCountersFrame::actMoveDownExecute()
{
    Move(1);
}
