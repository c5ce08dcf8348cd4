/*
 * Builds the editor pages for a thermostat channel: name, presets, two kinds of alarm page,
 * advanced timing and two kinds of local button control. A shared base lays out a hidden warning
 * above a settings panel, and each page fills that settings panel in its constructor.
 * ModuleAssigned must run first, since it finds the channel that loading, saving and the address
 * check all dereference. LoadFromModule then copies channel values into the controls, and
 * SaveToModule copies them back. Number edits are remembered in m_shown right after loading and
 * written back only if they moved, so a stored value an edit cannot show survives an untouched
 * page.
 */
#include "editors/TemperatureFrames.h"

#include "app/dialogs/ControlUtils.h"
#include "bus/Exception.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "editors/AutoSendFrame.h"
#include "editors/HintImageFrame.h"
#include "models/GlassPanel.h"
#include "models/Thermostat.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// An address equal to this means none has been assigned; HasNoAddress compares against it, and the
// pages then grey out their settings.
constexpr int NoAddress = 255;
constexpr int MinutesPerDay = 1440;
// Together with MinutesPerDay this splits a sleep time held in minutes into days, hours and
// minutes, and joins it again on saving.
constexpr int MinutesPerHour = 60;
// Alarm modes below this compare a temperature; the others name modes.
constexpr int FirstModeAlarm = 2;

// Limits and step for one kind of degrees edit. Both limits are inclusive. The step governs only
// the arrows and the wheel, so with a step of 0.5 a user can still type 21.3.
struct TRange
{
    double Minimum;
    double Maximum;
    double Step;
};

constexpr TRange PresetRange{-32.0, 60.0, 0.5};
constexpr TRange AlarmV2Range{-32.0, 60.0, 0.5};
constexpr TRange AlarmV1Range{-55.0, 63.5, 0.5};
constexpr TRange HysteresisRange{0.0, 15.5, 0.5};
constexpr TRange BoostRange{-10.0, 10.0, 0.5};
constexpr TRange CalibrationRange{-8.0, 7.5, 0.5};
constexpr int MaxSwitchingTime = 254;
constexpr int MaxPumpDelay = 255;
// With the hour and minute limits below, the longest time the edits can express is 44 * 1440 + 23
// * 60 + 59 = 64799 minutes.
constexpr int MaxSleepDays = 44;
constexpr int MaxSleepHours = 23;
constexpr int MaxSleepMinutes = 59;

// Makes a spin box with one decimal. Its setValue clamps to the range and rounds to that decimal,
// so reading the box back may not return what was put in: 70.0 in a preset edit reads 60.0, and
// 20.25 cannot be held at all. The load and save code relies on m_shown for this reason. The
// parent owns the widget.
QDoubleSpinBox *NewDegreesEdit(QWidget *parent, const QString &name, const TRange &range)
{
    auto *edit = new QDoubleSpinBox(parent);
    edit->setObjectName(name);
    edit->setDecimals(1);
    edit->setRange(range.Minimum, range.Maximum);
    edit->setSingleStep(range.Step);
    return edit;
}

// Whole-number counterpart of NewDegreesEdit. The lower limit is fixed at 0, so a negative stored
// value would show as 0.
QSpinBox *NewCountEdit(QWidget *parent, const char *name, int maximum)
{
    auto *edit = new QSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setRange(0, maximum);
    return edit;
}

// Names a widget and hands back the same pointer with its own type, so that creating, naming and
// assigning to a typed field fit in one expression.
template <typename T>
T *Named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The free functions here translate through QObject::tr, which looks texts up in the QObject
// context. Moving one into a frame class and using that class's tr would change the context, and
// existing translations would no longer be found.
QString AddressWarningText()
{
    return QObject::tr("Il faut assigner une adresse au thermostat avant de pouvoir l'utiliser");
}

QString AutomaticModeHint()
{
    return QObject::tr("Le mode sélectionné reste actif jusqu'à la prochaine étape du programme");
}

QString TemporaryModeHint()
{
    // The quoted words repeat the title of the group on the advanced page that holds the duration.
    // That title is translated in the context of its frame and this one in QObject's, so both
    // translations have to agree for the hint to lead the reader to the right group.
    return QObject::tr("Le mode sélectionné reste actif pendant la durée définie dans") + QStringLiteral(" \"") +
           QObject::tr("Fonctionnement temporaire") + QStringLiteral("\" ") +
           QObject::tr("(ci-dessus), puis passe au mode défini par les étapes du programme ou, en l’absence "
                       "d’étapes de programme, revient au mode précédent.");
}

// The group "Appui court sur le bouton de cycle de mode ..." with its two
// radio buttons and their hint markers.
QGroupBox *NewModeCycleGroup(QWidget *parent, QRadioButton *&temporary, QRadioButton *&automatic,
                             THintImageFrame *&temporaryHint, THintImageFrame *&automaticHint)
{
    // The two radio buttons are children of this box. Qt makes radio buttons with the same parent
    // exclusive, so the box keeps this choice apart from other radio buttons on the page. The four
    // pointers are passed by reference and fill the calling frame's fields.
    auto *group = new QGroupBox(
        QObject::tr("Appui court sur le bouton de cycle de mode parcourt les modes de chauffage / refroidissement"),
        parent);
    auto *grid = new QGridLayout(group);
    temporary = Named(new QRadioButton(QObject::tr("en fonctionnement temporaire"), group), "radioTempmode");
    automatic =
        Named(new QRadioButton(QObject::tr("en fonctionnement automatique (défaut)"), group), "radioAutomatic");
    // Gives the group a defined choice before anything is loaded, so reading either button back
    // never finds both unchecked.
    automatic->setChecked(true);
    temporaryHint = Named(new THintImageFrame(group), "hintTemporaryMode");
    automaticHint = Named(new THintImageFrame(group), "hintAutomaticMode");
    grid->addWidget(temporary, 0, 0);
    grid->addWidget(temporaryHint, 0, 1);
    grid->addWidget(automatic, 1, 0);
    grid->addWidget(automaticHint, 1, 1);
    // The empty third column takes the spare width and keeps the hint markers close to their
    // buttons.
    grid->setColumnStretch(2, 1);
    return group;
}

// The picture of the panel's keys with what each one does.
QWidget *NewKeysPicture(QWidget *parent)
{
    auto *picture = new QGroupBox(parent);
    picture->setObjectName(QStringLiteral("imgButtons"));
    auto *grid = new QGridLayout(picture);
    // The order of the texts is the order of the keys from left to right, since the loop puts each
    // one in the next column of row 0. The labels only explain the keys; nothing is connected to
    // them.
    const QString texts[] = {QObject::tr("TEMPORAIRE/") + QLatin1Char('\n') + QObject::tr("AUTOMATIQUE"),
                             QObject::tr("AUGMENTER TEMP."), QObject::tr("DIMINUER. TEMP"),
                             QObject::tr("BOUTON MODE")};
    int column = 0;
    for (const QString &text : texts) {
        auto *key = new QLabel(text, picture);
        key->setAlignment(Qt::AlignCenter);
        key->setFrameShape(QFrame::Box);
        key->setMinimumSize(110, 44);
        grid->addWidget(key, 0, column++);
    }
    return picture;
}

} // namespace

// TThermostatPart

TThermostatPart::TThermostatPart(QWidget *parent) : TConfigPart(parent)
{
    // The warning and the settings are siblings under this widget. That lets ShowWarning disable
    // the settings while the message itself stays readable.
    auto *layout = new QVBoxLayout(this);
    pnlWarning = Named(new QWidget(this), "pnlWarning");
    auto *warningLayout = new QHBoxLayout(pnlWarning);
    lblWarning = Named(new QLabel(pnlWarning), "lblWarning");
    lblWarning->setWordWrap(true);
    lblWarning->setStyleSheet(QStringLiteral("QLabel { color: #9c2a00; font-weight: bold; }"));
    warningLayout->addWidget(lblWarning);
    // An explicitly hidden child stays hidden when its parent is shown, so the warning appears
    // only after ShowWarning calls show on it.
    pnlWarning->hide();
    pnlSettings = Named(new QWidget(this), "pnlSettings");
    layout->addWidget(pnlWarning);
    layout->addWidget(pnlSettings);
    // The stretch takes up spare height, so the settings stay at the top of a tall page.
    layout->addStretch(1);
    // A part adds itself to its parent's layout if there is one. With no parent, or a parent
    // without a layout, the caller has to place it.
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
}

// Picks the channel by its dynamic type rather than by position. The loop does not stop at the
// first match, so if several channels qualify the last one in the list wins. Returns null if none
// does.
TTemperatureSensorWithOutputs *TThermostatPart::FindThermostatChannel(TModule *module)
{
    TTemperatureSensorWithOutputs *found = nullptr;
    for (TChannel *channel : module->Channels())
        if (auto *thermostat = dynamic_cast<TTemperatureSensorWithOutputs *>(channel))
            found = thermostat;
    return found;
}

// Throws when the module has no thermostat channel, so a page that gets past this call has a valid
// m_channel. Frames that override this call it first, before their own lookups.
void TThermostatPart::ModuleAssigned()
{
    m_channel = FindThermostatChannel(Module());
    if (!m_channel)
        throw Exception(QStringLiteral("Could not find temperature channel"));
}

// Dereferences m_channel without a test, so it may be called only after ModuleAssigned has
// succeeded.
bool TThermostatPart::HasNoAddress() const
{
    return m_channel->GetAddress() == NoAddress;
}

// Disables the settings but neither clears nor reloads them, so the current values can still be
// read behind the message. A second call simply replaces the text, as there is one label for all
// warnings.
void TThermostatPart::ShowWarning(const QString &text)
{
    SetControlTreeEnabled(pnlSettings, false);
    lblWarning->setText(text);
    pnlWarning->show();
}

void TThermostatPart::HideWarning()
{
    SetControlTreeEnabled(pnlSettings, true);
    pnlWarning->hide();
}

// Returns true if the warning was put up, which lets a caller stop before it tests anything else.
// When an address is set it changes nothing: a warning already on screen stays until HideWarning
// is called.
bool TThermostatPart::ShowAddressWarning()
{
    if (!HasNoAddress())
        return false;
    ShowWarning(AddressWarningText());
    return true;
}

// TTemperatureGeneralFrame

TTemperatureGeneralFrame::TTemperatureGeneralFrame(QWidget *parent) : TThermostatPart(parent)
{
    setObjectName(QStringLiteral("TemperatureGeneralFrame"));
    auto *form = new QFormLayout(pnlSettings);
    txtSensorName = Named(new QLineEdit(pnlSettings), "txtSensorName");
    form->addRow(tr("Nom:"), txtSensorName);
}

void TTemperatureGeneralFrame::LoadFromModule()
{
    SizeNameEdit(txtSensorName, Channel());
    txtSensorName->setText(Channel().GetCaption());
}

// The caption is written back on each save, without the moved check that guards the number edits.
void TTemperatureGeneralFrame::SaveToModule()
{
    Channel().SetCaption(txtSensorName->text());
}

// TTempSensorPresetFrame

TTempSensorPresetFrame::TTempSensorPresetFrame(QWidget *parent) : TThermostatPart(parent)
{
    setObjectName(QStringLiteral("TempSensorPresetFrame"));
    auto *heater = new QGroupBox(tr("Chauffage"), pnlSettings);
    auto *heaterForm = new QFormLayout(heater);
    auto *cooler = new QGroupBox(tr("Refroidissement"), pnlSettings);
    auto *coolerForm = new QFormLayout(cooler);
    // One row per edit: the field that receives the widget, its object name, its label and the
    // group it goes to. Creation runs entirely from this table, so a new preset field needs a row
    // here, otherwise its pointer is never assigned.
    struct TRow
    {
        QDoubleSpinBox *TTempSensorPresetFrame::*Edit;
        const char *Name;
        const char *Label;
        bool Heater;
    };
    // Row order is display order within each group. QT_TRANSLATE_NOOP only marks the label for
    // extraction and leaves it untranslated; the tr call in the loop looks it up later. The
    // context named in the macro must therefore match this class.
    static const TRow rows[] = {
        {&TTempSensorPresetFrame::txtHeaterMax, "txtHeaterMax", QT_TRANSLATE_NOOP("TTempSensorPresetFrame", "Plage max.:"), true},
        {&TTempSensorPresetFrame::txtHeaterComfort, "txtHeaterComfort", QT_TRANSLATE_NOOP("TTempSensorPresetFrame", "Confort:"), true},
        {&TTempSensorPresetFrame::txtHeaterDay, "txtHeaterDay", QT_TRANSLATE_NOOP("TTempSensorPresetFrame", "Jour:"), true},
        {&TTempSensorPresetFrame::txtHeaterNight, "txtHeaterNight", QT_TRANSLATE_NOOP("TTempSensorPresetFrame", "Nuit:"), true},
        {&TTempSensorPresetFrame::txtHeaterSafe, "txtHeaterSafe", QT_TRANSLATE_NOOP("TTempSensorPresetFrame", "Antigel:"), true},
        {&TTempSensorPresetFrame::txtHeaterMin, "txtHeaterMin", QT_TRANSLATE_NOOP("TTempSensorPresetFrame", "Plage min.:"), true},
        {&TTempSensorPresetFrame::txtCoolerMax, "txtCoolerMax", QT_TRANSLATE_NOOP("TTempSensorPresetFrame", "Plage max.:"), false},
        {&TTempSensorPresetFrame::txtCoolerComfort, "txtCoolerComfort", QT_TRANSLATE_NOOP("TTempSensorPresetFrame", "III:"), false},
        {&TTempSensorPresetFrame::txtCoolerDay, "txtCoolerDay", QT_TRANSLATE_NOOP("TTempSensorPresetFrame", "II:"), false},
        {&TTempSensorPresetFrame::txtCoolerNight, "txtCoolerNight", QT_TRANSLATE_NOOP("TTempSensorPresetFrame", "I:"), false},
        {&TTempSensorPresetFrame::txtCoolerSafe, "txtCoolerSafe", QT_TRANSLATE_NOOP("TTempSensorPresetFrame", "Veille:"), false},
        {&TTempSensorPresetFrame::txtCoolerMin, "txtCoolerMin", QT_TRANSLATE_NOOP("TTempSensorPresetFrame", "Plage min.:"), false},
    };
    for (const TRow &row : rows) {
        QGroupBox *group = row.Heater ? heater : cooler;
        QDoubleSpinBox *edit = NewDegreesEdit(group, QLatin1String(row.Name), PresetRange);
        // Row.Edit is a pointer to member, so this assigns the new widget to the field the row
        // names. For the first row it sets txtHeaterMax.
        this->*row.Edit = edit;
        (row.Heater ? heaterForm : coolerForm)->addRow(tr(row.Label), edit);
    }
    auto *grid = new QGridLayout(pnlSettings);
    grid->addWidget(heater, 0, 0);
    grid->addWidget(cooler, 0, 1);
    grid->addWidget(new QLabel(tr("Toutes les valeurs sont en degrés Celsius (°C)"), pnlSettings), 1, 0, 1, 2);
}

// Each setValue is followed at once by Remember, so what gets remembered is the value after
// clamping and rounding, not the stored one. A stored maximum of 65.0 shows as 60.0 and is
// remembered as 60.0; saving then sees no move and leaves 65.0 in the channel.
void TTempSensorPresetFrame::LoadFromModule()
{
    TTemperatureSensorWithOutputs &channel = Channel();
    txtHeaterMax->setValue(channel.HeaterRange.Maximum);
    m_shown.Remember(txtHeaterMax);
    txtHeaterComfort->setValue(channel.HeaterSet.GetTemperature(smComfort));
    m_shown.Remember(txtHeaterComfort);
    txtHeaterDay->setValue(channel.HeaterSet.GetTemperature(smDay));
    m_shown.Remember(txtHeaterDay);
    txtHeaterNight->setValue(channel.HeaterSet.GetTemperature(smNight));
    m_shown.Remember(txtHeaterNight);
    txtHeaterSafe->setValue(channel.HeaterSet.GetTemperature(smSafe));
    m_shown.Remember(txtHeaterSafe);
    txtHeaterMin->setValue(channel.HeaterRange.Minimum);
    m_shown.Remember(txtHeaterMin);
    txtCoolerMax->setValue(channel.CoolerRange.Maximum);
    m_shown.Remember(txtCoolerMax);
    txtCoolerComfort->setValue(channel.CoolerSet.GetTemperature(smComfort));
    m_shown.Remember(txtCoolerComfort);
    txtCoolerDay->setValue(channel.CoolerSet.GetTemperature(smDay));
    m_shown.Remember(txtCoolerDay);
    txtCoolerNight->setValue(channel.CoolerSet.GetTemperature(smNight));
    m_shown.Remember(txtCoolerNight);
    txtCoolerSafe->setValue(channel.CoolerSet.GetTemperature(smSafe));
    m_shown.Remember(txtCoolerSafe);
    txtCoolerMin->setValue(channel.CoolerRange.Minimum);
    m_shown.Remember(txtCoolerMin);
    if (HasNoAddress()) {
        // The whole part goes grey but for its warning.
        SetEnabledRecursive(this, false);
        // The order of these calls matters. The recursive disable also greys the warning panel, so
        // the panel has to be enabled again last, after the message has been set.
        ShowWarning(AddressWarningText());
        SetControlTreeEnabled(pnlWarning, true);
    }
}

void TTempSensorPresetFrame::SaveToModule()
{
    TTemperatureSensorWithOutputs &channel = Channel();
    // Writes one preset back only if its edit moved since loading. Changing just the night value
    // thus leaves the comfort, day and safe temperatures of the same set untouched, including any
    // that the edit had to clamp.
    const auto preset = [this](TTemperatureSet &set, TSensorMode mode, const QDoubleSpinBox *box) {
        if (m_shown.Moved(box))
            set.SetTemperature(mode, box->value());
    };
    // The range limits are plain fields of the channel rather than entries of a temperature set,
    // so they repeat the moved check instead of going through the preset helper.
    if (m_shown.Moved(txtHeaterMax))
        channel.HeaterRange.Maximum = txtHeaterMax->value();
    preset(channel.HeaterSet, smComfort, txtHeaterComfort);
    preset(channel.HeaterSet, smDay, txtHeaterDay);
    preset(channel.HeaterSet, smNight, txtHeaterNight);
    preset(channel.HeaterSet, smSafe, txtHeaterSafe);
    if (m_shown.Moved(txtHeaterMin))
        channel.HeaterRange.Minimum = txtHeaterMin->value();
    if (m_shown.Moved(txtCoolerMax))
        channel.CoolerRange.Maximum = txtCoolerMax->value();
    preset(channel.CoolerSet, smComfort, txtCoolerComfort);
    preset(channel.CoolerSet, smDay, txtCoolerDay);
    preset(channel.CoolerSet, smNight, txtCoolerNight);
    preset(channel.CoolerSet, smSafe, txtCoolerSafe);
    if (m_shown.Moved(txtCoolerMin))
        channel.CoolerRange.Minimum = txtCoolerMin->value();
}

// TTemperatureAlarmV1Frame

TTemperatureAlarmV1Frame::TTemperatureAlarmV1Frame(QWidget *parent) : TThermostatPart(parent)
{
    setObjectName(QStringLiteral("TemperatureAlarmV1Frame"));
    auto *grid = new QGridLayout(pnlSettings);
    auto *temperatures = new QGroupBox(tr("Alertes"), pnlSettings);
    auto *temperaturesForm = new QFormLayout(temperatures);
    // Fields and channel alarms count from 0, names and labels from 1: txtAlarm[0] is named
    // txtAlarm1, is labelled as alarm 1 and loads from alarm temperature 0.
    for (int i = 0; i < 4; ++i) {
        txtAlarm[static_cast<size_t>(i)] =
            NewDegreesEdit(temperatures, QStringLiteral("txtAlarm%1").arg(i + 1), AlarmV1Range);
        txtAlarm[static_cast<size_t>(i)]->setSuffix(QStringLiteral(" °C"));
        temperaturesForm->addRow(tr("Alerte %1:").arg(i + 1), txtAlarm[static_cast<size_t>(i)]);
    }
    // Each pair of radio buttons is its own group box: one choice per box.
    auto pair = [this](const QString &title, QRadioButton *&checked, const char *checkedName,
                       const QString &checkedText, QRadioButton *&partner, const char *partnerName,
                       const QString &partnerText) {
        auto *group = new QGroupBox(title, pnlSettings);
        auto *layout = new QVBoxLayout(group);
        checked = Named(new QRadioButton(checkedText, group), checkedName);
        partner = Named(new QRadioButton(partnerText, group), partnerName);
        // The second button of each pair is the initial choice: too cold, absolute and
        // independent. A pair that is not loaded later stays that way.
        partner->setChecked(true);
        layout->addWidget(checked);
        layout->addWidget(partner);
        return group;
    };
    // The number in these button names counts pairs, not alarms: the Alarm1Kind buttons cover
    // alarms 1 and 2, and the Alarm2Kind buttons cover alarms 3 and 4.
    QGroupBox *kinds12 = pair(tr("Alertes 1 et 2"), chkAlarm1KindHot, "chkAlarm1KindHot", tr("Trop chaud"),
                              chkAlarm1KindCold, "chkAlarm1KindCold", tr("Trop froid"));
    QGroupBox *kinds34 = pair(tr("Alertes 3 et 4"), chkAlarm2KindHot, "chkAlarm2KindHot", tr("Trop chaud"),
                              chkAlarm2KindCold, "chkAlarm2KindCold", tr("Trop froid"));
    QGroupBox *reference = pair(tr("Référence"), chkRelativeAlarms, "chkRelativeAlarms",
                                tr("Alertes relatives à la température cible"), chkAbsoluteAlarms,
                                "chkAbsoluteAlarms", tr("Alertes avec températures absolues"));
    QGroupBox *dependency =
        pair(tr("Dépendance des alertes"), chkDependentAlarms, "chkDependentAlarms",
             tr("Une seule alerte peut être active à la fois"), chkIndependentAlarms, "chkIndependentAlarms",
             tr("Les alertes peuvent être actives indépendamment l'une de l'autre"));
    grid->addWidget(temperatures, 0, 0, 2, 1);
    grid->addWidget(kinds12, 0, 1);
    grid->addWidget(kinds34, 1, 1);
    grid->addWidget(reference, 2, 0);
    grid->addWidget(dependency, 2, 1);
}

// Hands over the two flags the kind buttons edit, which do not come from the channel. Only their
// addresses are kept, so both variables must outlive the loads and saves of this frame. Call this
// before LoadFromModule, or the buttons will not reflect the flags.
void TTemperatureAlarmV1Frame::SetAlarmKinds(bool &alarm12Hot, bool &alarm34Hot)
{
    m_alarm12Hot = &alarm12Hot;
    m_alarm34Hot = &alarm34Hot;
}

void TTemperatureAlarmV1Frame::LoadFromModule()
{
    // The result is ignored on purpose of display: without an address the page is disabled, yet
    // the values below are still loaded and can be read.
    ShowAddressWarning();
    TTemperatureSensorWithOutputs &channel = Channel();
    for (int i = 0; i < 4; ++i) {
        txtAlarm[static_cast<size_t>(i)]->setValue(channel.Alarms.GetAlarmTemperature(i));
        m_shown.Remember(txtAlarm[static_cast<size_t>(i)]);
    }
    // With a null pointer the kind buttons are left as they are. Checking the wanted button is
    // enough, because the exclusive partner is cleared by Qt; unchecking the active one would have
    // no effect, since Qt keeps one button of such a group checked.
    if (m_alarm12Hot)
        (*m_alarm12Hot ? chkAlarm1KindHot : chkAlarm1KindCold)->setChecked(true);
    if (m_alarm34Hot)
        (*m_alarm34Hot ? chkAlarm2KindHot : chkAlarm2KindCold)->setChecked(true);
    (channel.RelativeAlarms ? chkRelativeAlarms : chkAbsoluteAlarms)->setChecked(true);
    (channel.DependentAlarms ? chkDependentAlarms : chkIndependentAlarms)->setChecked(true);
}

void TTemperatureAlarmV1Frame::SaveToModule()
{
    TTemperatureSensorWithOutputs &channel = Channel();
    for (int i = 0; i < 4; ++i)
        if (m_shown.Moved(txtAlarm[static_cast<size_t>(i)]))
            channel.Alarms.SetAlarmTemperature(i, txtAlarm[static_cast<size_t>(i)]->value());
    // The same null test as in loading, so a page without alarm kinds saves the rest normally.
    // Reading only the hot button is sufficient because its partner is its exact opposite.
    if (m_alarm12Hot)
        *m_alarm12Hot = chkAlarm1KindHot->isChecked();
    if (m_alarm34Hot)
        *m_alarm34Hot = chkAlarm2KindHot->isChecked();
    channel.RelativeAlarms = chkRelativeAlarms->isChecked();
    channel.DependentAlarms = chkDependentAlarms->isChecked();
}

// TTemperatureAlarmV2Frame

TTemperatureAlarmV2Frame::TTemperatureAlarmV2Frame(QWidget *parent) : TThermostatPart(parent)
{
    setObjectName(QStringLiteral("TemperatureAlarmV2Frame"));
    // The position in this list is the mode number stored in the channel, as loading and saving
    // convert between the two without a table. The two temperature comparisons must stay at 0 and
    // 1, below FirstModeAlarm. Reordering or inserting entries would change the meaning of stored
    // alarms.
    const QStringList modes = {tr("Température en dessous de"),
                               tr("Température au-dessus de"),
                               tr("En mode antigel/veille"),
                               tr("En mode nuit/I"),
                               tr("En mode jour/II"),
                               tr("En mode confort/III"),
                               tr("En mode nuit/I, jour/II ou confort /III"),
                               tr("En mode jour/II ou confort/III")};
    // Index 0 is a fixed temperature and index 1 an offset from the current target; loading and
    // saving map these to false and true of Relative.
    const QStringList relatives = {tr("température fixe"), tr("cible actuel +/- déclage")};
    auto *layout = new QVBoxLayout(pnlSettings);
    auto *alarms = new QWidget(pnlSettings);
    auto *grid = new QGridLayout(alarms);
    for (int i = 0; i < 4; ++i) {
        const auto n = static_cast<size_t>(i);
        cbAlarmMode[n] = new QComboBox(alarms);
        cbAlarmMode[n]->setObjectName(QStringLiteral("cbAlarm%1Mode").arg(i + 1));
        cbAlarmMode[n]->addItems(modes);
        cbAlarmRelative[n] = new QComboBox(alarms);
        cbAlarmRelative[n]->setObjectName(QStringLiteral("cbAlarm%1Relative").arg(i + 1));
        cbAlarmRelative[n]->addItems(relatives);
        txtAlarmValue[n] = NewDegreesEdit(alarms, QStringLiteral("txtAlarm%1Value").arg(i + 1), AlarmV2Range);
        lblAlarmUnit[n] = new QLabel(QStringLiteral("°C"), alarms);
        lblAlarmUnit[n]->setObjectName(QStringLiteral("lblAlarm%1Unit").arg(i + 1));
        grid->addWidget(new QLabel(tr("Alarme %1").arg(i + 1), alarms), i, 0);
        grid->addWidget(new QLabel(tr("Quand?"), alarms), i, 1);
        grid->addWidget(cbAlarmMode[n], i, 2);
        grid->addWidget(cbAlarmRelative[n], i, 3);
        grid->addWidget(txtAlarmValue[n], i, 4);
        grid->addWidget(lblAlarmUnit[n], i, 5);
        // Connected only after the items are in. Adding the first item moves the index from -1 to
        // 0, and UpdateActions walks all four rows, the later of which do not exist yet at this
        // point.
        connect(cbAlarmMode[n], &QComboBox::currentIndexChanged, this, [this] { UpdateActions(); });
    }
    // The empty column 6 absorbs the spare width and pushes the hint in column 7 to the right
    // edge.
    grid->setColumnStretch(6, 1);
    hintAlarms = Named(new THintImageFrame(alarms), "hintAlarms");
    grid->addWidget(hintAlarms, 0, 7);
    auto *dependency = new QGroupBox(tr("Dépendance des alertes"), pnlSettings);
    auto *dependencyLayout = new QVBoxLayout(dependency);
    chkDependentAlarms =
        Named(new QCheckBox(tr("Une seule alerte peut être active à la fois"), dependency), "chkDependentAlarms");
    auto *note = new QLabel(tr("REMARQUE: Ces paramètres ne sont utilisés que si 'Température au-dessous de' ou "
                               "'Température en dessous de' est sélectionné."),
                            dependency);
    note->setWordWrap(true);
    dependencyLayout->addWidget(chkDependentAlarms);
    dependencyLayout->addWidget(note);
    layout->addWidget(alarms);
    layout->addWidget(dependency);
}

void TTemperatureAlarmV2Frame::LoadFromModule()
{
    TTemperatureSensorWithOutputs &channel = Channel();
    // Stops at four rows or at the channel's alarm count, whichever is lower. Rows beyond the
    // count keep their initial state. SaveToModule uses the same bound, so a row that was never
    // loaded is never written.
    for (int i = 0; i < 4 && i < channel.Alarms_V2.GetCount(); ++i) {
        const TTemperatureAlarm_V2 &alarm = *channel.Alarms_V2.GetAlarm(i);
        const auto n = static_cast<size_t>(i);
        // A mode past the end of the list leaves the box with no selection, index -1. That index
        // is what gets remembered, so the unknown mode remains in the channel until the user picks
        // another one.
        cbAlarmMode[n]->setCurrentIndex(alarm.Mode);
        m_shown.Remember(cbAlarmMode[n]);
        cbAlarmRelative[n]->setCurrentIndex(alarm.Relative ? 1 : 0);
        txtAlarmValue[n]->setValue(alarm.Value);
        m_shown.Remember(txtAlarmValue[n]);
    }
    chkDependentAlarms->setChecked(channel.DependentAlarms);
    hintAlarms->SetHintMessage(
        tr("Les alarmes de température sont évaluées de la dernière (alarme 4) vers la première (alarme 1). Dès "
           "qu'une alarme est activée, les alarmes restantes ne seront plus évaluées."));
    ShowAddressWarning();
    // Needed even though index changes are connected: a box that already stood on the loaded index
    // emits no signal, and its row would otherwise keep its old visibility.
    UpdateActions();
}

void TTemperatureAlarmV2Frame::SaveToModule()
{
    TTemperatureSensorWithOutputs &channel = Channel();
    for (int i = 0; i < 4 && i < channel.Alarms_V2.GetCount(); ++i) {
        TTemperatureAlarm_V2 &alarm = *channel.Alarms_V2.GetAlarm(i);
        const auto n = static_cast<size_t>(i);
        // An unmoved box leaves the stored mode alone, even one the list does not contain. The max
        // turns an empty selection of -1 into 0, since casting -1 to an unsigned byte would store
        // 255.
        if (m_shown.Moved(cbAlarmMode[n]))
            alarm.Mode = static_cast<std::uint8_t>(std::max(0, cbAlarmMode[n]->currentIndex()));
        // Needs no moved check, because a two-way choice shows the stored flag exactly and loses
        // nothing in the round trip.
        alarm.Relative = cbAlarmRelative[n]->currentIndex() == 1;
        if (m_shown.Moved(txtAlarmValue[n]))
            alarm.Value = txtAlarmValue[n]->value();
    }
    channel.DependentAlarms = chkDependentAlarms->isChecked();
}

// Shows the comparison type, value and unit only for modes that compare a temperature. Index 1
// keeps them and index 2 hides them; an empty selection of -1 also counts as comparing. Hiding
// does not clear the edits, so the values return when the user switches back.
void TTemperatureAlarmV2Frame::UpdateActions()
{
    for (size_t n = 0; n < 4; ++n) {
        const bool compares = cbAlarmMode[n]->currentIndex() < FirstModeAlarm;
        cbAlarmRelative[n]->setVisible(compares);
        txtAlarmValue[n]->setVisible(compares);
        lblAlarmUnit[n]->setVisible(compares);
    }
}

// TTemperatureAdvancedFrame

TTemperatureAdvancedFrame::TTemperatureAdvancedFrame(QWidget *parent) : TThermostatPart(parent)
{
    setObjectName(QStringLiteral("TemperatureAdvancedFrame"));
    const QString degrees = QStringLiteral(" °C");
    const QString seconds = QStringLiteral(" ") + tr("sec.");

    auto *calibration = new QGroupBox(tr("Etalonnage"), pnlSettings);
    auto *calibrationForm = new QFormLayout(calibration);
    txtHysteresis = NewDegreesEdit(calibration, QStringLiteral("txtHysteresis"), HysteresisRange);
    txtHysteresis->setSuffix(degrees);
    txtBoostDifference = NewDegreesEdit(calibration, QStringLiteral("txtBoostDifference"), BoostRange);
    txtBoostDifference->setSuffix(degrees);
    txtBoostDifference->setToolTip(tr("Cette valeur détermine combien la différence de température doit comporter "
                                      "pour que le canal chauffage rapide s'active"));
    txtMinSwitchingTime = NewCountEdit(calibration, "txtMinSwitchingTime", MaxSwitchingTime);
    txtMinSwitchingTime->setSuffix(seconds);
    txtCalibrationOffset = NewDegreesEdit(calibration, QStringLiteral("txtCalibrationOffset"), CalibrationRange);
    txtCalibrationOffset->setSuffix(degrees);
    txtCalibrationOffset->setToolTip(
        tr("Cette valeur est additionnée à la température mesurée afin d'étalonner le capteur de température."));
    calibrationForm->addRow(tr("Hystérèse:"), txtHysteresis);
    calibrationForm->addRow(tr("Diff. chauffage rapide:"), txtBoostDifference);
    calibrationForm->addRow(tr("Temps de commutation min.:"), txtMinSwitchingTime);
    calibrationForm->addRow(tr("Décalage d'étallonage:"), txtCalibrationOffset);

    auto *safeguards = new QGroupBox(tr("Sécurités"), pnlSettings);
    auto *safeguardsLayout = new QVBoxLayout(safeguards);
    auto *safeguardsNote = new QLabel(
        tr("Activer les canaux de température afin d'éviter des blocages (1x / jour pendant 1 minute)"), safeguards);
    safeguardsNote->setWordWrap(true);
    chkUnjamValve = Named(new QCheckBox(tr("Activer pour canal") + QStringLiteral(" \"") + tr("chauffage") +
                                            QLatin1Char('"'),
                                        safeguards),
                          "chkUnjamValve");
    chkUnjamPump = Named(
        new QCheckBox(tr("Activer pour canal") + QStringLiteral(" \"") + tr("pompe") + QLatin1Char('"'), safeguards),
        "chkUnjamPump");
    safeguardsLayout->addWidget(safeguardsNote);
    safeguardsLayout->addWidget(chkUnjamValve);
    safeguardsLayout->addWidget(chkUnjamPump);

    auto *temporary = new QGroupBox(tr("Fonctionnement temporaire"), pnlSettings);
    auto *temporaryForm = new QFormLayout(temporary);
    txtSleepDays = NewCountEdit(temporary, "txtSleepDays", MaxSleepDays);
    txtSleepHours = NewCountEdit(temporary, "txtSleepHours", MaxSleepHours);
    txtSleepMinutes = NewCountEdit(temporary, "txtSleepMinutes", MaxSleepMinutes);
    temporaryForm->addRow(tr("Jours:"), txtSleepDays);
    temporaryForm->addRow(tr("Heures:"), txtSleepHours);
    temporaryForm->addRow(tr("Minutes:"), txtSleepMinutes);

    auto *pump = new QGroupBox(tr("Pompe"), pnlSettings);
    auto *pumpForm = new QFormLayout(pump);
    txtPumpOnDelay = NewCountEdit(pump, "txtPumpOnDelay", MaxPumpDelay);
    txtPumpOnDelay->setSuffix(seconds);
    txtPumpOffDelay = NewCountEdit(pump, "txtPumpOffDelay", MaxPumpDelay);
    txtPumpOffDelay->setSuffix(seconds);
    // The shared tail of both pump tooltips, naming the heating and pump channels. It is joined to
    // a translated beginning that differs only between closing and opening.
    const QString channels = QStringLiteral(" \"") + tr("chauffage") + QStringLiteral("\" ") + tr("et du canal") +
                             QStringLiteral(" \"") + tr("pompe") + QLatin1Char('"');
    txtPumpOnDelay->setToolTip(tr("Délai entre la fermeture du canal") + channels);
    txtPumpOffDelay->setToolTip(tr("Délai entre l'ouverture du canal") + channels);
    pumpForm->addRow(tr("Délai d'activation de la pompe:"), txtPumpOnDelay);
    pumpForm->addRow(tr("Délai d'arrêt de la pompe:"), txtPumpOffDelay);

    // Spans both columns below the four groups. It is bound to the channel in LoadFromModule, and
    // SaveToModule of this page writes none of its values.
    AutoSendFrame = Own(new TAutoSendFrame(pnlSettings));

    auto *grid = new QGridLayout(pnlSettings);
    grid->addWidget(calibration, 0, 0);
    grid->addWidget(safeguards, 0, 1);
    grid->addWidget(temporary, 1, 0);
    grid->addWidget(pump, 1, 1);
    grid->addWidget(AutoSendFrame, 2, 0, 1, 2);
}

void TTemperatureAdvancedFrame::LoadFromModule()
{
    TTemperatureSensorWithOutputs &channel = Channel();
    // Binding comes here rather than in the constructor, because the channel is known only after
    // ModuleAssigned.
    AutoSendFrame->BindChannel(&channel);
    ShowAddressWarning();
    txtHysteresis->setValue(channel.Hysteresis);
    m_shown.Remember(txtHysteresis);
    txtBoostDifference->setValue(channel.BoostDifference);
    m_shown.Remember(txtBoostDifference);
    txtMinSwitchingTime->setValue(channel.ValveSwitchingTime);
    m_shown.Remember(txtMinSwitchingTime);
    txtCalibrationOffset->setValue(channel.CalibrationOffset);
    m_shown.Remember(txtCalibrationOffset);
    txtPumpOnDelay->setValue(channel.PumpOnDelay);
    m_shown.Remember(txtPumpOnDelay);
    txtPumpOffDelay->setValue(channel.PumpOffDelay);
    m_shown.Remember(txtPumpOffDelay);
    // The two check boxes represent their flags exactly, so they are not remembered and are
    // written back on every save.
    chkUnjamValve->setChecked(channel.UnjamValve);
    chkUnjamPump->setChecked(channel.UnjamPump);
    // The minutes take what the clamped day and hour edits leave over; a
    // stored time beyond the edits' ranges is kept until one of them moves.
    const int sleep = channel.SleepTime;
    // A stored 1510 gives 1 day, then 70 / 60 = 1 hour, then 1510 - 1440 - 60 = 10 minutes. A
    // stored 65000 gives 45 days, clamped to 44, then 3 hours, and a remainder of 1460 minutes,
    // clamped to 59.
    txtSleepDays->setValue(sleep / MinutesPerDay);
    m_shown.Remember(txtSleepDays);
    txtSleepHours->setValue(sleep % MinutesPerDay / MinutesPerHour);
    m_shown.Remember(txtSleepHours);
    // Reads the day and hour edits back instead of reusing the divisions, so both must have been
    // set before this line.
    txtSleepMinutes->setValue(sleep - MinutesPerDay * txtSleepDays->value() - MinutesPerHour * txtSleepHours->value());
    m_shown.Remember(txtSleepMinutes);
}

void TTemperatureAdvancedFrame::SaveToModule()
{
    TTemperatureSensorWithOutputs &channel = Channel();
    if (m_shown.Moved(txtHysteresis))
        channel.Hysteresis = txtHysteresis->value();
    if (m_shown.Moved(txtBoostDifference))
        channel.BoostDifference = txtBoostDifference->value();
    if (m_shown.Moved(txtMinSwitchingTime))
        channel.ValveSwitchingTime = txtMinSwitchingTime->value();
    if (m_shown.Moved(txtCalibrationOffset))
        channel.CalibrationOffset = txtCalibrationOffset->value();
    if (m_shown.Moved(txtPumpOnDelay))
        channel.PumpOnDelay = txtPumpOnDelay->value();
    if (m_shown.Moved(txtPumpOffDelay))
        channel.PumpOffDelay = txtPumpOffDelay->value();
    channel.UnjamValve = chkUnjamValve->isChecked();
    channel.UnjamPump = chkUnjamPump->isChecked();
    // The three edits form one value, so moving any of them rewrites the whole time from what is
    // shown. After a load of 65000 shown as 44, 3 and 59, changing the minutes to 58 stores 44 *
    // 1440 + 3 * 60 + 58 = 63598.
    if (m_shown.Moved(txtSleepDays) || m_shown.Moved(txtSleepHours) || m_shown.Moved(txtSleepMinutes))
        channel.SleepTime = txtSleepDays->value() * MinutesPerDay + txtSleepHours->value() * MinutesPerHour +
                            txtSleepMinutes->value();
}

// TTemperatureLocalControlFrame

TTemperatureLocalControlFrame::TTemperatureLocalControlFrame(QWidget *parent) : TThermostatPart(parent)
{
    setObjectName(QStringLiteral("TemperatureLocalControlFrame"));
    auto *layout = new QVBoxLayout(pnlSettings);
    auto *lock = new QGroupBox(tr("Verrouiller tous les boutons (afficher uniquement)"), pnlSettings);
    auto *lockLayout = new QVBoxLayout(lock);
    chkThermostatLocked = Named(new QCheckBox(tr("Verrouiller tous les boutons"), lock), "chkThermostatLocked");
    lockLayout->addWidget(chkThermostatLocked);
    // The replacement works on the text after translation. The source string is the lookup key, so
    // its doubled ampersand has to stay for the translation to be found.
    auto *press = new QGroupBox(tr("Bouton temporaire/automatique && bouton mode réagissent à").replace(
                                    QStringLiteral("&&"), QStringLiteral("&")),
                                pnlSettings);
    auto *pressLayout = new QVBoxLayout(press);
    rbControlShortPress = Named(new QRadioButton(tr("Pression courte (défaut)"), press), "rbControlShortPress");
    rbControlShortPress->setChecked(true);
    rbControlLongPress = Named(new QRadioButton(tr("Pression longue"), press), "rbControlLongPress");
    pressLayout->addWidget(rbControlShortPress);
    pressLayout->addWidget(rbControlLongPress);
    layout->addWidget(lock);
    layout->addWidget(press);
    layout->addWidget(
        NewModeCycleGroup(pnlSettings, radioTempmode, radioAutomatic, hintTemporaryMode, hintAutomaticMode));
    layout->addWidget(NewKeysPicture(pnlSettings));
}

// The base call comes first because it sets the channel. The cast then asks whether the module
// also implements IRemoteSensors and throws if not, which is why UpdateActions can use
// m_remoteSensors without a null test.
void TTemperatureLocalControlFrame::ModuleAssigned()
{
    TThermostatPart::ModuleAssigned();
    m_remoteSensors = dynamic_cast<IRemoteSensors *>(Module());
    if (!m_remoteSensors)
        throw Exception(QStringLiteral("Module does not support remote sensors"));
}

void TTemperatureLocalControlFrame::LoadFromModule()
{
    // The hints are set before the null test, so they have their text even when there is no
    // thermostat to load from.
    hintAutomaticMode->SetHintMessage(AutomaticModeHint());
    hintTemporaryMode->SetHintMessage(TemporaryModeHint());
    if (!m_thermostat)
        return;
    chkThermostatLocked->setChecked(m_thermostat->LockButtons);
    (m_thermostat->TemporaryMode ? radioTempmode : radioAutomatic)->setChecked(true);
    (m_thermostat->LongPressControl ? rbControlLongPress : rbControlShortPress)->setChecked(true);
}

void TTemperatureLocalControlFrame::SaveToModule()
{
    // Without a thermostat nothing was loaded, so the buttons hold only their defaults and there
    // is no object to write them to.
    if (!m_thermostat)
        return;
    m_thermostat->TemporaryMode = radioTempmode->isChecked();
    m_thermostat->LockButtons = chkThermostatLocked->isChecked();
    m_thermostat->LongPressControl = rbControlLongPress->isChecked();
}

// The missing address takes priority over the hidden local sensor, as both share one label. Only
// when both conditions are met does the page become usable again. Loading does not do this check,
// so it has to run again whenever the address or the sensor's visibility changes.
void TTemperatureLocalControlFrame::UpdateActions()
{
    if (ShowAddressWarning())
        return;
    if (m_remoteSensors->GetLocalSensorVisible())
        HideWarning();
    else
        ShowWarning(tr("Afficher le thermostat local (sous Capteurs) pour ajuster ces paramètres"));
}

// TTemperatureLocalControlSlimFrame

TTemperatureLocalControlSlimFrame::TTemperatureLocalControlSlimFrame(QWidget *parent) : TThermostatPart(parent)
{
    setObjectName(QStringLiteral("TemperatureLocalControlSlimFrame"));
    auto *layout = new QVBoxLayout(pnlSettings);
    layout->addWidget(
        NewModeCycleGroup(pnlSettings, radioTempmode, radioAutomatic, hintTemporaryMode, hintAutomaticMode));
    layout->addWidget(new QLabel(tr("Pression longue bascule entre mode automatique et mode temporaire."), pnlSettings));
    layout->addWidget(NewKeysPicture(pnlSettings));
}

// The hint texts do not depend on loaded values, so they are set once per assigned module and
// LoadFromModule handles just the choice.
void TTemperatureLocalControlSlimFrame::ModuleAssigned()
{
    TThermostatPart::ModuleAssigned();
    hintAutomaticMode->SetHintMessage(AutomaticModeHint());
    hintTemporaryMode->SetHintMessage(TemporaryModeHint());
}

// This page edits the channel's KeyPress instead of a separate thermostat object. A long press
// stands for temporary mode; any other value shows as automatic.
void TTemperatureLocalControlSlimFrame::LoadFromModule()
{
    (Channel().KeyPress == keyLongPress ? radioTempmode : radioAutomatic)->setChecked(true);
}

// The inverse of loading: automatic stores keyShortPress and temporary stores keyLongPress. A
// KeyPress that was neither would be shown as automatic and become keyShortPress on saving.
void TTemperatureLocalControlSlimFrame::SaveToModule()
{
    Channel().KeyPress = radioAutomatic->isChecked() ? keyShortPress : keyLongPress;
}

// The address is tested first and ends the check, so its message is not overwritten by the one
// about the mode cycle button. The settings are enabled only with an address and with mode cycling
// turned on.
void TTemperatureLocalControlSlimFrame::UpdateActions()
{
    if (ShowAddressWarning())
        return;
    if (GetModeCycleEnabled())
        HideWarning();
    else
        ShowWarning(tr("Activez le bouton pour défiler les thermostats (sous Écran tactile> Contrôle) pour ajuster ces "
                       "paramètres"));
}
