#pragma once

#include <QString>

// The display word of each channel type (TChannelType ordinal), translated.
// Several types share a word. An ordinal outside the table gives an empty text.
QString ChannelTypeName(int channelType);
// The word of each module category (TModuleCategory ordinal): "Modules
// relais" ... "Configuration", translated; empty outside the table.
QString ModuleCategoryName(int category);
