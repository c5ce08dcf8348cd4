/*
 * Applies one of three touch presets to an edge-lit module, chosen on a bar. SetEdgeLit must
 * supply the module first; until then applying does nothing.
 */
#include "editors/Cap1188AdvSensFrame.h"

#include "models/EdgeLit.h"

#include <QSlider>

TCap1188AdvSensFrame::TCap1188AdvSensFrame(QWidget *parent) : TTouchSensitivityPart(parent)
{
    setObjectName(QStringLiteral("Cap1188AdvSensFrame"));
}

TModule *TCap1188AdvSensFrame::TouchModule() const
{
    return m_edgeLit;
}

void TCap1188AdvSensFrame::SetEdgeLit(TEdgeLit *module)
{
    m_edgeLit = module;
    // Parameters that match neither outer preset leave the bar where it stands.
    const TAdvancedCapParameters &current = module->AdvancedCapParameters();
    if (current.IsEqual(*module->GetMinimumTouchPreset()))
        trackbarPresets->setValue(tsMinimum);
    else if (current.IsEqual(*module->GetMaximumTouchPreset()))
        trackbarPresets->setValue(tsMaximum);
}

void TCap1188AdvSensFrame::btnApplyClick()
{
    if (!m_edgeLit)
        return;
    switch (trackbarPresets->value()) {
    case tsMinimum:
        m_edgeLit->SetAdvancedCapParameters(m_edgeLit->GetMinimumTouchPreset());
        break;
    case tsMaximum:
        m_edgeLit->SetAdvancedCapParameters(m_edgeLit->GetMaximumTouchPreset());
        break;
    default:
        m_edgeLit->SetAdvancedCapParameters(m_edgeLit->GetDefaultTouchPreset());
        break;
    }
    // The preset has to be in the module before it is saved and the write sequence runs.
    m_edgeLit->SaveToMemory();
    RunTouchWriteSequence(window(), *m_edgeLit);
}
