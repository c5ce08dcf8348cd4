#pragma once

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class TCustomBus;
class TPacket;
class TProject;
struct TBusLink;

// "Assigner les adresses": the wait notice shown while the bus engine gives
// free addresses to the modules that need one. The user cannot close it; its
// owner does.
class TAssigningAddressesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAssigningAddressesForm(QWidget *owner = nullptr);

protected:
    void reject() override {}
};

// "Assistant Nouveau Projet": creates the project file, connects to the bus
// (or not), scans it, lets the engine assign free addresses, reads every
// module's memory and finally sets the modules' clocks. Shown modally; the
// project it leaves open is the result.
class TNewProjectDialog : public QDialog
{
    Q_OBJECT
public:
    enum TPage { pgGeneral, pgConnect, pgScan, pgRead, pgClose };

    // Runs the connection wizard for Project, owned by Owner, and connects
    // when it is confirmed.
    using TConnectionWizard = std::function<void(QWidget *owner, TProject &project)>;

    // The wait for a quiet bus around the address assignment, in ms.
    static constexpr int DefaultWaitInterval = 5000;

    TNewProjectDialog(QWidget *owner, TProject &project, TConnectionWizard connectionWizard = {});
    ~TNewProjectDialog() override;

    int CurrentPage() const;
    void SetWaitInterval(int milliseconds);
    TAssigningAddressesForm &AssigningAddressesForm() const { return *m_assigningForm; }

    void btnNextClick();
    void btnBackClick();
    void btnFinishClick();
    void btnCancelClick();
    void UpdateActions();

    QStackedWidget *Wizard = nullptr;
    QLineEdit *txtFileName = nullptr;
    QToolButton *btnBrowse = nullptr;
    QRadioButton *chkConnect = nullptr, *chkOffline = nullptr;
    QRadioButton *chkScan = nullptr, *chkDontScan = nullptr;
    QCheckBox *chkAutoAssignAddresses = nullptr;
    QRadioButton *chkDontSynchronize = nullptr, *chkSynchronize = nullptr;
    QPushButton *btnBack = nullptr, *btnNext = nullptr, *btnCancel = nullptr, *btnFinish = nullptr;
    // On the last page, the modules whose memory was not read (hidden when
    // every module was read).
    QLabel *lblNotRead = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BuildPages();
    void ShowPage(int page);
    void WizardPageChanged();
    void chkScanValueChanged();
    void BrowseFileName();
    bool CreateProjectFile();
    void ConnectStep();
    void ScanStep();
    void ReadStep();
    void WaitTimerTick();
    void PacketReceived(TCustomBus *sender, const TPacket &packet);
    void RemoveBusLink();

    TProject &m_project;
    TConnectionWizard m_connectionWizard;
    std::unique_ptr<TBusLink> m_busLink;
    bool m_linked = false;
    QTimer *m_waitTimer = nullptr;
    bool m_assignStepDone = false; // the wait timer's next tick closes the wait
    std::unique_ptr<TAssigningAddressesForm> m_assigningForm;
    bool m_closeByButton = false;
    QLabel *m_title = nullptr;
};
