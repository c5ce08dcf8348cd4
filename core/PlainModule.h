#pragma once

#include "core/Module.h"

// A module of a type whose model class is not there: it has no channels and
// decodes nothing, and it keeps its memory image byte for byte. Its image
// takes the size of the first image it is given (project file or memory
// file), so a project never loses such a module or its bytes.
class TPlainModule : public TModule
{
public:
    explicit TPlainModule(TModuleType typeId);

    int GetMemorySize() const override { return Memory().GetSize(); }
    // The serial number (data 2-3) and build (data 5-6) of a module-type
    // answer, each only when the frame holds it.
    void ModuleTypeReceived(const TPacket &packet) override;
    // Nothing to encode: the image is kept as it stands.
    void SaveToMemoryForBuild(int build) override;
};
