// The module-time window against brindo-sim over a pseudo-terminal, opened
// by the main window's "Requête de temps" command, with short timers.

#include "LiveControlTesting.h"

#include "app/shell/Selection.h"
#include "app/shell/SelectionCommands.h"
#include "bus/Packet.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "models/DisplayPanel.h"
#include "support/SimClock.h"
#include "support/TemporarySettings.h"
#include "tools/ModuleTimeForm.h"

#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace module_time_form_test {
namespace {

using livecontrol::Frames;

class TTimingsInstalled
{
public:
    explicit TTimingsInstalled(int timeoutMs) : m_previous(TModuleTimeForm::SetTimings({20, timeoutMs})) {}
    ~TTimingsInstalled() { TModuleTimeForm::SetTimings(m_previous); }

private:
    TModuleTimeForm::TTimings m_previous;
};

// A clock answer as a module sends it: real-time clock, then (when the
// clock keeps one) the date, then the daylight-saving state.
struct TClockAnswer
{
    int DayOfWeek = 2;
    int Hour = 14;
    int Minute = 35;
    bool WithDate = true;
    bool Dst = true;
};

// Counts the daylight-saving frames Module takes in: the last frame of each
// clock answer.
class TDaylightSavingFrames
{
public:
    explicit TDaylightSavingFrames(TModule &module) : m_module(module)
    {
        m_link.OnPacket = [this](const TPacket &packet) {
            if (packet.HasCommand() && packet.GetCommand() == 0xAF)
                ++Count;
        };
        m_module.AddLink(&m_link);
    }
    ~TDaylightSavingFrames() { m_module.RemoveLink(&m_link); }
    TDaylightSavingFrames(const TDaylightSavingFrames &) = delete;
    TDaylightSavingFrames &operator=(const TDaylightSavingFrames &) = delete;

    int Count = 0;

private:
    TModule &m_module;
    TModuleLink m_link;
};

class ModuleTimeTest : public ::testing::Test
{
protected:
    ModuleTimeTest()
    {
        commands.ShowModuleTime = [this](TModule &module) { ShowModuleTimeWindow(&owner, module); };
    }
    ~ModuleTimeTest() override
    {
        for (TModuleTimeForm *window : owner.findChildren<TModuleTimeForm *>())
            delete window;
    }

    // The simulated module answers clock requests with Answer; silent without.
    void Answers(std::uint8_t address, std::optional<TClockAnswer> answer)
    {
        sim::Module &module = site.SimModule(address);
        if (!answer) {
            module.handlers[0xD7] = [](sim::Installation &, sim::Module &, const sim::Frame &) {};
            return;
        }
        module.handlers[0xD7] = [a = *answer](sim::Installation &installation, sim::Module &m, const sim::Frame &) {
            installation.Answer(m, {0xD8, static_cast<std::uint8_t>(a.DayOfWeek), static_cast<std::uint8_t>(a.Hour),
                                    static_cast<std::uint8_t>(a.Minute)});
            if (a.WithDate)
                installation.Answer(m, {0xB7, 17, 12, 0x07, 0xEA});
            installation.Answer(m, {0xAF, static_cast<std::uint8_t>(a.Dst ? 1 : 0)});
        };
    }

    // What a window showed the moment its request went out, before the event
    // loop could bring the answer or run out the time-out.
    struct TAtRequest
    {
        QString Shown;
        bool Waits = false;
        int Angle = -1;
    };
    static TAtRequest AtRequest(TModuleTimeForm &w) { return {Shown(w), Waits(w), w.SpinnerAngle()}; }

    // "Requête de temps" on Module; the window it opened.
    TModuleTimeForm *Open(TModule *module, Frames *sent = nullptr, TAtRequest *atRequest = nullptr)
    {
        selection.Modules = {module};
        const Frames frames = site.Received(
            [&] {
                commands.actRequestTimeExecute();
                if (auto *opened = owner.findChild<TModuleTimeForm *>(); opened && atRequest)
                    *atRequest = AtRequest(*opened);
            },
            sent ? 1 : 0);
        if (sent)
            *sent = frames;
        auto *window = owner.findChild<TModuleTimeForm *>();
        EXPECT_NE(window, nullptr);
        return window;
    }

    // Clicks Button of Window; the frames it sent.
    Frames Click(TModuleTimeForm &window, QPushButton *button, TAtRequest &atRequest)
    {
        return site.Received(
            [&] {
                QTest::mouseClick(button, Qt::LeftButton);
                atRequest = AtRequest(window);
            },
            1);
    }

    static bool Waits(TModuleTimeForm &w) { return w.tmrSpinner->isActive() && w.tmrTimeout->isActive(); }
    static bool Idle(TModuleTimeForm &w) { return !w.tmrSpinner->isActive() && !w.tmrTimeout->isActive(); }
    static QString Shown(TModuleTimeForm &w)
    {
        QStringList shown;
        for (QWidget *panel : {w.pnlGathering, w.pnlConnected, w.pnlTimeout, w.pnlNoMasterClock, w.pnlDisconnected})
            if (panel->isVisibleTo(&w))
                shown << panel->objectName();
        return shown.join(QLatin1Char(','));
    }

    livecontrol::TLiveSite site;
    QWidget owner;
    TSelection selection;
    TSelectionCommands commands{site.project, selection, &owner};
    TScriptedUiServices ui;
    TTemporarySettings settings;
};

const QString Date = QLocale().toString(QDate(2026, 12, 17), QLocale::ShortFormat);

TEST_F(ModuleTimeTest, AnswersWithAndWithoutDate)
{
    TTimingsInstalled timings(5000);
    settings.Settings().SetAdvancedMode(true);
    TModule *motion = site.Add(XMS1, 0x21);
    auto *panel = site.Add<TXBT4D>(XBT4D, 0x30);
    panel->SetMasterClock(true);
    site.Connect();
    Answers(0x21, TClockAnswer{});

    Frames sent;
    TModuleTimeForm *window = Open(motion, &sent);
    ASSERT_TRUE(window);
    EXPECT_EQ(sent, Frames{"FB 21: D7"});
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Temps sur le module"));
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->parentWidget(), &owner);
    ASSERT_TRUE(sim::SpinUntil([&] { return window->lblCurr->text().contains(Date); }, 3000));
    EXPECT_EQ(window->lblCurr->text(), QStringLiteral("mercredi, ") + Date + QStringLiteral(" 14:35"));
    EXPECT_EQ(window->lblDST->text(), QStringLiteral("Activé"));
    EXPECT_TRUE(window->lblDST->isVisibleTo(window));
    EXPECT_EQ(Shown(*window), QStringLiteral("pnlConnected"));
    EXPECT_TRUE(Idle(*window));
    SaveScreenshot(*window, "module-time");
    window->close();

    // A master clock is asked at address 0 and answers with its broadcast.
    // The simulated panel answers with its own clock too: the same one.
    sim::SetModuleClock(site.SimModule(0x30), QDateTime(QDate(2026, 12, 14), QTime(8, 5)), false);
    window = Open(panel, &sent);
    ASSERT_TRUE(window);
    EXPECT_EQ(sent, Frames{"FB 00: D7"});
    site.installation().EmitClock(sim::Clock{0, 8, 5, 17, 12, 2026, 0});
    ASSERT_TRUE(sim::SpinUntil([&] { return window->lblDST->text() == QStringLiteral("Désactivé"); }, 3000));
    EXPECT_EQ(window->lblCurr->text(), QStringLiteral("lundi, 08:05"));
    window->close();

    // Outside advanced mode the daylight-saving line is not shown.
    settings.Settings().SetAdvancedMode(false);
    window = Open(panel, &sent);
    site.installation().EmitClock(sim::Clock{0, 8, 5, 17, 12, 2026, 0});
    ASSERT_TRUE(sim::SpinUntil([&] { return Shown(*window) == QStringLiteral("pnlConnected"); }, 3000));
    EXPECT_FALSE(window->lblDST->isVisibleTo(window));
    EXPECT_FALSE(window->lblDSTCaption->isVisibleTo(window));

    // A weekday byte beyond Sunday names no day.
    EXPECT_EQ(site.Received([&] { QTest::mouseClick(window->btnRefresh, Qt::LeftButton); }, 1), Frames{"FB 00: D7"});
    site.installation().EmitClock(sim::Clock{7, 9, 41, 17, 12, 2026, 0});
    ASSERT_TRUE(sim::SpinUntil([&] { return window->lblCurr->text().contains(QStringLiteral("09:41")); }, 3000));
    EXPECT_EQ(window->lblCurr->text(), QStringLiteral("09:41"));
}

TEST_F(ModuleTimeTest, EveryRequestEndsInAnAnswerOrTheTimeout)
{
    // The gathering state is looked at as each request goes out: with this
    // short time-out it may be over by the time the frame has gone.
    TTimingsInstalled timings(250);
    TModule *motion = site.Add(XMS1, 0x21);
    site.Connect();
    Answers(0x21, std::nullopt);

    TAtRequest at;
    TDaylightSavingFrames answers(*motion);
    TModuleTimeForm *window = Open(motion, nullptr, &at);
    ASSERT_TRUE(window);
    EXPECT_EQ(at.Shown, QStringLiteral("pnlGathering"));
    EXPECT_TRUE(at.Waits);
    SaveScreenshot(*window, "module-time-gathering");
    ASSERT_TRUE(sim::SpinUntil([&] { return window->SpinnerAngle() != at.Angle; }, 2000));
    EXPECT_LT(window->SpinnerAngle(), at.Angle);
    ASSERT_TRUE(sim::SpinUntil([&] { return Shown(*window) == QStringLiteral("pnlTimeout"); }, 3000));
    EXPECT_TRUE(Idle(*window));

    // "Réessayer", still silent: the time-out again.
    EXPECT_EQ(Click(*window, window->btnRetry, at), Frames{"FB 21: D7"});
    EXPECT_EQ(at.Shown, QStringLiteral("pnlGathering"));
    EXPECT_TRUE(at.Waits);
    ASSERT_TRUE(sim::SpinUntil([&] { return Shown(*window) == QStringLiteral("pnlTimeout"); }, 3000));

    // "Réessayer" answered, then "&Actualiser" to a silent module.
    Answers(0x21, TClockAnswer{});
    QTest::mouseClick(window->btnRetry, Qt::LeftButton);
    // The whole answer is in (its daylight-saving frame comes last) before
    // the next request, or a late part of it would answer that one. The
    // window shows the time from the first frame on, and the label may
    // already say what the last one will, so the frames are counted.
    ASSERT_TRUE(sim::SpinUntil([&] { return answers.Count == 1; }, 3000));
    EXPECT_EQ(Shown(*window), QStringLiteral("pnlConnected"));
    EXPECT_TRUE(Idle(*window));
    Answers(0x21, std::nullopt);
    EXPECT_EQ(Click(*window, window->btnRefresh, at), Frames{"FB 21: D7"});
    EXPECT_EQ(at.Shown, QStringLiteral("pnlGathering"));
    EXPECT_TRUE(at.Waits);
    ASSERT_TRUE(sim::SpinUntil([&] { return Shown(*window) == QStringLiteral("pnlTimeout"); }, 3000));
    EXPECT_TRUE(Idle(*window));
}

TEST_F(ModuleTimeTest, NoRequestWithoutMasterClockOrOffline)
{
    TTimingsInstalled timings(100);
    auto *panel = site.Add<TXBT4D>(XBT4D, 0x30);
    TModule *motion = site.Add(XMS1, 0x21);
    panel->SetMasterClock(false);

    // Offline.
    TModuleTimeForm *window = Open(motion);
    ASSERT_TRUE(window);
    EXPECT_EQ(Shown(*window), QStringLiteral("pnlDisconnected"));
    EXPECT_TRUE(Idle(*window));
    window->close();

    site.Connect();
    site.installation().ClearLogs();
    window = Open(panel);
    ASSERT_TRUE(window);
    site.Settle(300);
    EXPECT_EQ(site.Decoded(), Frames{});
    EXPECT_EQ(Shown(*window), QStringLiteral("pnlNoMasterClock"));
    EXPECT_TRUE(Idle(*window));
    QTest::qWait(200);
    EXPECT_EQ(Shown(*window), QStringLiteral("pnlNoMasterClock"));

    // A module without a clock has no window.
    TModule *relay = site.Add(XRL4, 0x40);
    EXPECT_THROW(TModuleTimeForm(&owner, *relay), Exception);
}

TEST_F(ModuleTimeTest, ClosesWhenItsModuleGoes)
{
    TTimingsInstalled timings(60000);
    TModule *motion = site.Add(XMS1, 0x21);
    TModule *other = site.Add(XMS1, 0x50);
    site.Connect();
    Answers(0x21, std::nullopt);
    QPointer<TModuleTimeForm> window = Open(motion);
    ASSERT_TRUE(window);
    site.project.Modules().Remove(other);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window);
    site.project.Modules().Remove(motion);
    ASSERT_TRUE(sim::SpinUntil([&] { return window.isNull(); }, 2000));

    // The project's modules go with it.
    TModule *again = site.Add(XMS1, 0x22);
    Answers(0x22, std::nullopt);
    window = Open(again);
    ASSERT_TRUE(window);
    site.project.Clear();
    ASSERT_TRUE(sim::SpinUntil([&] { return window.isNull(); }, 2000));
}

} // namespace
} // namespace module_time_form_test
