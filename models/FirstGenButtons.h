#pragma once

// The oldest push-button and input modules: a row of push buttons on the
// main address, each with a name and a response time, and nothing else.
// Image: one 16-byte block per button, block i at 16·i: the caption (15
// characters, 0xFF fill) and the response-time byte at 16·i + 15. The layout
// does not change with the build.

#include "core/Module.h"
#include "models/ModelRegistry.h"

#include <memory>

class TPacket;
class TPushButton;
class TPushButtons;

class TXBT : public TModule
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {{0, "button blocks"}};
    static constexpr int BlockSize = 16;
    static constexpr int ButtonCaptionSize = 15;

    ~TXBT() override;

    // Every channel of the module: all are push buttons.
    TPushButtons &PushButtons() const { return *m_pushButtons; }
    TPushButton *Button(int index) const;
    int GetButtonCount() const;

    // The build is data 5 (high) and 6 (low) of a full answer; a shorter
    // answer keeps the build. The serial number is not read.
    void ModuleTypeReceived(const TPacket &packet) override;
    void ResetToDefaults() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

protected:
    TXBT();
    // The family initialiser, run by the most-derived constructor before
    // its ResetToDefaults: the module base with Type, then Count buttons.
    void InitButtons(TModuleType type, int count);

private:
    std::unique_ptr<TPushButtons> m_pushButtons;
};

class TXBT8 final : public TXBT
{
public:
    TXBT8();
    int GetMemorySize() const override { return 128; }
};

class TXDI6 final : public TXBT
{
public:
    TXDI6();
    int GetMemorySize() const override { return 96; }
};
