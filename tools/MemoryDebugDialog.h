#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TModule;
class TModuleMemory;

// How the viewer shows a byte: its index is the position in cbFormatting.
enum class TByteFormat { Hexadecimal, Binary, Decimal };

// Byte per byte view of a memory image: one row per visible address, the
// address, the working byte with its character and the snapshot byte with
// its character. Column 1 takes a new working byte, read in the format shown.
class TMemoryViewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    TMemoryViewModel(TModuleMemory &memory, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    void SetFormat(TByteFormat format);
    TByteFormat Format() const { return m_format; }
    // Only changed bytes, or all.
    void SetOnlyChanges(bool only);
    // The row of Address, or -1 when it is not shown.
    int RowOf(int address) const;
    int AddressOf(int row) const;
    // Text of a cell as shown.
    QString CellText(int row, int column) const;
    // The byte Text gives in the current format; false when it is no byte.
    bool ParseByte(const QString &text, std::uint8_t &value) const;
    // Every cell may have changed (a decode, a reset).
    void Refresh();

    // Called after a byte was stored through column 1.
    std::function<void(int address)> OnByteEdited;

private:
    QString ByteText(std::uint8_t value) const;
    bool Visible(int address) const;

    TModuleMemory &m_memory;
    TByteFormat m_format = TByteFormat::Hexadecimal;
    bool m_onlyChanges = false;
    std::vector<int> m_rows; // the shown addresses when only changes are shown
};

// The list: an edit started on any column edits column 1 of its row.
class TMemoryView : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
};

// The memory viewer: over a module's image (Create) or a bare one
// (CreateForMemory, module actions disabled).
class TMemoryDebugDialog : public QDialog
{
    Q_OBJECT
public:
    static std::unique_ptr<TMemoryDebugDialog> Create(QWidget *owner, TModule &module);
    static std::unique_ptr<TMemoryDebugDialog> CreateForMemory(QWidget *owner, TModuleMemory &memory);
    ~TMemoryDebugDialog() override;

    TModule *Module() const { return m_module; }
    TMemoryViewModel *Model() const { return m_model; }

    void actApplyFilters();
    void actGoToAddressExecute();
    void actFactoryDefaultsExecute();
    void actFullWriteExecute();
    void actExportCSVExecute();
    // Enables the module actions by the bus state.
    void UpdateActions();
    // Selects the row of Address (nothing when it is not shown) in the middle.
    void GoToAddress(int address);

    QAction *actClose = nullptr;
    QAction *actSearch = nullptr;
    QAction *actGoToAddress = nullptr;
    QAction *actFactoryDefaults = nullptr;
    QAction *actExportCSV = nullptr;
    QAction *actFullWrite = nullptr;
    QComboBox *cbView = nullptr;
    QComboBox *cbFormatting = nullptr;
    QLabel *pnlWarning = nullptr;
    TMemoryView *vstMemory = nullptr;

    // The export's text for the visible rows (CR LF lines).
    QString ExportText() const;

private:
    TMemoryDebugDialog(QWidget *owner, TModuleMemory &memory, TModule *module);
    void Fill();
    void ByteEdited(int address);

    TModuleMemory &m_memory;
    TModule *m_module;
    TMemoryViewModel *m_model = nullptr;
};

// "Aller à l'adresse": an address in the current notation.
class TGoToAddressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TGoToAddressDialog(QWidget *owner = nullptr);
    // The text in the address notation; 0 when unreadable.
    int GetAddress() const;
    void done(int result) override;

    QLineEdit *txtAddress = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

// The memory viewer for Module over Owner, modal.
void ShowMemoryDebugWindow(QWidget *owner, TModule &module);
