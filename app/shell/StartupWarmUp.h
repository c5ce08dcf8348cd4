#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

// Library set-up that the first paint of the main window waits for, done on
// a worker thread while the main thread builds the catalogues and the
// windows: the system's font configuration (from the top of main(), it
// needs nothing of Qt), then Qt's font database and its image-format
// plugins (once the application object exists). Each step is one the main
// thread would otherwise take at its first text or picture; the libraries
// guard their own state, so whichever thread comes first does the work and
// the other finds it done. Nothing the user sees depends on the thread:
// without it the same work happens on the main thread, as it did before.
//
// Before the thread starts, the main thread's heap is set to grow in large
// steps backed by huge pages where the system offers them (Linux with
// glibc): building and first drawing the main window touch a few megabytes
// of new heap (its backing store among them), and each small page of it
// would be a page fault of its own.
class TStartupWarmUp
{
public:
    // The main heap's part set aside for huge pages; empty where that is
    // not done. It is set aside once per process, at the first call from
    // the main thread (the thread that allocates from that heap); other
    // threads get an empty answer.
    struct THeapReserve
    {
        char *Begin = nullptr;
        std::size_t Size = 0;
    };
    static THeapReserve HeapReserve();

    // Starts the thread and its first step.
    TStartupWarmUp();
    // The same with another first step in place of reading the font
    // configuration (for tests).
    explicit TStartupWarmUp(std::function<void()> firstStep);
    // Waits for the thread (it stops before the steps that need the
    // application object when that never came).
    ~TStartupWarmUp();
    TStartupWarmUp(const TStartupWarmUp &) = delete;
    TStartupWarmUp &operator=(const TStartupWarmUp &) = delete;

    // Made right after the application object (on the main thread): the
    // thread goes on with the steps that need that object, and they are
    // over when this goes out of scope, before the application object does.
    // It returns once the font configuration is read: the main thread's
    // first text would otherwise read it a second time (fontconfig lets
    // two threads both do the work and keeps one result).
    class TApplicationSteps
    {
    public:
        explicit TApplicationSteps(TStartupWarmUp &warmUp) : m_warmUp(warmUp) { m_warmUp.ApplicationCreated(); }
        ~TApplicationSteps() { m_warmUp.Finish(); }
        TApplicationSteps(const TApplicationSteps &) = delete;
        TApplicationSteps &operator=(const TApplicationSteps &) = delete;

    private:
        TStartupWarmUp &m_warmUp;
    };

    void ApplicationCreated();
    // Waits for the thread; once is enough, later calls return at once.
    void Finish();

private:
    enum class TNext { Wait, Go, Stop };

    void Run();

    std::function<void()> m_firstStep;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    TNext m_next = TNext::Wait;
    bool m_firstStepDone = false;
    std::thread m_thread;
};
