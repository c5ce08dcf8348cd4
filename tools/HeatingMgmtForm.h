#pragma once

#include <QDialog>
#include <QStyledItemDelegate>

class QAction;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TProject;
class TSelectionCommands;
class TSensor;

// "Gestion du chauffage": the temperature sensors of every XTM1 module of
// the project with their mode, current and target temperature and the lock
// of local control, polled one sensor per tick. "&Piloter" opens the
// live-control window of the sensor's module (one per module, through the
// main window's list), usable while this form runs.
class THeatingMgmtForm : public QDialog
{
    Q_OBJECT
public:
    // The refresh interval of the forms made from now on; returns the former one.
    static int SetRefreshInterval(int milliseconds);

    // Operate: the main window's operation commands (null: "&Piloter" stays off).
    THeatingMgmtForm(QWidget *owner, TProject &project, TSelectionCommands *operate);
    ~THeatingMgmtForm() override;

    // The sensor of a row.
    TSensor *SensorOf(const QTreeWidgetItem *row) const;
    // The row polled next; null when the next tick starts at the first.
    QTreeWidgetItem *RefreshCursor() const { return m_cursor; }

    void tmrRefreshTimer();
    void actToggleLockExecute();
    void actOperateExecute();
    // Rereads every row from its sensor and repaints.
    void RefreshRows();
    void UpdateActions();

    QTreeWidget *TT = nullptr;
    QTimer *tmrRefresh = nullptr;
    QMenu *pmSensor = nullptr;
    QAction *actOperate = nullptr;
    QAction *actToggleLock = nullptr;
    QPushButton *btnClose = nullptr;

    // Bar colours: current above 0, current at or below 0, the target line.
    static const QColor WarmBar;
    static const QColor ColdBar;
    static const QColor TargetLine;

private:
    TSelectionCommands *m_operate;
    QTreeWidgetItem *m_cursor = nullptr;
};

// Draws column 4: the current temperature as a bar, the target as a line.
class THeatingBarDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
