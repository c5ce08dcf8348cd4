/*
 * Builds the panel's rows of labels and buttons and keeps them in step with one thermostat
 * channel. State flows in through the channel link: its OnChange runs ShowValues, which takes one
 * snapshot from the derived class's Values and writes it to the widgets. Clicks flow out through
 * SendMode, SendDisposition and SendTarget, which the derived class supplies. A null m_channel
 * marks a panel that has let go of its channel, so the click handlers and ShowValues test it
 * first.
 */
#include "tools/ThermostatOperationDialog.h"

#include "app/dialogs/ModalRun.h"
#include "app/dialogs/TemperatureDialog.h"
#include "app/project/ChannelTexts.h"
#include "app/project/Formatting.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "core/ModuleInterfaces.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

// The context must match the one in the QT_TRANSLATE_NOOP marks, or the lookup misses and the
// French source text is shown.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TThermostatOperationDialog", text);
}

// Indexed by the mode's numeric value, so the order matters. The entries are only marked here; Tr
// translates them at each use.
const char *const ModeTexts[] = {
    QT_TRANSLATE_NOOP("TThermostatOperationDialog", "Antigel"),
    QT_TRANSLATE_NOOP("TThermostatOperationDialog", "Nuit/I"),
    QT_TRANSLATE_NOOP("TThermostatOperationDialog", "Jour/II"),
    QT_TRANSLATE_NOOP("TThermostatOperationDialog", "Confort/III"),
};

// Indexes of the heater and cooler pictures among the navigator's options.
constexpr int HeaterPicture = 33;
constexpr int CoolerPicture = 37;

// A picture of the options list, or a small disc of Colour while the list
// gives none.
QPixmap OutputPicture(int index, const QColor &colour)
{
    const QIcon icon = GetListImage(ilOptions, index);
    if (!icon.isNull())
        return icon.pixmap(16, 16);
    QPixmap disc(16, 16);
    // A new QPixmap has undefined contents, so it is cleared before painting.
    disc.fill(Qt::transparent);
    QPainter painter(&disc);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker());
    // A 12-pixel circle at offset 2 leaves 2 pixels free on each side of the 16, room for the
    // smoothed outline.
    painter.drawEllipse(2, 2, 12, 12);
    return disc;
}

QString Degrees(double value)
{
    return FormatFixedNumber(value, 1) + QStringLiteral("°C");
}

} // namespace

QString TThermostatOperationDialog::ModeText(TSensorMode mode)
{
    // The mask keeps the index within the four entries: 3 gives "Confort/III", and an out-of-range
    // 5 gives 1, "Nuit/I".
    return Tr(ModeTexts[mode & 3]);
}

TThermostatOperationDialog::TThermostatOperationDialog(QWidget *owner, TChannel &channel)
    : TBaseOperationDialog(owner),
      m_channel(&channel)
{
    SetTitle(Tr(QT_TRANSLATE_NOOP("TThermostatOperationDialog", "Température")));
    SetHint(Tr(QT_TRANSLATE_NOOP("TThermostatOperationDialog",
                                 "Régler le mode et la température cible du capteur de température de ce module")));

    QHBoxLayout *values = AddRow();
    lblTemperatureValue = new QLabel(pnlOperation);
    QFont large = lblTemperatureValue->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    large.setBold(true);
    lblTemperatureValue->setFont(large);
    values->addWidget(lblTemperatureValue);
    imgHeater = new QLabel(pnlOperation);
    imgHeater->setPixmap(OutputPicture(HeaterPicture, QColor(0xE0, 0x40, 0x30)));
    values->addWidget(imgHeater);
    imgCooler = new QLabel(pnlOperation);
    imgCooler->setPixmap(OutputPicture(CoolerPicture, QColor(0x30, 0x70, 0xE0)));
    values->addWidget(imgCooler);
    values->addStretch(1);
    lblMode = new QLabel(pnlOperation);
    QFont bold = lblMode->font();
    bold.setBold(true);
    lblMode->setFont(bold);
    values->addWidget(lblMode);

    QHBoxLayout *target = AddRow();
    lblTargetValue = new QLabel(pnlOperation);
    lblTargetValue->setFont(bold);
    target->addWidget(lblTargetValue);
    imgTargetHint = new QLabel(pnlOperation);
    imgTargetHint->setPixmap(OperationPicture(imgHint, 0, QStyle::SP_MessageBoxInformation));
    imgTargetHint->setToolTip(
        Tr(QT_TRANSLATE_NOOP("TThermostatOperationDialog", "Valable jusqu'au prochain changement de mode")));
    target->addWidget(imgTargetHint);
    target->addStretch(1);
    btnChangeTarget =
        new QPushButton(Tr(QT_TRANSLATE_NOOP("TThermostatOperationDialog", "Chan&ger cible")), pnlOperation);
    target->addWidget(btnChangeTarget);

    QHBoxLayout *buttons = AddRow();
    btnMode = new QPushButton(Tr(QT_TRANSLATE_NOOP("TThermostatOperationDialog", "&Mode")), pnlOperation);
    buttons->addWidget(btnMode);
    buttons->addStretch(1);
    btnHeating = new QToolButton(pnlOperation);
    btnHeating->setText(Tr(QT_TRANSLATE_NOOP("TThermostatOperationDialog", "&Chauffage")));
    btnCooling = new QToolButton(pnlOperation);
    btnCooling->setText(Tr(QT_TRANSLATE_NOOP("TThermostatOperationDialog", "&Refroidissement")));
    // A button group is exclusive by default: checking one button unchecks the other, so
    // ShowValues only has to check the right one.
    auto *disposition = new QButtonGroup(this);
    for (QToolButton *button : {btnHeating, btnCooling}) {
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        disposition->addButton(button);
        buttons->addWidget(button);
        // Connected to clicked, which setChecked does not emit, so ShowValues can update the
        // buttons without sending a command back to the channel.
        connect(button, &QToolButton::clicked, this, [this] { ReportExceptions([this] { DispositionClick(); }); });
    }
    btnHeating->setChecked(true);

    connect(btnMode, &QPushButton::clicked, this, [this] { ReportExceptions([this] { btnModeClick(); }); });
    connect(btnChangeTarget, &QPushButton::clicked, this,
            [this] { ReportExceptions([this] { btnChangeTargetClick(); }); });
}

TThermostatOperationDialog::~TThermostatOperationDialog()
{
    // The link's callback captures this panel, so the link has to be gone before the panel is.
    ReleaseLinks();
}

// Kept out of this class's constructor because ShowValues calls Values, which is pure virtual
// until the derived object exists.
void TThermostatOperationDialog::Attach()
{
    m_link = std::make_unique<TChannelLink>();
    // Set before the link is registered, so that a change arriving from then on finds its handler.
    m_link->OnChange = [this](TChannel *) { ShowValues(); };
    m_channel->AddLink(m_link.get());
    m_channel->RequestStatus();
    ShowValues();
}

void TThermostatOperationDialog::ReleaseLinks()
{
    // The link leaves the channel before it is destroyed. A second call finds both pointers null
    // and does no harm, so the destructor can follow an earlier release.
    if (m_channel && m_link)
        m_channel->RemoveLink(m_link.get());
    m_link.reset();
    m_channel = nullptr;
    setEnabled(false);
}

void TThermostatOperationDialog::ShowValues()
{
    if (!m_channel)
        return;
    const TValues values = Values();
    // A sensor that never reported shows "-", not a temperature or a target of 0.
    const auto *reading = dynamic_cast<const ITemperatureReading *>(m_channel);
    // A channel without the reading interface falls back to the plain number from Values; the
    // target below works the same way.
    lblTemperatureValue->setText(reading ? FormatTemperatureReading(*reading, Degrees) : Degrees(values.Temperature));
    const auto *target = dynamic_cast<const ITemperatureTarget *>(m_channel);
    lblTargetValue->setText(target ? FormatTargetReading(*target, Degrees) : Degrees(values.Target));
    lblMode->setText(ModeText(values.Mode).toUpper());
    imgHeater->setVisible(values.HeaterOn);
    imgCooler->setVisible(values.CoolerOn);
    (values.Disposition == sdHeater ? btnHeating : btnCooling)->setChecked(true);
}

void TThermostatOperationDialog::btnModeClick()
{
    if (!m_channel)
        return;
    // Steps to the next mode and wraps round: 2 gives 3, and 3 gives (3 + 1) % 4 = 0.
    SendMode(static_cast<TSensorMode>((Values().Mode + 1) % 4));
}

void TThermostatOperationDialog::DispositionClick()
{
    // The group has already moved the check mark when clicked arrives, so an unchecked heating
    // button means cooling was chosen.
    if (m_channel)
        SendDisposition(!btnHeating->isChecked());
}

void TThermostatOperationDialog::btnChangeTargetClick()
{
    if (!m_channel)
        return;
    // The dialog runs its own event loop: the window (and this panel with
    // it) may go before it returns.
    QPointer<TThermostatOperationDialog> self(this);
    QPointer<TTemperatureDialog> dialog = new TTemperatureDialog(this);
    dialog->SetTemperature(Values().Target);
    const int result = ExecModal(*dialog);
    // Members may be touched only if the panel survived. The dialog is its child and is destroyed
    // with it, hence the second guarded pointer.
    if (!self || !dialog)
        return;
    const double target = dialog->GetTemperature();
    // Deleted whether accepted or cancelled, after its temperature has been read.
    delete dialog.data();
    // Tested again because ReleaseLinks may have run while the dialog was open.
    if (!IsPositiveResult(result) || !m_channel)
        return;
    SendTarget(target);
    ShowValues();
}
