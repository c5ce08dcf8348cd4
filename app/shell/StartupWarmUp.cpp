#include "app/shell/StartupWarmUp.h"

#include <QBuffer>
#include <QByteArray>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#if defined(TARNWELL_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace {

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

TStartupWarmUp::TStartupWarmUp() : m_thread([this] { Run(); }) {}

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
    {
        std::lock_guard lock(m_mutex);
        if (m_next == TNext::Wait)
            m_next = TNext::Go;
    }
    m_changed.notify_all();
}

void TStartupWarmUp::Run()
{
    LoadFontConfiguration();
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_next != TNext::Wait; });
        if (m_next == TNext::Stop)
            return;
    }
    FillFontDatabase();
    LoadImagePlugins();
}
