/*
 * Records which bytes of a memory image belong together and holds that against an encoder's fields
 * or a merged image. Add files each extent as a run of neighbouring elements in m_spans, and
 * GetSpans hands that run to the description and the checks. SplitExtents finds extents that reach
 * over several fields, WideFields finds fields that no single extent covers, and MixedExtents
 * finds extents whose merged bytes match neither source whole.
 */
#include "core/MemoryLayout.h"

#include "core/ModuleMemory.h"

#include <algorithm>
#include <map>

namespace {

const char *LayoutKindName(TLayoutKind kind)
{
    switch (kind) {
    case TLayoutKind::Value:
        return "value";
    case TLayoutKind::Record:
        return "record";
    case TLayoutKind::List:
        return "list";
    }
    return "extent";
}

} // namespace

void TMemoryLayout::Add(TLayoutKind kind, int first, int last)
{
    Add(kind, {TLayoutSpan{first, last}});
}

void TMemoryLayout::Add(TLayoutKind kind, std::span<const TLayoutSpan> spans)
{
    const int firstSpan = static_cast<int>(m_spans.size());
    // Spans with First above Last are dropped, and an extent left with none is not stored, so a
    // stored extent has at least one span and such an Add uses up no index.
    for (const TLayoutSpan &span : spans)
        if (span.First <= span.Last)
            m_spans.push_back(span);
    const int count = static_cast<int>(m_spans.size()) - firstSpan;
    if (count > 0)
        m_extents.push_back({kind, firstSpan, count});
}

void TMemoryLayout::Clear()
{
    m_extents.clear();
    m_spans.clear();
}

std::span<const TLayoutSpan> TMemoryLayout::GetSpans(int index) const
{
    const TExtent &extent = m_extents[static_cast<size_t>(index)];
    // A view into m_spans: a later Add may move the storage and leave it dangling.
    return {m_spans.data() + extent.FirstSpan, static_cast<size_t>(extent.SpanCount)};
}

std::string TMemoryLayout::Describe(int index) const
{
    std::string text = LayoutKindName(GetKind(index));
    const char *separator = " ";
    for (const TLayoutSpan &span : GetSpans(index)) {
        text += separator;
        text += std::to_string(span.First);
        if (span.Last != span.First)
            text += ".." + std::to_string(span.Last);
        separator = " + ";
    }
    return text;
}

bool TMemoryLayout::Contains(int index, int address) const
{
    for (const TLayoutSpan &span : GetSpans(index))
        if (address >= span.First && address <= span.Last)
            return true;
    return false;
}

std::vector<int> TMemoryLayout::SplitExtents(const TFieldLinks &fields) const
{
    std::vector<int> split;
    const int size = fields.GetSize();
    for (int i = 0; i < GetCount(); ++i) {
        int root = -1;
        bool whole = true;
        for (const TLayoutSpan &span : GetSpans(i)) {
            // Bytes outside the fields' size are passed over, so an extent wholly outside counts
            // as whole. A value at 24..25 is split when Find gives a different result for each of
            // its two bytes.
            for (int a = std::max(span.First, 0); a <= span.Last && a < size && whole; ++a) {
                const int field = fields.Find(a);
                if (root < 0)
                    root = field;
                else if (field != root)
                    whole = false;
            }
        }
        if (!whole)
            split.push_back(i);
    }
    return split;
}

std::vector<std::vector<TLayoutSpan>> TMemoryLayout::WideFields(const TFieldLinks &fields) const
{
    const int size = fields.GetSize();
    // The bytes of each field, lowest first, by the byte that stands for it.
    std::map<int, std::vector<int>> members;
    for (int a = 0; a < size; ++a)
        members[fields.Find(a)].push_back(a);
    // The extents that hold each byte.
    std::vector<std::vector<int>> holders(static_cast<size_t>(size));
    for (int i = 0; i < GetCount(); ++i)
        for (const TLayoutSpan &span : GetSpans(i))
            for (int a = std::max(span.First, 0); a <= span.Last && a < size; ++a)
                holders[static_cast<size_t>(a)].push_back(i);
    std::vector<std::vector<TLayoutSpan>> wide;
    for (const auto &member : members) {
        const std::vector<int> &bytes = member.second;
        if (bytes.size() < 2)
            continue;
        // Starts with the extents holding the field's lowest byte and drops those that miss a
        // later one. For a field 10..13 over the values 10..11 and 12..13, the first value falls
        // out at byte 12, nothing remains, and the field is reported as 10..13 unless it is named.
        std::vector<int> candidates = holders[static_cast<size_t>(bytes.front())];
        for (size_t b = 1; b < bytes.size() && !candidates.empty(); ++b)
            std::erase_if(candidates, [&](int extent) { return !Contains(extent, bytes[b]); });
        if (!candidates.empty() || fields.NamedFieldHolding(bytes))
            continue;
        std::vector<TLayoutSpan> runs;
        // Relies on bytes being in ascending order: 10, 11 and 14 become the runs 10..11 and
        // 14..14.
        for (int a : bytes) {
            if (!runs.empty() && runs.back().Last == a - 1)
                runs.back().Last = a;
            else
                runs.push_back({a, a});
        }
        wide.push_back(std::move(runs));
    }
    return wide;
}

std::vector<int> TMemoryLayout::MixedExtents(std::span<const std::uint8_t> kept, std::span<const std::uint8_t> encoding,
                                             std::span<const std::uint8_t> merged,
                                             const std::vector<bool> &ignored) const
{
    std::vector<int> mixed;
    const int size = static_cast<int>(std::min({kept.size(), encoding.size(), merged.size()}));
    for (int i = 0; i < GetCount(); ++i) {
        bool allKept = true;
        bool allNew = true;
        for (const TLayoutSpan &span : GetSpans(i))
            for (int a = std::max(span.First, 0); a <= span.Last && a < size; ++a) {
                const auto at = static_cast<size_t>(a);
                if (at < ignored.size() && ignored[at])
                    continue;
                // A byte that is the same in both encodings speaks against neither. Kept 1 2, new
                // 3 4 and merged 1 4 clear allNew at the first byte and allKept at the second, so
                // the extent is mixed.
                allKept = allKept && merged[at] == kept[at];
                allNew = allNew && merged[at] == encoding[at];
            }
        if (!allKept && !allNew)
            mixed.push_back(i);
    }
    return mixed;
}
