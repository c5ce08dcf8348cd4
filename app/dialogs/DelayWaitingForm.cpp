/*
 * Fills a progress bar in fixed steps driven by a timer and ends the dialog with mrCancel once the
 * bar is full. SetWaitingTime() turns seconds into the step, showing the form starts the timer,
 * and each timeout adds one step. The bar's maximum of 100 is what both the step and the end test
 * are measured against.
 */
#include "app/dialogs/DelayWaitingForm.h"

#include "app/dialogs/TaskDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Ticks per second at the default interval.
constexpr int TicksPerSecond = 4;

} // namespace

TDelayWaitingOperationForm::TDelayWaitingOperationForm(QWidget *owner)
    : QDialog(owner), m_tick(std::make_unique<QTimer>())
{
    m_tick->setInterval(DefaultTickInterval);
    connect(m_tick.get(), &QTimer::timeout, this, [this] { tmTickTimer(); });

    setWindowTitle(tr("Veuillez patienter s.v.p."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    lblOperationInformation = new QLabel(tr("Veuillez patienter pendant que l'opération est effectuée"));
    lblOperationInformation->setObjectName(QStringLiteral("lblOperationInformation"));
    lblOperationInformation->setWordWrap(true);
    ProgressBar = new QProgressBar;
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblOperationInformation);
    layout->addWidget(ProgressBar);
    setMinimumWidth(360);
}

TDelayWaitingOperationForm::~TDelayWaitingOperationForm() = default;

void TDelayWaitingOperationForm::SetInformationMessage(const QString &text)
{
    lblOperationInformation->setText(text);
}

void TDelayWaitingOperationForm::SetWaitingTime(int seconds)
{
    const int maximum = ProgressBar->maximum();
    if (seconds <= 0) {
        m_tickStep = maximum;
        return;
    }
    // Rounded half to even (the default rounding mode).
    const double step = std::nearbyint(static_cast<double>(maximum) / seconds / TicksPerSecond);
    // For 10 seconds, 100 / 10 / 4 = 2.5 becomes 2, so 50 ticks fill the bar; for 60 seconds 0.42
    // becomes 0 and is raised to 1, so it takes 100 ticks.
    m_tickStep = std::max(1, static_cast<int>(step));
}

int TDelayWaitingOperationForm::GetTickInterval() const
{
    return m_tick->interval();
}

void TDelayWaitingOperationForm::SetTickInterval(int milliseconds)
{
    // The step is not worked out again: it assumes four ticks a second, so doubling the interval
    // doubles the time to fill.
    m_tick->setInterval(milliseconds);
}

// A show that comes from the window system, such as a restore after minimizing, is spontaneous and
// does not start the timer again.
void TDelayWaitingOperationForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TDelayWaitingOperationForm::FormShow()
{
    m_tick->start();
}

void TDelayWaitingOperationForm::tmTickTimer()
{
    const int maximum = ProgressBar->maximum();
    ProgressBar->setValue(std::min(ProgressBar->value() + m_tickStep, maximum));
    if (ProgressBar->value() >= maximum) {
        // Stopped first so that no later tick ends the form twice; done() is called directly
        // because reject() does nothing here.
        m_tick->stop();
        done(mrCancel);
    }
}
