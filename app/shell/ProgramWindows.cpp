#include "app/shell/ProgramWindows.h"

TMainForm *MainForm = nullptr;
TIntroForm *IntroForm = nullptr;
QWidget *LoggingForm = nullptr;
TStatusDialog *StatusDialog = nullptr;
QWidget *BusErrorForm = nullptr;
TWindowOnDemand LayerSelectorForm;
QWidget *AddressWarningDialog = nullptr;

QWidget *TWindowOnDemand::Install(TFactory factory)
{
    QWidget *built = m_window;
    m_factory = std::move(factory);
    if (!m_factory)
        m_window.clear();
    return built;
}

QWidget *TWindowOnDemand::Get()
{
    if (!m_window && m_factory)
        m_window = m_factory();
    return m_window;
}
