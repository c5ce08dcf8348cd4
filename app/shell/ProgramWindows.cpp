#include "app/shell/ProgramWindows.h"

TMainForm *MainForm = nullptr;
TIntroForm *IntroForm = nullptr;
QWidget *LoggingForm = nullptr;
TStatusDialog *StatusDialog = nullptr;
QWidget *BusErrorForm = nullptr;
QWidget *LayerSelectorForm = nullptr;
QWidget *AddressWarningDialog = nullptr;
