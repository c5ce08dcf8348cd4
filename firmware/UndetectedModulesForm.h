#pragma once

// "Modules non détectés": what the marker of the modules that no scan found
// means and what to do about them. No logic of its own.

#include <QDialog>

class QLabel;
class QPushButton;

class TUndetectedModulesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TUndetectedModulesForm(QWidget *owner = nullptr);

    QLabel *lblText = nullptr;
    QLabel *imgMarker = nullptr; // the navigator's marker of an undetected module
    QPushButton *btnClose = nullptr;
};
