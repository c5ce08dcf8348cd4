/*
 * Lets the user edit the alarm conditions of one output: a list form shows them, a modal dialog
 * edits one, and a legend gives typical readings. The list holds no copy of the data: each cell is
 * read from the output's conditions, and the handlers that change them finish by refreshing the
 * rows. Adding and editing open the dialog, whose fields are written back to the model only after
 * it was accepted. Inside the dialog the alarm type rules the rest, because choosing it sets unit,
 * precision and range and resets both levels, so it has to be set before them. CheckLevels leaves
 * its verdict in the error label, and UpdateActions reads that label to enable OK, so the two run
 * in that order.
 */
#include "editors/MeteoAlarmConditionForm.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/ChannelTexts.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "core/Brindo.h"
#include "editors/ConfigTabs.h"
#include "editors/DisplayTexts.h"
#include "models/MeteoAlarmCondition.h"
#include "models/MeteoAlarmOutput.h"
#include "models/MeteoSensor.h"
#include "models/XWS1.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The name edit cuts text to this many characters, whether it is typed, pasted or set by the
// program.
constexpr int AlarmNameLength = 16;
// The values are the tree's column numbers, so their order must match the header labels set in the
// form's constructor. CellText switches on the same names.
enum {
    OperatorColumn,
    TypeColumn,
    ConditionColumn,
    ActivationLevelColumn,
    ActivationTimeColumn,
    DeactivationLevelColumn,
    DeactivationTimeColumn
};

// The macro only marks the text for translation and leaves the French source in the constant. The
// lookup waits for FormHint, when a translator can already be installed.
const char *const ActivationTimeHint = QT_TRANSLATE_NOOP(
    "TMeteoAlarmConditionForm",
    "Temps durant lequel le niveau d’activation doit être excédé avant que le canal ne soit pressé");
const char *const DeactivationTimeHint = QT_TRANSLATE_NOOP(
    "TMeteoAlarmConditionForm",
    "Temps durant lequel le niveau de désactivation doit être excédé avant que le canal ne soit relâché");

QString FormHint(const char *text)
{
    // The context must be the same string as in the QT_TRANSLATE_NOOP marks above, otherwise the
    // lookup finds nothing and the French source text is returned.
    return QCoreApplication::translate("TMeteoAlarmConditionForm", text);
}

// How the level edits show each type.
struct TTypeSettings
{
    TMeteoAlarmType Type;
    const char *Unit;
    int Decimals;
    double Step;
    double Min;
    double Max;
    // A printf format that must agree with Integer: %d when it is true, %.1f when it is false.
    // RangeHint picks the argument types by that flag alone, and a mismatch would be undefined
    // behaviour.
    const char *HintFormat;
    bool Integer;
};
// Rows are found by their Type and not by position, so they may be reordered, except that the
// first one also serves as the fallback in SettingsOf.
constexpr TTypeSettings TypeSettings[] = {
    {matTemperature, "°C", 1, 0.5, -55.0, 63.5, "%.1f - %.1f %s", false},
    {matRain, "mm/h", 1, 0.1, 0.0, 100.0, "%.1f - %.1f %s", false},
    {matLight, "lx", 0, 1.0, 0.0, 65535.0, "%d - %d %s", true},
    {matWind, "km/h", 1, 0.1, 0.0, 120.0, "%.1f  - %.1f %s", false},
};

const TTypeSettings &SettingsOf(TMeteoAlarmType type)
{
    for (const TTypeSettings &settings : TypeSettings)
        if (settings.Type == type)
            return settings;
    // A type without a row gets the temperature settings, so callers can use the reference without
    // a check.
    return TypeSettings[0];
}

// Builds the tooltip of the level edits, for example "-55.0 - 63.5 °C" for temperature and "0 -
// 65535 lx" for light.
QString RangeHint(const TTypeSettings &settings)
{
    // QString::asprintf reads %s as UTF-8, which matters for the degree sign. The named byte array
    // keeps the characters alive during the call.
    const QByteArray unit = QString::fromUtf8(settings.Unit).toUtf8();
    if (settings.Integer)
        return QString::asprintf(settings.HintFormat, int(settings.Min), int(settings.Max), unit.constData());
    return QString::asprintf(settings.HintFormat, settings.Min, settings.Max, unit.constData());
}

// The type selector keeps the red background on the spin box itself, so that its tooltip, for one,
// does not inherit it.
const char *const ErrorStyle = "QDoubleSpinBox { background-color: #ffb4b4; }";

// The legend: (group, rows of (mark, name)).
struct TLegendRow
{
    // Mark is shown as it stands, while Name is a translation key that the legend form looks up
    // when it fills the tree.
    const char *Mark;
    const char *Name;
};
struct TLegendGroup
{
    const char *Caption;
    std::vector<TLegendRow> Rows;
};

// The context here must equal the one the legend form passes to translate(), which differs from
// the context of the hints above.
#define LEGEND_TEXT(text) QT_TRANSLATE_NOOP("TMeteoAlarmConditionLegendForm", text)

// The order and number of groups matter. The legend form adds wind speeds to the group at index 2
// and stores one tree per group in Groups, which has room for three.
const TLegendGroup LegendGroups[] = {
    {LEGEND_TEXT("Pluie (en mm/h)"),
     {{"0,1", LEGEND_TEXT("Pluie fine")}, {"1", LEGEND_TEXT("Pluie")}, {"30", LEGEND_TEXT("Pluie battante")}}},
    {LEGEND_TEXT("Illuminance (en lux)"),
     {{"< 1", LEGEND_TEXT("Lune")},
      {"1 - 10", LEGEND_TEXT("Crépuscule sombre")},
      {"10 - 100", LEGEND_TEXT("Crépuscule")},
      {"100 - 1000", LEGEND_TEXT("Jour sombre")},
      {"1000 - 10.000", LEGEND_TEXT("Jour nuageux")},
      {"10.000 - 50.000", LEGEND_TEXT("Soleil indirect")},
      {"> 50.000", LEGEND_TEXT("Soleil direct")}}},
    {LEGEND_TEXT("Vitesse du vent (km/h)"),
     {{"1 Bft.", LEGEND_TEXT("Air léger")},
      {"2 Bft.", LEGEND_TEXT("Légère brise")},
      {"3 Bft.", LEGEND_TEXT("Petite brise")},
      {"4 Bft.", LEGEND_TEXT("Brise modérée")},
      {"5 Bft.", LEGEND_TEXT("Brise fraîche")},
      {"6 Bft.", LEGEND_TEXT("Brise forte")},
      {"7 Bft.", LEGEND_TEXT("Vent")},
      {"8 Bft.", LEGEND_TEXT("Vent fort")},
      {"9 Bft.", LEGEND_TEXT("Vent violent")},
      {"10 Bft.", LEGEND_TEXT("Orage")},
      {"11 Bft.", LEGEND_TEXT("Orage forte")},
      {"12 Bft.", LEGEND_TEXT("Ouragan")}}},
};
// The wind speeds between consecutive Beaufort grades.
constexpr int BeaufortBounds[] = {6, 12, 20, 29, 39, 50, 62, 75, 89, 103, 118};

bool IsOnline(const TXWS1 *module)
{
    // Tested from left to right, so a null module or one without a Brindo counts as offline and
    // nothing is called through a null pointer.
    return module && module->GetBrindo() && module->GetBrindo()->GetOnline();
}

} // namespace

// TMeteoAlarmConditionDialog

TMeteoAlarmConditionDialog::TMeteoAlarmConditionDialog(QWidget *owner, TXWS1 *module)
    : QDialog(owner, CloseBoxOnlyFlags), m_module(module)
{
    // The widgets are made first, then laid out, filled and only at the end connected. Filling the
    // boxes therefore triggers no handler, and the constructor calls the checks itself.
    setObjectName(QStringLiteral("MeteoAlarmConditionDialog"));
    setWindowTitle(tr("Configuration d'un seuil d'alerte"));
    const TDisplayTexts &texts = DisplayTexts();

    sLabelAlarmName = new QLabel(this);
    sLabelAlarmName->setObjectName(QStringLiteral("sLabelAlarmName"));
    QFont bold = sLabelAlarmName->font();
    bold.setBold(true);
    sLabelAlarmName->setFont(bold);
    cbAlarmType = new QComboBox(this);
    cbAlarmType->setObjectName(QStringLiteral("cbAlarmType"));
    cbComperator = new QComboBox(this);
    cbComperator->setObjectName(QStringLiteral("cbComperator"));
    // Range, decimals and step are left out here because they depend on the alarm type;
    // cbAlarmTypeChange sets them.
    auto levelEdit = [this](const char *name) {
        auto *edit = new QDoubleSpinBox(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(90);
        return edit;
    };
    sActivationLevel = levelEdit("sActivationLevel");
    sDeactivationLevel = levelEdit("sDeactivationLevel");
    lblActivationUnit = new QLabel(this);
    lblDeactivationUnit = new QLabel(this);
    cbOffToOnReactionTime = new QComboBox(this);
    cbOffToOnReactionTime->setObjectName(QStringLiteral("cbOffToOnReactionTime"));
    cbOnToOffReactionTime = new QComboBox(this);
    cbOnToOffReactionTime->setObjectName(QStringLiteral("cbOnToOffReactionTime"));
    btnCurrentActivation = new QPushButton(tr("Valeur actuelle"), this);
    btnCurrentActivation->setObjectName(QStringLiteral("btnCurrentActivation"));
    btnCurrentDeactivation = new QPushButton(tr("Valeur actuelle"), this);
    btnCurrentDeactivation->setObjectName(QStringLiteral("btnCurrentDeactivation"));
    lblCurrentValue = new QLabel(this);
    lblCurrentValue->setObjectName(QStringLiteral("lblCurrentValue"));
    lblWhenString = new QLabel(this);
    lblWhenString->setObjectName(QStringLiteral("lblWhenString"));
    lblErrorLevels = new QLabel(this);
    lblErrorLevels->setObjectName(QStringLiteral("lblErrorLevels"));
    lblErrorLevels->setStyleSheet(QStringLiteral("color: #c00000;"));
    lblErrorLevels->setWordWrap(true);
    btnOK = NewResultButton(this, tr("&OK"), QDialog::Accepted, true);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = NewResultButton(this, tr("&Annuler"), QDialog::Rejected);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnLegend = new QPushButton(tr("&Légende"), this);
    btnLegend->setObjectName(QStringLiteral("btnLegend"));
    // Being a child of the dialog, the timer goes away with it and cannot fire into a destroyed
    // dialog.
    tmrUpdateCurrValue = new QTimer(this);
    tmrUpdateCurrValue->setInterval(UpdateInterval);

    auto *top = new QGridLayout;
    top->addWidget(sLabelAlarmName, 0, 0, 1, 3);
    top->addWidget(new QLabel(tr("Canal:"), this), 1, 0);
    top->addWidget(cbAlarmType, 1, 1);
    top->addWidget(new QLabel(tr("Actuel(le):"), this), 2, 0);
    top->addWidget(lblCurrentValue, 2, 1);
    // Both boxes read as a sentence: the comparator (or, for switching off,
    // the opposite one in words), the level, its unit, the current reading.
    auto levelBox = [this](const QString &heading, QWidget *lead, QDoubleSpinBox *level, QLabel *unit,
                           QPushButton *current, QComboBox *time) {
        // The widgets passed in were created with the dialog as parent; adding them to this grid
        // moves them under the group box.
        auto *box = new QGroupBox(heading, this);
        auto *grid = new QGridLayout(box);
        grid->addWidget(lead, 0, 0);
        grid->addWidget(level, 0, 1);
        grid->addWidget(unit, 0, 2);
        grid->addWidget(current, 0, 3);
        grid->addWidget(new QLabel(tr("Durant au moins:"), box), 1, 0);
        grid->addWidget(time, 1, 1, 1, 3);
        grid->setColumnMinimumWidth(0, 190);
        grid->setColumnStretch(1, 1);
        return box;
    };
    auto *on = levelBox(tr("Cette condition est activée"), cbComperator, sActivationLevel, lblActivationUnit,
                        btnCurrentActivation, cbOffToOnReactionTime);
    auto *off = levelBox(tr("Cette condition est désactivée"), lblWhenString, sDeactivationLevel, lblDeactivationUnit,
                         btnCurrentDeactivation, cbOnToOffReactionTime);
    // Keeps room for two lines of text even while the label is empty, so a message of that length
    // does not shift the layout when it appears.
    lblErrorLevels->setMinimumHeight(2 * lblErrorLevels->fontMetrics().lineSpacing() + 4);
    lblErrorLevels->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMinimumWidth(520);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(on);
    layout->addWidget(off);
    layout->addWidget(lblErrorLevels);
    layout->addLayout(NewButtonRow({btnOK, btnCancel}, btnLegend));

    // Creation, in this order.
    cbAlarmType->addItems(texts.MeteoAlarmTypeNames);
    // The index has to be set before cbAlarmTypeChange, which reads the type from this box.
    cbAlarmType->setCurrentIndex(0);
    // cbComperator is still empty at this point, which makes the handler skip its level check. The
    // check follows below, once all boxes are filled.
    cbAlarmTypeChange();
    cbComperator->addItems(texts.ComparatorNames);
    cbComperator->setCurrentIndex(0);
    cbOffToOnReactionTime->addItems(texts.DurationNames);
    cbOffToOnReactionTime->setCurrentIndex(0);
    cbOnToOffReactionTime->addItems(texts.DurationNames);
    cbOnToOffReactionTime->setCurrentIndex(0);
    cbOnToOffReactionTime->setToolTip(FormHint(DeactivationTimeHint));
    cbOffToOnReactionTime->setToolTip(FormHint(ActivationTimeHint));
    // The state is read once, when the dialog opens: it decides whether the two buttons are
    // enabled and whether the timer starts.
    const bool online = Online();
    btnCurrentActivation->setEnabled(online);
    btnCurrentDeactivation->setEnabled(online);
    if (online)
        tmrUpdateCurrValue->start();
    else
        lblCurrentValue->setText(tr("Pas connecté"));
    // No signal is connected yet, so the first verdict and the state of OK have to be worked out
    // by hand.
    CheckLevels();
    UpdateActions();

    // Turns a member function into a slot that runs inside ReportExceptions, since Qt does not
    // support exceptions leaving a slot into its event loop. The pointer is captured by value
    // because the slot outlives this constructor.
    auto guarded = [this](void (TMeteoAlarmConditionDialog::*handler)()) {
        return [this, handler] { ReportExceptions([this, handler] { (this->*handler)(); }); };
    };
    // The activated signal comes only from the user, not from setCurrentIndex, so SetAlarmType
    // calls the handler itself. It also fires when the same entry is picked again, which resets
    // the levels once more.
    connect(cbAlarmType, &QComboBox::activated, this, guarded(&TMeteoAlarmConditionDialog::cbAlarmTypeChange));
    // Unlike activated, this signal also follows changes made by the program, so SetComperator
    // leads to a new check without calling one.
    connect(cbComperator, &QComboBox::currentIndexChanged, this, [this] {
        CheckLevels();
        UpdateActions();
    });
    for (QDoubleSpinBox *edit : {sActivationLevel, sDeactivationLevel})
        connect(edit, &QDoubleSpinBox::valueChanged, this, [this] {
            CheckLevels();
            UpdateActions();
        });
    connect(btnCurrentActivation, &QPushButton::clicked, this,
            guarded(&TMeteoAlarmConditionDialog::btnCurrentActivationClick));
    connect(btnCurrentDeactivation, &QPushButton::clicked, this,
            guarded(&TMeteoAlarmConditionDialog::btnCurrentDeactivationClick));
    connect(btnLegend, &QPushButton::clicked, this, guarded(&TMeteoAlarmConditionDialog::btnLegendClick));
    // The state is asked again at each tick; when the station has gone offline the last text stays
    // in place.
    connect(tmrUpdateCurrValue, &QTimer::timeout, this, [this] {
        if (Online())
            lblCurrentValue->setText(CurrentValueText());
    });
}

bool TMeteoAlarmConditionDialog::Online() const
{
    return IsOnline(m_module);
}

void TMeteoAlarmConditionDialog::SetAlarmName(const QString &name)
{
    sLabelAlarmName->setText(name);
}

TMeteoAlarmType TMeteoAlarmConditionDialog::AlarmType() const
{
    // The box lists the types in the order of the enum, so the index is the type. An empty
    // selection, index -1, becomes 0, and nothing above matWind gets through to the casts.
    return static_cast<TMeteoAlarmType>(std::clamp(cbAlarmType->currentIndex(), 0, int(matWind)));
}

void TMeteoAlarmConditionDialog::SetAlarmType(TMeteoAlarmType value)
{
    // This emits no activated signal, hence the direct call after it. That call overwrites both
    // levels, so a caller sets the type first and the levels afterwards.
    cbAlarmType->setCurrentIndex(value);
    cbAlarmTypeChange();
}

TAlarmComperator TMeteoAlarmConditionDialog::Comperator() const
{
    // Every index other than that of mcLessThan reads as mcGreaterOrEqual, so the result is one of
    // these two values even with nothing selected.
    return cbComperator->currentIndex() == mcLessThan ? mcLessThan : mcGreaterOrEqual;
}

void TMeteoAlarmConditionDialog::SetComperator(TAlarmComperator value)
{
    cbComperator->setCurrentIndex(value);
}

std::unique_ptr<TMeteoAlarmLimit> TMeteoAlarmConditionDialog::LevelOf(const QDoubleSpinBox *edit) const
{
    // The limit is built for the type chosen now, not for the one a condition was loaded with, so
    // that SetValue judges the number by the rules of the current type.
    std::unique_ptr<TMeteoAlarmLimit> limit = CreateMeteoAlarmLimit(AlarmType());
    // The text as shown: a decimal number, an integer for light.
    const double value = SettingsOf(AlarmType()).Integer ? std::nearbyint(edit->value()) : edit->value();
    limit->SetValue(value);
    return limit;
}

std::unique_ptr<TMeteoAlarmLimit> TMeteoAlarmConditionDialog::ActivationLevel() const
{
    return LevelOf(sActivationLevel);
}

void TMeteoAlarmConditionDialog::SetActivationLevel(const TMeteoAlarmLimit &value)
{
    // The spin box forces the value into the range of the current type: 70.0 under temperature
    // becomes 63.5. The type must therefore be set already.
    sActivationLevel->setValue(value.GetValue());
}

int TMeteoAlarmConditionDialog::ActivationTime() const
{
    // The duration code is the index in DurationNames. With nothing selected the index is -1,
    // which is raised to 0 because SaveCondition would otherwise store it as 255.
    return std::max(cbOffToOnReactionTime->currentIndex(), 0);
}

void TMeteoAlarmConditionDialog::SetActivationTime(int code)
{
    // A code beyond the list clears the selection, after which ActivationTime() returns 0.
    cbOffToOnReactionTime->setCurrentIndex(code);
}

std::unique_ptr<TMeteoAlarmLimit> TMeteoAlarmConditionDialog::DeActivationLevel() const
{
    return LevelOf(sDeactivationLevel);
}

void TMeteoAlarmConditionDialog::SetDeActivationLevel(const TMeteoAlarmLimit &value)
{
    sDeactivationLevel->setValue(value.GetValue());
}

int TMeteoAlarmConditionDialog::DeActivationTime() const
{
    // Raised to 0 for the same reason as in ActivationTime().
    return std::max(cbOnToOffReactionTime->currentIndex(), 0);
}

void TMeteoAlarmConditionDialog::SetDeActivationTime(int code)
{
    cbOnToOffReactionTime->setCurrentIndex(code);
}

void TMeteoAlarmConditionDialog::LoadCondition(const TMeteoAlarmCondition &condition)
{
    // Must come first. A light level of 20000 loaded while the range was still that of temperature
    // would be cut to 63.5, and a type set later would replace the levels by its defaults.
    SetAlarmType(condition.GetAlarmType());
    SetComperator(condition.Comperator);
    SetActivationLevel(condition.ActivationLevel());
    SetActivationTime(condition.ActivationTime);
    SetDeActivationLevel(condition.DeActivationLevel());
    SetDeActivationTime(condition.DeActivationTime);
    // The setters above may already have run the check with one new and one old level, or not at
    // all if no value changed. This call judges the complete set.
    CheckLevels();
    UpdateActions();
}

void TMeteoAlarmConditionDialog::SaveCondition(TMeteoAlarmCondition &condition) const
{
    // Read everything first: a level out of range changes nothing.
    const TMeteoAlarmType type = AlarmType();
    const TAlarmComperator comperator = Comperator();
    const std::unique_ptr<TMeteoAlarmLimit> activation = ActivationLevel();
    const int activationTime = ActivationTime();
    const std::unique_ptr<TMeteoAlarmLimit> deactivation = DeActivationLevel();
    const int deactivationTime = DeActivationTime();
    // The type is stored ahead of the levels, and the condition's limits are fetched only after
    // it, so the values go into the limits it holds under the new type.
    condition.SetAlarmType(type);
    condition.Comperator = comperator;
    condition.ActivationLevel().SetValue(activation->GetValue());
    // The code is a combo box index of at least 0, so the cast keeps it as long as the list has no
    // more than 256 durations.
    condition.ActivationTime = static_cast<std::uint8_t>(activationTime);
    condition.DeActivationLevel().SetValue(deactivation->GetValue());
    condition.DeActivationTime = static_cast<std::uint8_t>(deactivationTime);
}

void TMeteoAlarmConditionDialog::cbAlarmTypeChange()
{
    // Adapts both level edits to the chosen type and gives them starting values, which discards
    // whatever levels were entered before.
    const TTypeSettings &settings = SettingsOf(AlarmType());
    const QString unit = QString::fromUtf8(settings.Unit);
    const QString hint = RangeHint(settings);
    for (QDoubleSpinBox *edit : {sActivationLevel, sDeactivationLevel}) {
        // New decimals or a new range can alter the value and emit valueChanged. Without the
        // blocker the levels would be compared while only one edit had been switched over.
        const QSignalBlocker blocker(edit);
        // Decimals go before the range, because setRange rounds its bounds to the decimals in
        // force. Coming from light with 0 decimals, the temperature maximum of 63.5 would
        // otherwise turn into a whole number.
        edit->setDecimals(settings.Decimals);
        edit->setSingleStep(settings.Step);
        edit->setRange(settings.Min, settings.Max);
        edit->setToolTip(hint);
    }
    lblActivationUnit->setText(unit);
    lblDeactivationUnit->setText(unit);
    {
        const QSignalBlocker blocker(sActivationLevel);
        // 0.5 and 0 lie within all four ranges, and for the types with one decimal they stand in
        // the order that mcGreaterOrEqual asks for.
        sActivationLevel->setValue(0.5);
    }
    {
        const QSignalBlocker blocker(sDeactivationLevel);
        sDeactivationLevel->setValue(0);
    }
    // The count is 0 only during the first call from the constructor. Since the signals were
    // blocked above, later calls have to start the check here.
    if (cbComperator->count() > 0) {
        CheckLevels();
        UpdateActions();
    }
}

bool TMeteoAlarmConditionDialog::CheckLevels()
{
    // Old marks are wiped before the comparison, so a corrected pair of levels loses its colour
    // and its message.
    sActivationLevel->setStyleSheet(QString());
    sDeactivationLevel->setStyleSheet(QString());
    lblErrorLevels->clear();
    const double activation = sActivationLevel->value();
    const double deactivation = sDeactivationLevel->value();
    QString error;
    // Equal levels fail under either comparator. With mcGreaterOrEqual, 25 on and 20 off pass
    // while 25 and 25 do not; with mcLessThan, 5 on and 8 off pass. The gap keeps the two
    // switching points apart.
    if (Comperator() == mcGreaterOrEqual && !(activation > deactivation))
        error = tr("Le niveau d'activation doit être supérieur au niveau de désactivation");
    else if (Comperator() == mcLessThan && !(activation < deactivation))
        error = tr("Le niveau de désactivation doit être supérieur au niveau d'activation");
    if (error.isEmpty())
        return true;
    // Both edits are marked, since the error lies in their relation and changing either one can
    // cure it.
    sActivationLevel->setStyleSheet(QLatin1String(ErrorStyle));
    sDeactivationLevel->setStyleSheet(QLatin1String(ErrorStyle));
    lblErrorLevels->setText(error);
    return false;
}

double TMeteoAlarmConditionDialog::Reading() const
{
    // A result of 0 can be a true reading or stand for a missing module; HasReading tells whether
    // the station reported a value.
    if (!m_module)
        return 0;
    switch (AlarmType()) {
    case matTemperature:
        return m_module->TemperatureSensor()->GetTemperature();
    case matRain:
        return m_module->RainSensor()->GetRainAmount();
    case matLight:
        return m_module->IlluminanceSensor()->GetIlluminance();
    case matWind:
        return m_module->WindSensor()->GetWindSpeed();
    }
    return 0;
}

bool TMeteoAlarmConditionDialog::HasReading() const
{
    // Asks the same sensor that Reading takes its value from, so the two switches must stay in
    // step when a type is added.
    if (!m_module)
        return false;
    switch (AlarmType()) {
    case matTemperature:
        return m_module->TemperatureSensor()->HasTemperature();
    case matRain:
        return m_module->RainSensor()->HasValue();
    case matLight:
        return m_module->IlluminanceSensor()->HasValue();
    case matWind:
        return m_module->WindSensor()->HasValue();
    }
    return false;
}

QString TMeteoAlarmConditionDialog::CurrentValueText() const
{
    // Comes before any formatting, so that the number Reading returns for a sensor without a
    // report is not shown as a measurement.
    if (!HasReading())
        return NotReportedText();
    switch (AlarmType()) {
    case matTemperature:
        return FormatTemperature(Reading());
    case matRain:
        return FormatRain(Reading());
    case matLight:
        // Converting a negative double to unsigned is undefined, so the reading is raised to 0
        // first.
        return FormatLight(static_cast<unsigned>(std::max(0.0, Reading())));
    case matWind:
        return FormatWind(Reading());
    }
    return QString();
}

void TMeteoAlarmConditionDialog::UpdateActions()
{
    const TDisplayTexts &texts = DisplayTexts();
    // A condition that switches on at "greater or equal" switches off at "less than" and the other
    // way round, so the sentence in the lower box names the comparator that was not chosen.
    const int opposite = Comperator() == mcGreaterOrEqual ? mcLessThan : mcGreaterOrEqual;
    // Both texts go into one arg() call, which replaces the markers in a single pass; a percent
    // sign with a digit inside a name would not be taken for a marker.
    lblWhenString->setText(tr("Quand \"%1\" est %2")
                               .arg(TableText(texts.MeteoAlarmTypeNames, AlarmType()),
                                    TableText(texts.ComparatorNames, opposite)));
    // While offline the label is left alone, which keeps the text the constructor put there.
    if (Online())
        lblCurrentValue->setText(CurrentValueText());
    // The label written by CheckLevels is the only record of the verdict, so this line is right
    // only if CheckLevels ran after the last change.
    btnOK->setEnabled(lblErrorLevels->text().isEmpty());
}

void TMeteoAlarmConditionDialog::btnCurrentActivationClick()
{
    // The edit limits the reading to its range, so a wind of 130 km/h arrives as 120.0. A changed
    // value emits valueChanged, which runs the level check.
    sActivationLevel->setValue(Reading());
}

void TMeteoAlarmConditionDialog::btnCurrentDeactivationClick()
{
    sDeactivationLevel->setValue(Reading());
}

void TMeteoAlarmConditionDialog::btnLegendClick()
{
    TMeteoAlarmConditionLegendForm legend(this);
    ExecModal(legend);
}

void TMeteoAlarmConditionDialog::accept()
{
    // Checks again whatever route led here, as accept() can also be called without the OK button.
    // Returning before the base call keeps the dialog open with the levels marked.
    if (!CheckLevels()) {
        UpdateActions();
        return;
    }
    QDialog::accept();
}

// TMeteoAlarmConditionLegendForm

TMeteoAlarmConditionLegendForm::TMeteoAlarmConditionLegendForm(QWidget *owner) : QDialog(owner, CloseBoxOnlyFlags)
{
    setObjectName(QStringLiteral("MeteoAlarmConditionLegendForm"));
    setWindowTitle(tr("Légende des conditions d'alerte"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Ci-dessous quelques valeurs courantes qui peuvent servir comme exemples pour créer vos "
                                "propres conditions."),
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto *columns = new QHBoxLayout;
    // Counts the groups and serves three purposes: the object name of the tree, the test for the
    // wind group and the slot in Groups.
    int index = 0;
    for (const TLegendGroup &group : LegendGroups) {
        auto *box = new QGroupBox(QCoreApplication::translate("TMeteoAlarmConditionLegendForm", group.Caption), this);
        auto *tree = new QTreeWidget(box);
        tree->setObjectName(QStringLiteral("Legend%1").arg(index));
        tree->setRootIsDecorated(false);
        tree->setHeaderHidden(true);
        tree->setColumnCount(2);
        tree->setSelectionMode(QAbstractItemView::NoSelection);
        int row = 0;
        for (const TLegendRow &entry : group.Rows) {
            // Passing the tree to the constructor appends the item as a new row and gives the tree
            // ownership of it.
            auto *item = new QTreeWidgetItem(tree);
            QString mark = QString::fromUtf8(entry.Mark);
            // The wind grades with the speeds between them.
            if (index == 2) {
                // Each grade starts at the bound where the one before it ends. Row 0 has no bound
                // before it and starts at 1, giving "1 Bft. (1 - 6)"; row 1 gives "2 Bft. (6 -
                // 12)".
                const int low = row == 0 ? 1 : BeaufortBounds[row - 1];
                // Eleven bounds serve twelve grades. Row 10 uses the last one, "(103 - 118)", and
                // row 11 has no upper bound, so it reads "(> 118)" instead of indexing past the
                // array.
                mark += row < 11 ? QStringLiteral(" (%1 - %2)").arg(low).arg(BeaufortBounds[row])
                                 : QStringLiteral(" (> %1)").arg(BeaufortBounds[10]);
            }
            item->setText(0, mark);
            item->setText(1, QCoreApplication::translate("TMeteoAlarmConditionLegendForm", entry.Name));
            ++row;
        }
        // The width is taken from the contents, so this has to wait until all rows are in.
        tree->resizeColumnToContents(0);
        tree->setMinimumWidth(240);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->addWidget(tree);
        columns->addWidget(box);
        Groups[index++] = tree;
    }
    layout->addLayout(columns, 1);
    btnOK = NewResultButton(this, tr("&OK"), QDialog::Accepted, true);
    layout->addLayout(NewButtonRow({btnOK}));
    resize(820, 400);
}

// TMeteoAlarmConditionForm

TMeteoAlarmConditionForm::TMeteoAlarmConditionForm(QWidget *owner, TMeteoAlarmOutput *output, TXWS1 *module)
    : QWidget(owner), m_output(output), m_module(module)
{
    // Refused before any widget is created. The other methods rely on this and use both pointers
    // without testing them.
    if (!m_output || !m_module)
        throw Exception(QStringLiteral("An alarm condition list needs its output and station"));
    setObjectName(QStringLiteral("MeteoAlarmConditionForm"));
    auto newTool = [this](const char *name, const QString &text) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return button;
    };
    btnAdd = newTool("btnAdd", tr("&Ajouter"));
    btnEdit = newTool("btnEdit", tr("&Modifier"));
    btnDelete = newTool("btnDelete", tr("&Supprimer"));
    btnClear = newTool("btnClear", tr("Tout &effacer"));
    txtAlarmName = new QLineEdit(this);
    txtAlarmName->setObjectName(QStringLiteral("txtAlarmName"));
    // Set before the caption is put in, so the limit applies to the loaded name as well.
    txtAlarmName->setMaxLength(AlarmNameLength);
    VTA = new QTreeWidget(this);
    VTA->setObjectName(QStringLiteral("VTA"));
    VTA->setRootIsDecorated(false);
    VTA->setSelectionMode(QAbstractItemView::SingleSelection);
    // One label for each value of the column enum, in the same order; the operator column has an
    // empty heading.
    VTA->setHeaderLabels({QString(), tr("Type"), tr("Condition"), tr("Niveau d'activation"), tr("Délai d'activation"),
                          tr("Niveau de désactivation"), tr("Délai de désactivation")});
    VTA->headerItem()->setToolTip(ActivationTimeColumn, FormHint(ActivationTimeHint));
    VTA->headerItem()->setToolTip(DeactivationTimeColumn, FormHint(DeactivationTimeHint));
    cbOperator = new QComboBox(this);
    cbOperator->setObjectName(QStringLiteral("cbOperator"));
    pnlFooter = new QWidget(this);
    pnlFooter->setObjectName(QStringLiteral("pnlFooter"));
    auto *footer = new QHBoxLayout(pnlFooter);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->addWidget(new QLabel(tr("Opérateur:"), pnlFooter));
    footer->addWidget(cbOperator);
    footer->addStretch(1);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(tr("Nom de l'alerte:"), this));
    nameRow->addWidget(txtAlarmName);
    nameRow->addStretch(1);
    auto *toolbar = new QHBoxLayout;
    for (QToolButton *button : {btnAdd, btnEdit, btnDelete, btnClear})
        toolbar->addWidget(button);
    toolbar->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addLayout(toolbar);
    layout->addWidget(VTA, 1);
    layout->addWidget(pnlFooter);

    // setText does not emit textEdited, so showing the caption never writes it back to the output.
    txtAlarmName->setText(m_output->GetCaption());
    // While the counter is above 0 the slot of cbOperator does nothing. Otherwise a selection made
    // by the program would overwrite the operator of every condition.
    ++m_loading;
    const TMeteoAlarmConditions &conditions = m_output->AlarmConditions();
    // The operator joins a condition to the one before it, so the second condition is the first
    // whose operator means anything. With fewer than two conditions there is none to show and null
    // is passed.
    FillOperators(conditions.Count() >= 2 ? &conditions.Items(1)->Operator : nullptr);
    --m_loading;
    RefreshConditions();

    auto guarded = [this](void (TMeteoAlarmConditionForm::*handler)()) {
        return [this, handler] { ReportExceptions([this, handler] { (this->*handler)(); }); };
    };
    connect(btnAdd, &QToolButton::clicked, this, guarded(&TMeteoAlarmConditionForm::actAddExecute));
    connect(btnEdit, &QToolButton::clicked, this, guarded(&TMeteoAlarmConditionForm::actEditExecute));
    connect(btnDelete, &QToolButton::clicked, this, guarded(&TMeteoAlarmConditionForm::actDeleteExecute));
    connect(btnClear, &QToolButton::clicked, this, guarded(&TMeteoAlarmConditionForm::actClearExecute));
    // The slot takes no arguments, so the clicked item is dropped and the edit works on the
    // selected row.
    connect(VTA, &QTreeWidget::itemDoubleClicked, this, guarded(&TMeteoAlarmConditionForm::actEditExecute));
    connect(VTA, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    // Every change the user makes to the name: typed, pasted with the mouse
    // or the context menu, dropped or undone.
    connect(txtAlarmName, &QLineEdit::textEdited, this, guarded(&TMeteoAlarmConditionForm::txtAlarmNameKeyUp));
    connect(cbOperator, &QComboBox::currentIndexChanged, this, [this] {
        if (m_loading == 0)
            ReportExceptions([this] { cbOperatorChange(); });
    });
}

QString TMeteoAlarmConditionForm::CellText(int row, int column) const
{
    // The row is used directly as an index into the conditions, so it must lie between 0 and
    // Count() - 1.
    const TMeteoAlarmConditions &conditions = m_output->AlarmConditions();
    const TMeteoAlarmCondition &condition = *conditions.Items(row);
    const TDisplayTexts &texts = DisplayTexts();
    switch (column) {
    case OperatorColumn:
        // The first row stays blank because nothing precedes it to be joined to.
        return row > 0 && conditions.Count() > 1 ? TableText(texts.ConditionJoinNames, condition.Operator) : QString();
    case TypeColumn:
        return TableText(texts.MeteoAlarmTypeNames, condition.GetAlarmType());
    case ConditionColumn:
        return TableText(texts.ComparatorCaptions, condition.Comperator);
    case ActivationLevelColumn:
        return FormatMeteoAlarmLimit(condition.ActivationLevel());
    case ActivationTimeColumn:
        return TableText(texts.DurationNames, condition.ActivationTime);
    case DeactivationLevelColumn:
        return FormatMeteoAlarmLimit(condition.DeActivationLevel());
    case DeactivationTimeColumn:
        return TableText(texts.DurationNames, condition.DeActivationTime);
    default:
        return QString();
    }
}

void TMeteoAlarmConditionForm::RefreshConditions()
{
    // Hands over the row count and a callback, so the list code common to such forms needs to know
    // nothing about meteo conditions.
    FillConditionRows(m_output->AlarmConditions().Count(),
                      [this](int row, int column) { return CellText(row, column); });
    UpdateActions();
}

void TMeteoAlarmConditionForm::UpdateActions()
{
    UpdateListButtons(m_output->AlarmConditions().Count());
}

void TMeteoAlarmConditionForm::actAddExecute()
{
    // Conditions kept as read take room too.
    const int used = m_module->GetAlarmConditionCount() + m_module->GetKeptAlarmConditionCount();
    // The limit belongs to the whole station and not to this output: with a maximum of 10, 7
    // conditions in use and 3 kept ones already refuse another.
    if (used >= m_module->GetMaxAlarmConditions()) {
        ShowErrorMessage(tr("Nombre maximal de conditions d'alerte dépassé"));
        return;
    }
    // No condition is loaded here, so the dialog starts with the defaults of its constructor.
    TMeteoAlarmConditionDialog dialog(this, m_module);
    dialog.SetAlarmName(m_output->GetCaption());
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    // Created only after the dialog was accepted, so cancelling leaves the model as it was.
    TMeteoAlarmCondition *condition = m_module->AddAlarmCondition(*m_output);
    try {
        dialog.SaveCondition(*condition);
    } catch (...) {
        // A refused level leaves no half-made condition behind.
        m_output->AlarmConditions().Remove(condition);
        // The rows are brought back in line with the model before the exception goes on to
        // ReportExceptions in the slot.
        RefreshConditions();
        throw;
    }
    // The dialog does not deal with the operator. The new condition takes the one chosen below the
    // list, as all conditions of the output share it.
    condition->Operator = ChosenOperator();
    RefreshConditions();
}

void TMeteoAlarmConditionForm::actEditExecute()
{
    // The row is negative when nothing is selected. Otherwise it is also the index of the
    // condition, as the rows are filled in model order.
    const int row = SelectedRow();
    if (row < 0)
        return;
    TMeteoAlarmCondition *condition = m_output->AlarmConditions().Items(row);
    TMeteoAlarmConditionDialog dialog(this, m_module);
    dialog.SetAlarmName(m_output->GetCaption());
    dialog.LoadCondition(*condition);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    // No rollback is needed as in actAddExecute: SaveCondition reads both levels before its first
    // write, so a refused level leaves the condition unchanged.
    dialog.SaveCondition(*condition);
    RefreshConditions();
}

void TMeteoAlarmConditionForm::actDeleteExecute()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (AskConfirmation(tr("Etes-vous sûr de vouloir supprimer le condition?")) != mrYes)
        return;
    m_output->AlarmConditions().Remove(m_output->AlarmConditions().Items(row));
    // Drops the selection of the removed row before the list is refilled, so that it does not pass
    // to the condition that moves up into its place.
    VTA->clearSelection();
    RefreshConditions();
}

void TMeteoAlarmConditionForm::actClearExecute()
{
    if (!ConfirmClearAll())
        return;
    m_output->AlarmConditions().Clear();
    RefreshConditions();
}

void TMeteoAlarmConditionForm::cbOperatorChange()
{
    // One choice applies to the whole output, so it is written to each condition, including the
    // first, whose operator is not displayed.
    const std::uint8_t value = ChosenOperator();
    TMeteoAlarmConditions &conditions = m_output->AlarmConditions();
    for (int i = 0; i < conditions.Count(); ++i)
        conditions.Items(i)->Operator = value;
    RefreshConditions();
}

void TMeteoAlarmConditionForm::txtAlarmNameKeyUp()
{
    // Runs at each edit, so the model and the tab title follow the text without a separate
    // confirmation.
    m_output->SetCaption(txtAlarmName->text());
    RetitleOwnTab(this, txtAlarmName->text());
}

QWidget *AddMeteoAlarmTab(QTabWidget *pageControl, TXWS1 *module, TMeteoAlarmOutput *alarmOutput)
{
    // The lambda builds the form inside the new tab sheet. The form keeps both raw pointers, so
    // the module and the output must outlive the tab.
    return AddEditorTab(pageControl, alarmOutput->GetCaption(), QString(), [module, alarmOutput](QWidget *sheet) {
               return new TMeteoAlarmConditionForm(sheet, alarmOutput, module);
           }).Sheet;
}
