#pragma once

#include "tools/BaseOperationDialog.h"

class QPushButton;

// Inhibits the up or down preset of the selected second-generation blinds,
// or cancels the inhibition.
class TInhibitBlindOperationDialog : public TBaseOperationDialog
{
    Q_OBJECT
public:
    enum class TInhibition { PresetUp, PresetDown, Cancel };

    explicit TInhibitBlindOperationDialog(QWidget *owner);

    void Execute(const TChannelArray &channels) override;
    bool Supports(const TChannel &channel) const override;

    // The value the last button chose.
    TInhibition GetInhibition() const { return m_inhibition; }

    QPushButton *btnPresetUp = nullptr;
    QPushButton *btnPresetDown = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    TInhibition m_inhibition = TInhibition::Cancel;
};
