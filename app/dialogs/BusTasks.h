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
// the transport reported connected, ready or an error. When it failed instead
// of connecting, shows the error (with the port or host and the system's
// reason) once the dialog has closed and returns false. Raises what handing
// it over raised ("A bus is already open"), after the dialog has closed.
bool ConnectBusWithProgress(QWidget *owner, TBusWrapper &busWrapper, std::unique_ptr<TCustomBus> bus);

// Clears the detected flag of every module of Project, then scans
// FromAddress..ToAddress behind the scan progress dialog. A scan that ran to
// its end and found no module says so, after a short wait for late answers.
void ScanBusWithProgress(QWidget *owner, TBrindo &project, std::uint8_t fromAddress, std::uint8_t toAddress);

// While one of these lives, the main window's own bus-error box stays quiet:
// the task holding it (a connection attempt, a memory transfer) tells the
// user itself, so one question is asked at a time.
class TBusErrorsToldByTask
{
public:
    TBusErrorsToldByTask();
    ~TBusErrorsToldByTask();
    TBusErrorsToldByTask(const TBusErrorsToldByTask &) = delete;
    TBusErrorsToldByTask &operator=(const TBusErrorsToldByTask &) = delete;
    static bool Active();
};

// The timer intervals of the dialogs these operations create, in
// milliseconds (250 ms per wait tick, 100 ms before the connection dialog
// closes, 1 s for the late answers of a scan); tests shorten them.
struct TBusTaskIntervals
{
    int DelayTick;
    int ConnectionClose;
    int LateScanAnswers = 1000; // how long an empty scan waits for late answers
};
TBusTaskIntervals GetBusTaskIntervals();
void SetBusTaskIntervals(const TBusTaskIntervals &intervals);
