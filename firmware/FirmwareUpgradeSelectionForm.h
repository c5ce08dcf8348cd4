#pragma once

// "Mises à jour du micrologiciel": lists the project's modules for which the
// firmware catalogue has an image, sorted into six groups, lets the user tick
// the ones to upgrade, then upgrades the ticked ones one after another, each
// through a hidden upgrade window (started at once, silent). A row that timed
// out or failed verification is started again, at most MaxAttempts times; a
// module that falls back into its bootloader after its image was written
// whole is written again once, then left in its bootloader. The first Cancel
// empties the queue and lets the running upgrade end; a second one (or the
// close box) stops the running upgrade after the frame in flight. A lost
// link stops the run. The log says what happened to each row, and its last
// line says how the run ended. The hidden windows of every attempt live as
// long as the wizard.

#include "firmware/Bootloader.h"
#include "firmware/FirmwareUpgradeForm.h"

#include <QWizard>
#include <QWizardPage>
#include <memory>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TFirmwareLoader;
class TFirmwareUpgradeForm;
class TModule;
class TProject;
struct TBusLink;

class TFirmwareUpgradeSelectionForm : public QWizard
{
    Q_OBJECT

public:
    // The module-tree groups, in their numbering.
    enum TGroup { grOptional = 0, grAdvised = 1, grRequired = 2, grNotSynchronised = 3, grNotDetected = 4, grNotApplicable = 5 };
    // A queue row's state and result.
    enum TRowState { rsQueued = 0, rsPreparing = 1, rsUpgrading = 2, rsDone = 3 };
    enum TRowResult {
        rrSuccess = 0,
        rrExpired = 1,
        rrWrongType = 2,
        rrVerificationFailed = 3,
        rrStopped = 4,           // stopped by the user
        rrLinkLost = 5,          // the bus connection went
        rrStaysInBootloader = 6, // falls back into its bootloader after every write
        rrNotRun = 7,            // not done: the row's turn never came, or its attempt gave no result
        rrConfigurationNotWritten = 8, // flashed, but the write-back of its configuration failed
        rrPreparationFailed = 9, // data the upgrade would lose could not be read first
    };
    // Attempts of one row (time-outs, failed verifications).
    static constexpr int MaxAttempts = 3;
    // Whole writes of one image within one attempt.
    static constexpr int MaxWritePasses = TWritePasses::Max;
    // The estimation panel is redrawn at most this often (milliseconds).
    static constexpr int EstimationInterval = 250;
    static constexpr int KindRole = Qt::UserRole + 1;   // 0 group, 1 module
    static constexpr int GroupRole = Qt::UserRole + 2;  // groups: the group number
    static constexpr int ModuleRole = Qt::UserRole + 3; // modules: TModule *
    static constexpr int NoticeRole = Qt::UserRole + 4; // modules: the notice text
    static constexpr int BuildRole = Qt::UserRole + 5;  // modules: the available build

    struct TQueueRow
    {
        TModule *Module = nullptr;
        QTreeWidgetItem *Item = nullptr;
        QPushButton *RemoveButton = nullptr; // while queued
        QProgressBar *Bar = nullptr;         // while upgrading, over the state column
        int Position = 0;                    // of the bar
        int Maximum = 0;
        int State = rsQueued;
        int Result = rrNotRun; // until an attempt ends with a result
        int Number = 0;
        int Attempts = 0;
        int Rate = 0;
        qint64 Bytes = 0; // of its whole flash list
        TWritePasses Passes;              // its whole writes in this attempt
    };

    // Loader: the catalogue (the installed one by default).
    TFirmwareUpgradeSelectionForm(TProject &project, QWidget *owner = nullptr, const TFirmwareLoader *loader = nullptr);
    ~TFirmwareUpgradeSelectionForm() override;

    static QString GroupCaption(int group);
    static QString GroupHint(int group);
    static QString StateText(int state);
    static QString ResultText(int result);

    // Cancel on the progress page empties the queue and never closes; once
    // the queue is empty it offers to stop the running upgrade. After the end
    // of the run it closes.
    void reject() override;


    QTreeWidget *ModuleTree() const { return VTM; }
    QTreeWidget *QueueTree() const { return VTP; }
    QPlainTextEdit *Log() const { return memLog; }
    QLabel *Estimation() const { return lblEstimation; }
    QFrame *FailurePanel() const { return pnlFailure; }
    QLabel *NotDetectedNotice() const { return lblNotDetected; }
    QString FailureText() const;
    QAction *StartAction() const { return actStart; }
    const std::vector<TQueueRow> &Queue() const { return m_queue; }
    qint64 Total() const { return m_total; }
    bool Ended() const { return m_ended; }
    bool Cancelled() const { return m_cancelled; }
    bool Stopped() const { return m_stopped; }
    // The group node of Group, null when the group was empty.
    QTreeWidgetItem *GroupNode(int group) const;
    int TickedRows() const;
    // The interval of the preparing row's dots (1000 ms).
    void SetAnimationInterval(int milliseconds);

    // The estimation text for a row at Current of Max with Rate, as the
    // panel shows it.
    QString EstimationText(int current, int max, int rate) const;

protected:
    // The close box (and Alt+F4) while an upgrade runs offers to stop it.
    void closeEvent(QCloseEvent *event) override;

private:
    friend class TUpgradeModulesPage;
    friend class TUpgradeProgressPage;

    void BuildModuleTree();
    void UpdateGroupTexts();
    bool ConfirmStart();
    void EnterProgressPage();
    void ComputeTotal();
    void StartNext();
    void StartRow(int index);
    void RowProgress(int rate, int current, int max);
    void RowExit(bool configurationWritten, const QString &errorText);
    void RowAbort(TAbortReason reason, const QString &errorText);
    void WritePassStarted(const void *image);
    // Ends the current row's upgrade at once with Result and logs Text.
    void StopCurrentRow(int result, const QString &text);
    // The user's stop: the current row ends, the run ends.
    void StopRun();
    void CheckLink();
    bool Running() const;
    void AskStop();
    void LinkLost();
    void ShowEstimation();
    void ShowFailure(bool retrying);
    void NextRow();
    void EndRun();
    void RemoveRow(QPushButton *button);
    void Animate();
    void RefreshRow(const TQueueRow &row);
    void DropRemoveButton(TQueueRow &row);
    void ShowBar(TQueueRow &row, bool visible);
    void AddLog(const QString &text, const TQueueRow *row = nullptr);
    qint64 FlashBytes(const TModule &module) const;

    TProject &m_project;
    const TFirmwareLoader *m_loader;
    QWizardPage *ModulesPage = nullptr;
    QWizardPage *ProgressPage = nullptr;
    QTreeWidget *VTM = nullptr;
    QTreeWidget *VTP = nullptr;
    QPlainTextEdit *memLog = nullptr;
    QLabel *lblEstimation = nullptr;
    QFrame *pnlFailure = nullptr;
    QLabel *lblFailure = nullptr;
    QPushButton *btnMoreInfo = nullptr;
    QLabel *lblBetaWarning = nullptr;
    QLabel *lblNotDetected = nullptr;
    // Shown when no firmware image is installed at all.
    QLabel *lblNoImages = nullptr;
    QAction *actStart = nullptr;
    QTimer *m_animationTimer = nullptr;
    QTimer *m_estimationTimer = nullptr;
    QString m_estimation; // the text the panel shows next
    std::unique_ptr<TBusLink> m_busLink;
    bool m_linkWatched = false;
    std::vector<QTreeWidgetItem *> m_groups; // by group number (null: deleted)
    std::vector<TQueueRow> m_queue;
    std::vector<std::unique_ptr<TFirmwareUpgradeForm>> m_windows;
    int m_current = -1;
    int m_dots = 0;
    qint64 m_total = 0;
    bool m_cancelled = false;
    bool m_stopped = false;
    bool m_linkLost = false;
    bool m_ended = false;
    bool m_started = false;
    bool m_updatingTexts = false;
};
