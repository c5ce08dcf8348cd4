#pragma once

// "Version obsolète de Tarnwell": some modules of the project are newer than
// this program knows; a link leads to the program's product page.

#include <QDialog>

class QLabel;
class QPushButton;

class TSoftwareUpdateForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSoftwareUpdateForm(QWidget *owner = nullptr);

    QLabel *lblDownload = nullptr; // hidden when no product page is set
    QPushButton *btnOK = nullptr;
};
