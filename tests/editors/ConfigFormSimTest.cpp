// A form over a module of brindo-sim behind a real pseudo-terminal: opening
// asks for the module's status, the answer reaches every part and the form,
// and closing sends nothing.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "support/ScriptedUiServices.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QTest>

#include <gtest/gtest.h>

namespace config_form_sim_test {
namespace {

namespace {

TEST(ConfigFormSim, OpeningAsksForTheStatusWhoseAnswerReachesEveryPart)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    TPtyInstallation pty;
    // The keypad input module answers a status request with its input status.
    pty.installation.AddModule(sim::MakeModule(XDI8, {0x30}, 0x1234, 0x0102));
    kit::TKitEngine engine;
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));
    TModule *module = engine.AddModel(XDI8, 0x30, 0x0102);

    TCallLog log;
    TPartsForm form(nullptr, module, log, [](TPartsForm &f, TCallLog &) {
        QWidget *sheet = f.Sheet("tsInputs", QStringLiteral("Entrées"));
        f.Part(sheet, "one");
        f.Part(sheet, "two");
    });
    ASSERT_TRUE(form.FormCreate());
    auto *one = form.findChild<TRecordingPart *>(QStringLiteral("one"));
    auto *two = form.findChild<TRecordingPart *>(QStringLiteral("two"));
    ASSERT_TRUE(one && two);

    auto fromModule = [module](const std::vector<TChangeSender> &senders) {
        return std::count(senders.begin(), senders.end(), TChangeSender(module));
    };
    ASSERT_TRUE(sim::SpinUntil([&] { return fromModule(form.Senders) > 0; }, 5000)) << "no status answer arrived";
    std::vector<kit::SentFrame> received;
    for (const sim::LoggedFrame &logged : pty.installation.Received())
        received.push_back(kit::ToSentFrame(logged.frame));
    EXPECT_TRUE(kit::FramesInclude(received, {{0xFB, 0x30, "FA FF"}}));
    EXPECT_EQ(fromModule(one->Senders), fromModule(form.Senders));
    EXPECT_EQ(fromModule(two->Senders), fromModule(form.Senders));
    EXPECT_EQ(one->Senders.front(), &form) << "the load's notification came first";

    const size_t frames = pty.installation.Received().size();
    ASSERT_TRUE(form.CloseWith(mrOk));
    QTest::qWait(300);
    EXPECT_EQ(pty.installation.Received().size(), frames) << "closing sends nothing";
}

} // namespace

} // namespace
} // namespace config_form_sim_test
