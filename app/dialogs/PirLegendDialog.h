#pragma once

// "Glossaire PIR": what the manual-command priority of a motion output
// means. One instance lives for the whole run; the motion editors show it
// from their help button.

#include <QDialog>

class QPushButton;

class TPirLegendDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TPirLegendDialog(QWidget *owner = nullptr);

    QPushButton *btnOK = nullptr;
};
