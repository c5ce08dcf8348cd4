#pragma once

// The wait window shown while one module restarts through its bootloader
// (TModuleSoftReset). It starts the reset when shown and closes with
// Accepted a short pause (2500 ms) after the reset finished, so the module
// is up again when the caller goes on. A module that never answers still
// finishes through the reset's own fall-back timer; one that stays in its
// bootloader finishes that way too, and the user is told it needs a
// firmware upgrade (the window then closes with Rejected).
// "Annuler", Escape and the close box end the reset at once (nothing more
// is sent) and close with Rejected; so do the end of the bus connection and
// the module's removal (its project closes).

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class TModule;
class TMainForm;
class TModuleSoftReset;

class TRestartingModuleDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ResetDonePause = 2500;

    explicit TRestartingModuleDialog(QWidget *owner = nullptr);
    ~TRestartingModuleDialog() override;

    TModule *Module() const { return m_module; }
    // Stores the module and prepares (does not start) its reset.
    void SetModule(TModule *module);
    TModuleSoftReset *Reset() const { return m_reset.get(); }

    // Raises "No module assigned to reset" when no module is set; otherwise
    // starts the reset.
    void FormShow();
    // The reset's end: the pause starts.
    void ResetFinished();
    void tmrResetDoneTimer();

    // The pause after the reset (2500 ms); tests shorten it.
    QTimer *tmrResetDone = nullptr;
    QLabel *lblText = nullptr;
    QPushButton *btnCancel = nullptr;

    // Ends the reset (nothing more is sent) and closes with Rejected.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TModule *m_module = nullptr;
    std::unique_ptr<TModuleSoftReset> m_reset;
};

// Runs the dialog for Module modally (ExecModal).
int ShowRestartingModule(QWidget *owner, TModule &module);

// The main window's restart command and factory defaults show the dialog
// for the module they restart.
void InstallRestartingModuleDialog(TMainForm &form);
