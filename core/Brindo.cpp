#include "core/Brindo.h"

#include "core/Module.h"
#include "core/Modules.h"

TBrindo::TBrindo() : m_modules(std::make_unique<TModules>(this, true))
{
}

TBrindo::~TBrindo()
{
    m_modules->Clear();
}

void TBrindo::AttachModule(TModule *)
{
}

void TBrindo::DoModuleRemoved(TModule *)
{
}

void TBrindo::DoModuleDetected(TModule *module, bool)
{
    module->SetDetected(true);
}

void TBrindo::SendPacket(const TPacket &)
{
}
