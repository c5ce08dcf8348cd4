#include "app/shell/StartupWarmUp.h"

#include <QBuffer>
#include <QByteArray>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#if defined(TARNWELL_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

// glibc's heap on Linux; not under a sanitizer, whose allocator does not
// take its memory from there.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TARNWELL_SANITIZED_ALLOCATOR
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNWELL_SANITIZED_ALLOCATOR
#endif
#if defined(__linux__) && defined(__GLIBC__) && !defined(TARNWELL_SANITIZED_ALLOCATOR)
#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#define TARNWELL_STARTUP_HEAP_RESERVE
#endif

namespace {

// How much the main heap grows by at a time from the start on: room for
// what the start-up allocates (the main window's backing store among it),
// so that it all comes from one stretch of huge pages. Only the pages
// touched count against the program's memory.
constexpr std::size_t HeapStep = std::size_t{8} << 20;

// Sets the main heap to grow by HeapStep, makes it grow now and asks the
// kernel for huge pages over the new part. Pages touched before (the heap
// below the new part) keep their small pages, and so does the rest of the
// huge page they share with the new part: the kernel gives a huge page
// only where none of it was touched yet.
TStartupWarmUp::THeapReserve ReserveHeap()
{
    TStartupWarmUp::THeapReserve reserve;
#if defined(TARNWELL_STARTUP_HEAP_RESERVE)
    if (mallopt(M_TOP_PAD, static_cast<int>(HeapStep)) == 0)
        return reserve;
    char *const before = static_cast<char *>(sbrk(0));
    if (before == reinterpret_cast<char *>(-1))
        return reserve;
    // Blocks smaller than what malloc maps on its own come from the heap;
    // the first one the heap has no room for makes it grow by the step.
    // Freed, they leave the new part free and untouched at the heap's top.
    // At the start of the program the heap's free room is small and a few
    // blocks do; the limit is for a process that freed much before.
    constexpr std::size_t BlockSize = std::size_t{64} << 10;
    constexpr std::size_t MostBlocks = 1024;
    std::vector<void *> blocks;
    blocks.reserve(MostBlocks);
    while (static_cast<char *>(sbrk(0)) == before && blocks.size() < MostBlocks)
        blocks.push_back(std::malloc(BlockSize));
    for (void *block : blocks)
        std::free(block);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(before) + pageSize - 1) & ~(pageSize - 1);
    if (end == static_cast<std::uintptr_t>(-1) || end <= from)
        return reserve;
    const std::size_t size = end - from;
    if (madvise(reinterpret_cast<void *>(from), size, MADV_HUGEPAGE) != 0)
        return reserve;
    reserve.Begin = reinterpret_cast<char *>(from);
    reserve.Size = size;
#endif
    return reserve;
}

// Reads the system's font configuration and font caches (fontconfig keeps
// them process-wide, set up once under its own atomic guard). This is most
// of what the first text of the program costs on Linux.
void LoadFontConfiguration()
{
#if defined(TARNWELL_HAVE_FONTCONFIG)
    FcInit();
#endif
}

// Fills Qt's font database (under Qt's font database lock) from the
// configuration loaded above, then asks it for the application font once:
// the fallback families it finds for that font are kept for every thread,
// so the main thread's first text does not sort the system's fonts again.
// Only where fontconfig serves it: other platforms fill it through their
// own system calls, left on the main thread.
void FillFontDatabase()
{
#if defined(TARNWELL_HAVE_FONTCONFIG)
    QFontDatabase::families();
    QFontMetrics(QGuiApplication::font()).height();
#endif
}

// The first picture read scans Qt's image-format plugins and loads each of
// them to ask whether it knows the data. Reading a small picture of no
// named format here does the same through the same plugin loader (which is
// thread-safe and hands the plugins to the main thread).
void LoadImagePlugins()
{
    QImage tile(1, 1, QImage::Format_ARGB32);
    tile.fill(0);
    QByteArray bytes;
    {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        tile.save(&out, "PNG");
    }
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    reader.read();
}

} // namespace

TStartupWarmUp::THeapReserve TStartupWarmUp::HeapReserve()
{
#if defined(TARNWELL_STARTUP_HEAP_RESERVE)
    // Other threads allocate from heaps of their own.
    if (syscall(SYS_gettid) != getpid())
        return {};
#endif
    static const THeapReserve reserve = ReserveHeap();
    return reserve;
}

TStartupWarmUp::TStartupWarmUp() : TStartupWarmUp(LoadFontConfiguration) {}

TStartupWarmUp::TStartupWarmUp(std::function<void()> firstStep) : m_firstStep(std::move(firstStep))
{
    HeapReserve();
    m_thread = std::thread([this] { Run(); });
}

TStartupWarmUp::~TStartupWarmUp()
{
    Finish();
}

void TStartupWarmUp::Finish()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_next == TNext::Wait)
            m_next = TNext::Stop;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TStartupWarmUp::ApplicationCreated()
{
    std::unique_lock lock(m_mutex);
    if (m_next == TNext::Wait)
        m_next = TNext::Go;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_firstStepDone; });
}

void TStartupWarmUp::Run()
{
    if (m_firstStep)
        m_firstStep();
    {
        std::unique_lock lock(m_mutex);
        m_firstStepDone = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_next != TNext::Wait; });
        if (m_next == TNext::Stop)
            return;
    }
    FillFontDatabase();
    LoadImagePlugins();
}
