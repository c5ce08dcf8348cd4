#include "core/ProgramSteps.h"

#include "bus/Exception.h"

#include <algorithm>

TProgramSteps_V2::TProgramSteps_V2(int maxCount)
    : m_maxCount(maxCount)
{
}

TProgramStep_V2 *TProgramSteps_V2::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_steps[static_cast<std::size_t>(index)].get();
}

void TProgramSteps_V2::SetMaxCount(int maxCount)
{
    if (maxCount >= 0 && GetCount() > maxCount)
        m_steps.resize(static_cast<std::size_t>(maxCount));
    m_maxCount = maxCount;
}

TProgramStep_V2 *TProgramSteps_V2::Add()
{
    if (GetCount() >= m_maxCount)
        throw Exception(QStringLiteral("Maximum number of program steps exceeded"));
    m_steps.push_back(std::make_unique<TProgramStep_V2>());
    return m_steps.back().get();
}

void TProgramSteps_V2::Remove(TProgramStep_V2 *step)
{
    const auto found = std::find_if(m_steps.begin(), m_steps.end(),
                                    [step](const auto &item) { return item.get() == step; });
    if (found != m_steps.end())
        m_steps.erase(found);
}

void TProgramSteps_V2::Clear()
{
    m_steps.clear();
}

bool TProgramSteps_V2::ContainsTimeBase(std::uint8_t timeBase) const
{
    return std::any_of(m_steps.begin(), m_steps.end(),
                       [timeBase](const auto &step) { return step->TimeBase == timeBase; });
}
