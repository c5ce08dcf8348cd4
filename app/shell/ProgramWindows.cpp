/*
 * Defines the start-up globals, null until filled in, and the on-demand holder: Get runs the
 * factory whenever no window is alive, so one deleted elsewhere is built anew.
 */
#include "app/shell/ProgramWindows.h"

TMainForm *MainForm = nullptr;
TIntroForm *IntroForm = nullptr;
QWidget *LoggingForm = nullptr;
TStatusDialog *StatusDialog = nullptr;
TPirLegendDialog *PirLegendDialog = nullptr;
TWindowOnDemand BusErrorForm;
TWindowOnDemand LayerSelectorForm;
TWindowOnDemand AddressWarningDialog;
TWindowOnDemand TransmitterDetectionForm;

QWidget *TWindowOnDemand::Install(TFactory factory)
{
    // Read before the clearing below; null for an assigned window, as m_built is false then.
    QWidget *built = m_built ? m_window.data() : nullptr;
    m_factory = std::move(factory);
    if (!m_factory) {
        m_window.clear();
        m_built = false;
    }
    return built;
}

TWindowOnDemand &TWindowOnDemand::operator=(QWidget *window)
{
    m_factory = {};
    m_window = window;
    m_built = false;
    return *this;
}

QWidget *TWindowOnDemand::Get()
{
    if (!m_window && m_factory) {
        m_window = m_factory();
        m_built = true;
    }
    return m_window;
}
