#include "app/dialogs/BusTasks.h"

#include "app/dialogs/DelayWaitingForm.h"
#include "app/dialogs/NetworkConnectionDialog.h"
#include "app/dialogs/ScanProgressDialog.h"
#include "bus/CustomBus.h"
#include "core/Brindo.h"
#include "core/Modules.h"

namespace {

TBusTaskIntervals Intervals{TDelayWaitingOperationForm::DefaultTickInterval,
                            TMakingNetworkConnectionDialog::DefaultCloseInterval};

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
    form.exec();
}

void ConnectBusWithProgress(QWidget *owner, TBusWrapper &busWrapper, std::unique_ptr<TCustomBus> bus)
{
    TMakingNetworkConnectionDialog dialog(owner, busWrapper);
    dialog.SetCloseInterval(Intervals.ConnectionClose);
    dialog.SetBus(std::move(bus));
    dialog.exec();
    if (const std::exception_ptr error = dialog.GetShowError())
        std::rethrow_exception(error);
}

void ScanBusWithProgress(QWidget *owner, TBrindo &project, std::uint8_t fromAddress, std::uint8_t toAddress)
{
    project.Modules().ResetDetected();
    TScanProgressDialog dialog(owner, project);
    dialog.SetFromAddress(fromAddress);
    dialog.SetToAddress(toAddress);
    dialog.exec();
}
