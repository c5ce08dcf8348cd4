/*
 * Shows a module's sunrise and sunset switches as two pairs of radio buttons and sends changes to
 * the module. A click goes through Choose, which updates the calendar, refreshes the buttons and
 * then sends. The calendar belongs to the module and is only pointed to here, so ReleaseLinks must
 * cut the dialog off before the module goes away.
 */
#include "tools/SunriseSunsetOperationDialog.h"

#include "app/dialogs/ControlUtils.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/ModuleSenders.h"
#include "core/ProgramCollection.h"
#include "models/XSHB.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TSunriseSunsetOperationDialog", text);
}

// Programs take precedence: a module that offers both interfaces uses the calendar of its
// programs. The result is a reference into the module, not a copy.
TSolarCalendar &CalendarOf(TModule &module)
{
    if (auto *programs = dynamic_cast<IPrograms *>(&module))
        return programs->GetPrograms().Calendar();
    if (auto *sunriseSunset = dynamic_cast<ISunriseSunset *>(&module))
        return sunriseSunset->GetSolarCalendar();
    throw Exception(QStringLiteral("Module does not support Sunrise / sunset"));
}

} // namespace

TSunriseSunsetOperationDialog::TSunriseSunsetOperationDialog(QWidget *owner, TModule &module)
    : TBaseOperationDialog(owner),
      m_module(&module),
      m_calendar(&CalendarOf(module))
{
    SetTitle(Tr(QT_TRANSLATE_NOOP("TSunriseSunsetOperationDialog", "Lever/coucher du soleil")));
    SetHint(Tr(QT_TRANSLATE_NOOP(
        "TSunriseSunsetOperationDialog",
        "Activer ou désactiver le lever ou coucher de soleil pour le module entier (tous les canaux)")));
    const bool blinds = dynamic_cast<TXSHB *>(&module) != nullptr;
    const QString captions[2] = {
        blinds ? Tr(QT_TRANSLATE_NOOP("TSunriseSunsetOperationDialog", "Monter au lever du soleil"))
               : Tr(QT_TRANSLATE_NOOP("TSunriseSunsetOperationDialog", "Lever du soleil")),
        blinds ? Tr(QT_TRANSLATE_NOOP("TSunriseSunsetOperationDialog", "Descendre au coucher du soleil"))
               : Tr(QT_TRANSLATE_NOOP("TSunriseSunsetOperationDialog", "Coucher du soleil")),
    };
    // Index 0 is sunrise and 1 is sunset, as in Flag. Each pair has its own group box as parent,
    // so Qt makes the buttons exclusive within one event and not across both.
    for (int i = 0; i < 2; ++i) {
        gbEvent[i] = new QGroupBox(captions[i], pnlOperation);
        auto *row = new QHBoxLayout(gbEvent[i]);
        rbEnabled[i] = new QRadioButton(Tr(QT_TRANSLATE_NOOP("TSunriseSunsetOperationDialog", "Activé")), gbEvent[i]);
        rbDisabled[i] =
            new QRadioButton(Tr(QT_TRANSLATE_NOOP("TSunriseSunsetOperationDialog", "Désactivé")), gbEvent[i]);
        row->addWidget(rbEnabled[i]);
        row->addWidget(rbDisabled[i]);
        row->addStretch(1);
        OperationLayout()->addWidget(gbEvent[i]);
        connect(rbEnabled[i], &QRadioButton::clicked, this,
                [this, i] { ReportExceptions([this, i] { Choose(i, true); }); });
        connect(rbDisabled[i], &QRadioButton::clicked, this,
                [this, i] { ReportExceptions([this, i] { Choose(i, false); }); });
    }
    ShowFlags();
}

// Clearing m_module is what stops Choose; m_calendar keeps its old address and must not be used
// afterwards.
void TSunriseSunsetOperationDialog::ReleaseLinks()
{
    m_module = nullptr;
    setEnabled(false);
}

bool &TSunriseSunsetOperationDialog::Flag(int index)
{
    return index == 0 ? m_calendar->SunriseEnabled : m_calendar->SunsetEnabled;
}

void TSunriseSunsetOperationDialog::ShowFlags()
{
    for (int i = 0; i < 2; ++i)
        SetCheckedSilently(Flag(i) ? rbEnabled[i] : rbDisabled[i], true);
}

void TSunriseSunsetOperationDialog::Choose(int index, bool enabled)
{
    // The module test comes first so that Flag is not reached after ReleaseLinks. Clicking the
    // button already checked emits clicked again; the comparison keeps that from sending.
    if (!m_module || Flag(index) == enabled)
        return;
    // Stored before sending, since the send call receives only the module and not the new value.
    // With index 1 and enabled false, SunsetEnabled becomes false and SunriseEnabled stays as it
    // was.
    Flag(index) = enabled;
    ShowFlags();
    SendSunriseSunsetEnable(*m_module);
}
