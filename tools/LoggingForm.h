#pragma once

#include "app/shell/ProgramWindows.h"
#include "tools/BooleanExpressionTree.h"

#include <QDateTime>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QChart;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QMenu;
class QTabWidget;
class QTimer;
class QToolBar;
class QTreeView;
class QValueAxis;
class TLogFilterDialog;
class TPacketCreatorForm;
class TPacketLogListModel;
class TProject;
struct TProjectLink;

// "Moniteur paquets": the project's packet log as a list, filtered by the
// display filter (tools/BooleanExpressionTree.h), with the frame and byte
// counts, a bytes-per-second chart, saving and loading the log as text,
// resending a logged frame and copying it into the packet creator.
//
// One instance lives as long as the program; it is docked into the main
// window's "Journal" tab and floats as a window of its own when that tab is
// closed; closing the floating window docks it back.
//
// The list holds only log indices; its texts are made when painted. A
// rejected filter shows every entry that is already listed and lists (and
// charts) no later one until the filter changes.
class TLoggingForm : public QWidget, public IPacketLogView, public IDockableMonitor
{
    Q_OBJECT
public:
    enum TFilterLook { flNormal, flAccepted, flError };

    explicit TLoggingForm(TProject &project, QWidget *parent = nullptr);
    ~TLoggingForm() override;

    // IDockableMonitor
    void SetDockSheet(QWidget *sheet) override;
    void Dock() override;
    void Undock() override;
    bool IsFloating() const override { return m_floating; }
    void SetDockedBackHandler(std::function<void()> handler) override { m_dockedBack = std::move(handler); }

    // Leaving the filter box: builds the filter from its text, gives the box
    // its look, keeps an accepted text in the history, refills the list and
    // the chart.
    void txtFilterExit();
    // Lists every log entry the filter accepts (all of them without root).
    void ApplyFilter();
    // The project logged a frame: the newest entry.
    void PacketLogged();
    void RebuildTrafficChart();
    void TrafficTimerTick();
    void UpdateStatistics();
    void UpdateActions();

    void actLoadLogExecute();
    void actClearLogExecute();
    void actResendPacketExecute();
    void actUsePacketExecute();
    void actNewPacketExecute();
    void actSaveLogExecute();
    void actOpenLogFolderExecute();
    void actPauseLogExecute();
    void actResumeLogExecute();
    void actClearFilterExecute();
    void actHelpFilterExecute();

    // Where "now" comes from for the chart's timer; tests set a clock.
    std::function<QDateTime()> Now;
    // Called after the log was cleared or replaced by a loaded file (the
    // main window's small traffic chart starts counting again from there).
    std::function<void()> OnLogReplaced;

    QAction *Action(const QString &name) const;
    QTreeView *List() const { return VTL; }
    QComboBox *FilterBox() const { return txtFilter; }
    TFilterLook FilterLook() const { return m_look; }
    QCheckBox *ShowCompleteDataPacket() const { return chkShowCompleteDataPacket; }
    QCheckBox *ShowPacketAsBinary() const { return chkShowPacketAsBinary; }
    QLabel *PausedPanel() const { return lblPaused; }
    QLabel *StatisticsLabel(int index) const { return m_statistics[index]; }
    QTabWidget *Pages() const { return m_pages; }
    QChart *Chart() const { return chartTraffic; }
    // The series "Nombre total d'octets", "Octets reçus", "Octets envoyés", "Limite".
    QLineSeries *Series(int index) const { return m_series[index]; }
    QMenu *PopupMenu() const { return m_popup; }
    QTimer *TrafficTimer() const { return m_trafficTimer; }
    // The packet creator and the filter help, made when first wanted.
    TPacketCreatorForm *PacketCreator();
    TLogFilterDialog *FilterHelp();
    int ChartPosition() const { return m_chartPosition; }
    bool Paused() const { return m_paused; }
    int ShownReceived() const { return m_shownReceived; }
    int ShownSent() const { return m_shownSent; }
    const TBooleanExpressionTree &Filter() const { return *m_filter; }

public slots:
    // Repaints the list and brings the packet creator to the address
    // notation (the notation changed).
    void RefreshLog() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateActions();
    void CreateControls();
    void CreateChart();
    void SetFilterLook(TFilterLook look);
    void AddToHistory(const QString &text);
    bool Accepts(int index);
    void CountShown(int index);
    // The lines logged while the list held its painting: shown, and the
    // last one scrolled into view unless paused.
    void ShowHeldLines();
    void UpdateChartRange();
    void ClearChart();

    TProject &m_project;
    std::unique_ptr<TBooleanExpressionTree> m_filter;
    std::unique_ptr<TProjectLink> m_projectLink;
    QTimer *m_trafficTimer = nullptr;
    QTimer *m_listPaintTimer = nullptr;
    bool m_paused = false;
    int m_shownReceived = 0;
    int m_shownSent = 0;
    int m_chartPosition = 0;
    bool m_floating = false;
    QWidget *m_dockSheet = nullptr;
    std::function<void()> m_dockedBack;
    TFilterLook m_look = flNormal;

    QToolBar *m_toolBar = nullptr;
    QTabWidget *m_pages = nullptr;
    QTreeView *VTL = nullptr;
    TPacketLogListModel *m_model = nullptr;
    QComboBox *txtFilter = nullptr;
    QCheckBox *chkShowCompleteDataPacket = nullptr;
    QCheckBox *chkShowPacketAsBinary = nullptr;
    QLabel *lblPaused = nullptr;
    QLabel *m_statistics[6] = {};
    QMenu *m_popup = nullptr;
    QChartView *m_chartView = nullptr;
    QChart *chartTraffic = nullptr;
    QDateTimeAxis *m_timeAxis = nullptr;
    QValueAxis *m_bytesAxis = nullptr;
    QLineSeries *m_series[4] = {};
    TPacketCreatorForm *m_packetCreator = nullptr;
    TLogFilterDialog *m_filterHelp = nullptr;
};

// Puts the packet monitor into the start-up table's "TLoggingForm" row: the
// program calls it once before the start-up windows are created.
void InstallPacketMonitor();
