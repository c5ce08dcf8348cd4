#pragma once

// The sensors a panel with a display shows on extra pages, besides its own
// thermostat: temperatures of other modules (TRemoteSensorFrame) and values
// of analog sensors of meteo stations and analog modules
// (TRemoteAnalogSensorFrame). Both edit the panel's lists at once; the
// panel writes them to memory when the editor saves.
//
// Each list is a tree view over a model of its own: one row per candidate
// sensor, the shown ones first in display order. Shown temperature sensors of
// thermostats that can be operated from the panel carry a "Contrôle" box.

#include "editors/ConfigForm.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

class QAction;
class QPushButton;
class QTreeView;
class TChannel;
class TRemoteSensors;

// What the panel may do with a sensor's thermostat: 0 nothing, 1 it could
// be operated but has no bus address, 2 another module's thermostat
// (operated through the list entry), 3 the edge-lit display panel's own.
int ControlKind(bool own, bool remote, bool noAddress);

class TRemoteSensorPart;

// The rows of one part's tree.
class TRemoteSensorModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct TRow
    {
        TChannel *Sensor = nullptr;
        bool Shown = false;
        int ControlKind = 0;
    };

    explicit TRemoteSensorModel(TRemoteSensorPart &part);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    std::vector<TRow> &Rows() { return m_rows; }
    const std::vector<TRow> &Rows() const { return m_rows; }
    void Replace(std::vector<TRow> rows);
    void RowsChanged();

private:
    TRemoteSensorPart &m_part;
    std::vector<TRow> m_rows;
};

// What both parts share: the tree, the five actions and the two buttons.
class TRemoteSensorPart : public TConfigPart
{
    Q_OBJECT

public:
    // Captions: the tree's columns; CaptionColumn: the one that can be edited.
    TRemoteSensorPart(QWidget *parent, bool analog, const QStringList &captions, int captionColumn);

    void LoadFromModule() override { Rebuild(); }
    void UpdateActions() override;

    const std::vector<TRemoteSensorModel::TRow> &Rows() const { return m_model->Rows(); }
    TRemoteSensorModel *Model() const { return m_model; }
    // The panel's list this part edits.
    virtual TRemoteSensors &List() const = 0;
    // The number of Sensor's page among the list's records; empty when the
    // list does not hold it.
    QString ListNumber(const TChannel *sensor) const;
    const QStringList &Captions() const { return m_captions; }
    int CaptionColumn() const { return m_captionColumn; }
    virtual QString CellText(int row, int column) const = 0;
    virtual void Rebuild() = 0;
    virtual void ShowSelected() = 0;
    // The control box of a row: -1 none, else Qt::CheckState; Enabled false
    // for a box that only shows.
    virtual int ControlState(int row, bool &enabled) const;
    virtual void ToggleControl(int row) { (void)row; }
    virtual bool IsOwnSensor(int row) const { (void)row; return false; }

    void HideSelected();
    void EditName();
    void MoveUp() { Move(-1); }
    void MoveDown() { Move(1); }
    // The new caption of the row's channel (cut to its size); another
    // module's channel gets that module encoded when the editor closes.
    void NewText(int row, const QString &text);
    std::vector<int> SelectedRows() const;
    void SelectRow(int row);

    // Kind 0 hidden (Index the row), 1 moved up, 2 moved down (Index the list
    // position before the move), 3 shown (Index -1) or renamed (the row).
    std::function<void(QObject *sender, int kind, int index)> OnListChanged;

    QTreeView *Tree = nullptr;
    QAction *actShow = nullptr;
    QAction *actHide = nullptr;
    QAction *actEditName = nullptr;
    QAction *actUpdate = nullptr;
    QPushButton *btnListUp = nullptr;
    QPushButton *btnListDown = nullptr;

protected:
    void Fire(int kind, int index);
    // The list entries' rows to the top (below the own sensor when it is
    // shown, at Start), in list order.
    void MoveListRowsTo(std::vector<TRemoteSensorModel::TRow> &rows, int start) const;
    void Repaint();

    TRemoteSensorModel *m_model = nullptr;

private:
    void Move(int delta);

    QStringList m_captions;
    int m_captionColumn;
};

class TRemoteSensorFrame : public TRemoteSensorPart
{
    Q_OBJECT

public:
    enum TColumn { colNumber, colType, colSensor, colMain, colTemperature, colControl };
    // The edge-lit display panel controls its own thermostat from this build on.
    static constexpr int FirstBuildWithOwnControl = 6440;

    explicit TRemoteSensorFrame(QWidget *parent = nullptr);

    // Raises "Module does not support remote sensors".
    void ModuleAssigned() override;
    TRemoteSensors &List() const override;
    QString CellText(int row, int column) const override;
    void Rebuild() override;
    void ShowSelected() override;
    int ControlState(int row, bool &enabled) const override;
    void ToggleControl(int row) override;
    bool IsOwnSensor(int row) const override;
    int ControlKindOf(TChannel *channel) const;
};

class TRemoteAnalogSensorFrame : public TRemoteSensorPart
{
    Q_OBJECT

public:
    enum TColumn { colNumber, colSensor, colAddress };

    explicit TRemoteAnalogSensorFrame(QWidget *parent = nullptr);

    // Raises "Module does not support Remote Analog Sensors".
    void ModuleAssigned() override;
    TRemoteSensors &List() const override;
    QString CellText(int row, int column) const override;
    void Rebuild() override;
    void ShowSelected() override;
};
