#pragma once

// "Ajouter nouveau module": adds a module to the project by hand, without a
// scan. The user picks a category, a module type, the bus addresses, a name
// and a firmware build; the addresses are checked against each other and
// against the project before the dialog closes with OK. The caller creates
// the module from the answers.

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QWidget;
class TBrindo;
class TBusAddresses;

class TAddModuleDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TAddModuleDialog(const TBrindo &engine, QWidget *owner = nullptr);
    ~TAddModuleDialog() override;

    // The type ordinal of the selected row; -1 when none is selected.
    int GetSelectedModuleType() const;
    QString GetModuleName() const;
    // The build field read as a hexadecimal number; 0 when it is not one.
    int GetBuild() const;
    // A new set with the addresses of the fields, shaped by the selected
    // type's address slots. Empty fields it reads are first set to "00".
    std::unique_ptr<TBusAddresses> BuildAddresses();

    // The close check: true when the dialog may close with OK; otherwise the
    // refusal has been shown and the focus is on the field it names.
    bool FormCloseQuery();

    QTreeWidget *VTC = nullptr;
    QTreeWidget *VTT = nullptr;
    QWidget *pnlModuleInfo = nullptr;
    QLineEdit *txtAddress = nullptr;
    QLineEdit *txtAddressPage34 = nullptr;
    QLineEdit *txtAddressPage56 = nullptr;
    QLineEdit *txtAddressPage78 = nullptr;
    QLineEdit *txtAddressSensor = nullptr;
    QLineEdit *txtModuleName = nullptr;
    QLabel *lblModuleDescription = nullptr;
    QComboBox *txtBuild = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    void done(int result) override;

private:
    void VTCChange();
    void VTTChange();
    void VTTDblClick();
    // The name field takes no more characters than a module of the selected
    // type keeps of its name at the chosen build.
    void UpdateNameLimit();
    bool Refuse(const QString &text, QWidget *focus);

    const TBrindo &m_engine;
    QWidget *m_pageRows[3] = {nullptr, nullptr, nullptr};
    QWidget *m_sensorRow = nullptr;
};
