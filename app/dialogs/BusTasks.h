#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class QWidget;
class TBrindo;
class TBusWrapper;
class TCustomBus;

// The operations that keep the user waiting behind a modal dialog. None of
// them catches what its dialog raises.

// Shows a bar that fills in WaitingTime seconds while a module is busy by
// itself; Message replaces the form's own text when it is not empty.
void ShowDelayWaiting(int waitingTime, const QString &message);

// Hands Bus to BusWrapper behind the connection wait dialog and returns once
// the transport reported connected, ready or an error. Raises what handing
// it over raised ("A bus is already open"), after the dialog has closed.
void ConnectBusWithProgress(QWidget *owner, TBusWrapper &busWrapper, std::unique_ptr<TCustomBus> bus);

// Clears the detected flag of every module of Project, then scans
// FromAddress..ToAddress behind the scan progress dialog.
void ScanBusWithProgress(QWidget *owner, TBrindo &project, std::uint8_t fromAddress, std::uint8_t toAddress);

// The timer intervals of the dialogs these operations create, in
// milliseconds (250 ms per wait tick, 100 ms before the connection dialog
// closes); tests shorten them.
struct TBusTaskIntervals
{
    int DelayTick;
    int ConnectionClose;
};
TBusTaskIntervals GetBusTaskIntervals();
void SetBusTaskIntervals(const TBusTaskIntervals &intervals);
