#pragma once

// "Gestion des adresses": the project's modules in a list, one row of
// address editors per slot of the selected module, the checks of a new set of
// addresses against the module itself and the rest of the project, and the
// automatic choice of free addresses. While "Sélectionnez automatiquement
// modules trouvés" is ticked, the first module that reports itself on the bus
// becomes the selected one.

#include "core/Enums.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTreeView;
class TBrindo;
class TBusWrapper;
class TCategorySelectionFrame;
class TCustomBus;
class TModule;
class TPacket;
struct TBusLink;

// "Adresse modifiée": the notice after an address change of a module that
// takes its address from its switches, not over the bus.
class TWarningDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TWarningDialog(QWidget *owner = nullptr);
    QPushButton *btnOK = nullptr;
};

// The rows of the module list: one per listed module; the caption can be
// edited in place.
class TAddressModuleModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TColumn { colName, colAddress, colType };

    explicit TAddressModuleModel(const TBrindo &engine, QObject *parent = nullptr);

    void SetModules(std::vector<TModule *> modules);
    TModule *ModuleAt(int row) const;
    int RowOf(const TModule *module) const;
    // The row painted bold.
    void SetSelectedModule(const TModule *module);
    // Every cell's text and picture may have changed.
    void Repaint();

    // The hint of the "Adresse" column; empty when none applies.
    static QString VTMGetHint(const TBrindo &engine, const TModule &module);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // "Nom" and "Type" by locale-aware, case-sensitive text; "Adresse" by
    // main address.
    void sort(int column, Qt::SortOrder order) override;

private:
    const TBrindo &m_engine;
    std::vector<TModule *> m_modules;
    const TModule *m_selected = nullptr;
};

class TAddressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TAddressDialog(TBrindo &engine, QWidget *owner = nullptr);
    ~TAddressDialog() override;

    // Makes Module (or none) the one whose addresses are edited and rebuilds
    // the editors when it differs from the selected one; the list keeps its
    // selection.
    void SelectModule(TModule *module);
    TModule *SelectedModule() const { return m_module; }
    void UpdateAddressPanel();

    // Fired after the editors of a newly selected module have been built.
    std::function<void(TAddressDialog *sender)> OnChange;

    // The slot's handlers; a control that is not one of the current editors
    // raises.
    void txtAddrOnChange(QLineEdit *edit);
    void chkEnableAddressClick(QCheckBox *checkBox);
    void btnAutoClicked(QPushButton *button);
    void UpdateChangeButton();
    // The first free address of the project that no other slot's field holds
    // (255: none).
    int NextFreeAddressForSlot(int index) const;
    void actChangeAddressExecute();
    void btnAutoAssignAllClick();
    void btnCloseClick();
    void PacketReceived(TCustomBus *sender, const TPacket &packet);

    // Whether the address fields let Key through in the current notation.
    static bool AcceptsAddressKey(QChar key);

    // The editors of the selected module, one entry per address slot (the
    // main address has no check box).
    int SlotCount() const { return static_cast<int>(m_rows.size()); }
    QLabel *SlotLabel(int index) const { return m_rows.at(static_cast<size_t>(index)).Label; }
    QCheckBox *SlotCheckBox(int index) const { return m_rows.at(static_cast<size_t>(index)).CheckBox; }
    QLineEdit *SlotEdit(int index) const { return m_rows.at(static_cast<size_t>(index)).Edit; }
    QPushButton *SlotAutoButton(int index) const { return m_rows.at(static_cast<size_t>(index)).Auto; }

    QTreeView *VTM = nullptr;
    QScrollArea *scrollAddresses = nullptr;
    QLabel *lblErrorMessage = nullptr;
    QPushButton *btnChange = nullptr;
    QAction *actChangeAddress = nullptr;
    TCategorySelectionFrame *frmCategories = nullptr;
    QCheckBox *chkAutodetect = nullptr;
    QPushButton *btnAutoAssignAll = nullptr;
    QPushButton *btnClose = nullptr;
    TAddressModuleModel *Model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void CategoriesChanged();

private:
    struct TSlotRow
    {
        QLabel *Label = nullptr;
        QCheckBox *CheckBox = nullptr;
        QLineEdit *Edit = nullptr;
        QPushButton *Auto = nullptr;
    };

    void FillModuleTree();
    void VTMChange();
    void chkAutodetectClick();
    void SelectListNode(TModule *module);
    void ResortList();
    void ClearEditors();
    void ShowPanelMessage(const QString &text);
    void BuildEditors();
    bool TypeMatchesFilter(const TModule &module) const;
    std::uint8_t StoredAddress(int index) const;
    int IndexOfCheckBox(const QObject *control) const;
    int IndexOfEdit(const QObject *control) const;
    int IndexOfButton(const QObject *control) const;
    void SetFieldAddress(int index, int address, bool silently);
    void ReportSlotError(int index, const QString &text);

    TBrindo &m_engine;
    TModule *m_module = nullptr;
    std::unique_ptr<TBusLink> m_busLink;
    QPointer<TBusWrapper> m_busWrapper;
    TAddressModuleModel *m_model = nullptr;
    QWidget *m_editorArea = nullptr;
    std::vector<TSlotRow> m_rows;
    bool m_filling = false;
};
