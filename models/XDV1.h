#pragma once

// The single dimmers with mask tables: XDV1 and XDV1C (256 bytes; their map
// changes with the build) and the LED dimmer XDV1B (one map). Actions of
// code 7 (atmospheres) have a table of their own with their parameters
// beside it; the dimmer caption is at 240.

#include "core/Module.h"
#include "models/ActionArea.h"
#include "models/Dimmer.h"
#include "models/ModelRegistry.h"

#include <memory>

struct TSingleDimmerLayout
{
    TActionArea Masks;
    // Size 0: no atmosphere table.
    TAtmosphereArea Atmospheres;
};

// What the single dimmers share: one dimmer (Id 0x01) and its map.
class TMaskDimmer : public TModule
{
public:
    ~TMaskDimmer() override;

    TDimmers &Dimmers() { return *m_dimmers; }
    TDimmer &Dimmer() { return *m_dimmers->GetItem(0); }

    int GetMemorySize() const override { return 256; }
    void DecodeMemory(int build) override;
    void EncodeMemory(int build) override;

    // The map in force at Build.
    virtual const TSingleDimmerLayout &LayoutFor(int build) const = 0;

protected:
    // The most-derived constructor runs Init, CreateDimmer and ResetToDefaults.
    TMaskDimmer() = default;
    void CreateDimmer();
    // The inherited reset, then the dimmer loses its actions and takes the
    // default caption Format (with its channel number).
    void ResetDimmer(const QString &format);

private:
    std::unique_ptr<TDimmers> m_dimmers;
};

class TXDV1 : public TMaskDimmer
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {
        {0, "masks 7 x 28, atmospheres 196"}, {1860, "caption only"}, {2073, "masks 7 x 26, atmospheres 182"}};
    static const TSingleDimmerLayout Layouts[];

    TXDV1();

    // Build from data bytes 5 and 6; no serial. A shorter answer changes nothing.
    void ModuleTypeReceived(const TPacket &packet) override;
    void ResetToDefaults() override;
    const TSingleDimmerLayout &LayoutFor(int build) const override;

protected:
    // For XDV1C: the same module under another type.
    explicit TXDV1(TModuleType typeId);
};

class TXDV1C : public TXDV1
{
public:
    TXDV1C();
};

class TXDV1B : public TMaskDimmer
{
public:
    static constexpr TBuildLayout BuildLayouts[] = {{0, "masks 7 x 24, atmospheres 168"}};
    static const TSingleDimmerLayout Layout;

    TXDV1B();

    // Build from the last two data bytes; an answer of fewer than 3 data
    // bytes changes nothing.
    void ModuleTypeReceived(const TPacket &packet) override;
    void ResetToDefaults() override;
    const TSingleDimmerLayout &LayoutFor(int) const override { return Layout; }
};
