#pragma once

// "Version obsolète de Tarnwell": some modules of the project are newer than
// this program knows; the notice names them (Modules, one line each) and a
// link leads to the program's product page.

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

class TSoftwareUpdateForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSoftwareUpdateForm(QWidget *owner = nullptr, const QStringList &modules = {});

    QLabel *lblModules = nullptr;  // the modules concerned; hidden when none is named
    QLabel *lblDownload = nullptr; // hidden when no product page is set
    QPushButton *btnOK = nullptr;
};
