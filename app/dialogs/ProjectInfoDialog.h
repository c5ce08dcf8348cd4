#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TProject;

// "Informations concernant le projet": the descriptive data of the open
// project, edited in place. Whatever was typed is stored into the project
// when the dialog closes, by any way; there is no cancel.
class TProjectInfoDialog : public QDialog
{
    Q_OBJECT
public:
    TProjectInfoDialog(TProject &project, QWidget *owner = nullptr);

    QTabWidget *PageControl = nullptr;
    QWidget *tabConnection = nullptr;
    QLabel *lblModification = nullptr;
    QLineEdit *txtProjectName = nullptr;
    QPlainTextEdit *txtProjectComments = nullptr;
    QLineEdit *txtInstallerName = nullptr, *txtInstallerAddress = nullptr, *txtInstallerCity = nullptr,
              *txtInstallerZip = nullptr, *txtInstallerPhone = nullptr, *txtInstallerFax = nullptr,
              *txtInstallerEmail = nullptr, *txtInstallerEmail2 = nullptr, *txtInstallerCountry = nullptr;
    QLineEdit *txtCustName = nullptr, *txtCustAddress = nullptr, *txtCustCity = nullptr, *txtCustZip = nullptr,
              *txtCustPhone = nullptr, *txtCustEmail = nullptr, *txtCustEmail2 = nullptr, *txtCustFax = nullptr,
              *txtCustCountry = nullptr;
    QLineEdit *txtNetworkConnectionAddress = nullptr, *txtNetworkConnectionPort = nullptr;
    QLineEdit *txtDomaryConnectionAddress = nullptr, *txtDomaryConnectionPort = nullptr,
              *txtDomaryConnectionUsername = nullptr, *txtDomaryConnectionPassword = nullptr;
    QPushButton *btnShowPassword = nullptr;
    QPushButton *btnClose = nullptr;

    void done(int result) override;

private:
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void btnShowPasswordClick();

    TProject &m_project;
};
