/*
 * Keeps a module's memory image beside a snapshot of the same size and a set of flags per byte,
 * and converts the images to and from hexadecimal text, streams and files. The typed writers go
 * through SetByte or the bit setters, which tell the listeners about a byte before they store it.
 * While a field record runs, writers also note in a TFieldLinks which bytes and bits belong
 * together; while a layout record runs, readers declare the values they assemble. The caller
 * starts a record, runs the code to be observed and then takes the result, which ends the
 * recording.
 */
#include "core/ModuleMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <algorithm>

namespace {

QString RangeErrorText(int address, int size)
{
    return QCoreApplication::translate("TModuleMemory",
                                       "Index mémoire hors limite. Une tentative a été faite d'accéder à la mémoire du "
                                       "module à l'octet %1, mais seulement %2 octets sont disponibles.")
        .arg(address)
        .arg(size);
}

// Returns -1 for a character that is no hexadecimal digit; ParseText relies on the negative value
// to reject the text.
int HexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Memory texts are 8-bit characters; a character outside Latin-1 is stored as '?'.
std::uint8_t CharCode(QChar c)
{
    return c.unicode() <= 0xFF ? static_cast<std::uint8_t>(c.unicode()) : std::uint8_t{'?'};
}

} // namespace

// Each byte starts as its own parent, a group of one. The flag vectors take their length from
// m_parent, so the class must declare m_parent before them. A negative size gives an empty record.
TFieldLinks::TFieldLinks(int size)
    : m_parent(static_cast<size_t>(std::max(size, 0))), m_forced(m_parent.size(), false),
      m_mustSend(m_parent.size(), false), m_whole(m_parent.size(), false)
{
    for (size_t a = 0; a < m_parent.size(); ++a)
        m_parent[a] = static_cast<int>(a);
}

// Returns the representative of the byte's group, which is its lowest address because LinkPair
// hangs the higher root under the lower one. The address must lie inside the record; it is not
// checked here.
int TFieldLinks::Find(int address) const
{
    int root = address;
    while (m_parent[static_cast<size_t>(root)] != root)
        root = m_parent[static_cast<size_t>(root)];
    // Points every byte on the path straight at the root, so later searches are short. With
    // parents 5 to 4 to 3, Find(5) returns 3 and leaves 5 pointing at 3.
    while (m_parent[static_cast<size_t>(address)] != root) {
        const int next = m_parent[static_cast<size_t>(address)];
        m_parent[static_cast<size_t>(address)] = root;
        address = next;
    }
    return root;
}

void TFieldLinks::LinkPair(int a, int b)
{
    if (a < 0 || b < 0 || a >= GetSize() || b >= GetSize())
        return;
    const int ra = Find(a);
    const int rb = Find(b);
    // Keeping the lower root on top holds the rule that a root is the lowest address of its group,
    // which Join depends on. Linking 10 with 7 and then 10 with 4 makes 4 the root of all three.
    if (ra != rb)
        m_parent[static_cast<size_t>(std::max(ra, rb))] = std::min(ra, rb);
}

// Ties each later byte to the first one. LinkPair skips addresses outside the record, so a last
// address past the end is harmless, but a first address outside it links nothing at all; LinkWide
// therefore clips its spans beforehand.
void TFieldLinks::Link(int first, int last)
{
    for (int a = first + 1; a <= last; ++a)
        LinkPair(first, a);
}

void TFieldLinks::SetFlags(std::vector<bool> &flags, int first, int last)
{
    for (int a = std::max(first, 0); a <= last && a < GetSize(); ++a)
        flags[static_cast<size_t>(a)] = true;
}

void TFieldLinks::Force(int first, int last)
{
    SetFlags(m_forced, first, last);
}

void TFieldLinks::MustSend(int first, int last)
{
    SetFlags(m_mustSend, first, last);
}

void TFieldLinks::Whole(int address)
{
    if (address >= 0 && address < GetSize())
        m_whole[static_cast<size_t>(address)] = true;
}

void TFieldLinks::Whole(int first, int last)
{
    SetFlags(m_whole, first, last);
}

// Notes a group of bits as one field of the byte and keeps the masks of a byte free of overlap.
void TFieldLinks::Bits(int address, std::uint8_t mask)
{
    if (address < 0 || address >= GetSize() || mask == 0)
        return;
    std::vector<std::uint8_t> &fields = m_bitFields[address];
    // A bit field that shares a bit with others takes them in.
    for (auto it = fields.begin(); it != fields.end();) {
        // One pass is enough: the stored masks share no bits, so taking one in cannot make the new
        // mask touch a mask already passed. With 0x03 and 0x0C stored, adding 0x06 grows to 0x07,
        // then to 0x0F, and 0x0F alone remains.
        if (*it & mask) {
            mask = static_cast<std::uint8_t>(mask | *it);
            it = fields.erase(it);
        } else {
            ++it;
        }
    }
    fields.push_back(mask);
}

// The bits of the byte that recorded writes account for. A byte written whole, or one without any
// bit field, counts as owned completely; fields 0x03 and 0x30 give 0x33. The address must be
// inside the record.
std::uint8_t TFieldLinks::OwnedBits(int address) const
{
    if (m_whole[static_cast<size_t>(address)])
        return 0xFF;
    const auto it = m_bitFields.find(address);
    if (it == m_bitFields.end())
        return 0xFF;
    std::uint8_t owned = 0;
    for (std::uint8_t mask : it->second)
        owned = static_cast<std::uint8_t>(owned | mask);
    return owned;
}

// Follows the same rule as OwnedBits: a whole byte, or one without bit fields, is a single field
// of eight bits.
std::vector<std::uint8_t> TFieldLinks::BitFieldsOf(int address) const
{
    const auto it = m_bitFields.find(address);
    if (m_whole[static_cast<size_t>(address)] || it == m_bitFields.end())
        return {0xFF};
    return it->second;
}

// Joins several spans into one group and remembers them under the given reason. Spans are clipped
// to the record: with 100 bytes, 98 to 103 becomes 98 to 99, and 120 to 121 is dropped. If nothing
// remains, no named field is added.
void TFieldLinks::LinkWide(TWideField why, std::span<const TLayoutSpan> spans)
{
    TNamedField named{why, {}};
    for (const TLayoutSpan &span : spans) {
        const int first = std::max(span.First, 0);
        const int last = std::min(span.Last, GetSize() - 1);
        if (first > last)
            continue;
        Link(first, last);
        // Linking the first bytes is enough to merge the groups, since each span is already linked
        // within itself.
        if (!named.Spans.empty())
            LinkPair(named.Spans.front().First, first);
        named.Spans.push_back({first, last});
    }
    if (!named.Spans.empty())
        m_named.push_back(std::move(named));
}

// Kept as a list of its own, because the groups join whole bytes and would tie the other bits of
// the address to the byte as well.
void TFieldLinks::LinkBits(int address, std::uint8_t mask, int byte)
{
    if (address >= 0 && address < GetSize() && byte >= 0 && byte < GetSize() && mask != 0)
        m_bitLinks.push_back({address, mask, byte});
}

// Returns the first recorded field whose spans together cover all the given bytes, or null. An
// empty list of bytes matches the first named field. The pointer refers into m_named, so it must
// not be kept across a later LinkWide or Join.
const TFieldLinks::TNamedField *TFieldLinks::NamedFieldHolding(std::span<const int> bytes) const
{
    for (const TNamedField &named : m_named) {
        const bool holds = std::all_of(bytes.begin(), bytes.end(), [&](int a) {
            return std::any_of(named.Spans.begin(), named.Spans.end(),
                               [a](const TLayoutSpan &span) { return a >= span.First && a <= span.Last; });
        });
        if (holds)
            return &named;
    }
    return nullptr;
}

// Merges another record into this one over the addresses both have; flags and links are added,
// never removed.
void TFieldLinks::Join(const TFieldLinks &other)
{
    const int size = std::min(GetSize(), other.GetSize());
    for (int a = 0; a < size; ++a) {
        // The root is the lowest address of its group, so it is at most a and thus inside the
        // common size too. Linking each byte to its root rebuilds the other record's groups here.
        const int root = other.Find(a);
        if (root != a)
            LinkPair(a, root);
        const auto at = static_cast<size_t>(a);
        if (other.m_forced[at])
            m_forced[at] = true;
        if (other.m_mustSend[at])
            m_mustSend[at] = true;
        if (other.m_whole[at])
            m_whole[at] = true;
    }
    for (const auto &[address, masks] : other.m_bitFields)
        if (address < size)
            for (std::uint8_t mask : masks)
                Bits(address, mask);
    // Going through LinkWide and LinkBits applies this record's own bounds. Neither looks for
    // duplicates, so joining the same record twice lists its named fields and bit links twice.
    for (const TNamedField &named : other.m_named)
        LinkWide(named.Why, named.Spans);
    for (const TBitLink &link : other.m_bitLinks)
        LinkBits(link.Address, link.Mask, link.Byte);
}

TModuleMemory::~TModuleMemory()
{
    SetSize(0);
}

// The same size leaves everything as it is, but any other size resets the whole image to 0xFF,
// including the bytes that were there before. Snapshot bytes that are added start at 0x00, so a
// newly sized image differs from its snapshot everywhere until one is taken or loaded.
void TModuleMemory::SetSize(int newSize)
{
    if (newSize < 0)
        newSize = 0;
    if (newSize == GetSize())
        return;
    const auto size = static_cast<size_t>(newSize);
    m_memory.resize(size);
    m_snapshot.resize(size, 0x00);
    m_flags.resize(size);
    std::fill(m_memory.begin(), m_memory.end(), std::uint8_t{0xFF});
}

// The record is sized for the image as it is now; a record still running is discarded.
void TModuleMemory::StartFieldRecord()
{
    m_fieldRecord = std::make_unique<TFieldLinks>(GetSize());
}

// Ends the recording. When none was running the result has the current size and every byte stands
// alone.
TFieldLinks TModuleMemory::TakeFieldRecord()
{
    TFieldLinks record = m_fieldRecord ? std::move(*m_fieldRecord) : TFieldLinks(GetSize());
    m_fieldRecord.reset();
    return record;
}

void TModuleMemory::LinkField(int first, int last)
{
    // The addresses of a record made for another image size would not fit this one, so links are
    // noted only while the sizes agree.
    if (m_fieldRecord && m_fieldRecord->GetSize() == GetSize())
        m_fieldRecord->Link(first, last);
}

void TModuleMemory::LinkFieldPair(int a, int b)
{
    if (m_fieldRecord && m_fieldRecord->GetSize() == GetSize())
        m_fieldRecord->LinkPair(a, b);
}

void TModuleMemory::LinkWideField(TWideField why, std::initializer_list<TLayoutSpan> spans)
{
    if (m_fieldRecord && m_fieldRecord->GetSize() == GetSize())
        m_fieldRecord->LinkWide(why, std::span(spans.begin(), spans.size()));
}

void TModuleMemory::LinkBitField(int address, std::uint8_t mask, int byte)
{
    if (m_fieldRecord && m_fieldRecord->GetSize() == GetSize())
        m_fieldRecord->LinkBits(address, mask, byte);
}

void TModuleMemory::ForceField(int first, int last)
{
    if (m_fieldRecord && m_fieldRecord->GetSize() == GetSize())
        m_fieldRecord->Force(first, last);
}

void TModuleMemory::StartLayoutRecord()
{
    m_layoutRecord = std::make_unique<TMemoryLayout>();
}

TMemoryLayout TModuleMemory::TakeLayoutRecord()
{
    TMemoryLayout layout = m_layoutRecord ? std::move(*m_layoutRecord) : TMemoryLayout();
    m_layoutRecord.reset();
    return layout;
}

// Notes that the bytes form one value for a running layout record, unless recording is paused.
// Single bytes are left out, as they tie nothing together. In an image of 100 bytes, four bytes
// from 98 are declared as 98 to 99.
void TModuleMemory::Declare(TLayoutKind kind, int first, int length) const
{
    // A value that leaves the image is declared where it lies inside.
    if (m_layoutRecord && m_layoutPauses == 0 && length > 1)
        m_layoutRecord->Add(kind, std::max(first, 0), std::min(first + length - 1, GetSize() - 1));
}

void TModuleMemory::DeclareSpans(TLayoutKind kind, std::span<const TLayoutSpan> spans) const
{
    if (m_layoutRecord && m_layoutPauses == 0)
        m_layoutRecord->Add(kind, spans);
}

void TModuleMemory::SendField(int first, int last)
{
    if (m_fieldRecord && m_fieldRecord->GetSize() == GetSize())
        m_fieldRecord->MustSend(first, last);
}

// Leaves the snapshot alone and tells no listener.
void TModuleMemory::Clear()
{
    std::fill(m_memory.begin(), m_memory.end(), std::uint8_t{0xFF});
}

void TModuleMemory::CheckAddress(int address) const
{
    if (address < 0 || address >= GetSize())
        throw ERangeError(RangeErrorText(address, GetSize()));
}

void TModuleMemory::CheckSpan(int address, int count) const
{
    // Byte by byte, so that the error names the first address outside
    // (and the sum cannot overflow once the first address is inside).
    for (int i = 0; i < count; ++i)
        CheckAddress(address + i);
}

// Assembles up to four bytes, most significant first. Bytes 0x12 0x34 give 0x1234 in big-endian
// order; in little-endian order the loop starts at the highest address and gives 0x3412.
std::uint32_t TModuleMemory::ReadValue(const TRawMemory &image, int address, int count, bool bigEndian) const
{
    CheckSpan(address, count);
    // Compares the objects, not their contents: only reads of the live image describe its layout,
    // reads of the snapshot do not.
    if (&image == &m_memory)
        Declare(TLayoutKind::Value, address, count);
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        const int at = bigEndian ? address + i : address + count - 1 - i;
        value = value << 8 | image[static_cast<size_t>(at)];
    }
    return value;
}

// The span is checked first, so a value that does not fit raises before any byte changes. Bits
// above the given count are dropped: 0x01234567 written as three little-endian bytes is stored as
// 0x67 0x45 0x23.
void TModuleMemory::WriteValue(int address, int count, std::uint32_t value, bool bigEndian)
{
    CheckSpan(address, count);
    LinkField(address, address + count - 1);
    for (int i = 0; i < count; ++i) {
        const int shift = 8 * (bigEndian ? count - 1 - i : i);
        SetByte(address + i, static_cast<std::uint8_t>((value >> shift) & 0xFF));
    }
}

std::uint16_t TModuleMemory::ReadWordLE(int address) const
{
    return static_cast<std::uint16_t>(ReadValue(m_memory, address, 2, false));
}

std::uint16_t TModuleMemory::ReadWordBE(int address) const
{
    return static_cast<std::uint16_t>(ReadValue(m_memory, address, 2, true));
}

void TModuleMemory::WriteWordLE(int address, std::uint16_t value)
{
    WriteValue(address, 2, value, false);
}

void TModuleMemory::WriteWordBE(int address, std::uint16_t value)
{
    WriteValue(address, 2, value, true);
}

std::uint32_t TModuleMemory::ReadUInt24LE(int address) const
{
    return ReadValue(m_memory, address, 3, false);
}

void TModuleMemory::WriteUInt24LE(int address, std::uint32_t value)
{
    WriteValue(address, 3, value, false);
}

std::uint32_t TModuleMemory::ReadUInt32LE(int address) const
{
    return ReadValue(m_memory, address, 4, false);
}

std::uint32_t TModuleMemory::ReadUInt32BE(int address) const
{
    return ReadValue(m_memory, address, 4, true);
}

void TModuleMemory::WriteUInt32LE(int address, std::uint32_t value)
{
    WriteValue(address, 4, value, false);
}

void TModuleMemory::WriteUInt32BE(int address, std::uint32_t value)
{
    WriteValue(address, 4, value, true);
}

std::uint16_t TModuleMemory::ReadSnapshotWordLE(int address) const
{
    return static_cast<std::uint16_t>(ReadValue(m_snapshot, address, 2, false));
}

// Writes the image directly, without listeners or field record. Both ends must be inside the
// image, even when first lies after last and nothing is filled.
void TModuleMemory::Fill(int first, int last, std::uint8_t value)
{
    CheckAddress(first);
    CheckAddress(last);
    for (int a = first; a <= last; ++a)
        m_memory[static_cast<size_t>(a)] = value;
}

// Copies the image bytes only, not the snapshot or the flags, and without telling the target's
// listeners. A larger target keeps its bytes past this image's end.
void TModuleMemory::CopyTo(TModuleMemory &other) const
{
    if (other.GetSize() < GetSize())
        throw ERangeError(RangeErrorText(GetSize() - 1, other.GetSize()));
    std::copy(m_memory.begin(), m_memory.end(), other.m_memory.begin());
}

void TModuleMemory::TakeSnapshot()
{
    m_snapshot = m_memory;
}

// Both sizes are checked before either image is replaced, so a mismatch changes nothing. The sizes
// must stay as they are because the flags run parallel to the images.
void TModuleMemory::RestoreImages(const TRawMemory &memory, const TRawMemory &snapshot)
{
    if (memory.size() != m_memory.size() || snapshot.size() != m_snapshot.size())
        throw ERangeError(RangeErrorText(static_cast<int>(std::max(memory.size(), snapshot.size())) - 1, GetSize()));
    m_memory = memory;
    m_snapshot = snapshot;
}

std::uint8_t TModuleMemory::GetByte(int address) const
{
    CheckAddress(address);
    return m_memory[static_cast<size_t>(address)];
}

void TModuleMemory::SetByte(int address, std::uint8_t value)
{
    CheckAddress(address);
    if (m_fieldRecord)
        m_fieldRecord->Whole(address);
    // Listeners run before the byte is stored: a callback that reads the address still gets the
    // old value and receives the new one as its argument. If it raises, the byte stays unchanged.
    NotifyListeners(address, value);
    m_memory[static_cast<size_t>(address)] = value;
}

std::uint8_t TModuleMemory::GetSnapshotByte(int address) const
{
    CheckAddress(address);
    return m_snapshot[static_cast<size_t>(address)];
}

void TModuleMemory::SetSnapshotByte(int address, std::uint8_t value)
{
    CheckAddress(address);
    m_snapshot[static_cast<size_t>(address)] = value;
}

// A write-protected byte never counts as changed, even when it differs from the snapshot. Unlike
// GetByte this does not check the address, so the caller must stay inside the image.
bool TModuleMemory::IsChanged(int address) const
{
    const auto a = static_cast<size_t>(address);
    return m_memory[a] != m_snapshot[a] && !m_flags[a].Contains(mfWriteProtect);
}

int TModuleMemory::GetChangedCount() const
{
    int count = 0;
    for (int a = 0; a < GetSize(); ++a)
        if (IsChanged(a))
            ++count;
    return count;
}

void TModuleMemory::SetFlag(int address, TMemoryFlag flag, bool value)
{
    CheckAddress(address);
    TMemoryFlags &flags = m_flags[static_cast<size_t>(address)];
    if (value)
        flags.Include(flag);
    else
        flags.Exclude(flag);
}

void TModuleMemory::SetFlagRange(int first, int last, TMemoryFlag flag, bool value)
{
    // An empty range is accepted even when its ends lie outside the image.
    if (first > last)
        return;
    CheckAddress(first);
    // The part inside the image is set, then the first address past it
    // raises, as setting them one by one would.
    const int end = std::min(last, GetSize() - 1);
    for (int a = first; a <= end; ++a) {
        TMemoryFlags &flags = m_flags[static_cast<size_t>(a)];
        if (value)
            flags.Include(flag);
        else
            flags.Exclude(flag);
    }
    if (end < last)
        CheckAddress(end + 1);
}

void TModuleMemory::WriteProtectRange(int first, int last, bool value)
{
    SetFlagRange(first, last, mfWriteProtect, value);
}

void TModuleMemory::ReadProtectRange(int first, int last, bool value)
{
    SetFlagRange(first, last, mfReadProtect, value);
}

// The memory owns the listener; the returned pointer is the handle for RemoveListener and stays
// valid when the list grows, because the object itself does not move.
TMemoryListener *TModuleMemory::AddListener(std::unique_ptr<TMemoryListener> listener)
{
    m_listeners.push_back(std::move(listener));
    return m_listeners.back().get();
}

// Destroys the listener, so its pointer must not be used afterwards. An unknown pointer is
// ignored.
void TModuleMemory::RemoveListener(TMemoryListener *listener)
{
    const auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                                 [listener](const auto &item) { return item.get() == listener; });
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

void TModuleMemory::NotifyListeners(int address, std::uint8_t value)
{
    // By index: a callback may add listeners.
    for (size_t i = 0; i < m_listeners.size(); ++i) {
        // The reference is to the listener object, not to the list's element, so it survives a
        // reallocation when the callback adds listeners.
        TMemoryListener &listener = *m_listeners[i];
        if (listener.Address == address && listener.Callback)
            listener.Callback(*this, address, value);
    }
}

// Writes two upper-case digits per byte, high half first, so 0x3F becomes "3F"; ParseText reads
// this form back.
QString TModuleMemory::ToText(const TRawMemory &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString text(static_cast<qsizetype>(bytes.size() * 2), Qt::Uninitialized);
    QChar *out = text.data();
    for (std::uint8_t b : bytes) {
        *out++ = QLatin1Char(digits[b >> 4]);
        *out++ = QLatin1Char(digits[b & 0x0F]);
    }
    return text;
}

// Turns hexadecimal text into bytes without storing them. An image that follows its images adopts
// the text's size only while it is still empty; after that its size is fixed.
TRawMemory TModuleMemory::ParseText(const QString &text)
{
    const bool adopt = m_sizeFollowsImage && GetSize() == 0;
    // An image of fixed size takes the first 2 x Size characters of a
    // longer text; one that follows its images takes the whole text.
    const qsizetype expected = adopt ? std::min<qsizetype>(text.size() - text.size() % 2, 2 * MaxImageSize)
                                     : qsizetype{2} * GetSize();
    // When adopting, an odd length or one above the limit makes the two lengths differ: five
    // characters expect four and are refused. With a fixed size of 2, "0AFF12" passes and yields
    // 0x0A 0xFF.
    if (adopt ? text.size() != expected : text.size() < expected)
        throw Exception(QCoreApplication::translate("TModuleMemory",
                                                    "Texte mémoire invalide : %1 caractères au lieu de %2.")
                            .arg(text.size())
                            .arg(expected));
    TRawMemory bytes(static_cast<size_t>(expected / 2));
    for (qsizetype i = 0; i < expected; i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0)
            throw Exception(QCoreApplication::translate("TModuleMemory",
                                                        "Texte mémoire invalide : \"%1\" à la position %2 n'est pas "
                                                        "un nombre hexadécimal.")
                                .arg(text.mid(i, 2))
                                .arg(i + 1));
        bytes[static_cast<size_t>(i / 2)] = static_cast<std::uint8_t>(high * 16 + low);
    }
    // The size is set only after every digit has been accepted, so a bad text leaves the image
    // empty.
    if (adopt)
        SetSize(static_cast<int>(bytes.size()));
    return bytes;
}

void TModuleMemory::SetMemoryText(const QString &text)
{
    // The whole text is parsed before the first byte is stored, so an invalid one leaves the
    // image's bytes untouched.
    const TRawMemory bytes = ParseText(text);
    if (m_listeners.empty() && bytes.size() <= m_memory.size()) {
        // Nobody watches a byte and all of them fit: copy them at once.
        std::copy(bytes.begin(), bytes.end(), m_memory.begin());
        return;
    }
    for (int a = 0; a < static_cast<int>(bytes.size()); ++a)
        SetByte(a, bytes[static_cast<size_t>(a)]);
}

void TModuleMemory::SetSnapshotText(const QString &text)
{
    // If the image is still empty and adopts its size here, the memory image is sized along with
    // the snapshot and holds 0xFF until its own text is set.
    const TRawMemory bytes = ParseText(text);
    m_snapshot = bytes;
}

void TModuleMemory::SaveToStream(QIODevice &stream) const
{
    const auto size = static_cast<qint64>(m_memory.size());
    if (stream.write(reinterpret_cast<const char *>(m_memory.data()), size) != size)
        throw Exception(QCoreApplication::translate("TModuleMemory", "Impossible d'écrire la mémoire du module : %1")
                            .arg(stream.errorString()));
}

// Checks the length before storing anything. With a fixed size, bytes past the end of the image
// are ignored; too few are an error.
void TModuleMemory::AcceptRaw(const QByteArray &data)
{
    const bool adopt = m_sizeFollowsImage && GetSize() == 0;
    if (adopt ? data.size() > MaxImageSize : data.size() < GetSize())
        throw Exception(QCoreApplication::translate("TModuleMemory",
                                                    "Le fichier mémoire contient %1 octets, mais la mémoire du module "
                                                    "en compte %2.")
                            .arg(data.size())
                            .arg(GetSize()));
    if (adopt)
        SetSize(static_cast<int>(data.size()));
    for (int a = 0; a < GetSize(); ++a)
        SetByteRaw(a, static_cast<std::uint8_t>(data[a]));
}

void TModuleMemory::LoadFromStream(QIODevice &stream)
{
    // An image of fixed size reads its Size bytes and no more; one that
    // follows its images reads one byte past the largest image to tell a
    // source that is too long apart.
    const qint64 limit = m_sizeFollowsImage && GetSize() == 0 ? qint64{MaxImageSize} + 1 : qint64{GetSize()};
    const QByteArray data = stream.read(limit);
    AcceptRaw(data);
}

void TModuleMemory::SaveToFile(const QString &fileName) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an existing
    // file survives when SaveToStream raises.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QCoreApplication::translate("TModuleMemory", "Impossible de créer le fichier \"%1\" : %2")
                            .arg(fileName, file.errorString()));
    SaveToStream(file);
    if (!file.commit())
        throw Exception(QCoreApplication::translate("TModuleMemory", "Impossible d'écrire le fichier \"%1\" : %2")
                            .arg(fileName, file.errorString()));
}

void TModuleMemory::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QCoreApplication::translate("TModuleMemory", "Impossible d'ouvrir le fichier \"%1\" : %2")
                            .arg(fileName, file.errorString()));
    LoadFromStream(file);
}

// Pads with 0xFF, the value at which ReadString stops.
void TModuleMemory::WriteString(const QString &s, int address, int length, int charOffset)
{
    WriteStringFill(s, address, 0xFF, charOffset, length);
}

// Stores the text with charOffset subtracted, which ReadString adds back: with an offset of 32,
// 'A' (65) is stored as 33. Longer text is cut to length and then has no fill byte after it, so a
// reader must know the length. A character whose stored code is 0xFF ends the text when ReadString
// reads it.
void TModuleMemory::WriteStringFill(const QString &s, int address, std::uint8_t fillByte, int charOffset, int length)
{
    if (length <= 0)
        return;
    CheckAddress(address);
    CheckAddress(address + length - 1);
    LinkField(address, address + length - 1);
    const int count = std::min<int>(length, static_cast<int>(s.size()));
    auto code = [&s, charOffset](int i) { return static_cast<std::uint8_t>((CharCode(s[i]) - charOffset) & 0xFF); };
    if (m_listeners.empty()) {
        // Nobody watches a byte: the span is checked, write it straight.
        if (m_fieldRecord)
            m_fieldRecord->Whole(address, address + length - 1);
        std::uint8_t *bytes = m_memory.data() + address;
        for (int i = 0; i < length; ++i)
            bytes[i] = i < count ? code(i) : fillByte;
        return;
    }
    // With listeners the span is filled first and the text written over it, so a watched byte
    // under the text is reported twice, first with the fill byte. The final bytes equal those of
    // the direct path.
    for (int i = 0; i < length; ++i)
        SetByte(address + i, fillByte);
    for (int i = 0; i < count; ++i)
        SetByte(address + i, code(i));
}

// The index counts from 1: with "ABCDEF", count 3 and index 4, "DEF" is written. An index below 1
// or past the end of the text fills the span with 0xFF.
void TModuleMemory::WriteSubString(const QString &s, int address, int count, int index)
{
    const QString part = index >= 1 ? s.mid(index - 1, count) : QString();
    WriteString(part, address, count, 0);
}

// Reads until a 0xFF byte or until count characters: 0x41 0x42 0xFF 0x43 gives "AB". The full
// count is declared as the value, however short the text is. Bytes after the end mark are not
// read, so they raise no range error.
QString TModuleMemory::ReadString(int address, int count, int charOffset) const
{
    Declare(TLayoutKind::Value, address, count);
    QString text(std::max(count, 0), Qt::Uninitialized);
    QChar *chars = text.data();
    int length = 0;
    for (; length < count; ++length) {
        const std::uint8_t b = GetByte(address + length);
        if (b == 0xFF)
            break;
        chars[length] = QChar(static_cast<ushort>((b + charOffset) & 0xFF));
    }
    if (length == 0)
        return {};
    text.truncate(length);
    return text;
}

// The default replaces only a text whose first byte is 0. A field that starts with 0xFF gives an
// empty text, not the default.
QString TModuleMemory::ReadStringDef(int address, int count, const QString &defaultValue) const
{
    const QString text = ReadString(address, count, 0);
    if (!text.isEmpty() && text[0] == QChar(0))
        return defaultValue;
    return text;
}

QTime TModuleMemory::ReadTime(int hourAddress, int minuteAddress) const
{
    int hour = GetByte(hourAddress);
    int minute = GetByte(minuteAddress);
    // The two bytes need not be neighbours, so they are declared as two spans of one value.
    if (m_layoutRecord && m_layoutPauses == 0)
        m_layoutRecord->Add(TLayoutKind::Value, {{hourAddress, hourAddress}, {minuteAddress, minuteAddress}});
    // Hour and minute are corrected separately: stored 25 and 30 read as 00:30, and two 0xFF bytes
    // read as 00:00.
    if (hour > 23)
        hour = 0;
    if (minute >= 60)
        minute = 0;
    return QTime(hour, minute);
}

// An invalid QTime returns -1 for both parts, which is stored as 0xFF in both bytes and read back
// by ReadTime as 00:00.
void TModuleMemory::WriteTime(int hourAddress, int minuteAddress, const QTime &time)
{
    SetByte(hourAddress, static_cast<std::uint8_t>(time.hour()));
    SetByte(minuteAddress, static_cast<std::uint8_t>(time.minute()));
    LinkFieldPair(hourAddress, minuteAddress);
}

// The value is the complete new byte, already merged by the caller; the mask only tells the field
// record which bits were meant. Going through SetByte instead would record the byte as whole and
// lose that distinction.
void TModuleMemory::StoreBits(int address, std::uint8_t value, std::uint8_t mask)
{
    CheckAddress(address);
    if (m_fieldRecord)
        m_fieldRecord->Bits(address, mask);
    NotifyListeners(address, value);
    m_memory[static_cast<size_t>(address)] = value;
}

void TModuleMemory::SetBits(int address, bool value, std::uint8_t mask)
{
    SetBitField(address, mask, value ? mask : 0);
}

// Replaces the masked bits and keeps the others: 0xA5 with mask 0x0F and value 0x03 becomes 0xA3.
// The value must already be in position, as it is not shifted, and its bits outside the mask are
// dropped.
void TModuleMemory::SetBitField(int address, std::uint8_t mask, std::uint8_t value)
{
    StoreBits(address, static_cast<std::uint8_t>((GetByte(address) & ~mask) | (value & mask)), mask);
}

// Replaces the whole byte at once but records each mask as a separate field. The value is not
// masked, so bits outside the listed fields are stored as well.
void TModuleMemory::WriteFlags(int address, std::uint8_t value, std::initializer_list<std::uint8_t> fields)
{
    CheckAddress(address);
    if (m_fieldRecord)
        for (std::uint8_t mask : fields)
            m_fieldRecord->Bits(address, mask);
    NotifyListeners(address, value);
    m_memory[static_cast<size_t>(address)] = value;
}

// Links the bytes as one field and stores them one at a time through SetByte, so listeners hear of
// each. An empty span does nothing, whatever the address.
void TModuleMemory::WriteBytes(int address, std::span<const std::uint8_t> bytes)
{
    if (!bytes.empty())
        LinkField(address, address + static_cast<int>(bytes.size()) - 1);
    for (size_t i = 0; i < bytes.size(); ++i)
        SetByte(address + static_cast<int>(i), bytes[i]);
}
