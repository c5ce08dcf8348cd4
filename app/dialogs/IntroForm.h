#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The notice shown once per user at the first start: the program's look
// changed, everything else stays where it was.
class TIntroForm : public QDialog
{
    Q_OBJECT
public:
    explicit TIntroForm(QWidget *owner = nullptr);

    QLabel *lblHeader = nullptr;
    QLabel *lblInfo = nullptr;
    QPushButton *btnOk = nullptr;
};
