#pragma once

// The touch sensitivity of the edge-lit panels, whose advanced touch
// parameters live in the module class itself. The owning form hands the
// module over with SetEdgeLit instead of the framework's assignment.

#include "editors/Cap1188SensFrame.h"

class TEdgeLit;

class TCap1188AdvSensFrame : public TTouchSensitivityPart
{
    Q_OBJECT

public:
    explicit TCap1188AdvSensFrame(QWidget *parent = nullptr);

    // Stores the module and sets the bar from its current parameters.
    void SetEdgeLit(TEdgeLit *module);
    void btnApplyClick() override;

protected:
    TModule *TouchModule() const override;

private:
    TEdgeLit *m_edgeLit = nullptr;
};
