#include "core/ProgramSteps.h"

#include "bus/Exception.h"
#include "catalogue/ProgramStepTypes.h"
#include "catalogue/ProgramStepsActionsLoader.h"
#include "core/Channel.h"
#include "core/ModuleMemory.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

std::array<std::uint8_t, ProgramStepRecordSize> StepRecord(const TProgramStep_V2 &step);

// A kept step is one the user lists again only when the list writes the
// very same record: a step for another action at the same moment on the
// same channel is another step, and both run.
TRawMemory StepKey(std::span<const std::uint8_t> record)
{
    return {record.begin(), record.end()};
}

} // namespace

TProgramSteps_V2::TProgramSteps_V2(int maxCount)
    : m_maxCount(maxCount)
{
    m_kept.SetHolds([this](const TRawMemory &key) {
        return static_cast<int>(std::count_if(m_steps.begin(), m_steps.end(), [&key](const auto &step) {
            return StepKey(StepRecord(*step)) == key;
        }));
    });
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
    if (GetCount() + m_kept.GetWrittenCount() >= m_maxCount)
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
    m_kept.Clear();
}

bool TProgramSteps_V2::ContainsTimeBase(std::uint8_t timeBase) const
{
    return std::any_of(m_steps.begin(), m_steps.end(),
                       [timeBase](const auto &step) { return step->TimeBase == timeBase; });
}

// Program-step record codec

namespace {

constexpr std::array<std::uint8_t, 4> ProgramBits{0x00, 0x20, 0x40, 0x80};

bool IsEmptyDayCode(int code)
{
    return code == 0 || code == 32 || code >= 44;
}

// The last channel of the view with that InternalId.
TChannel *FindTarget(const TSubChannels &channels, std::uint8_t internalId)
{
    TChannel *found = nullptr;
    for (int i = 0; i < channels.GetCount(); ++i) {
        TChannel *channel = channels.GetItem(i);
        if (channel && channel->GetInternalId() == internalId)
            found = channel;
    }
    return found;
}

// The target of a record: the first step type with a channel of that
// InternalId, and only when the code belongs to its action list.
TChannel *ResolveTarget(const TProgramStepGroup &group, std::uint8_t internalId, std::uint8_t actionCode)
{
    for (int t = 0; t < group.GetCount(); ++t) {
        const TProgramStepType *stepType = group.GetItem(t);
        if (!stepType->Channels())
            continue;
        TChannel *channel = FindTarget(*stepType->Channels(), internalId);
        if (!channel)
            continue;
        if (!ProgramStepsActionsLoader)
            return nullptr;
        const int listType = stepType->ActionListType();
        const bool inRange = actionCode >= ProgramStepsActionsLoader->GetMinActionCode(listType)
                             && actionCode <= ProgramStepsActionsLoader->GetMaxActionCode(listType);
        return inRange ? channel : nullptr;
    }
    return nullptr;
}

} // namespace

std::uint8_t EncodeRelativeTime(int value)
{
    return static_cast<std::uint8_t>((value < 0 ? value + 32 : value) & 0x1F);
}

int DecodeRelativeTime(std::uint8_t code)
{
    code &= 0x1F;
    return code < 16 ? code : code - 32;
}

namespace {

// The step's record; byte 1 holds 0xFF (not written) for a recurrence
// mode that is neither weekly nor monthly.
std::array<std::uint8_t, ProgramStepRecordSize> StepRecord(const TProgramStep_V2 &step)
{
    // A disabled step keeps its whole record, with byte 0 cleared: over
    // an image of 0xFF the day code would read as empty otherwise.
    int byte0 = 0;
    if (step.Enabled) {
        byte0 = (step.TimeBase + 1) << 5;
        if (step.TimeBase != 0)
            byte0 += EncodeRelativeTime(step.RelativeTime);
    }
    int byte1 = 0xFF;
    int byte3 = step.Time.minute();
    if (step.RecurrenceMode == 1) {
        const int code = step.DayOfWeek + 33;
        byte1 = ((code & 0x0F) << 4) & 0xFF;
        byte3 += (code & 0x30) << 2;
    } else if (step.RecurrenceMode == 2) {
        const int code = step.DayOfMonth + 1;
        byte1 = (step.Month + 1 + ((code & 0x0F) << 4)) & 0xFF;
        byte3 += (code & 0x30) << 2;
    }
    const int program = step.Program < ProgramBits.size() ? ProgramBits[step.Program] : 0;
    return {static_cast<std::uint8_t>(byte0 & 0xFF),
            static_cast<std::uint8_t>(byte1),
            static_cast<std::uint8_t>((step.Time.hour() + program) & 0xFF),
            static_cast<std::uint8_t>(byte3 & 0xFF),
            static_cast<std::uint8_t>(step.ActionCode & 0xFF),
            step.Channel ? step.Channel->GetInternalId() : std::uint8_t{0xFF}};
}

void WriteProgramStep(TModuleMemory &memory, const TProgramStep_V2 &step, int at)
{
    const std::array<std::uint8_t, ProgramStepRecordSize> record = StepRecord(step);
    for (int k = 0; k < ProgramStepRecordSize; ++k)
        if (k != 1 || step.RecurrenceMode == 1 || step.RecurrenceMode == 2)
            memory.SetByte(at + k, record[static_cast<size_t>(k)]);
}

} // namespace

void EncodeProgramSteps(TModuleMemory &memory, const TProgramStepGroup &group, int address)
{
    const TProgramSteps_V2 *steps = group.ProgramSteps();
    // The steps are a packed list: kept as read or written whole.
    if (steps && steps->GetMaxCount() > 0)
        memory.LinkField(address, address + ProgramStepRecordSize * steps->GetMaxCount() - 1);
    if (group.GetCount() == 0 || !steps)
        return;
    // The steps kept as read go back in their places.
    const TKeptRecords &kept = steps->Kept();
    const std::vector<TKeptRecords::TSlot> order = kept.Order(steps->GetCount());
    const int count = std::min(static_cast<int>(order.size()), steps->GetMaxCount());
    for (int s = 0; s < count; ++s) {
        const int at = address + ProgramStepRecordSize * s;
        const TKeptRecords::TSlot &slot = order[static_cast<size_t>(s)];
        if (slot.Kept)
            memory.WriteBytes(at, kept.GetRecord(slot.Index).Bytes);
        else
            WriteProgramStep(memory, *steps->GetItem(slot.Index), at);
    }
}

void DecodeProgramSteps(const TModuleMemory &memory, const TProgramStepGroup &group, int address)
{
    TProgramSteps_V2 *steps = group.ProgramSteps();
    if (!steps)
        return;
    steps->Clear();
    const int count = steps->GetMaxCount();
    // Empty and unplaceable steps are left out: a packed list.
    memory.DeclareList(address, ProgramStepRecordSize * count);
    for (int i = 0; i < count; ++i) {
        const int at = address + ProgramStepRecordSize * i;
        std::array<std::uint8_t, ProgramStepRecordSize> b{};
        for (int k = 0; k < ProgramStepRecordSize; ++k)
            b[static_cast<std::size_t>(k)] = memory.GetByte(at + k);
        const int code = ((b[3] >> 6) << 4) | (b[1] >> 4);
        if (IsEmptyDayCode(code))
            continue;
        // A step for a channel or an action the model does not know is
        // kept as read: the module still runs it.
        TChannel *target = ResolveTarget(group, b[5], b[4]);
        if (!target) {
            steps->Kept().Keep(steps->GetCount(), TRawMemory(b.begin(), b.end()), StepKey(b));
            continue;
        }

        TProgramStep_V2 *step = steps->Add();
        if (code <= 31)
            step->DayOfMonth = code - 1;
        else
            step->DayOfWeek = static_cast<std::uint8_t>(code - 33);
        const int timeBase = b[0] >> 5;
        step->Enabled = timeBase != 0;
        if (timeBase != 0)
            step->TimeBase = static_cast<std::uint8_t>(timeBase - 1);
        step->RelativeTime = DecodeRelativeTime(b[0]);
        const int month = b[1] & 0x0F;
        step->RecurrenceMode = month != 0 ? 2 : 1;
        if (month != 0)
            step->Month = static_cast<std::uint8_t>(std::min(month - 1, 12));
        step->Time = QTime(std::min(b[2] & 0x1F, 23), std::min(b[3] & 0x3F, 59), 0);
        switch (b[2] >> 5) {
        case 1:
            step->Program = 1;
            break;
        case 2:
            step->Program = 2;
            break;
        case 4:
            step->Program = 3;
            break;
        default:
            break;
        }
        step->Channel = target;
        step->ActionCode = b[4];
    }
    steps->Kept().Settle();
}

// The first temperature controller's steps

std::uint8_t TProgramStep::GetDayMask() const
{
    static constexpr std::array<std::uint8_t, 11> masks{1, 2, 4, 8, 16, 32, 64, 96, 31, 63, 127};
    return Schedule < masks.size() ? masks[Schedule] : 0;
}

TProgramStep *TProgramSteps::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_steps[static_cast<std::size_t>(index)].get();
}

TProgramStep *TProgramSteps::Add()
{
    m_steps.push_back(std::make_unique<TProgramStep>(this));
    return m_steps.back().get();
}

void TProgramSteps::Remove(TProgramStep *step)
{
    std::erase_if(m_steps, [step](const auto &item) { return item.get() == step; });
}
