/*
 * Builds a tabbed editor for one analog input channel: live state, measurement curve, mode
 * thresholds, calibration offset, and two developer tables that the debug settings can show. Edits
 * go straight into the channel from the handlers, with no separate save step, and a few are also
 * sent from there. Readings travel the other way: a timer asks for a readout while online, and the
 * channel's change link redraws the status. LoadSensor fills the controls from the channel and
 * raises the shared m_loading counter, so the signals this sets off are not taken for user edits.
 * Handlers that change the curve must rebuild the point list and chart afterwards, because list
 * rows refer to points by index.
 */
#include "editors/ConfigFormAnalogSensor.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/ChannelTexts.h"
#include "app/project/Formatting.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "bus/Utils.h"
#include "core/AnalogInput.h"
#include "core/Brindo.h"
#include "editors/AnalogCalibrationDialogs.h"
#include "editors/AnalogPresetFile.h"
#include "editors/AutoSendFrame.h"
#include "editors/ConfigTabs.h"
#include "editors/DisplayTexts.h"
#include "editors/HintImageFrame.h"
#include "models/AnalogChannels.h"
#include "models/XAI4.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Longest text the sensor name field and the mode name fields accept, in characters.
constexpr int CaptionLength = 16;
// Upper end, in minutes, of the default sleep time dialog; its lower end is 1.
constexpr int SleepTimeMaximum = 65279;
// Value of GetSensorType for which RefreshStatus reads the two raw values below as wiring states.
// For other types the same raw values are converted like normal readings.
constexpr int PeriodType = 3;
constexpr int ShortCircuit = 0;
constexpr int OpenCircuit = 0xFFFFFF;

// One label per calibration word, in word order, because RefreshCalibrationSettings uses the
// word's index to pick the name. If CalibrationWordCount grows, add names here: the extra entries
// would otherwise be null pointers.
const char *const CalibrationRowNames[TAnalogInChannel::CalibrationWordCount] = {
    "Range 1 V at 1 V",         "Range 5 V at 1,024 V",     "Range 5 V at 5 V",       "Range 10 V at 5 V",
    "Range 10 V at 10 V",       "Range 20 mA at 4 mA",      "Range 20 mA at 10 mA",   "Range 200 Ohm at 100 Ohm",
    "Range 200 Ohm at 200 Ohm", "Range 2 kOhm at 1 kOhm",   "Range 2 kOhm at 2 kOhm",
};

// Shared by the sleep time dialog and the "Modes" tab. A free function has no tr() of its own, so
// the context is named by hand; both texts must be listed under that context in the translations.
QString SleepTimeHint()
{
    return QCoreApplication::translate("TConfigFormAnalogSensor",
                                       "Ce temps peut être utilisé dans les actions pour changer le mode.")
           + QStringLiteral("\n\n")
           + QCoreApplication::translate(
               "TConfigFormAnalogSensor",
               "Après expiration de ce temps, le capteur retournera au mode qui était actif avant.");
}

// Creates a flat list, without expand arrows, that its Qt parent frees. The object name is not
// translated, unlike tab captions and most labels.
QTreeWidget *NewList(QWidget *parent, const char *name, const QStringList &columns)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setRootIsDecorated(false);
    list->setHeaderLabels(columns);
    list->setAlternatingRowColors(true);
    return list;
}

} // namespace

// TAnalogSensorConfigurationPointDialog

TAnalogSensorConfigurationPointDialog::TAnalogSensorConfigurationPointDialog(QWidget *owner,
                                                                             const TAnalogInChannel &channel)
    : QDialog(owner, CloseBoxOnlyFlags), m_channel(channel)
{
    setObjectName(QStringLiteral("AnalogSensorConfigurationPointDialog"));
    setWindowTitle(tr("Point de configuration"));
    const int type = channel.GetSensorType();
    // The two fields get their decimals from different places: the measurement from the sensor
    // type, the readout from the precision chosen for this curve.
    const int precision = channel.AnalogData().GetDecimalPoints();
    txtMeasure = new QDoubleSpinBox(this);
    txtMeasure->setObjectName(QStringLiteral("txtMeasure"));
    txtMeasure->setDecimals(GetSensorTypeDecimals(type));
    txtMeasure->setSingleStep(GetSensorTypeStep(type));
    // The upper limit is the channel's highest raw value expressed in measurement units, so what
    // is typed stays within what the channel can express as raw.
    txtMeasure->setRange(0, channel.RawToMeasurement(channel.GetHighestRaw()));
    txtReadout = new QDoubleSpinBox(this);
    txtReadout->setObjectName(QStringLiteral("txtReadout"));
    txtReadout->setDecimals(precision);
    // One unit of the last shown digit: with a precision of 2 the arrows move by 10^-2 = 0.01,
    // with 0 by 1.
    txtReadout->setSingleStep(std::pow(10.0, -precision));
    // A QDoubleSpinBox starts with the range 0 to 99.99, which would clamp a readout such as -20
    // or 400. The range is therefore opened wide on both sides.
    txtReadout->setRange(-1e9, 1e9);
    lblIncrement = new QLabel(tr("Utilisez des incréments de: ") + FormatGeneralNumber(GetSensorTypeStep(type), 15)
                                  + QStringLiteral(" ") + GetSensorTypeUnit(type),
                              this);
    btnOk = NewResultButton(this, tr("Ok"), QDialog::Accepted, true);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = NewResultButton(this, tr("Annuler"), QDialog::Rejected);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *row = new QHBoxLayout;
    row->addWidget(txtMeasure);
    row->addWidget(new QLabel(GetSensorTypeUnit(type), this));
    row->addWidget(new QLabel(QStringLiteral("="), this));
    row->addWidget(txtReadout);
    row->addWidget(new QLabel(channel.GetUnitCharacter(), this));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(lblIncrement);
    layout->addLayout(NewButtonRow({btnOk, btnCancel}));
    // editingFinished comes on Enter or when the field loses focus, so the value is not rounded
    // while the user is still typing it.
    connect(txtMeasure, &QDoubleSpinBox::editingFinished, this, [this] { txtMeasureExit(); });
}

// Converts the field to the channel's raw units on each call. Callers compare and store points by
// this raw value and do not handle the measurement itself.
int TAnalogSensorConfigurationPointDialog::MeasureValue() const
{
    return m_channel.MeasurementToRaw(txtMeasure->value());
}

void TAnalogSensorConfigurationPointDialog::SetMeasureValue(int raw)
{
    txtMeasure->setValue(m_channel.RawToMeasurement(raw));
}

// Rebuilds the decimal value the user sees at long double precision. With 2 decimals, 21.27 is
// held as a double slightly off; times 100 it rounds to 2127, and 2127 / 100 in long double gives
// 21.27L. Widening the double directly would carry its error into the stored point.
long double TAnalogSensorConfigurationPointDialog::ReadoutValue() const
{
    // The field's text, not its double, so "21.27" is 21.27L.
    const int decimals = txtReadout->decimals();
    return std::nearbyint(static_cast<long double>(txtReadout->value()) * std::pow(10.0L, decimals))
           / std::pow(10.0L, decimals);
}

void TAnalogSensorConfigurationPointDialog::SetReadoutValue(long double value)
{
    // Narrowing to double costs nothing visible: the spin box rounds to its own decimals anyway,
    // and ReadoutValue recovers the long double from them.
    txtReadout->setValue(static_cast<double>(value));
}

// The single step of a spin box governs its arrows only; a typed number can fall between two
// steps. This moves it to a multiple of the sensor type's step, the one named in lblIncrement.
void TAnalogSensorConfigurationPointDialog::txtMeasureExit()
{
    txtMeasure->setValue(RoundToIncrement(txtMeasure->value(), txtMeasure->singleStep()));
}

// TPacketDefaultSleepTimeDialog

TPacketDefaultSleepTimeDialog::TPacketDefaultSleepTimeDialog(QWidget *owner) : QDialog(owner, CloseBoxOnlyFlags)
{
    setObjectName(QStringLiteral("PacketDefaultSleepTimeDialog"));
    setWindowTitle(tr("Temps de sommeil par défaut"));
    txtSleepTime = new QSpinBox(this);
    txtSleepTime->setObjectName(QStringLiteral("txtSleepTime"));
    txtSleepTime->setRange(1, SleepTimeMaximum);
    txtSleepTime->setValue(1);
    auto *hint = new THintImageFrame(this);
    hint->SetHintMessage(SleepTimeHint());
    btnOk = NewResultButton(this, tr("Ok"), QDialog::Accepted, true);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = NewResultButton(this, tr("Annuler"), QDialog::Rejected);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Temps de sommeil par défaut:"), this));
    row->addWidget(txtSleepTime);
    row->addWidget(new QLabel(tr("minute(s)"), this));
    row->addWidget(hint);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(NewButtonRow({btnOk, btnCancel}));
}

int TPacketDefaultSleepTimeDialog::SleepTime() const
{
    return txtSleepTime->value();
}

// The spin box clamps to its range, so a stored sleep time of 0 is shown as 1, and accepting the
// dialog then returns 1.
void TPacketDefaultSleepTimeDialog::SetSleepTime(int minutes)
{
    txtSleepTime->setValue(minutes);
}

// TConfigFormAnalogSensor

TConfigFormAnalogSensor::TConfigFormAnalogSensor(QWidget *owner, TAnalogInChannel *channel)
    : QWidget(owner), m_channel(channel)
{
    // Checked once, before any widget is made, because the handlers, the refresh methods and the
    // destructor use m_channel without testing it.
    if (!m_channel)
        throw Exception(QStringLiteral("An analog sensor editor needs an input"));
    setObjectName(QStringLiteral("ConfigFormAnalogSensor"));
    // The point, offset, sleep time and debug dialogs are run through this callable, so replacing
    // it changes how they are run. Confirmations, messages and the preset file dialogs do not pass
    // through it.
    RunDialog = [](QDialog &dialog) { return ExecModal(dialog); };
    const TDisplayTexts &texts = DisplayTexts();

    pcSensor = new QTabWidget(this);
    pcSensor->setObjectName(QStringLiteral("pcSensor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcSensor);
    // Adds a named page at the end of pcSensor, which becomes its parent, so the order of the
    // calls below is the order of the tabs. The object name is fixed while the caption may be
    // translated.
    auto newSheet = [this](const char *name, const QString &caption) {
        auto *sheet = new QWidget;
        sheet->setObjectName(QLatin1String(name));
        pcSensor->addTab(sheet, caption);
        return sheet;
    };

    // "Etat"
    tsState = newSheet("tsState", tr("Etat"));
    lblCurrentValue = new QLabel(tsState);
    lblCurrentValue->setObjectName(QStringLiteral("lblCurrentValue"));
    QFont big = lblCurrentValue->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    lblCurrentValue->setFont(big);
    lblMeasureValue = new QLabel(tsState);
    lblMeasureValue->setObjectName(QStringLiteral("lblMeasureValue"));
    const QString valueHint = tr("La valeur actuelle mesurée par le capteur.") + QStringLiteral("\n")
                              + tr("La ligne inférieure est la valeur mesurée en mV, Ohm, Hz ou mA selon le type de "
                                   "capteur, avec le décalage (cfr onglet Avancé) entre parenthèses.")
                              + QStringLiteral("\n")
                              + tr("La ligne supérieure est cette mesure (offset inclus) convertie en unités de "
                                   "lecture (par exemple ° C, ppm, ...)");
    lblCurrentValue->setToolTip(valueHint);
    lblMeasureValue->setToolTip(valueHint);
    txtSensorName = new QLineEdit(tsState);
    txtSensorName->setObjectName(QStringLiteral("txtSensorName"));
    txtSensorName->setMaxLength(CaptionLength);
    txtSensorName->setToolTip(tr("Nom du capteur (16 caractères maximum). Celui-ci sera montré, entre autres, sur "
                                 "les pages de capteurs de modules de contrôle de verre avec des écrans oled"));
    auto *stateLayout = new QVBoxLayout(tsState);
    stateLayout->addWidget(lblCurrentValue, 0, Qt::AlignHCenter);
    stateLayout->addWidget(lblMeasureValue, 0, Qt::AlignHCenter);
    auto *nameForm = new QFormLayout;
    nameForm->addRow(tr("Nom:"), txtSensorName);
    stateLayout->addLayout(nameForm);
    stateLayout->addStretch(1);

    // "Données"
    tsData = newSheet("tsData", tr("Données"));
    cbSensorType = new QComboBox(tsData);
    cbSensorType->setObjectName(QStringLiteral("cbSensorType"));
    txtUnitsCharacter = new QLineEdit(tsData);
    txtUnitsCharacter->setObjectName(QStringLiteral("txtUnitsCharacter"));
    txtUnitsCharacter->setMaxLength(TAnalogInChannel::UnitCharacterSize);
    txtUnitsCharacter->setMaximumWidth(80);
    cbDecimalPoints = new QComboBox(tsData);
    cbDecimalPoints->setObjectName(QStringLiteral("cbDecimalPoints"));
    VTP = NewList(tsData, "VTP", {QStringLiteral("Measurement"), QStringLiteral("Readout")});
    // Several points can be selected and removed together, while editing needs exactly one;
    // UpdateActions sets the buttons to match.
    VTP->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VTP->setMaximumWidth(260);
    series = new QLineSeries;
    series->setPointsVisible(true);
    auto *chart = new QChart;
    // The order matters to Qt Charts: the series and both axes must belong to the chart before
    // attachAxis can link them. The chart then owns all three, and the chart view owns the chart,
    // so the members kept here are plain pointers.
    chart->addSeries(series);
    chart->legend()->hide();
    axisLeft = new QValueAxis;
    axisBottom = new QValueAxis;
    chart->addAxis(axisLeft, Qt::AlignLeft);
    chart->addAxis(axisBottom, Qt::AlignBottom);
    series->attachAxis(axisLeft);
    series->attachAxis(axisBottom);
    chartView = new QChartView(chart, tsData);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumSize(320, 220);
    btnAdd = new QPushButton(tr("Ajouter"), tsData);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnRemove = new QPushButton(tr("Supprimer"), tsData);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnEdit = new QPushButton(tr("Modifier"), tsData);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnRemove->setEnabled(false);
    btnEdit->setEnabled(false);
    btnLoadPreset = new QPushButton(tr("Ouvrir fichier de données"), tsData);
    btnLoadPreset->setObjectName(QStringLiteral("btnLoadPreset"));
    btnLoadPreset->setToolTip(tr("Ouvrez un fichier (.tsc) avec le type, l'unité, la précision et les points de "
                                 "données d'un capteur."));
    btnSavePreset = new QPushButton(tr("Sauvgarder fichier de données"), tsData);
    btnSavePreset->setObjectName(QStringLiteral("btnSavePreset"));
    btnSavePreset->setToolTip(tr("Enregistrer le type, l'unité, la précision et les points de données dans un "
                                 "fichier de configuration de capteur Tarnwell (.tsc)"));
    auto *dataTop = new QHBoxLayout;
    dataTop->addWidget(new QLabel(tr("Type:"), tsData));
    dataTop->addWidget(cbSensorType, 1);
    dataTop->addWidget(new QLabel(tr("Unités: "), tsData));
    dataTop->addWidget(txtUnitsCharacter);
    dataTop->addWidget(new QLabel(tr("Précision:"), tsData));
    dataTop->addWidget(cbDecimalPoints);
    auto *dataMiddle = new QHBoxLayout;
    dataMiddle->addWidget(VTP);
    dataMiddle->addWidget(chartView, 1);
    auto *dataButtons = new QHBoxLayout;
    dataButtons->addWidget(btnAdd);
    dataButtons->addWidget(btnRemove);
    dataButtons->addWidget(btnEdit);
    dataButtons->addStretch(1);
    dataButtons->addWidget(btnLoadPreset);
    dataButtons->addWidget(btnSavePreset);
    auto *dataLayout = new QVBoxLayout(tsData);
    dataLayout->addLayout(dataTop);
    dataLayout->addLayout(dataMiddle, 1);
    dataLayout->addLayout(dataButtons);

    // "Modes"
    tsModes = newSheet("tsModes", tr("Modes"));
    lblCurrentMode = new QLabel(tsModes);
    lblCurrentMode->setObjectName(QStringLiteral("lblCurrentMode"));
    auto *modesGrid = new QGridLayout;
    modesGrid->addWidget(new QLabel(tr("Mode actif actuel:"), tsModes), 0, 0);
    modesGrid->addWidget(lblCurrentMode, 0, 1, 1, 3);
    // Modes count from 0 in the arrays and in the channel calls, but from 1 in labels and object
    // names: index 0 is "Mode 1" and txtMode1. The grid row is m + 1 because row 0 shows the
    // active mode.
    for (int m = 0; m < TAnalogInChannel::ModeCount; ++m) {
        txtMode[m] = new QDoubleSpinBox(tsModes);
        txtMode[m]->setObjectName(QStringLiteral("txtMode%1").arg(m + 1));
        lblModeUnit[m] = new QLabel(tsModes);
        txtNameMode[m] = new QLineEdit(tsModes);
        txtNameMode[m]->setObjectName(QStringLiteral("txtNameMode%1").arg(m + 1));
        txtNameMode[m]->setMaxLength(CaptionLength);
        modesGrid->addWidget(new QLabel(tr("Mode %1:").arg(m + 1), tsModes), m + 1, 0);
        modesGrid->addWidget(txtMode[m], m + 1, 1);
        modesGrid->addWidget(lblModeUnit[m], m + 1, 2);
        modesGrid->addWidget(txtNameMode[m], m + 1, 3);
    }
    lblSleepTime = new QLabel(tsModes);
    lblSleepTime->setObjectName(QStringLiteral("lblSleepTime"));
    btnChangeDefaultSleepTime = new QPushButton(tr("Modifier"), tsModes);
    btnChangeDefaultSleepTime->setObjectName(QStringLiteral("btnChangeDefaultSleepTime"));
    hintSleepTime = new THintImageFrame(tsModes);
    auto *sleepRow = new QHBoxLayout;
    sleepRow->addWidget(new QLabel(tr("Temps de sommeil par défaut:"), tsModes));
    sleepRow->addWidget(lblSleepTime);
    sleepRow->addWidget(new QLabel(tr("minute(s)"), tsModes));
    sleepRow->addWidget(btnChangeDefaultSleepTime);
    sleepRow->addWidget(hintSleepTime);
    sleepRow->addStretch(1);
    auto *modesInfo = new QLabel(
        tr("Un capteur peut être mis dans un des 4 modes par une action ou une étape de programme. Chaque mode a un "
           "seuil correspondant.")
            + QStringLiteral("\n")
            + tr("Ces seuils peuvent être utilisés pour des alertes. Par défaut, le mode actif est mode 1.")
            + QStringLiteral("\n\n")
            + tr("Exemple: mettez les seuils d'un capteur de température à 21°C pour mode 1 et 15°C pour mode 2.")
            + QStringLiteral("\n")
            + tr("Utilisez des étapes de programme pour mettre le capteur, seulement en mode 1 le matin, et, "
                 "seulement en mode 2 la nuit.")
            + QStringLiteral("\n")
            + tr("Configurez une alerte pour que celle-ci soit activée quand la température baisse en dessous du "
                 "seuil du mode actif.")
            + QStringLiteral("\n")
            + tr("Résultat: pendant la journée l'alerte sera activée en dessous de 21°C, la nuit en dessous de 15°C."),
        tsModes);
    modesInfo->setWordWrap(true);
    auto *modesLayout = new QVBoxLayout(tsModes);
    modesLayout->addLayout(modesGrid);
    modesLayout->addLayout(sleepRow);
    modesLayout->addWidget(modesInfo);
    modesLayout->addStretch(1);

    // "Avancé"
    tsAdvanced = newSheet("tsAdvanced", tr("Avancé"));
    grpCalibration = new QGroupBox(tr("Décalage d'étallonage"), tsAdvanced);
    grpCalibration->setObjectName(QStringLiteral("grpCalibration"));
    lblOffset = new QLabel(grpCalibration);
    lblOffset->setObjectName(QStringLiteral("lblOffset"));
    btnOffset = new QPushButton(tr("Saisir"), grpCalibration);
    btnOffset->setObjectName(QStringLiteral("btnOffset"));
    hintOffset = new THintImageFrame(grpCalibration);
    auto *calibrationRow = new QHBoxLayout(grpCalibration);
    calibrationRow->addWidget(new QLabel(tr("Décalage actuel:"), grpCalibration));
    calibrationRow->addWidget(lblOffset);
    calibrationRow->addWidget(btnOffset);
    calibrationRow->addWidget(hintOffset);
    calibrationRow->addStretch(1);
    auto *advancedLayout = new QVBoxLayout(tsAdvanced);
    advancedLayout->addWidget(grpCalibration);
    AutoSendFrame = new TAutoSendFrame(tsAdvanced);
    advancedLayout->addStretch(1);

    // Developer tabs.
    tsConfigurationPoints = newSheet("tsConfigurationPoints", QStringLiteral("Configuration points"));
    VTConfigurationPoints = NewList(tsConfigurationPoints, "VTConfigurationPoints",
                                    {QStringLiteral("n"), QStringLiteral("Limite"), QStringLiteral("Start"),
                                     QStringLiteral("Factor"), QStringLiteral("Divisor")});
    btnDebugAnalog = new QPushButton(QStringLiteral("Debug"), tsConfigurationPoints);
    btnDebugAnalog->setObjectName(QStringLiteral("btnDebugAnalog"));
    auto *pointsLayout = new QVBoxLayout(tsConfigurationPoints);
    pointsLayout->addWidget(VTConfigurationPoints, 1);
    pointsLayout->addWidget(btnDebugAnalog, 0, Qt::AlignLeft);
    tsCalibrationSettings = newSheet("tsCalibrationSettings", QStringLiteral("Calibration settings"));
    VTCalibrationSettings =
        NewList(tsCalibrationSettings, "VTCalibrationSettings",
                {QStringLiteral("Index"), QStringLiteral("Name"), QStringLiteral("Received"), QStringLiteral("Value")});
    // Triggers work on whole rows, so columns other than the value can be opened for editing too;
    // VTCalibrationSettingsNewText puts those back.
    VTCalibrationSettings->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::SelectedClicked);
    btnReadCalib = new QPushButton(QStringLiteral("Read"), tsCalibrationSettings);
    btnReadCalib->setObjectName(QStringLiteral("btnReadCalib"));
    btnWrite = new QPushButton(QStringLiteral("Write"), tsCalibrationSettings);
    btnWrite->setObjectName(QStringLiteral("btnWrite"));
    auto *calibrationLayout = new QVBoxLayout(tsCalibrationSettings);
    calibrationLayout->addWidget(VTCalibrationSettings, 1);
    auto *calibrationButtons = new QHBoxLayout;
    calibrationButtons->addWidget(btnReadCalib);
    calibrationButtons->addWidget(btnWrite);
    calibrationButtons->addStretch(1);
    calibrationLayout->addLayout(calibrationButtons);

    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate->setInterval(ReadoutPollMs);

    // Wiring; every handler reports its own failures.
    auto guarded = [this](void (TConfigFormAnalogSensor::*handler)()) {
        return [this, handler] { ReportExceptions([this, handler] { (this->*handler)(); }); };
    };
    // Like guarded, but silent while controls are being filled. The combo boxes need it, as
    // currentIndexChanged is also emitted when code clears or fills them; without it, loading
    // would run the handlers that clear or round the curve.
    auto unlessLoading = [this](void (TConfigFormAnalogSensor::*handler)()) {
        return [this, handler] {
            if (m_loading == 0)
                ReportExceptions([this, handler] { (this->*handler)(); });
        };
    };
    connect(txtSensorName, &QLineEdit::textEdited, this, unlessLoading(&TConfigFormAnalogSensor::txtSensorNameChange));
    connect(txtUnitsCharacter, &QLineEdit::textEdited, this,
            unlessLoading(&TConfigFormAnalogSensor::txtUnitsCharacterChange));
    connect(cbSensorType, &QComboBox::currentIndexChanged, this,
            unlessLoading(&TConfigFormAnalogSensor::cbSensorTypeChange));
    connect(cbDecimalPoints, &QComboBox::currentIndexChanged, this,
            unlessLoading(&TConfigFormAnalogSensor::cbDecimalPointsChange));
    connect(btnAdd, &QPushButton::clicked, this, guarded(&TConfigFormAnalogSensor::btnAddClick));
    connect(btnEdit, &QPushButton::clicked, this, guarded(&TConfigFormAnalogSensor::btnEditClick));
    connect(btnRemove, &QPushButton::clicked, this, guarded(&TConfigFormAnalogSensor::btnRemoveClick));
    connect(btnLoadPreset, &QPushButton::clicked, this, guarded(&TConfigFormAnalogSensor::btnLoadPresetClick));
    connect(btnSavePreset, &QPushButton::clicked, this, guarded(&TConfigFormAnalogSensor::btnSavePresetClick));
    connect(btnOffset, &QPushButton::clicked, this, guarded(&TConfigFormAnalogSensor::btnOffsetClick));
    connect(btnChangeDefaultSleepTime, &QPushButton::clicked, this,
            guarded(&TConfigFormAnalogSensor::btnChangeDefaultSleepTimeClick));
    connect(btnDebugAnalog, &QPushButton::clicked, this, guarded(&TConfigFormAnalogSensor::btnDebugAnalogClick));
    connect(btnReadCalib, &QPushButton::clicked, this, guarded(&TConfigFormAnalogSensor::btnReadCalibClick));
    connect(btnWrite, &QPushButton::clicked, this, guarded(&TConfigFormAnalogSensor::btnWriteClick));
    // A changed selection only affects which buttons are enabled, so this skips the wrapper and
    // calls UpdateActions directly.
    connect(VTP, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    // The signal's item and column are dropped. The handler works from the selection, as the
    // button does, so it does nothing unless exactly one row is selected.
    connect(VTP, &QTreeWidget::itemDoubleClicked, this, guarded(&TConfigFormAnalogSensor::btnEditClick));
    // itemChanged reports every change of an item, including those made by
    // RefreshCalibrationSettings, hence the m_loading test.
    connect(VTCalibrationSettings, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (m_loading == 0)
            ReportExceptions([this, item, column] { VTCalibrationSettingsNewText(item, column); });
    });
    for (int m = 0; m < TAnalogInChannel::ModeCount; ++m) {
        // Uses editingFinished, not valueChanged: the handler can show warnings and write the
        // threshold, which should happen once per finished edit and not at each keystroke. The
        // index m is captured by value, so each field keeps its own mode.
        connect(txtMode[m], &QDoubleSpinBox::editingFinished, this, [this, m] {
            if (m_loading == 0)
                ReportExceptions([this, m] { txtModeExit(m); });
        });
        connect(txtNameMode[m], &QLineEdit::textEdited, this, [this, m] {
            if (m_loading == 0)
                ReportExceptions([this, m] { txtNameModeChange(m); });
        });
    }
    connect(tmrUpdate, &QTimer::timeout, this, guarded(&TConfigFormAnalogSensor::tmrUpdateTimer));

    // Create, in its order.
    AutoSendFrame->BindChannel(m_channel);
    // A change in the channel refreshes the status, the auto-send frame and the calibration table,
    // but does not reload the name, unit or threshold fields, so a notification cannot overwrite
    // what the user is typing there. The callback is set before the link is added, so no
    // notification finds it empty.
    m_link.OnChange = [this](TChannel *) { ReportExceptions([this] { RefreshStatus(); }); };
    m_channel->AddLink(&m_link);
    hintSleepTime->SetHintMessage(SleepTimeHint());
    hintOffset->SetHintMessage(tr("Utilisez ceci pour calibrer le capteur. La valeur de décalage peut être saisie en "
                                  "unités mesurées (mV, mA, Hz ou Ohm) ou en unités affichées (par ex. ° C, ppm, ...)"));
    LoadSensor();
    pcSensor->setCurrentIndex(0);
    RefreshCalibrationSettings();
    (void)texts;
    tmrUpdate->start();
}

// The link's callback captures this widget, so it has to leave the channel before the widget goes.
// The channel must therefore still exist when the editor is destroyed.
TConfigFormAnalogSensor::~TConfigFormAnalogSensor()
{
    m_channel->RemoveLink(&m_link);
}

// A channel without a module, or a module without a Brindo, counts as offline. RefreshStatus, the
// offset button and the poll timer all rely on this test.
bool TConfigFormAnalogSensor::Online() const
{
    const TModule *module = m_channel->GetParent();
    return module && module->GetBrindo() && module->GetBrindo()->GetOnline();
}

// Reloads the whole editor from the channel. It runs at construction, after a change of sensor
// type, after a preset load and after the offset dialog, and may be called again at any time
// because the lists are cleared first.
void TConfigFormAnalogSensor::LoadSensor()
{
    // A counter and not a flag, because LoadThresholds and RefreshCalibrationSettings raise it
    // again from inside this method. With a flag, the first of them to finish would let signals
    // through while the rest is still loading.
    ++m_loading;
    // Lowers the counter on every way out, including an exception from a refresh below. A counter
    // left raised would make the editor ignore most edits from then on.
    struct TDone
    {
        int &Count;
        ~TDone() { --Count; }
    } done{m_loading};
    TAnalogInChannel &channel = *m_channel;
    TAnalogData &curve = channel.AnalogData();
    const TDisplayTexts &texts = DisplayTexts();

    cbSensorType->clear();
    cbSensorType->addItems(texts.AnalogSensorTypeNames);
    // A type beyond the known names gives index -1, an empty selection, and not the name of some
    // other type.
    cbSensorType->setCurrentIndex(channel.GetSensorType() < cbSensorType->count() ? channel.GetSensorType() : -1);
    cbDecimalPoints->clear();
    const QString separator = QLocale().decimalPoint();
    // The position in this list is the number of decimals: index 2 is "0.00", or "0,00" where the
    // locale uses a comma. cbDecimalPointsChange depends on this, so entries cannot be reordered.
    cbDecimalPoints->addItems({QStringLiteral("0"), QStringLiteral("0") + separator + QStringLiteral("0"),
                               QStringLiteral("0") + separator + QStringLiteral("00"),
                               QStringLiteral("0") + separator + QStringLiteral("000")});
    txtSensorName->setText(channel.GetCaption());
    txtUnitsCharacter->setText(channel.GetUnitCharacter());
    cbDecimalPoints->setCurrentIndex(curve.GetDecimalPoints() < 4 ? curve.GetDecimalPoints() : -1);

    // The sign shown is the reverse of the stored one: an offset of -20 reads "+ " followed by the
    // measurement for 20, and an offset of 20 reads "- " with the same text. Zero takes the "- "
    // branch.
    const int offset = curve.GetCalibrationOffset();
    lblOffset->setText(offset < 0 ? QStringLiteral("+ ") + FormatAnalogMeasurement(channel, -offset)
                                  : QStringLiteral("- ") + FormatAnalogMeasurement(channel, offset));
    // Filled before RefreshStatus below, because RefreshCurrentMode takes the name of the active
    // mode from these fields and not from the channel.
    for (int m = 0; m < TAnalogInChannel::ModeCount; ++m)
        txtNameMode[m]->setText(channel.GetNameMode(m));
    RefreshPoints();
    RefreshChart();
    // Both developer tabs stay hidden when there are no application settings. Hiding keeps the
    // pages and their widgets alive, so the refresh methods can fill them without checking.
    const bool configPoints = ApplicationSettings && ApplicationSettings->Debug().GetShowConfigPoints();
    const bool calibration = ApplicationSettings && ApplicationSettings->Debug().GetShowCalibrationSettings();
    pcSensor->setTabVisible(pcSensor->indexOf(tsConfigurationPoints), configPoints);
    pcSensor->setTabVisible(pcSensor->indexOf(tsCalibrationSettings), calibration);
    lblSleepTime->setText(QString::number(channel.GetSleepTime()));

    LoadThresholds();
    RefreshStatus();
    UpdateActions();
}

// Shows the mode thresholds, which the channel holds as raw values, in readout units. Any change
// of the curve changes that conversion, so RefreshChart calls this too.
void TConfigFormAnalogSensor::LoadThresholds()
{
    ++m_loading;
    const TAnalogInChannel &channel = *m_channel;
    const TAnalogData &curve = channel.AnalogData();
    // Fewer than two points do not define a line to convert with. In that case the fields keep
    // what they showed, and UpdateActions disables the sheet when the channel is not configured.
    if (channel.GetIsConfigured() && curve.XYPoints().GetCount() >= 2) {
        const int precision = curve.GetDecimalPoints();
        const double lowest = static_cast<double>(curve.GetLowestReadout());
        const double highest = static_cast<double>(curve.GetHighestReadout());
        for (int m = 0; m < TAnalogInChannel::ModeCount; ++m) {
            lblModeUnit[m]->setText(channel.GetUnitCharacter());
            // Decimals come first because a QDoubleSpinBox rounds its range and value to them. Set
            // later, a bound of 12.75 would already have been cut to the old precision.
            txtMode[m]->setDecimals(precision);
            txtMode[m]->setSingleStep(std::pow(10.0, -precision));
            // On a falling curve the readout at one end can be the larger where the smaller is
            // expected. Ordering the two keeps the range valid: 80 and -20 give -20 to 80.
            txtMode[m]->setRange(std::min(lowest, highest), std::max(lowest, highest));
            txtMode[m]->setValue(static_cast<double>(curve.RawToValue(channel.GetMode(m), 0)));
            // Read back from the field, after its rounding and clamping, so that txtModeExit can
            // recognise an untouched field by plain equality.
            m_shownModeValues[static_cast<size_t>(m)] = txtMode[m]->value();
        }
    }
    --m_loading;
}

// Shows the live reading by the first case that applies: offline, configured, or not configured.
// It runs for each change notification, so it touches only labels, the auto-send frame and the
// calibration table.
void TConfigFormAnalogSensor::RefreshStatus()
{
    TAnalogInChannel &channel = *m_channel;
    const int current = channel.GetCurrentValue();
    const int offset = channel.AnalogData().GetCalibrationOffset();
    if (!Online()) {
        lblCurrentValue->setText(tr("Veuillez connecter afin de montrer l'état"));
        lblMeasureValue->clear();
    } else if (channel.GetIsConfigured()) {
        if (!channel.HasCurrentValue()) {
            // Nothing to convert (nor to call a short or open circuit) before
            // the input reported its reading.
            lblCurrentValue->setText(NotReportedText());
            lblMeasureValue->setText(NotReportedText());
        } else if (channel.GetSensorType() == PeriodType && current == ShortCircuit) {
            lblCurrentValue->setText(tr("Court-circuit"));
        } else if (channel.GetSensorType() == PeriodType && current == OpenCircuit) {
            lblCurrentValue->setText(tr("Circuit ouvert"));
        } else {
            // The upper line is the readout with the offset taken into account. The lower one is
            // the measurement for the current raw value, with the offset in brackets and the same
            // reversed sign as in LoadSensor.
            lblCurrentValue->setText(FormatAnalogReadout(channel, current, offset));
            lblMeasureValue->setText(FormatAnalogMeasurement(channel, current)
                                     + (offset < 0 ? QStringLiteral(" (+ ") + FormatAnalogMeasurement(channel, -offset)
                                                   : QStringLiteral(" (- ") + FormatAnalogMeasurement(channel, offset))
                                     + QStringLiteral(")"));
        }
    } else {
        lblCurrentValue->setText(tr("Capteur non configuré"));
        // Without a configured curve there is nothing to convert with, so the bare raw number is
        // shown; FormatReading is told whether a value has been reported at all.
        lblMeasureValue->setText(QStringLiteral("Raw value: ") +
                                 FormatReading(channel.HasCurrentValue(), current,
                                               [](int raw) { return QString::number(raw); }));
    }
    RefreshCurrentMode();
    AutoSendFrame->ModuleChanged(m_channel);
    RefreshCalibrationSettings();
}

// The mode from the channel counts from 0 and indexes txtNameMode directly, so it must be below
// ModeCount. Mode 0 with the name "Jour" reads "Mode 1 (Jour)". Taking the name from the field
// makes it follow the typing.
void TConfigFormAnalogSensor::RefreshCurrentMode()
{
    const int mode = m_channel->GetSensorMode();
    lblCurrentMode->setText(tr("Mode %1").arg(mode + 1) + QStringLiteral(" (") + txtNameMode[mode]->text()
                            + QStringLiteral(")"));
}

// Rebuilds both curve tables. Clearing them also drops the selection, so the buttons are updated
// at the end.
void TConfigFormAnalogSensor::RefreshPoints()
{
    const TAnalogInChannel &channel = *m_channel;
    const TAnalogData &curve = channel.AnalogData();
    VTP->clear();
    for (int i = 0; i < curve.XYPoints().GetCount(); ++i) {
        const TAnalogXYPoint *point = curve.XYPoints().GetItem(i);
        auto *item = new QTreeWidgetItem(VTP);
        item->setText(0, FormatAnalogMeasurement(channel, point->Raw));
        item->setText(1, FormatFixedNumber(static_cast<double>(point->Value), curve.GetDecimalPoints()) + channel.GetUnitCharacter());
        // The point's index in the curve, which btnEditClick and btnRemoveClick read back. It is
        // valid only until the points change, so each change must be followed by a rebuild.
        item->setData(0, Qt::UserRole, i);
    }
    VTConfigurationPoints->clear();
    // These rows are calculated from the points and are for display only. The last three columns
    // show Offset, Slope and Exponent exactly as stored, whatever their headings.
    for (int i = 0; i < curve.ConfigurationPoints().GetCount(); ++i) {
        const TAnalogSensorConfigurationPoint &point = curve.ConfigurationPoints().GetItem(i);
        auto *item = new QTreeWidgetItem(VTConfigurationPoints);
        item->setText(0, QString::number(i + 1));
        item->setText(1, QString::number(point.RawBound));
        item->setText(2, QString::number(point.Offset));
        item->setText(3, QString::number(point.Slope));
        item->setText(4, QString::number(point.Exponent));
    }
    UpdateActions();
}

// Draws the points with the measurement on the bottom axis and the readout on the left one, then
// fits both axes to them.
void TConfigFormAnalogSensor::RefreshChart()
{
    // The thresholds follow the curve's range and decimals.
    LoadThresholds();
    const TAnalogInChannel &channel = *m_channel;
    const TAnalogXYPoints &points = channel.AnalogData().XYPoints();
    series->clear();
    axisLeft->setTitleText(channel.GetUnitCharacter());
    axisBottom->setTitleText(GetSensorTypeUnit(channel.GetSensorType()));
    // Range used for an empty curve, so the axes still have a width.
    double minX = 0, maxX = 1, minY = 0, maxY = 1;
    for (int i = 0; i < points.GetCount(); ++i) {
        const double x = channel.RawToMeasurement(points.GetItem(i)->Raw);
        const double y = static_cast<double>(points.GetItem(i)->Value);
        series->append(x, y);
        // The first point replaces the default range. Otherwise points from 4 to 20 would give an
        // axis from 0 to 20, because the default 0 would survive std::min.
        if (i == 0) {
            minX = maxX = x;
            minY = maxY = y;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // A single point, or points that share one value, would give an axis of no width. One point at
    // 5 gets an axis from 5 to 6 before rounding.
    if (maxX <= minX)
        maxX = minX + 1;
    if (maxY <= minY)
        maxY = minY + 1;
    axisBottom->setRange(minX, maxX);
    axisLeft->setRange(minY, maxY);
    // Has to follow setRange: it widens the range just set to round tick values.
    axisLeft->applyNiceNumbers();
    axisBottom->applyNiceNumbers();
}

// Rows are created once and then updated in place. That keeps selection and scroll position
// through frequent refreshes, and it matters for VTCalibrationSettingsNewText, which calls this
// while the changed item is still emitting its signal; clearing the list there would delete that
// item under Qt.
void TConfigFormAnalogSensor::RefreshCalibrationSettings()
{
    // Setting flags and texts emits itemChanged, which would otherwise be handled as an edit and
    // lead back here.
    ++m_loading;
    const bool rebuild = VTCalibrationSettings->topLevelItemCount() != TAnalogInChannel::CalibrationWordCount;
    if (rebuild)
        VTCalibrationSettings->clear();
    for (int i = 0; i < TAnalogInChannel::CalibrationWordCount; ++i) {
        QTreeWidgetItem *item = rebuild ? new QTreeWidgetItem(VTCalibrationSettings)
                                        : VTCalibrationSettings->topLevelItem(i);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setText(0, QString::number(i));
        item->setText(1, QLatin1String(CalibrationRowNames[i]));
        item->setText(2, m_channel->GetCalibrationDataRecv(i) ? QStringLiteral("True") : QStringLiteral("False"));
        item->setText(3, QString::number(m_channel->GetCalibrationData(i)));
    }
    --m_loading;
}

// Reads the selection and the channel afresh, so it can be called at any moment. The "Modes" page
// and the offset group need a configured channel, as both convert between raw and readable values.
void TConfigFormAnalogSensor::UpdateActions()
{
    const int selected = static_cast<int>(VTP->selectedItems().size());
    btnRemove->setEnabled(selected > 0);
    btnEdit->setEnabled(selected == 1);
    const bool configured = m_channel->GetIsConfigured();
    tsModes->setEnabled(configured);
    grpCalibration->setEnabled(configured);
}

// Renames the tab of the surrounding page control while the user types. It climbs from this widget
// and stops at the first page control that holds one of its ancestors, or the widget itself, as a
// page; an editor placed outside any page control changes nothing.
void TConfigFormAnalogSensor::UpdateTabCaption()
{
    // The sheet this editor fills and the page control that holds it.
    for (QWidget *child = this; child && child->parentWidget(); child = child->parentWidget()) {
        // QTabWidget keeps its pages in an inner stacked widget, so the page control is the page's
        // grandparent and not its parent.
        QWidget *stack = child->parentWidget();
        auto *pages = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (pages && pages != pcSensor && pages->indexOf(child) >= 0) {
            pages->setTabText(pages->indexOf(child), m_channel->GetCaption());
            return;
        }
    }
}

// Runs for each typed character and stores the name at once, so the channel already has it when
// the tab caption is read from it.
void TConfigFormAnalogSensor::txtSensorNameChange()
{
    m_channel->SetCaption(txtSensorName->text());
    UpdateTabCaption();
}

void TConfigFormAnalogSensor::txtUnitsCharacterChange()
{
    m_channel->SetUnitCharacter(txtUnitsCharacter->text());
    // The unit is read back from the channel, not from the field, so the axis, the lists and the
    // mode labels show what the channel actually kept.
    axisLeft->setTitleText(m_channel->GetUnitCharacter());
    RefreshPoints();
    for (QLabel *label : lblModeUnit)
        label->setText(m_channel->GetUnitCharacter());
}

// A change of type discards the curve, because its points are raw values of the old type. The user
// is asked only when there are points to lose; a refusal puts the old type back in the list.
void TConfigFormAnalogSensor::cbSensorTypeChange()
{
    const int chosen = cbSensorType->currentIndex();
    // Covers both an empty selection and picking the current type again, which must not clear the
    // curve.
    if (chosen < 0 || chosen == m_channel->GetSensorType())
        return;
    if (m_channel->AnalogData().XYPoints().GetCount() > 0
        && AskWarningConfirmation(
               tr("Voulez-vous réinitialiser le type de capteur? Cela effacera les points de données"))
               != mrYes) {
        ++m_loading;
        cbSensorType->setCurrentIndex(m_channel->GetSensorType());
        --m_loading;
        return;
    }
    m_channel->AnalogData().Clear();
    // The list position is used as the TSensorType value, so the names in AnalogSensorTypeNames
    // must stay in the order of that enumeration.
    m_channel->SetSensorType(static_cast<TSensorType>(chosen));
    m_channel->SendSensorType();
    LoadSensor();
}

// Going to fewer decimals loses digits, so it asks first and rounds the stored points; going to
// more decimals leaves the values as they are. Both then recalculate the configuration points and
// redraw.
void TConfigFormAnalogSensor::cbDecimalPointsChange()
{
    const int chosen = cbDecimalPoints->currentIndex();
    TAnalogData &curve = m_channel->AnalogData();
    if (chosen < 0)
        return;
    if (chosen < curve.GetDecimalPoints()) {
        if (AskWarningConfirmation(
                tr("Changer le nombre de chiffres après la virgule? Cela réduira la précision de la lecture"))
            != mrYes) {
            ++m_loading;
            cbDecimalPoints->setCurrentIndex(curve.GetDecimalPoints());
            --m_loading;
            return;
        }
        // Number of steps in one unit: 10 for one decimal, 1 for none. The points are rounded in
        // place, and as their raw values do not change, neither does their order.
        const long double steps = std::pow(10.0L, chosen);
        for (int i = 0; i < curve.XYPoints().GetCount(); ++i) {
            TAnalogXYPoint *point = curve.XYPoints().GetItem(i);
            point->Value = RoundToStep(point->Value, steps);
        }
    }
    // Set after the rounding, since the comparison above needs the old precision, and before the
    // recalculation and the refreshes, which should see the new one.
    curve.SetDecimalPoints(chosen);
    curve.CalculateConfigurationPoints();
    RefreshPoints();
    RefreshChart();
}

// Keeps raw values unique in the curve. True means that raw is free to use, either because no
// other point had it or because the user agreed to remove that point; false means the caller must
// stop. The caller has to copy the old point beforehand if it may need to put it back. The except
// argument is the point being edited, which may keep its own raw value.
bool TConfigFormAnalogSensor::ReplaceExistingPoint(int raw, const void *except)
{
    TAnalogXYPoints &points = m_channel->AnalogData().XYPoints();
    for (int i = 0; i < points.GetCount(); ++i) {
        TAnalogXYPoint *point = points.GetItem(i);
        if (point == except || point->Raw != raw)
            continue;
        if (AskWarningConfirmation(tr("Un point de configuration avec cette valeur de mesure (%1) existe déjà, "
                                      "voulez-vous remplacer celui-ci?")
                                       .arg(FormatAnalogMeasurement(*m_channel, raw)))
            != mrYes)
            return false;
        points.Remove(point);
        // Returning at once is needed as well as sufficient: the removal shifts the indices this
        // loop runs on, and at most one other point can have the same raw value.
        return true;
    }
    return true;
}

void TConfigFormAnalogSensor::btnAddClick()
{
    TAnalogData &curve = m_channel->AnalogData();
    // The limit is on the calculated configuration points, not on the points in the list, and it
    // is tested before the dialog so the user does not type values for nothing.
    if (curve.ConfigurationPoints().GetCount() >= curve.ConfigurationPoints().GetCapacity()) {
        ShowErrorMessage(tr("La quantité maximale de points de configuration a été atteinte, impossible d'en ajouter."));
        return;
    }
    TAnalogSensorConfigurationPointDialog dialog(this, *m_channel);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    const int raw = dialog.MeasureValue();
    const long double value = dialog.ReadoutValue();
    // A replaced point comes back when the new one does not fit the curve.
    std::optional<TAnalogXYPoint> replaced;
    // Copied before the question below, because agreeing to it removes the point from the curve.
    for (int i = 0; i < curve.XYPoints().GetCount(); ++i)
        if (curve.XYPoints().GetItem(i)->Raw == raw)
            replaced = *curve.XYPoints().GetItem(i);
    if (!ReplaceExistingPoint(raw, nullptr))
        return;
    try {
        curve.AddXYPoint(raw, value);
    } catch (...) {
        // Puts the removed point back, redraws, then rethrows so that the guarded wrapper reports
        // the failure. The redraw is needed here too, because the rows must match the points even
        // after a failed attempt.
        if (replaced)
            curve.AddXYPoint(replaced->Raw, replaced->Value);
        RefreshPoints();
        RefreshChart();
        throw;
    }
    RefreshPoints();
    RefreshChart();
    UpdateActions();
}

// Works as a removal followed by an insertion. Changing the raw value in place could leave the
// points out of order, for example when 100 becomes 900 in a curve that also holds 500.
void TConfigFormAnalogSensor::btnEditClick()
{
    const QList<QTreeWidgetItem *> selected = VTP->selectedItems();
    if (selected.size() != 1)
        return;
    TAnalogData &curve = m_channel->AnalogData();
    const int index = selected.front()->data(0, Qt::UserRole).toInt();
    TAnalogXYPoint *point = curve.XYPoints().GetItem(index);
    TAnalogSensorConfigurationPointDialog dialog(this, *m_channel);
    dialog.SetMeasureValue(point->Raw);
    dialog.SetReadoutValue(point->Value);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    const int raw = dialog.MeasureValue();
    const long double value = dialog.ReadoutValue();
    // Both this point and one it may replace are kept as copies, because the originals belong to
    // the list and must not be used once removed from it.
    const TAnalogXYPoint old = *point;
    std::optional<TAnalogXYPoint> replaced;
    for (int i = 0; i < curve.XYPoints().GetCount(); ++i)
        if (curve.XYPoints().GetItem(i) != point && curve.XYPoints().GetItem(i)->Raw == raw)
            replaced = *curve.XYPoints().GetItem(i);
    if (!ReplaceExistingPoint(raw, point))
        return;
    // The edited point goes back in at its place in raw order.
    curve.XYPoints().Remove(point);
    try {
        curve.AddXYPoint(raw, value);
        // True when the edited point is the only one in the curve; the configuration points are
        // then recalculated explicitly.
        if (curve.XYPoints().GetCount() < 2)
            curve.CalculateConfigurationPoints();
    } catch (...) {
        // The rollback adds the points directly and not through AddXYPoint, the call that can
        // refuse a point, and recalculates once when the old set is complete again.
        curve.XYPoints().Add(std::make_unique<TAnalogXYPoint>(old));
        if (replaced)
            curve.XYPoints().Add(std::make_unique<TAnalogXYPoint>(*replaced));
        curve.CalculateConfigurationPoints();
        RefreshPoints();
        RefreshChart();
        throw;
    }
    RefreshPoints();
    RefreshChart();
}

void TConfigFormAnalogSensor::btnRemoveClick()
{
    const QList<QTreeWidgetItem *> selected = VTP->selectedItems();
    if (selected.isEmpty())
        return;
    if (AskConfirmation(tr("Voulez-vous effacer le point de données?")) != mrYes)
        return;
    TAnalogData &curve = m_channel->AnalogData();
    // Rows are turned into pointers before anything is removed, because each removal shifts the
    // indices after it. Removing rows 1 and 2 by index would, once row 1 is gone, take the point
    // that was in row 3.
    std::vector<const TAnalogXYPoint *> doomed;
    for (QTreeWidgetItem *item : selected)
        doomed.push_back(curve.XYPoints().GetItem(item->data(0, Qt::UserRole).toInt()));
    for (const TAnalogXYPoint *point : doomed)
        curve.XYPoints().Remove(point);
    curve.CalculateConfigurationPoints();
    RefreshPoints();
    RefreshChart();
}

void TConfigFormAnalogSensor::btnLoadPresetClick()
{
    try {
        TAnalogPresetFile::LoadWithDialog(*m_channel);
    } catch (...) {
        // A failed load may have changed part of the channel already, so the controls are reloaded
        // to show what it now holds before the error goes on to be reported.
        LoadSensor();
        throw;
    }
    LoadSensor();
    // LoadSensor fills only this editor, so the caption of the surrounding tab is updated
    // separately.
    UpdateTabCaption();
}

void TConfigFormAnalogSensor::btnSavePresetClick()
{
    TAnalogPresetFile::SaveWithDialog(*m_channel);
}

// Needs a connection, as calibration works with the live sensor. The accepted offset is stored in
// the curve here, and the message tells the user that a synchronisation is still needed to apply
// it.
void TConfigFormAnalogSensor::btnOffsetClick()
{
    if (!Online()) {
        ShowErrorMessage(tr("Tarnwell doit être connecté au bus pour calibrer le capteur"));
        return;
    }
    {
        TAnalogSensorCalibrationForm dialog(this, *m_channel);
        if (RunDialog(dialog) == QDialog::Accepted) {
            ShowWarningMessage(tr("Pour appliquer l'étallonage il est nécessaire de synchroniser"));
            m_channel->AnalogData().SetCalibrationOffset(dialog.Offset());
        }
    }
    LoadSensor();
}

void TConfigFormAnalogSensor::btnChangeDefaultSleepTimeClick()
{
    TPacketDefaultSleepTimeDialog dialog(this);
    dialog.SetSleepTime(m_channel->GetSleepTime());
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    // Stored, then sent, then shown from the channel and not from the dialog, so the label gives
    // the value the channel holds.
    m_channel->SetSleepTime(dialog.SleepTime());
    m_channel->SendSleepTime();
    lblSleepTime->setText(QString::number(m_channel->GetSleepTime()));
}

void TConfigFormAnalogSensor::btnDebugAnalogClick()
{
    TAnalogDebugDialog dialog(this, *m_channel);
    RunDialog(dialog);
}

void TConfigFormAnalogSensor::btnReadCalibClick()
{
    // Only asks for the data; the table is not touched here. It is redrawn by the channel's change
    // notification through RefreshStatus.
    m_channel->RequestCalibrationData();
}

void TConfigFormAnalogSensor::btnWriteClick()
{
    // Sends what the channel holds, not the texts of the table. Edits get there beforehand, one by
    // one, through VTCalibrationSettingsNewText.
    m_channel->SendCalibrationData();
}

// Takes over an edited cell. Only the value column is accepted; an edit in any other column is
// overwritten from the channel, and so is a value that is not a number.
void TConfigFormAnalogSensor::VTCalibrationSettingsNewText(QTreeWidgetItem *item, int column)
{
    const int index = VTCalibrationSettings->indexOfTopLevelItem(item);
    if (index < 0)
        return;
    if (column != 3) {
        RefreshCalibrationSettings();
        return;
    }
    bool ok = false;
    const QString text = item->text(3);
    // Surrounding blanks are allowed and base 10 is fixed: " 42 " gives 42, while "0x1F", "1,5"
    // and an empty cell are refused.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) {
        // The old value is restored before the throw, so the table is already right when the
        // message appears.
        RefreshCalibrationSettings();
        throw Exception(tr("'%1' is not a valid integer value").arg(text));
    }
    m_channel->SetCalibrationData(index, value);
    RefreshCalibrationSettings();
}

// Stores a changed threshold and warns if alarms depend on it. The warning only informs: the new
// threshold is stored whatever the user then does about the alarms.
void TConfigFormAnalogSensor::txtModeExit(int mode)
{
    // Merely leaving the field must not write. The value shown is rounded, so converting it back
    // could shift the raw threshold without any edit. Exact comparison works because both numbers
    // come from the same field.
    if (txtMode[mode]->value() == m_shownModeValues[static_cast<size_t>(mode)])
        return;
    // Remembered before the warnings, since a message box takes the focus from the field and can
    // set off editingFinished again. That second call then finds no change and returns.
    m_shownModeValues[static_cast<size_t>(mode)] = txtMode[mode]->value();
    // A channel without a module has no alarm outputs to check, and its threshold is still stored.
    const TXAI4 *module = m_channel->Parent();
    if (module) {
        for (int o = 0; o < module->AlarmOutputs().GetCount(); ++o) {
            const TAnalogAlarmConditions &conditions = module->AlarmOutputs().GetItem(o)->AlarmConditions();
            for (int c = 0; c < conditions.GetCount(); ++c) {
                const TAnalogAlarmCondition &condition = *conditions.GetItem(c);
                // Conditions count modes from 1, while mode here counts from 0: a change of
                // txtMode[0] concerns conditions that name mode 1, for switching on or off.
                if (condition.Sensor == m_channel
                    && (condition.ActivationMode == mode + 1 || condition.DeactivationMode == mode + 1)) {
                    // Once per alarm output.
                    ShowWarningMessage(tr("Attention: ce seuil de mode est utilisé dans une ou plusieurs alertes. "
                                          "Veuillez vérifier les alertes après avoir changé cette valeur."));
                    // Leaves only the loop over conditions, so the search goes on with the next
                    // output: two outputs that use this threshold give two warnings.
                    break;
                }
            }
        }
    }
    m_channel->SetMode(mode, m_channel->AnalogData().ValueToRaw(static_cast<long double>(txtMode[mode]->value())));
}

void TConfigFormAnalogSensor::txtNameModeChange(int mode)
{
    m_channel->SetNameMode(mode, txtNameMode[mode]->text());
    // Redrawn for any mode's name, because the edited one may be the active mode.
    RefreshCurrentMode();
}

// The timer keeps running while offline and its ticks do nothing, so polling resumes by itself
// after a reconnection. The reply is not awaited; the status is redrawn when the channel notifies
// a change.
void TConfigFormAnalogSensor::tmrUpdateTimer()
{
    if (Online())
        m_channel->RequestSensorReadout();
}

// Adds a page captioned with the channel's name and puts the editor on its sheet, which becomes
// the editor's parent. The channel must not be null, as its caption is read before the editor's
// constructor can check it, and it must outlive the returned editor.
TConfigFormAnalogSensor *AddAnalogSensorTab(QTabWidget *pageControl, TAnalogInChannel *channel)
{
    return AddEditorTab(pageControl, channel->GetCaption(), QString(), [channel](QWidget *sheet) {
               return new TConfigFormAnalogSensor(sheet, channel);
           }).Editor;
}
