#pragma once

// The conversion of an old single dimmer (XDV1, XDV1C) into a newer one
// (XDV1D, XDV1E): each action of the old dimmer is made again on the new one,
// its code translated into the new dimmer's codes and the old dimmer's
// hardware switches (TIME and MODE, positions 0-15) turned into parameters.
// An action the old dimmer executes becomes an action of the new dimmer with
// the same initiator; an action the old dimmer initiates gets the new dimmer
// as initiator and keeps its code and parameters. The old dimmer's actions
// stay; its caption goes to the new one. Every step is logged.

#include "core/ChannelActions.h"

#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class TModule;

// Delay parameter (the catalogue's delay code) of each TIME position.
inline constexpr std::array<int, 16> DimmerTimeTable{0, 5, 10, 15, 30, 60, 120, 132, 142, 152, 182, 212, 216, 228, 252, 255};

// The new dimmer's code for an old code at the switch positions; none for a
// code that has no counterpart.
std::optional<int> ConvertDimmerCode(int oldCode, int time, int mode);

class TDimmerConversion
{
public:
    TDimmerConversion(TModule &oldDimmer, TModule &newDimmer, int time, int mode);

    // Runs the conversion, appending to the log; returns the log. An action
    // whose table has no room for it is not made ("Skipped action" in the
    // log) and is listed in LeftOut.
    const QStringList &Run();
    const QStringList &Log() const { return m_log; }
    const std::vector<TActionLeftOut> &LeftOut() const { return m_leftOut; }

private:
    TModule &m_old;
    TModule &m_new;
    int m_time;
    int m_mode;
    QStringList m_log;
    std::vector<TActionLeftOut> m_leftOut;
};
