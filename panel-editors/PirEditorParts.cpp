/*
 * Translates between a stored motion sensitivity and three radio buttons, and opens the PIR
 * legend. An editor builds the radios once, loads the module's value into them and later saves the
 * checked one back.
 */
#include "panel-editors/PirEditorParts.h"

#include "app/dialogs/ModalRun.h"
#include "app/dialogs/PirLegendDialog.h"
#include "app/shell/ProgramWindows.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr std::uint8_t SensitivityHigh = 2;
constexpr std::uint8_t SensitivityMedium = 1;
constexpr std::uint8_t SensitivityLow = 0;

// The context has to match the one in the QT_TRANSLATE_NOOP marks below, otherwise the lookup
// returns the French source text.
QString Text(const char *text)
{
    return QCoreApplication::translate("TPirEditors", text);
}

} // namespace

// On freshly made radios a value above 2 checks none of them, and Save then leaves that value as
// it was.
void TSensitivityRadios::Load(std::uint8_t sensitivity) const
{
    High->setChecked(sensitivity == SensitivityHigh);
    Medium->setChecked(sensitivity == SensitivityMedium);
    Low->setChecked(sensitivity == SensitivityLow);
}

void TSensitivityRadios::Save(std::uint8_t &sensitivity) const
{
    if (High->isChecked())
        sensitivity = SensitivityHigh;
    else if (Medium->isChecked())
        sensitivity = SensitivityMedium;
    else if (Low->isChecked())
        sensitivity = SensitivityLow;
}

// The struct holds plain pointers: Qt's parent chain owns the widgets. Sharing Group as parent
// makes the radios exclude each other. The caller places Group in a layout.
TSensitivityRadios NewSensitivityRadios(QWidget *parent)
{
    TSensitivityRadios radios{};
    radios.Group = new QGroupBox(Text(QT_TRANSLATE_NOOP("TPirEditors", "Sensibilité au mouvement")), parent);
    radios.Group->setObjectName(QStringLiteral("grpSensitivity"));
    radios.High = new QRadioButton(Text(QT_TRANSLATE_NOOP("TPirEditors", "Sensibilité haute")), radios.Group);
    radios.High->setObjectName(QStringLiteral("radioHighSensitivity"));
    radios.Medium = new QRadioButton(Text(QT_TRANSLATE_NOOP("TPirEditors", "Sensibilité moyenne (défaut)")), radios.Group);
    radios.Medium->setObjectName(QStringLiteral("radioMediumSensitivity"));
    radios.Low = new QRadioButton(Text(QT_TRANSLATE_NOOP("TPirEditors", "Sensibilité basse")), radios.Group);
    radios.Low->setObjectName(QStringLiteral("radioLowSensitivity"));
    auto *layout = new QVBoxLayout(radios.Group);
    layout->addWidget(radios.High);
    layout->addWidget(radios.Medium);
    layout->addWidget(radios.Low);
    return radios;
}

void ShowPirLegend(QWidget *owner)
{
    if (PirLegendDialog) {
        ExecModal(*PirLegendDialog);
        return;
    }
    // Lives on the stack, which is enough because ExecModal returns only once the dialog is
    // closed.
    TPirLegendDialog legend(owner);
    ExecModal(legend);
}
