#pragma once

// The editor of the relay module with input XRL1D: its relays need nothing
// here; the local input behaves as a push button with a name, a response
// time and the module's long-press delay.

#include "editors/ConfigForm.h"

class QComboBox;
class QLineEdit;
class QTabWidget;
class TXRL1D;

class TConfigFormXRL1D : public TConfigForm
{
    Q_OBJECT

public:
    TConfigFormXRL1D(QWidget *owner, TModule *module);

    QTabWidget *pageControl = nullptr;
    QLineEdit *txtButton = nullptr;
    QComboBox *cbResponseTime = nullptr;
    QComboBox *cbLongPressedDelay = nullptr;

protected:
    void LoadFromModule() override;
    void SaveToModule() override;

private:
    TXRL1D &Relay() const;
};
