#include "app/shell/ProgramWindows.h"

TMainForm *MainForm = nullptr;
TIntroForm *IntroForm = nullptr;
QWidget *LoggingForm = nullptr;
TStatusDialog *StatusDialog = nullptr;
TWindowOnDemand BusErrorForm;
TWindowOnDemand LayerSelectorForm;
TWindowOnDemand AddressWarningDialog;

QWidget *TWindowOnDemand::Install(TFactory factory)
{
    QWidget *built = m_window;
    m_factory = std::move(factory);
    if (!m_factory)
        m_window.clear();
    return built;
}

TWindowOnDemand &TWindowOnDemand::operator=(QWidget *window)
{
    m_factory = {};
    m_window = window;
    return *this;
}

QWidget *TWindowOnDemand::Get()
{
    if (!m_window && m_factory)
        m_window = m_factory();
    return m_window;
}
