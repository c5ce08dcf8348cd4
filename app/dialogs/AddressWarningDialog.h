#pragma once

// "Pour info": the notice on decimal and hexadecimal address notation. One
// instance is created at start-up and shown again whenever asked; it stays
// on top.

#include <QDialog>

class QPushButton;

class TAddressWarningDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TAddressWarningDialog(QWidget *owner = nullptr);

    QPushButton *btnOK = nullptr;
};
