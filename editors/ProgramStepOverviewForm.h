#pragma once

// The program steps of every module of a project in one sortable,
// filterable table, with their checks: the "Erreurs" tab lists what keeps
// steps from running at all, "Avertissements" what changes when or how they
// run, and "SYNC.HORLOGE" shows when the modules' clocks disagree.
//
// Online, showing the form asks every module with steps for its clock and
// status and checks once the answers have stopped for a second; offline it
// checks at once. The rows of the temperature controller's first-generation
// steps are built as second-generation steps owned by the form.

#include <QDateTime>
#include <QDialog>
#include <QHeaderView>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTimer;
class QTreeView;
class TBrindo;
class TChannel;
class TModule;
class TProgramStep;
class TProgramStep_V2;
class TStatusDialog;
struct TModuleLink;
struct TProjectLink;

// One overview row: the step, the module that holds it, its target channel
// (none owned).
struct TOverviewRow
{
    TProgramStep_V2 *Step = nullptr;
    TModule *Module = nullptr;
    TChannel *Channel = nullptr;
};

// One row of the error or warning list: the kind (0-7) and the overview row.
struct TCheckRow
{
    int Kind = 0;
    const TOverviewRow *Row = nullptr;
};

// A header that draws the sort glyph on every column of the sort order and
// tells which keys were held at the click.
class TSortOrderHeader : public QHeaderView
{
    Q_OBJECT

public:
    explicit TSortOrderHeader(QWidget *parent = nullptr);

    std::function<bool(int column)> IsSorted;
    Qt::KeyboardModifiers ClickModifiers() const { return m_modifiers; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Qt::KeyboardModifiers m_modifiers;
};

class TProgramStepOverviewForm : public QDialog
{
    Q_OBJECT

public:
    enum TColumn { colModule, colChannel, colProgram, colRecurrence, colTime, colAction, ColumnCount };
    // The type filter boxes, in their order on the form.
    enum TTypeBox { tbInput, tbThermostat, tbSensor, tbOutput, tbAlert, TypeBoxCount };
    static constexpr int SyncClockLimitSeconds = 300;
    static constexpr int QuietMilliseconds = 1000;

    TProgramStepOverviewForm(QWidget *owner, TBrindo &project);
    ~TProgramStepOverviewForm() override;

    // The wall clock of the quiet test; tests put their own.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // The pace of CheckWhenQuiet (500 ms).
    void SetCheckInterval(int milliseconds);
    QTimer *CheckTimer() const { return m_timer; }

    void BuildList();
    void ApplyFilters();
    void CheckSteps();
    void CheckWhenQuiet();
    // Shift or Ctrl: the column joins (or leaves) the sort order as its new
    // primary key; otherwise it becomes the only key.
    void VTHeaderClick(int column, Qt::KeyboardModifiers modifiers);
    void Sort();
    // Whether Left sorts before Right (< 0), after (> 0) or level.
    int VTCompareNodes(const TOverviewRow &left, const TOverviewRow &right) const;
    // The cell texts of the overview; of the error and warning lists.
    QString VTGetText(const TOverviewRow &row, int column) const;
    QString VTWGetText(const TCheckRow &row, int column) const;
    // Row is shown under the current filters.
    bool Accepts(const TOverviewRow &row) const;

    // The sort order, primary key last.
    const std::vector<int> &SortOrder() const { return m_sortOrder; }
    // The rows in table order; the modules that hold second-generation steps.
    const std::vector<TOverviewRow *> &Rows() const { return m_order; }
    const std::vector<TModule *> &StepModules() const { return m_modules; }
    const std::vector<TCheckRow> &Errors() const { return m_errors; }
    const std::vector<TCheckRow> &Warnings() const { return m_warnings; }
    TStatusDialog *StatusDialog() const { return m_statusDialog; }
    // The time of the last notification of the project.
    QDateTime LastNotification() const { return m_lastNotification; }

    // The texts of the eight kinds.
    static QString CheckText(int kind);

    QTabWidget *pcMain = nullptr;
    QTreeView *VT = nullptr;
    TSortOrderHeader *VTHeader = nullptr;
    QTreeView *VTE = nullptr;
    QTreeView *VTW = nullptr;
    std::array<QCheckBox *, TypeBoxCount> chkType{};
    std::array<QCheckBox *, 7> chkDay{};
    QLabel *pnlSyncClock = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    class TOverviewModel;

    void FormShow();
    void FillCheckList(QTreeView *view, const std::vector<TCheckRow> &rows);
    QString TimeText(const TOverviewRow &row) const;
    QTime BaseTime(const TOverviewRow &row, bool &known) const;
    int ActionListType(const TOverviewRow &row) const;
    bool IsController(const TModule *module) const;
    void CloseStatusDialog();
    void Notified();
    void WatchModuleClocks();
    void AddRowsOfController(TModule &controller);

    TBrindo &m_project;
    std::vector<std::unique_ptr<TOverviewRow>> m_rows;
    std::vector<TOverviewRow *> m_order;
    std::vector<std::unique_ptr<TProgramStep_V2>> m_builtSteps;
    std::vector<TModule *> m_modules;
    std::vector<int> m_sortOrder;
    std::vector<TCheckRow> m_errors;
    std::vector<TCheckRow> m_warnings;
    QDateTime m_lastNotification;
    QTimer *m_timer = nullptr;
    std::unique_ptr<TProjectLink> m_projectLink;
    std::unique_ptr<TModuleLink> m_clockLink;
    std::vector<TModule *> m_clockWatched;
    TStatusDialog *m_statusDialog = nullptr;
    TOverviewModel *m_model = nullptr;
    bool m_shown = false;
};

// The opener the main window's command reaches through its hook.
void InstallProgramStepOverview();
