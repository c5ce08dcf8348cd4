/*
 * Builds a tabbed editor for a weather station and keeps its live readings current. LoadFromModule
 * and SaveToModule carry the sensor names and the calibration between the fields and the module,
 * while the readings travel one way, from the sensors to the labels in ModuleChanged. A timer asks
 * for new sensor values, and a link on the temperature sensor reports changes back to the form.
 * UpdateActions decides whether the readings or the offline hint is seen. The link is the one
 * thing the destructor must undo itself, so the module has to outlive the form.
 */
#include "editors/ConfigFormXWS1.h"

#include "app/project/ChannelTexts.h"
#include "bus/Diagnostics.h"
#include "core/Brindo.h"
#include "editors/AutoSendFrame.h"
#include "editors/ConfigTabs.h"
#include "editors/MeteoAlarmConditionForm.h"
#include "editors/ProgramsHeadForm.h"
#include "models/MeteoAlarmOutput.h"
#include "models/MeteoSensor.h"
#include "models/XWS1.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int NameLength = 16;

// A small sensor symbol: thermometer, sun, wind vane or rain drop.
QPixmap SensorPicture(int kind)
{
    QPixmap pixmap(32, 32);
    // A new pixmap holds undefined pixels, so it is cleared before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 1.5));
    switch (kind) {
    case 0: // thermometer
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(13, 3, 6, 20), 3, 3);
        painter.setBrush(QColor(220, 40, 40));
        painter.drawEllipse(QRectF(10, 20, 12, 10));
        break;
    case 1: // sun
        painter.setBrush(QColor(250, 200, 40));
        painter.drawEllipse(QRectF(9, 9, 14, 14));
        // Eight rays, 45 degrees apart, start 3 pixels outside the disc of radius 7. Ray 0 runs
        // from (16,26) to (16,30), ray 2 from (6,16) to (2,16). Without save and restore each turn
        // would add its shift and rotation to the previous ones.
        for (int i = 0; i < 8; ++i) {
            painter.save();
            painter.translate(16, 16);
            painter.rotate(45 * i);
            painter.drawLine(QPointF(0, 10), QPointF(0, 14));
            painter.restore();
        }
        break;
    case 2: // wind
        // The lines lie at y 9, 16 and 23 and end at x 26, 22 and 18, each shorter than the one
        // above.
        for (int i = 0; i < 3; ++i)
            painter.drawLine(QPointF(4, 9 + 7 * i), QPointF(26 - 4 * i, 9 + 7 * i));
        break;
    default: // rain
        painter.setBrush(QColor(60, 130, 220));
        painter.drawEllipse(QRectF(9, 12, 14, 16));
        painter.drawPolygon(QPolygonF({QPointF(16, 3), QPointF(10, 16), QPointF(22, 16)}));
        break;
    }
    return pixmap;
}

// The field has no parent yet and gets one from the layout later. The length limit also cuts text
// set by code, so a caption longer than NameLength is shown shortened.
QLineEdit *NameEdit(const QString &text, const char *name)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(NameLength);
    return edit;
}

// The text is a placeholder until ModuleChanged writes the first reading. The minimum width keeps
// the column steady when readings change length.
QLabel *ValueLabel(const char *name)
{
    auto *label = new QLabel(QStringLiteral("0 UoM"));
    label->setObjectName(QLatin1String(name));
    label->setMinimumWidth(90);
    return label;
}

} // namespace

TConfigFormXWS1::TConfigFormXWS1(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    setObjectName(QStringLiteral("ConfigFormXWS1"));
    TXWS1 &station = Station();
    pctrlConfiguration = Own(new QTabWidget(Client()));
    pctrlConfiguration->setObjectName(QStringLiteral("pctrlConfiguration"));
    ClientLayout()->addWidget(pctrlConfiguration);

    // "Etat": the offline panel and the status panel in one place.
    QWidget *state = NewTabSheet(pctrlConfiguration, tr("Etat"));
    pnlOffline = new QWidget(state);
    pnlOffline->setObjectName(QStringLiteral("pnlOffline"));
    auto *warning = new QLabel(pnlOffline);
    warning->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto *offlineText = new QLabel(tr("Connectez avec l'installation et scanner afin de montrer l'état actuel"), pnlOffline);
    offlineText->setWordWrap(true);
    auto *offlineLayout = new QHBoxLayout(pnlOffline);
    offlineLayout->addWidget(warning, 0, Qt::AlignTop);
    offlineLayout->addWidget(offlineText, 1);

    pnlStatus = new QWidget(state);
    pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
    txtTemperatureName = NameEdit(tr("Température extérieure"), "txtTemperatureName");
    txtLightName = NameEdit(tr("Eclairement"), "txtLightName");
    txtWindName = NameEdit(tr("Vitesse du vent"), "txtWindName");
    txtRainName = NameEdit(tr("Pluie"), "txtRainName");
    lblTemperature = ValueLabel("lblTemperature");
    lblMaxTemperature = ValueLabel("lblMaxTemperature");
    lblMinTemperature = ValueLabel("lblMinTemperature");
    lblLight = ValueLabel("lblLight");
    lblWind = ValueLabel("lblWind");
    lblRain = ValueLabel("lblRain");
    btnResetMinMax = new QPushButton(tr("&Initialiser min/max"));
    btnResetMinMax->setObjectName(QStringLiteral("btnResetMinMax"));
    // The grid and the widgets put in it start without a parent. Adding the grid to the layout of
    // pnlStatus below hands them all to that panel, which then deletes them.
    auto *grid = new QGridLayout;
    int row = 0;
    // Takes the running row by reference and moves it on, so sensor rows and hand-placed rows can
    // be mixed: temperature is row 0, maximum 1, minimum 2, the button 3, then light 4, wind 5 and
    // rain 6.
    auto sensorRow = [&](int picture, QLineEdit *name, QLabel *value) {
        auto *image = new QLabel;
        image->setPixmap(SensorPicture(picture));
        grid->addWidget(image, row, 0);
        grid->addWidget(name, row, 1);
        grid->addWidget(value, row, 2);
        ++row;
    };
    sensorRow(0, txtTemperatureName, lblTemperature);
    grid->addWidget(new QLabel(tr("Maximum:")), row, 1, Qt::AlignRight);
    // Only this second call advances the row, which keeps the caption and its value on the same
    // line.
    grid->addWidget(lblMaxTemperature, row++, 2);
    grid->addWidget(new QLabel(tr("Minimum:")), row, 1, Qt::AlignRight);
    grid->addWidget(lblMinTemperature, row++, 2);
    grid->addWidget(btnResetMinMax, row++, 2);
    sensorRow(1, txtLightName, lblLight);
    sensorRow(2, txtWindName, lblWind);
    sensorRow(3, txtRainName, lblRain);
    grid->setColumnStretch(3, 1);
    auto *statusLayout = new QVBoxLayout(pnlStatus);
    statusLayout->addLayout(grid);
    statusLayout->addWidget(new QLabel(tr("Toutes les valeurs sont approximatives")));
    statusLayout->addStretch();
    // The cast is unchecked: NewTabSheet must give the page a QVBoxLayout, here and for the
    // settings tab.
    auto *stateLayout = static_cast<QVBoxLayout *>(state->layout());
    stateLayout->setContentsMargins(9, 9, 9, 9);
    stateLayout->addWidget(pnlOffline);
    stateLayout->addWidget(pnlStatus, 1);

    // "Alertes"
    QWidget *alarms = NewTabSheet(pctrlConfiguration, tr("Alertes"));
    tcAlarm = new QTabWidget(alarms);
    tcAlarm->setObjectName(QStringLiteral("tcAlarm"));
    alarms->layout()->addWidget(tcAlarm);

    // "Réglages"
    QWidget *settings = NewTabSheet(pctrlConfiguration, tr("Réglages"));
    auto *calibration = new QGroupBox(tr("Etalonnage"), settings);
    txtCalibrationOffset = new QDoubleSpinBox;
    txtCalibrationOffset->setObjectName(QStringLiteral("txtCalibrationOffset"));
    // With the step of 0.5 this gives 32 settings. A value outside the range is shown at the
    // nearest end.
    txtCalibrationOffset->setRange(-8.0, 7.5);
    txtCalibrationOffset->setSingleStep(0.5);
    txtCalibrationOffset->setDecimals(1);
    auto *calibrationRow = new QHBoxLayout(calibration);
    calibrationRow->addWidget(new QLabel(tr("Valeur d'étalonnage:")));
    calibrationRow->addWidget(txtCalibrationOffset);
    calibrationRow->addWidget(new QLabel(tr("°C")));
    calibrationRow->addStretch();
    auto *settingsLayout = static_cast<QVBoxLayout *>(settings->layout());
    settingsLayout->setContentsMargins(9, 9, 9, 9);
    settingsLayout->addWidget(calibration);
    AutoSend = Own(new TAutoSendFrame(settings));
    settingsLayout->addWidget(AutoSend);
    settingsLayout->addStretch();

    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName(QStringLiteral("tmrUpdate"));
    tmrUpdate->setInterval(UpdateInterval);
    // Qt does not support exceptions leaving a slot, so the handlers run inside ReportExceptions.
    connect(tmrUpdate, &QTimer::timeout, this, [this] { ReportExceptions([this] { tmrUpdateTimer(); }); });
    connect(btnResetMinMax, &QPushButton::clicked, this, [this] { ReportExceptions([this] { btnResetMinMaxClick(); }); });

    // In this order: the programs, the auto-send frame, the temperature
    // link, the status request, one alarm tab per output.
    new TProgramsHeadForm(pctrlConfiguration, module);
    AutoSend->BindModule(module);
    // The handler is set before the link is added, so a notification arriving from then on finds
    // it.
    m_temperatureLink.OnChange = [this](TChannel *sender) {
        ReportExceptions([this, sender] { NotifyModuleChanged(sender); });
    };
    station.TemperatureSensor()->AddLink(&m_temperatureLink);
    station.RequestStatus();
    for (int i = 0; i < station.Outputs().GetCount(); ++i)
        AddMeteoAlarmTab(tcAlarm, &station, station.Outputs().GetItem(i));
    tmrUpdate->start();
    resize(820, 560);
}

TConfigFormXWS1::~TConfigFormXWS1()
{
    // The sensor was given the address of a member of this form, so the link must go before that
    // member is destroyed.
    Station().TemperatureSensor()->RemoveLink(&m_temperatureLink);
}

// The reference cast throws std::bad_cast for a module of another type. The constructor calls this
// before it builds the tabs, so a wrong module fails early.
TXWS1 &TConfigFormXWS1::Station() const
{
    return dynamic_cast<TXWS1 &>(*Module());
}

bool TConfigFormXWS1::Online() const
{
    return Module()->GetBrindo() && Module()->GetBrindo()->GetOnline();
}

void TConfigFormXWS1::UpdateActions()
{
    TConfigForm::UpdateActions();
    // Readings need both an open connection and a detected module. Exactly one of the two panels
    // is left showing.
    const bool status = Online() && Module()->GetDetected();
    pnlStatus->setVisible(status);
    pnlOffline->setVisible(!status);
}

// Rewrites every reading whoever sent the change, so one link is enough to refresh all the labels.
// Names and calibration are left alone, which keeps a refresh from overwriting what the user is
// typing.
void TConfigFormXWS1::ModuleChanged(TChangeSender sender)
{
    (void)sender;
    TXWS1 &station = Station();
    const TMeteoSensorTemperature &temperature = *station.TemperatureSensor();
    // Each value shows "-" until the station reported it.
    lblTemperature->setText(FormatTemperatureReading(temperature));
    lblMaxTemperature->setText(
        FormatReading(temperature.HasMaxTemperature(), temperature.GetMaxTemperature(), FormatTemperature));
    lblMinTemperature->setText(
        FormatReading(temperature.HasMinTemperature(), temperature.GetMinTemperature(), FormatTemperature));
    const TMeteoSensorIlluminance &light = *station.IlluminanceSensor();
    // A negative illuminance is raised to 0 before the cast, since -1 would otherwise turn into a
    // huge unsigned number.
    lblLight->setText(
        FormatReading(light.HasValue(), static_cast<unsigned>(std::max(0, light.GetIlluminance())), FormatLight));
    const TMeteoSensorWind &wind = *station.WindSensor();
    lblWind->setText(FormatReading(wind.HasValue(), wind.GetWindSpeed(), FormatWind));
    const TMeteoSensorRain &rain = *station.RainSensor();
    lblRain->setText(FormatReading(rain.HasValue(), rain.GetRainAmount(), FormatRain));
}

void TConfigFormXWS1::LoadFromModule()
{
    TXWS1 &station = Station();
    txtTemperatureName->setText(station.TemperatureSensor()->GetCaption());
    txtWindName->setText(station.WindSensor()->GetCaption());
    txtLightName->setText(station.IlluminanceSensor()->GetCaption());
    txtRainName->setText(station.RainSensor()->GetCaption());
    txtCalibrationOffset->setValue(station.GetCalibrationOffset());
    // The old reference is dropped and the new one taken after setValue, so it matches what the
    // field shows and not what was read. An offset of 9.0 shows as 7.5, and saving without
    // touching the field leaves 9.0 in the module.
    m_shown.Clear();
    m_shown.Remember(txtCalibrationOffset);
}

// Names are written back on every save, but the calibration and the option byte only when the user
// has moved the field.
void TConfigFormXWS1::SaveToModule()
{
    TXWS1 &station = Station();
    station.TemperatureSensor()->SetCaption(txtTemperatureName->text());
    station.WindSensor()->SetCaption(txtWindName->text());
    station.IlluminanceSensor()->SetCaption(txtLightName->text());
    station.RainSensor()->SetCaption(txtRainName->text());
    // The station's option byte goes with its settings: 128 whenever this
    // editor sets the calibration; a station only opened keeps its own.
    if (m_shown.Moved(txtCalibrationOffset)) {
        station.SetCalibrationOffset(txtCalibrationOffset->value());
        station.SetParameterByte(MeteoOptions);
    }
}

// Requests go out only while online, but the panels are checked on every tick, so losing or
// gaining the connection shows within about three seconds.
void TConfigFormXWS1::tmrUpdateTimer()
{
    if (Online())
        Station().RequestSensorStatus();
    ScheduleUpdateActions();
}

// Leaves the labels alone; their text next changes when ModuleChanged runs.
void TConfigFormXWS1::btnResetMinMaxClick()
{
    Station().ResetMinMax();
}
