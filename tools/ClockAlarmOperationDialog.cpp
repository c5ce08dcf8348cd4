/*
 * Offers an on and an off button for both alarm clocks of a module and turns a click into a
 * changed alarm that is sent to it. The constructor looks the two alarms up once and keeps plain
 * pointers, so display and edits work on the objects that the module hands out. A click runs
 * through Choose, which writes the flag, redraws with ShowAlarm and then sends. ReleaseLinks cuts
 * this path by clearing the module pointer that Choose tests first.
 */
#include "tools/ClockAlarmOperationDialog.h"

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
#include <QLabel>
#include <QRadioButton>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("TClockAlarmOperationDialog", text);
}

struct TAlarmPair
{
    TAlarm *First;
    TAlarm *Second;
};

// Programs are tried first, so a module that offers both interfaces is edited through its
// programs' alarms. The returned pointers are borrowed.
TAlarmPair AlarmsOf(TModule &module)
{
    if (auto *programs = dynamic_cast<IPrograms *>(&module))
        return {&programs->GetPrograms().Alarm1(), &programs->GetPrograms().Alarm2()};
    if (auto *alarms = dynamic_cast<IClockAlarms *>(&module))
        return {&alarms->GetAlarm1(), &alarms->GetAlarm2()};
    throw Exception(QStringLiteral("Module does not support Clock Alarms"));
}

} // namespace

TClockAlarmOperationDialog::TClockAlarmOperationDialog(QWidget *owner, TModule &module)
    : TBaseOperationDialog(owner),
      m_module(&module)
{
    // Comes before any group box is made, because an unsupported module leaves the constructor
    // here by exception.
    const TAlarmPair alarms = AlarmsOf(module);
    m_alarms[0] = alarms.First;
    m_alarms[1] = alarms.Second;
    SetTitle(Tr(QT_TRANSLATE_NOOP("TClockAlarmOperationDialog", "Alertes d'horloge")));
    SetHint(
        Tr(QT_TRANSLATE_NOOP("TClockAlarmOperationDialog",
                             "Activer ou désactiver les alertes d'horloge pour le module entier (tous les canaux)")));
    const bool blinds = dynamic_cast<TXSHB *>(&module) != nullptr;
    const QString captions[2] = {
        blinds ? Tr(QT_TRANSLATE_NOOP("TClockAlarmOperationDialog",
                                      "Monter/descendre les volets lors d'alerte d'horloge 1"))
               : Tr(QT_TRANSLATE_NOOP("TClockAlarmOperationDialog", "Alerte d'horloge 1")),
        blinds ? Tr(QT_TRANSLATE_NOOP("TClockAlarmOperationDialog",
                                      "Monter/descendre les volets lors d'alerte d'horloge 2"))
               : Tr(QT_TRANSLATE_NOOP("TClockAlarmOperationDialog", "Alerte d'horloge 2")),
    };
    for (int i = 0; i < 2; ++i) {
        gbAlarm[i] = new QGroupBox(captions[i], pnlOperation);
        auto *row = new QHBoxLayout(gbAlarm[i]);
        rbEnabled[i] = new QRadioButton(Tr(QT_TRANSLATE_NOOP("TClockAlarmOperationDialog", "Activé")), gbAlarm[i]);
        rbDisabled[i] = new QRadioButton(Tr(QT_TRANSLATE_NOOP("TClockAlarmOperationDialog", "Désactivé")), gbAlarm[i]);
        lblGroup[i] = new QLabel(gbAlarm[i]);
        row->addWidget(rbEnabled[i]);
        row->addWidget(rbDisabled[i]);
        row->addStretch(1);
        row->addWidget(lblGroup[i]);
        OperationLayout()->addWidget(gbAlarm[i]);
        // clicked follows the user's action, whereas toggled would also fire when ShowAlarm checks
        // a button from code.
        connect(rbEnabled[i], &QRadioButton::clicked, this,
                [this, i] { ReportExceptions([this, i] { Choose(i, true); }); });
        connect(rbDisabled[i], &QRadioButton::clicked, this,
                [this, i] { ReportExceptions([this, i] { Choose(i, false); }); });
        ShowAlarm(i);
    }
}

void TClockAlarmOperationDialog::ReleaseLinks()
{
    // The alarm pointers keep their old values, so Choose must test m_module before it touches
    // them.
    m_module = nullptr;
    setEnabled(false);
}

void TClockAlarmOperationDialog::ShowAlarm(int index)
{
    const TAlarm &alarm = *m_alarms[index];
    SetCheckedSilently(alarm.Enabled ? rbEnabled[index] : rbDisabled[index], true);
    // Alarm index 0 belongs to group 1. The %d is replaced by hand because QString::arg knows only
    // the %1 style.
    lblGroup[index]->setText((alarm.Global
                                  ? Tr(QT_TRANSLATE_NOOP("TClockAlarmOperationDialog", "Membre du groupe %d"))
                                  : Tr(QT_TRANSLATE_NOOP("TClockAlarmOperationDialog", "Pas membre du groupe %d")))
                                 .replace(QStringLiteral("%d"), QString::number(index + 1)));
}

void TClockAlarmOperationDialog::Choose(int index, bool enabled)
{
    if (!m_module)
        return;
    TAlarm &alarm = *m_alarms[index];
    // Clicking the button that is already checked emits clicked again, and this test keeps it from
    // sending an unchanged alarm.
    if (alarm.Enabled == enabled)
        return;
    alarm.Enabled = enabled;
    ShowAlarm(index);
    SendAlarmClock(*m_module, alarm, index + 1);
}
