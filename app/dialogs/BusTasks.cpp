/*
 * Runs the waiting operations: each function sets up a dialog on the stack, blocks in ExecModal,
 * and reads the outcome before the dialog is destroyed. Results are told to the user after that,
 * so a message never appears over the wait dialog. Two values are shared by the whole file: the
 * timer intervals, and a depth counter that tells other code whether a task is reporting bus
 * errors itself.
 */
#include "app/dialogs/BusTasks.h"

#include "app/dialogs/DelayWaitingForm.h"
#include "app/dialogs/ModalRun.h"
#include "app/dialogs/NetworkConnectionDialog.h"
#include "app/dialogs/ScanProgressDialog.h"
#include "app/services/UiServices.h"
#include "bus/BusWrapper.h"
#include "bus/CustomBus.h"
#include "core/Brindo.h"
#include "core/Module.h"
#include "core/Modules.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace {

// Counts the living guards, so nested tasks work: 0, 1, 2, then back to 1 when the inner one ends,
// and Active stays true until the outer one is gone too. It has no locking.
int TaskReportDepth = 0;

bool AnyModuleDetected(TBrindo &project)
{
    const TModules &modules = project.Modules();
    return std::any_of(modules.begin(), modules.end(), [](const TModule *m) { return m->GetDetected(); });
}

// Runs the event loop until a module of Project answered or Milliseconds
// passed.
void WaitForAnAnswer(TBrindo &project, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    QEventLoop loop;
    QTimer poll;
    // With the default of 1000 ms this gives about fifty looks at the modules. A bus that
    // disconnects ends the wait early, since no answer can come any more.
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (deadline.hasExpired() || AnyModuleDetected(project) || !project.BusWrapper().Connected())
            loop.quit();
    });
    poll.start();
    loop.exec();
}

TBusTaskIntervals Intervals{TDelayWaitingOperationForm::DefaultTickInterval,
                            TMakingNetworkConnectionDialog::DefaultCloseInterval, 1000};

} // namespace

TBusTaskIntervals GetBusTaskIntervals()
{
    return Intervals;
}

void SetBusTaskIntervals(const TBusTaskIntervals &intervals)
{
    Intervals = intervals;
}

void ShowDelayWaiting(int waitingTime, const QString &message)
{
    TDelayWaitingOperationForm form;
    form.SetTickInterval(Intervals.DelayTick);
    form.SetWaitingTime(waitingTime);
    if (!message.isEmpty())
        form.SetInformationMessage(message);
    ExecModal(form);
}

TBusErrorsToldByTask::TBusErrorsToldByTask()
{
    ++TaskReportDepth;
}

TBusErrorsToldByTask::~TBusErrorsToldByTask()
{
    --TaskReportDepth;
}

bool TBusErrorsToldByTask::Active()
{
    return TaskReportDepth > 0;
}

bool ConnectBusWithProgress(QWidget *owner, TBusWrapper &busWrapper, std::unique_ptr<TCustomBus> bus)
{
    QString report;
    {
        // The guard is declared before the dialog and so outlives it: bus errors stay with this
        // task until the dialog is destroyed.
        const TBusErrorsToldByTask told;
        TMakingNetworkConnectionDialog dialog(owner, busWrapper);
        dialog.SetCloseInterval(Intervals.ConnectionClose);
        dialog.SetBus(std::move(bus));
        ExecModal(dialog);
        // Rethrowing leaves this block first, so the dialog and the guard are both gone when the
        // caller sees the exception.
        if (const std::exception_ptr error = dialog.GetShowError())
            std::rethrow_exception(error);
        report = dialog.GetErrorReport();
    }
    if (report.isEmpty())
        return true;
    // Shown outside the block above, when this call no longer holds its guard. An empty report is
    // what counts as success.
    ShowErrorMessage(report);
    return false;
}

void ScanBusWithProgress(QWidget *owner, TBrindo &project, std::uint8_t fromAddress, std::uint8_t toAddress)
{
    // Old detections must go first, or a module found by an earlier scan would pass for an answer
    // to this one.
    project.Modules().ResetDetected();
    bool completed = false;
    {
        TScanProgressDialog dialog(owner, project);
        dialog.SetFromAddress(fromAddress);
        dialog.SetToAddress(toAddress);
        ExecModal(dialog);
        completed = dialog.GetCompleted();
    }
    // A scan that was broken off proves nothing about the bus, so it ends without a message, as
    // does one that found something.
    if (!completed || AnyModuleDetected(project))
        return;
    // The dialog closes when the last request went out; the last answers
    // may still be on their way.
    WaitForAnAnswer(project, Intervals.LateScanAnswers);
    // The wait ends on an answer, a lost connection or the deadline. Testing both again leaves the
    // message for the case where a connected bus stayed silent.
    if (!AnyModuleDetected(project) && project.BusWrapper().Connected())
        ShowInfoMessage(QCoreApplication::translate("TScanProgressDialog", "Aucun module n'a été trouvé sur le bus."));
}
