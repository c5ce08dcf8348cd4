#pragma once

// "Consommation d'électricité": the current the project's modules draw from
// the bus supply, in total and per module type. It shows the figures of its
// opening; "&Actualiser" counts again.

#include <QAbstractTableModel>
#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeView;
class TModules;
class TPowerUsageSummary;

// The detail rows of a summary: type, count, current.
class TPowerUsageModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TPowerUsageModel(const TPowerUsageSummary &summary, QObject *parent = nullptr);

    // Takes the summary's rows again.
    void Reset();
    static QString VTSGetText(const TPowerUsageSummary &summary, int row, int column);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TPowerUsageSummary &m_summary;
    int m_rows = 0;
};

class TPowerUsageForm : public QDialog
{
    Q_OBJECT
public:
    // Counts the modules at once.
    explicit TPowerUsageForm(const TModules &modules, QWidget *owner = nullptr);
    ~TPowerUsageForm() override;

    void ShowSummary();
    // "&Actualiser".
    void sBitBtn1Click();

    QTabWidget *pctrlPowerUsage = nullptr;
    QLabel *lblTotal = nullptr;
    QTreeView *VTS = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *sBitBtn1 = nullptr;
    const TPowerUsageSummary &Summary() const { return *m_summary; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    const TModules &m_modules;
    std::unique_ptr<TPowerUsageSummary> m_summary;
    TPowerUsageModel *m_model = nullptr;
};
