#pragma once

#include <QDialog>

class QLabel;

// A passive notice asking the user to wait while the modules of the project
// are asked for their state. It has no logic: whoever shows it closes it.
// Its close box only hides it; the owner's work goes on.
class TStatusDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TStatusDialog(QWidget *owner = nullptr);

    QLabel *lblMessage = nullptr;
};
