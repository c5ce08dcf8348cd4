#pragma once

// The category filter that other windows embed: seven boxes, one per module
// category, and a hint icon. The boxes start unchecked.

#include "core/Enums.h"

#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;

class TCategorySelectionFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TCategorySelectionFrame(QWidget *parent = nullptr);

    // One bit per checked box. Writing sets the boxes without their own
    // events, then notifies once, also when the value was already the same.
    TModuleCategories GetFilter() const;
    void SetFilter(TModuleCategories value);
    // The channel types that the checked boxes stand for, together.
    TChannelTypes GetChannelFilter() const;
    // The channel types of one box.
    static TChannelTypes CategoryChannelTypes(TModuleCategory category);

    QCheckBox *Box(TModuleCategory category) const { return m_boxes[category]; }

    std::function<void(TCategorySelectionFrame *sender)> OnChange;

    QLabel *lblFilter = nullptr;
    QCheckBox *chkRelays = nullptr, *chkDimmers = nullptr, *chkBlinds = nullptr, *chkInputs = nullptr,
              *chkHeating = nullptr, *chkSensors = nullptr, *chkConfiguration = nullptr;
    QLabel *imgHintMemo = nullptr;

protected:
    virtual void Changed();
    void DoChange();

private:
    void FilterClick();

    std::array<QCheckBox *, 7> m_boxes{};
};
