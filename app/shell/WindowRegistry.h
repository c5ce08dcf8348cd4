#pragma once

// The windows that the main window's dialog commands open, by command name.
//
// The dialog commands (app/DialogCommands.h) look their window up here when
// they run; a command without an entry stays disabled. Each window adds its
// entry with one line in RegisterProgramWindows (WindowRegistry.cpp):
//
//     registry.Register(QStringLiteral("actPowerUsage"), [](const TWindowContext &context) {
//         TPowerUsageForm form(context.Owner, *context.Project);
//         return TWindowOutcome{ExecModal(form)};
//     });
//
// A modal window is created, shown and freed inside its opener, which
// returns the modal result. A modeless window (the manuals window) keeps its
// one instance itself, shows it and returns mrNone at once.
//
// The commands and their windows (modal unless said otherwise):
//   actPrint                    the report module's PrintReport with PrintReportFileName()
//   actHeatingMgmt              THeatingMgmtForm
//   actProgramStepOverview      TProgramStepOverviewForm (editors/, through its hook)
//   actPowerUsage               TPowerUsageForm
//   actLegend                   TTreeLegendForm
//   actProjectInfo              TProjectInfoDialog (entered here)
//   actDimmerReplacementWizard  TDimmerReplacementWizard; names the replaced module
//   actReplaceModule            TReplacementDialog in replacement type rtReplace
//   actCopyModule               TReplacementDialog in replacement type rtCopy
//   actReplaceModuleWizard      TReplacementWizardDialog
//   actFirmwareUpdates          TFirmwareUpgradeSelectionForm
//   actSettings                 TSettingsForm (the navigator is rebuilt afterwards)
//   actConfigureChime           TChimeWizardForm
//   actManuals                  TManualDialog: one instance, made on first use, shown modelessly
//   actShowAboutDlg             TAboutBox with the program's version information
//   actDebugWindow              TDebugDialog (opened only in advanced mode with AllowDebugDialog)

#include <QString>
#include <functional>
#include <map>

class QWidget;
class TModule;
class TProject;
class TSelectionCommands;

// What an opener gets: the owner of its window and the open project.
struct TWindowContext
{
    QWidget *Owner = nullptr;    // the main window
    TProject *Project = nullptr; // never null
    // The main window's commands on the selection, for windows that open
    // the live-control window (one per module, as the main window's own
    // command does); null where there are none.
    TSelectionCommands *Operate = nullptr;
};

// What the command learns once the window has closed.
struct TWindowOutcome
{
    int Result = 0; // the modal result (app/UiServices.h); mrNone for a modeless window
    // A replacement wizard that completed a replacement names the old module
    // here; closed with mrOk, the main window then removes it from the project.
    TModule *ReplacedModule = nullptr;
};

using TWindowOpener = std::function<TWindowOutcome(const TWindowContext &context)>;

class TWindowRegistry
{
public:
    // Sets (or replaces) the opener of Command; an empty opener removes it.
    void Register(const QString &command, TWindowOpener opener);
    // The opener of Command, or null when it has none.
    const TWindowOpener *Find(const QString &command) const;
    bool Contains(const QString &command) const { return Find(command) != nullptr; }

private:
    std::map<QString, TWindowOpener> m_openers;
};

// Enters every window the program has into Registry (the main window calls
// this once; tests fill their own registries).
void RegisterProgramWindows(TWindowRegistry &registry);

// The report file of actPrint: the program's own file with the extension
// ".rav" in place of its own.
QString PrintReportFileName();
