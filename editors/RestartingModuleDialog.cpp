/*
 * Runs a wait window around one TModuleSoftReset. SetModule prepares the reset and must come
 * before the window is shown; showing it starts the reset, whose callbacks then end the wait. A
 * finished reset leads to ResetFinished, which either rejects or starts the single-shot pause
 * timer, and that timer's timeout accepts. The callbacks reach the dialog through the event queue,
 * never directly.
 */
#include "editors/RestartingModuleDialog.h"

#include "app/dialogs/ModalRun.h"
#include "app/services/UiServices.h"
#include "app/shell/MainForm.h"
#include "app/shell/ModuleCommands.h"
#include "app/shell/SelectionCommands.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "firmware/ModuleSoftReset.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QMetaObject>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

TRestartingModuleDialog::TRestartingModuleDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("RestartingModuleDialog"));
    setWindowTitle(tr("Redémarrage de module"));
    // The close box is kept on purpose: QDialog turns it and Escape into reject(), the same path
    // as the button, so the reset is cancelled there too.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    lblText = new QLabel(tr("En train de redémarrer le module... Veuillez patienter."), this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(lblText);
    auto *buttons = new QDialogButtonBox(this);
    btnCancel = buttons->addButton(tr("Annuler"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::rejected, this, &TRestartingModuleDialog::reject);
    layout->addWidget(buttons, 0, Qt::AlignCenter);
    tmrResetDone = new QTimer(this);
    tmrResetDone->setObjectName(QStringLiteral("tmrResetDone"));
    tmrResetDone->setInterval(ResetDonePause);
    tmrResetDone->setSingleShot(true);
    // Qt does not support exceptions leaving a slot, hence the ReportExceptions wrapper.
    connect(tmrResetDone, &QTimer::timeout, this, [this] { ReportExceptions([this] { tmrResetDoneTimer(); }); });
}

// Defined here because unique_ptr needs the complete TModuleSoftReset to delete it, and the header
// only declares that class.
TRestartingModuleDialog::~TRestartingModuleDialog() = default;

void TRestartingModuleDialog::SetModule(TModule *module)
{
    m_module = module;
    // An earlier reset is dropped first; with a null module none replaces it, and FormShow then
    // throws.
    m_reset.reset();
    if (!module)
        return;
    m_reset = std::make_unique<TModuleSoftReset>(module);
    // The reset may fire from inside its own receive handler: the pause
    // starts once that handler has returned.
    m_reset->OnFinish = [this](TModuleSoftReset *) {
        // With this as the context object, Qt discards the queued call if the dialog is destroyed
        // before it runs.
        QMetaObject::invokeMethod(this, [this] { ResetFinished(); }, Qt::QueuedConnection);
    };
    // Disconnected, or the module is gone: nothing is left to wait for.
    m_reset->OnAbandon = [this](TModuleSoftReset *) {
        // Goes straight to done(), as reject() would also cancel the reset.
        QMetaObject::invokeMethod(this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
    };
}

void TRestartingModuleDialog::reject()
{
    // Stopped first, so a pause already running cannot close the window with Accepted later.
    tmrResetDone->stop();
    if (m_reset)
        m_reset->Cancel();
    QDialog::reject();
}

void TRestartingModuleDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window, and must not start anything.
    if (event->spontaneous())
        return;
    // An exception must not escape a Qt event handler. The close is queued so that it does not
    // happen in the middle of showing the window.
    try {
        FormShow();
    } catch (const std::exception &e) {
        // Nothing to wait for: the window goes again and the caller learns why.
        QMetaObject::invokeMethod(this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
        ReportException(e);
    }
}

void TRestartingModuleDialog::FormShow()
{
    if (!m_reset)
        throw Exception(QStringLiteral("No module assigned to reset"));
    // Showing the window again neither repeats a finished reset nor restarts one whose timer is
    // running.
    if (!m_reset->Finished() && !m_reset->TimerActive())
        m_reset->Start();
}

void TRestartingModuleDialog::ResetFinished()
{
    // Checked before the pause, so a module stuck there does not end in Accepted.
    if (m_reset && m_reset->StaysInBootloader()) {
        ShowErrorMessage(tr("Le module reste dans son chargeur de démarrage: il ne peut pas redémarrer sans une mise à "
                            "jour de son micrologiciel. Utilisez \"Mettre à jour le micrologiciel\" pour ce module."));
        done(QDialog::Rejected);
        return;
    }
    tmrResetDone->start();
}

void TRestartingModuleDialog::tmrResetDoneTimer()
{
    // Matters when this is called directly, before the timeout: the pending one would otherwise
    // fire later.
    tmrResetDone->stop();
    done(QDialog::Accepted);
}

int ShowRestartingModule(QWidget *owner, TModule &module)
{
    TRestartingModuleDialog dialog(owner);
    dialog.SetModule(&module);
    return ExecModal(dialog);
}

void InstallRestartingModuleDialog(TMainForm &form)
{
    // The dialog's result is dropped, so these commands cannot tell a cancelled restart from a
    // completed one. Both command objects must already exist.
    const auto show = [](QWidget *owner, TModule &module) { ShowRestartingModule(owner, module); };
    form.ModuleCommands()->ShowRestartingModule = show;
    form.SelectionCommands()->ShowRestartingModule = show;
}
