#pragma once

// The first-generation relay modules XRL1 (one relay, 128 bytes) and XRL4
// (four relays, 1024 bytes). Each relay has a local button beside it. The
// action area of a relay changes with the firmware build; the thresholds of
// each model live in one table (XRL1Layouts, XRL4Layouts).

#include "core/Module.h"
#include "models/ActionArea.h"
#include "models/ModelRegistry.h"
#include "models/Relay.h"

#include <memory>

class TPushButtons;

// The action area of a relay in one layout of the model's build table.
struct TXRLLayout
{
    TActionArea Area;
    // XRL1: the module's own byte at 111, never written by the tool.
    bool ProtectsOwnByte = false;
};

class TXRL : public TModule
{
public:
    ~TXRL() override;

    TRelays &Relays() { return *m_relays; }
    TPushButtons &PushButtons() { return *m_pushButtons; }
    int GetRelayCount() const { return m_relayCount; }

    // The build from data bytes n+2 and n+3 (n relays); an answer shorter
    // than n+4 data bytes keeps the build. No serial number.
    void ModuleTypeReceived(const TPacket &packet) override;
    void ResetToDefaults() override;

protected:
    // The most-derived constructor runs Init, CreateChannels and ResetToDefaults.
    TXRL() = default;
    // N relays, then their local buttons, and the two views.
    void CreateChannels(int relayCount);

    // The relay captions and areas of a map with one block of BlockSize bytes
    // per relay, the caption at CaptionOffset of each block.
    void DecodeRelays(const TXRLLayout &layout, int blockSize, int captionOffset);
    void EncodeRelays(const TXRLLayout &layout, int blockSize, int captionOffset);

private:
    int m_relayCount = 0;
    std::unique_ptr<TRelays> m_relays;
    std::unique_ptr<TPushButtons> m_pushButtons;
};

class TXRL1 : public TXRL
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {
        {0, "masks 8 x 14"}, {1847, "caption only"}, {2068, "masks 8 x 12, byte 111 the module's"}};
    // The action area of each of those layouts.
    static const TXRLLayout Layouts[];

    TXRL1();

    int GetMemorySize() const override { return 128; }
    void BuildChanged() override;
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;
};

class TXRL4 : public TXRL
{
public:
    // Per 256-byte block. Up to 2066 the last mask group has 28 bytes: byte
    // 239 is the module's 0x05. The action codes change at 0x1019 and again
    // with the records (the catalogue's three tables); a change of build
    // carries every action to the code that does the same.
    static constexpr TBuildLayout BuildLayouts[] = {
        {0, "masks 8 x 30"}, {2067, "caption only"}, {2071, "masks 8 x 28"}, {4133, "records 224"}};
    static const TXRLLayout Layouts[];

    TXRL4();

    int GetMemorySize() const override { return 1024; }
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;
};
