#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class ITime;
class TModule;
struct TModuleLink;
struct TProjectLink;

// "Temps sur le module": asks one module for its clock and shows the answer
// (weekday, time, the date where the clock keeps one and, in advanced mode,
// the daylight-saving state). Modeless; it frees itself when closed, and
// closes when its module leaves the project or goes with the project.
//
// Both timers run exactly while a clock request is outstanding: after the
// request on opening, "Réessayer" and "&Actualiser"; an answer or the time-out
// stops them.
class TModuleTimeForm : public QDialog
{
    Q_OBJECT
public:
    struct TTimings
    {
        int SpinnerMs = 200;
        int TimeoutMs = 65000;
    };
    // The timings of the windows made from now on; returns the former ones.
    static TTimings SetTimings(TTimings timings);

    // Raises an Exception "Module does not support time" for a module
    // without a clock.
    TModuleTimeForm(QWidget *owner, TModule &module);
    ~TModuleTimeForm() override;

    TModule *Module() const { return m_module; }

    QWidget *pnlGathering = nullptr;
    QWidget *pnlConnected = nullptr;
    QWidget *pnlTimeout = nullptr;
    QWidget *pnlNoMasterClock = nullptr;
    QWidget *pnlDisconnected = nullptr;
    QLabel *lblCaption = nullptr;
    QLabel *lblType = nullptr;
    QLabel *lblCurr = nullptr;
    QLabel *lblDSTCaption = nullptr;
    QLabel *lblDST = nullptr;
    QPushButton *btnRefresh = nullptr;
    QPushButton *btnRetry = nullptr;
    QPushButton *btnClose = nullptr;
    QTimer *tmrSpinner = nullptr;
    QTimer *tmrTimeout = nullptr;

    // The arc's angle in degrees: 270 down to -90, one step per tick.
    int SpinnerAngle() const;

private:
    void RequestTime();
    void TimeChanged();
    void TimedOut();
    void btnRetryClick();
    void StartTimers();
    void StopTimers();
    // The module is going: the link goes at once, the window soon after.
    void ModuleGone();

    TModule *m_module;
    ITime *m_time;
    std::unique_ptr<TModuleLink> m_link;
    std::unique_ptr<TProjectLink> m_projectLink;
    class TSpinner *m_spinner = nullptr;
};

// The module-time window for Module over the main window Owner, shown
// modelessly.
void ShowModuleTimeWindow(QWidget *owner, TModule &module);
