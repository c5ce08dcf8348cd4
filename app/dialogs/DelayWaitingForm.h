#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;
class QTimer;

// A progress bar that fills in a given number of seconds while a module
// carries out a slow operation by itself; the form closes when it is full.
class TDelayWaitingOperationForm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DefaultTickInterval = 250;

    explicit TDelayWaitingOperationForm(QWidget *owner = nullptr);
    ~TDelayWaitingOperationForm() override;

    void SetInformationMessage(const QString &text);
    // Seconds; sets the step per tick. The step is at least 1, so that any
    // time closes the form; a time of 0 or less closes it at the first tick.
    void SetWaitingTime(int seconds);
    int GetTickStep() const { return m_tickStep; }

    int GetTickInterval() const;
    void SetTickInterval(int milliseconds);

    void FormShow();
    void tmTickTimer();

protected:
    void showEvent(QShowEvent *event) override;
    // No way out: the form closes by itself.
    void reject() override {}

private:
    int m_tickStep = 1;
    std::unique_ptr<QTimer> m_tick;
    QLabel *lblOperationInformation;
    QProgressBar *ProgressBar;
};
