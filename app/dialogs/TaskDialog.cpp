/*
 * Carries a long job through the life of a dialog. Showing the dialog queues StartTask inside
 * RunStep, which turns an exception into a report and a cancelled dialog. Every close passes
 * through done, which sets m_closed and so makes later results from SetModalResult harmless.
 */
#include "app/dialogs/TaskDialog.h"

#include "bus/Diagnostics.h"

#include <QEvent>
#include <QGuiApplication>
#include <QProgressBar>
#include <QShowEvent>
#include <algorithm>

TTaskDialog::TTaskDialog(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(tr("TaskDialog"));
}

// Override cursors form a stack, so a dialog destroyed while its wait cursor is set has to take
// its own entry off.
TTaskDialog::~TTaskDialog()
{
    if (m_waitCursor)
        QGuiApplication::restoreOverrideCursor();
}

void TTaskDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return; // restored from minimised: the job runs already
    m_closed = false;
    // Queued: the job starts once the dialog is painted and the modal loop
    // runs; dropped when the dialog goes first.
    QMetaObject::invokeMethod(
        this, [this] { RunStep([this] { StartTask(); }); }, Qt::QueuedConnection);
}

void TTaskDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        UpdateCursor();
}

// m_waitCursor makes sure that one push is matched by one pop, however often the activation
// changes.
void TTaskDialog::UpdateCursor()
{
    if (m_running && !m_waitCursor) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
    } else if (!m_running && m_waitCursor) {
        QGuiApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
}

void TTaskDialog::SetModalResult(int result)
{
    if (m_closed)
        return;
    done(result);
}

void TTaskDialog::done(int result)
{
    // Set before the base call, so code run by the closing signals already sees IsClosed as true.
    m_closed = true;
    QDialog::done(result);
}

void TTaskDialog::RunStep(const std::function<void()> &step)
{
    try {
        step();
    } catch (const std::exception &e) {
        ReportException(e);
        SetModalResult(mrCancel);
    } catch (...) {
        ReportError(QStringLiteral("Unknown exception"));
        SetModalResult(mrCancel);
    }
}

void TTaskDialog::SetGauge(QProgressBar &gauge, int maximum, int position)
{
    if (maximum <= 0) {
        gauge.setRange(0, 1);
        gauge.setValue(0);
        return;
    }
    gauge.setRange(0, maximum);
    // QProgressBar ignores a value outside its range, so 12 of 10 is cut to 10 to show a full bar.
    gauge.setValue(std::clamp(position, 0, maximum));
}
