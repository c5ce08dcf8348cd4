#pragma once

#include "app/services/UiServices.h"

#include <QDialog>
#include <functional>

class QProgressBar;

// Base of the modal dialogs that run a long bus job on the main thread. The
// job starts by itself once the dialog is on screen and its modal loop runs
// (a queued start posted when it is shown), advances on the events the bus
// engine raises, and ends by setting the modal result.
class TTaskDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TTaskDialog(QWidget *owner = nullptr);
    ~TTaskDialog() override;

    // Drives the mouse cursor: the wait cursor while set, the normal one
    // otherwise. A change shows at the next activation change.
    bool GetRunning() const { return m_running; }
    void SetRunning(bool value) { m_running = value; }

    // Starts the job; called once per showing, inside the modal loop.
    virtual void StartTask() {}

    // Whether the modal result was set since the dialog was last shown.
    bool IsClosed() const { return m_closed; }

protected:
    // Sets the modal result: the dialog closes and its modal call returns
    // Result. Setting it again on a closed dialog changes nothing.
    void SetModalResult(int result);
    // Runs one step of the job at an event boundary. An exception it raises
    // is reported and ends the dialog with mrCancel, so that no dialog is
    // left waiting for a job that failed to go on.
    void RunStep(const std::function<void()> &step);
    // The gauge at Position of 0..Maximum, clamped as a gauge does. A range
    // of one value shows empty rather than as a busy bar.
    static void SetGauge(QProgressBar &gauge, int maximum, int position);

    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void done(int result) override;

private:
    void UpdateCursor();

    bool m_running = false;
    bool m_closed = false;
    bool m_waitCursor = false; // this dialog set the application's override cursor
};
