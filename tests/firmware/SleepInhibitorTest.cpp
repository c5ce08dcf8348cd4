// The sleep inhibitor of an upgrade run against a stand-in for logind on a
// private D-Bus daemon of the test's own (no running logind needed): the
// lock is asked for as logind expects it, held (its descriptor open) until
// released, and nothing fails where no D-Bus or no logind answers.
#include "TestMain.h"
#include "firmware/SleepInhibitor.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

#ifdef TARNWELL_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace sleep_inhibitor_test {

#ifdef TARNWELL_HAVE_DBUS

// logind's manager as far as Inhibit goes: it hands out the write end of a
// pipe and keeps the read end, which reads end-of-file once every copy of
// the write end is closed (the lock released).
class TFakeLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    struct TCall
    {
        QString What, Who, Why, Mode;
        int ReadEnd = -1;
    };

    ~TFakeLogind() override
    {
        for (const TCall &call : Calls())
            ::close(call.ReadEnd);
    }

    std::vector<TCall> Calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return QDBusUnixFileDescriptor();
        {
            const std::lock_guard lock(m_mutex);
            m_calls.push_back({what, who, why, mode, ends[0]});
        }
        QDBusUnixFileDescriptor descriptor(ends[1]); // a copy of its own
        ::close(ends[1]);
        return descriptor;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<TCall> m_calls;
};

// Whether the lock of Call is still held: its pipe has not reached its end.
bool StillHeld(const TFakeLogind::TCall &call)
{
    pollfd p{call.ReadEnd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

class SleepInhibitor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        m_daemon.setProgram(daemon);
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                               QStringLiteral("--address=unix:tmpdir=/tmp")});
        m_daemon.start();
        ASSERT_TRUE(m_daemon.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_daemon.canReadLine() || (m_daemon.waitForReadyRead(50) && m_daemon.canReadLine()); }, 5000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        ASSERT_FALSE(m_address.isEmpty());
    }

    void TearDown() override
    {
        StopLogind();
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }

    // The stand-in, on a thread of its own so that the inhibitor's blocking
    // call finds it answering.
    void StartLogind()
    {
        m_thread = std::make_unique<QThread>();
        m_logind = std::make_unique<TFakeLogind>();
        m_logind->moveToThread(m_thread.get());
        std::atomic_bool registered{false};
        std::atomic_bool done{false};
        QObject::connect(m_thread.get(), &QThread::started, m_logind.get(), [this, &registered, &done] {
            QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("fake-logind"));
            registered = bus.registerService(QStringLiteral("org.freedesktop.login1"))
                && bus.registerObject(QStringLiteral("/org/freedesktop/login1"), m_logind.get(),
                                      QDBusConnection::ExportAllSlots);
            done = true;
        });
        m_thread->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
        ASSERT_TRUE(registered.load());
    }

    void StopLogind()
    {
        if (!m_thread)
            return;
        QMetaObject::invokeMethod(m_logind.get(), [] { QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind")); },
                                  Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        m_logind.reset();
        m_thread.reset();
    }

    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<TFakeLogind> m_logind;
};

TEST_F(SleepInhibitor, HoldsLogindsSleepLockUntilReleased)
{
    StartLogind();
    {
        TSleepInhibitor inhibitor(m_address);
        ASSERT_TRUE(inhibitor.Acquire()) << inhibitor.ErrorString().toStdString();
        EXPECT_TRUE(inhibitor.Held());
        // Held already: no second lock.
        EXPECT_TRUE(inhibitor.Acquire());
        const std::vector<TFakeLogind::TCall> calls = m_logind->Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].What, QStringLiteral("sleep"));
        EXPECT_EQ(calls[0].Mode, QStringLiteral("block"));
        EXPECT_EQ(calls[0].Who, QCoreApplication::applicationName());
        EXPECT_EQ(calls[0].Why, QStringLiteral("Mise à jour du micrologiciel"));
        EXPECT_TRUE(StillHeld(calls[0]));
        inhibitor.Release();
        EXPECT_FALSE(inhibitor.Held());
        // Logind's own copy of the descriptor goes once its reply is gone.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !StillHeld(calls[0]); }, 3000));

        // Taken again for the next run, let go when the inhibitor goes.
        ASSERT_TRUE(inhibitor.Acquire());
        ASSERT_EQ(m_logind->Calls().size(), 2u);
        EXPECT_TRUE(StillHeld(m_logind->Calls()[1]));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !StillHeld(m_logind->Calls()[1]); }, 3000));
}

TEST_F(SleepInhibitor, NothingIsHeldAndNothingFailsWithoutLogindOrDBus)
{
    // A bus where no logind answers.
    TSleepInhibitor withoutLogind(m_address);
    EXPECT_FALSE(withoutLogind.Acquire());
    EXPECT_FALSE(withoutLogind.Held());
    EXPECT_FALSE(withoutLogind.ErrorString().isEmpty());
    withoutLogind.Release();
    // No bus at all.
    TSleepInhibitor withoutBus(QStringLiteral("unix:path=/nonexistent/tarnwell-test-bus"));
    EXPECT_FALSE(withoutBus.Acquire());
    EXPECT_FALSE(withoutBus.Held());
}

#else

TEST(SleepInhibitor, WithoutDBusNothingIsHeld)
{
    TSleepInhibitor inhibitor;
    EXPECT_FALSE(inhibitor.Acquire());
    EXPECT_FALSE(inhibitor.Held());
}

#endif

} // namespace sleep_inhibitor_test

#include "SleepInhibitorTest.moc"
