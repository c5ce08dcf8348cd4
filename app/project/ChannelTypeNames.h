#pragma once

#include <QString>

// The display word of each channel type (TChannelType ordinal), translated.
// Several types share a word. An ordinal outside the table gives an empty text.
QString ChannelTypeName(int channelType);
