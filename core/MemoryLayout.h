#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

class TFieldLinks;

// Where an image holds values of several bytes, as its decoder reads them:
// the other half of the fields an encoder links (TFieldLinks), stated on
// the decode side so that the two can be held against each other. A save
// merges an image as read with a new encoding field by field; every extent
// of the layout must lie inside one field, or a change to it keeps part of
// the bytes as read and sends the rest.
//
// - a value: bytes read together as one value (a number, a text, an hour
//   with its minute, a mode taken from several bytes);
// - a record: all bytes of one record of a list or table;
// - a list: a packed list, whose records move up when one is left out or
//   ends at a marker: kept as read or written whole. Its records need no
//   extent of their own.
//
// An extent may take several spans of bytes that do not touch (an hour and
// its minute apart, a table with its parameters elsewhere).
enum class TLayoutKind : std::uint8_t
{
    Value,
    Record,
    List
};

// Bytes First..Last of the image.
struct TLayoutSpan
{
    int First;
    int Last;
};

class TMemoryLayout
{
public:
    void Add(TLayoutKind kind, int first, int last);
    void Add(TLayoutKind kind, std::initializer_list<TLayoutSpan> spans)
    {
        Add(kind, std::span(spans.begin(), spans.size()));
    }
    void Add(TLayoutKind kind, std::span<const TLayoutSpan> spans);
    void Clear();

    int GetCount() const { return static_cast<int>(m_extents.size()); }
    TLayoutKind GetKind(int index) const { return m_extents[static_cast<size_t>(index)].Kind; }
    std::span<const TLayoutSpan> GetSpans(int index) const;
    // "value 24..25", "record 1280..1287", "list 300..309 + 400..404".
    std::string Describe(int index) const;
    // Whether Address is a byte of the extent.
    bool Contains(int index, int address) const;

    // The extents whose bytes (those inside Fields) do not all belong to one
    // field: a value or record the encoder splits.
    std::vector<int> SplitExtents(const TFieldLinks &fields) const;
    // The other way round: the fields of more than one byte whose bytes do
    // not all lie inside one extent, each as its runs of bytes. Such a field
    // is wider than what it holds (two values, or a value and bytes no value
    // holds), and a change to one part of it sends the rest. A field named
    // with its reason (core/WideFields.h) is not counted.
    std::vector<std::vector<TLayoutSpan>> WideFields(const TFieldLinks &fields) const;

    // The extents of a merged image that mix two encodings: bytes that
    // differ from Kept (the image as read) beside bytes that differ from
    // Encoding (the new encoding). Bytes marked in Ignored (or outside any
    // of the images) are not judged. The images have one size.
    std::vector<int> MixedExtents(std::span<const std::uint8_t> kept, std::span<const std::uint8_t> encoding,
                                  std::span<const std::uint8_t> merged, const std::vector<bool> &ignored) const;

private:
    struct TExtent
    {
        TLayoutKind Kind;
        int FirstSpan;
        int SpanCount;
    };

    std::vector<TExtent> m_extents;
    std::vector<TLayoutSpan> m_spans;
};
