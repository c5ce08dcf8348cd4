#pragma once

// "Erreur de communication": the notice shown, on top, while the bus reports
// a fault. Created once at start-up; "Fe&rmer" only hides it until the next
// fault.

#include <QDialog>

class QLabel;
class QPushButton;

class TBusErrorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBusErrorForm(QWidget *owner = nullptr);

    void btnCloseClick();

    QLabel *lblTitle = nullptr;
    QLabel *lblMessage = nullptr;
    QPushButton *btnClose = nullptr;
};
