#pragma once

#include <memory>
#include <vector>

// One motion-detection parameter set.
struct TPirParamArray
{
    // Added by the editor to the list index of Timeout; 0 unless a model sets it.
    int TimeoutBase = 0;
    // 0 non-retriggerable timer, 255 retriggerable timer.
    int Mode = 0;
    // Light threshold (16 bits in memory).
    int Value = 0;
    // Hold time code: 0 follows the motion, n = n seconds in the editor's list.
    int Timeout = 0;
    // Reaction time code.
    int ReactionTime = 0;
    bool CyclingProtect = false;
    bool ExternalOverride = false;

    // Back to the reset values; TimeoutBase and Value are kept.
    void Reset();
};

// The parameter sets of a channel (one, or a "light" and a "dark" set).
class TPirParams
{
public:
    explicit TPirParams(int count);

    int GetCount() const { return static_cast<int>(m_sets.size()); }
    // Set 0; raises an Exception when there is none.
    TPirParamArray &GetFirstParamSet() { return GetParamSet(false); }
    // The second set when Second, else the first; raises an Exception for a
    // set the channel does not have.
    TPirParamArray &GetParamSet(bool second);
    const TPirParamArray &GetParamSet(bool second) const;
    TPirParamArray &GetItem(int index);
    void Reset();

private:
    std::vector<TPirParamArray> m_sets;
};
