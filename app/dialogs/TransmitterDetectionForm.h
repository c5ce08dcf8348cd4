#pragma once

// "Détection d'un émetteur": waits, without buttons, while an RF receiver
// is in learning mode for the user to press a remote control. The receiver
// editor shows it modally and closes it when the receiver reports what it
// heard; the user may close it with its close box, which sends nothing.

#include <QDialog>

class QLabel;

class TTransmitterDetectionForm : public QDialog
{
    Q_OBJECT

public:
    explicit TTransmitterDetectionForm(QWidget *owner = nullptr);

    QLabel *lblInfo = nullptr;
};
