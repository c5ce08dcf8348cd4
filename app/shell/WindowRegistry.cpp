/*
 * Keeps a map from command names to functions that open a window, and fills it with the program's
 * own entries. A caller finds the opener by name and runs it with a context; the opener builds its
 * window or report, and the outcome carries back the result. Most dialogs are local objects of
 * their opener, so they are destroyed before the caller sees that result.
 */
#include "app/shell/WindowRegistry.h"

#include "app/dialogs/AboutBox.h"
#include "app/dialogs/ModalRun.h"
#include "app/services/AppServices.h"
#include "app/dialogs/ManualDialog.h"
#include "app/dialogs/PowerUsageForm.h"
#include "app/dialogs/ProgramStepOverviewHook.h"
#include "app/project/Project.h"
#include "app/dialogs/ProjectInfoDialog.h"
#include "app/dialogs/ReportModule.h"
#include "app/services/Settings.h"
#include "app/dialogs/SettingsForm.h"
#include "app/dialogs/TreeLegendForm.h"
#include "app/services/UiServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// An empty opener is never stored, so a pointer from Find leads to something callable. Removing an
// unknown command does nothing.
void TWindowRegistry::Register(const QString &command, TWindowOpener opener)
{
    if (opener)
        m_openers[command] = std::move(opener);
    else
        m_openers.erase(command);
}

// The pointer leads into the map: adding other commands leaves it valid, removing this one makes
// it dangle, and replacing it changes the function behind it.
const TWindowOpener *TWindowRegistry::Find(const QString &command) const
{
    const auto found = m_openers.find(command);
    return found == m_openers.end() ? nullptr : &found->second;
}

void RegisterProgramWindows(TWindowRegistry &registry)
{
    registry.Register(QStringLiteral("actPrint"), [](const TWindowContext &context) {
        TReportModule report(*context.Project, context.Owner);
        report.PrintReport(PrintReportFileName());
        // Printing has no modal result to pass on, hence mrNone.
        return TWindowOutcome{mrNone};
    });
    registry.Register(QStringLiteral("actProjectInfo"), [](const TWindowContext &context) {
        TProjectInfoDialog dialog(*context.Project, context.Owner);
        return TWindowOutcome{ExecModal(dialog)};
    });
    registry.Register(QStringLiteral("actSettings"), [](const TWindowContext &context) {
        TSettingsForm form(context.Owner, *ApplicationSettings);
        return TWindowOutcome{ExecModal(form)};
    });
    registry.Register(QStringLiteral("actPowerUsage"), [](const TWindowContext &context) {
        TPowerUsageForm form(context.Project->Modules(), context.Owner);
        return TWindowOutcome{ExecModal(form)};
    });
    registry.Register(QStringLiteral("actLegend"), [](const TWindowContext &context) {
        TTreeLegendForm form(context.Owner);
        return TWindowOutcome{ExecModal(form)};
    });
    registry.Register(QStringLiteral("actShowAboutDlg"), [](const TWindowContext &context) {
        TAboutBox box(VersionInfo, context.Owner);
        return TWindowOutcome{ExecModal(box)};
    });
    registry.Register(QStringLiteral("actManuals"), [](const TWindowContext &context) {
        ShowManualDialog(context.Owner);
        return TWindowOutcome{mrNone};
    });
    registry.Register(QStringLiteral("actProgramStepOverview"), [](const TWindowContext &context) {
        // The result comes from the hook's function, which gets the owner and the project; no
        // window is built here.
        return TWindowOutcome{OpenProgramStepOverview(context.Owner, *context.Project)};
    });
}

QString PrintReportFileName()
{
    // Only the last suffix is dropped: "tool.exe" gives "tool.rav" and "tool.v2.exe" gives
    // "tool.v2.rav", in the program's own folder whatever the working directory is.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return program.dir().filePath(program.completeBaseName() + QStringLiteral(".rav"));
}
