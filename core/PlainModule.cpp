#include "core/PlainModule.h"

TPlainModule::TPlainModule(TModuleType typeId)
{
    Init(typeId);
    Memory().SetSizeFollowsImage(true);
    ResetToDefaults();
    SetCaption(QString());
}

void TPlainModule::SaveToMemoryForBuild(int)
{
}
