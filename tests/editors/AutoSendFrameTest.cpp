// The auto-send frame and its dialog: the dialog's states by capability
// bits and code, what closing with Ok writes, the frame's texts, and the
// frames a temperature sensor, a motion detector and the 7-input module
// send from it over a real pseudo-terminal to brindo-sim.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "core/ModuleInterfaces.h"
#include "editors/AutoSendFrame.h"
#include "editors/HintImageFrame.h"
#include "models/MotionDetector.h"
#include "models/PushButtonsV2.h"
#include "models/TemperatureSensor.h"
#include "support/ScriptedUiServices.h"
#include "support/SimModels.h"
#include "support/TemporarySettings.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace auto_send_frame_test {

// An in-memory sender for the dialog tests. The fields are public so that a test can see, once the
// dialog is closed, what was written back through the two setters.
class TFakeInterval : public IAutoSendInterval
{
public:
    TFakeInterval(int flags, int code, std::map<int, int> parameters = {})
        : Flags(flags), Code(code), Parameters(std::move(parameters))
    {
    }
    int GetAutoSendFlags() const override { return Flags; }
    int GetAutoSendInterval() const override { return Code; }
    void SetAutoSendInterval(int value) override { Code = value; }
    int GetAutoSendParameter(int kind) const override
    {
        // A kind that was not given to the constructor reads as 0. The lookup uses find because
        // operator[] would insert an entry and cannot be called in a const method.
        auto it = Parameters.find(kind);
        return it == Parameters.end() ? 0 : it->second;
    }
    void SetAutoSendParameter(int kind, int value) override { Parameters[kind] = value; }

    int Flags;
    int Code;
    std::map<int, int> Parameters;
};

// A module whose value kind (parameter 8) is chosen.
class TFakeModuleInterval : public TModule, public IAutoSendInterval
{
public:
    // The kind given here comes back as parameter 8, which the frame turns into its group title;
    // the interval stays at 5 and both setters discard their value, so this fake suits caption and
    // visibility checks but not write checks.
    explicit TFakeModuleInterval(int kind) : Kind(kind)
    {
        Init(XBT8);
        ResetToDefaults();
    }
    int GetMemorySize() const override { return 16; }
    int GetAutoSendFlags() const override { return 0x01; }
    int GetAutoSendInterval() const override { return 5; }
    void SetAutoSendInterval(int) override {}
    int GetAutoSendParameter(int kind) const override { return kind == 8 ? Kind : 0; }
    void SetAutoSendParameter(int, int) override {}
    int Kind;
};

// The checked choice by object name; empty when none is.
QString CheckedChoice(TPacketAutoSendIntervalDialog &dialog)
{
    for (QRadioButton *button : dialog.findChildren<QRadioButton *>())
        if (button->isChecked())
            return button->objectName();
    return QString();
}

// One row of the state table: flags, code and parameters go into the fake, and the remaining
// fields are what a freshly built dialog must show for them.
struct DialogCase
{
    const char *name;
    int flags;
    int code;
    std::map<int, int> parameters;
    const char *checked;       // object name, "" for none
    bool okEnabled;
    bool percentagesShown;
    bool sleepRowShown;
    const char *onChangeText;  // the caption of "A chaque modification"
    // The spin box holds the code itself only when the code is a number of seconds, as with 30 or
    // 255; the other rows expect 10.
    int seconds;
};

TEST(AutoSendDialog, StatesFollowTheFlagsAndTheCode)
{
    // Across the rows, bit 0x10 shows the percentage choices, 0x04 puts the minimum sleep time
    // into the on-change caption and 0x08 shows the sleep row. Code 7 shows how flags and code
    // combine: with 0x10 it checks rbPercent1, without it the choice falls back to rbOnChange. In
    // the last row 0x0C is 0x04 plus 0x08, and the caption then stops before the number of
    // seconds.
    const DialogCase cases[] = {
        {"unknown", 0x10, 0, {}, "", false, true, false, "A chaque modification", 10},
        {"never 3", 0x10, 3, {}, "rbNever", true, true, false, "A chaque modification", 10},
        {"change", 0x10, 5, {}, "rbOnChange", true, true, false, "A chaque modification", 10},
        {"6.25 %", 0x10, 7, {}, "rbPercent1", true, true, false, "A chaque modification", 10},
        {"25 %", 0x10, 9, {}, "rbPercent3", true, true, false, "A chaque modification", 10},
        {"7 without percentages", 0x00, 7, {}, "rbOnChange", true, false, false, "A chaque modification", 10},
        {"every 30", 0x00, 30, {}, "rbEvery", true, false, false, "A chaque modification", 30},
        {"every 255", 0x10, 255, {}, "rbEvery", true, true, false, "A chaque modification", 255},
        {"minimum sleep", 0x04, 5, {{2, 12}}, "rbOnChange", true, false, false,
         "A chaque modification avec un minimum temps de sommeil de 12 secondes", 10},
        {"sleep row", 0x0C, 5, {{2, 12}, {3, 40}}, "rbOnChange", true, false, true,
         "A chaque modification avec un minimum", 10},
    };
    for (const DialogCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own fake and dialog, so no state carries over from one row to the
        // next.
        TFakeInterval interval(c.flags, c.code, c.parameters);
        TPacketAutoSendIntervalDialog dialog(nullptr, interval);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Transmission automatique"));
        EXPECT_EQ(CheckedChoice(dialog), QLatin1String(c.checked));
        EXPECT_EQ(dialog.btnOk->isEnabled(), c.okEnabled);
        // The dialog is not shown in this test, so isVisible would be false for every child.
        // isVisibleTo asks whether the widget would appear if the dialog did.
        EXPECT_EQ(dialog.rbPercent[2]->isVisibleTo(&dialog), c.percentagesShown);
        EXPECT_EQ(dialog.txtAutoSendSleepTimeInterval->isVisibleTo(&dialog), c.sleepRowShown);
        EXPECT_EQ(dialog.rbOnChange->text(), QString::fromUtf8(c.onChangeText));
        EXPECT_EQ(dialog.rbNever->text(), QStringLiteral("Jamais (défaut)")) << "never is not an on-change choice";
        EXPECT_EQ(dialog.txtSeconds->value(), c.seconds);
        // The seconds can be edited only while rbEvery is checked: code 30 enables the box, code 5
        // leaves it disabled at 10.
        EXPECT_EQ(dialog.txtSeconds->isEnabled(), QLatin1String(c.checked) == QLatin1String("rbEvery"));
        EXPECT_FALSE(dialog.lblSleepNote->isVisibleTo(&dialog));
    }
}

TEST(AutoSendDialog, OkWritesTheChoiceAndTheSleepInterval)
{
    // 0x18 is 0x10 plus 0x08, so both the percentages and the sleep row are available. Code 0
    // matches no choice, which keeps Ok disabled until one is clicked.
    TFakeInterval interval(0x18, 0, {{3, 40}});
    TPacketAutoSendIntervalDialog dialog(nullptr, interval);
    ASSERT_FALSE(dialog.btnOk->isEnabled());
    dialog.rbEvery->click();
    EXPECT_TRUE(dialog.txtSeconds->isEnabled());
    EXPECT_TRUE(dialog.btnOk->isEnabled());
    dialog.txtSeconds->setValue(30);
    // The getter reports the choice currently on screen, before Ok has written anything.
    EXPECT_EQ(dialog.AutoSendInterval(), 30);

    // The note depends on the difference from the interval the dialog opened with, not on the box
    // having been touched: 41 against 40 shows it, and going back to 40 hides it again.
    dialog.txtAutoSendSleepTimeInterval->setValue(41);
    EXPECT_TRUE(dialog.lblSleepNote->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.lblSleepNote->text(), QStringLiteral("Les modifications apportées à l'intervalle de temps en "
                                                          "veille nécessitent une synchronisation pour prendre effet"));
    dialog.txtAutoSendSleepTimeInterval->setValue(40);
    EXPECT_FALSE(dialog.lblSleepNote->isVisibleTo(&dialog));
    // The final value differs from the initial 40, so the check on parameter 3 below can pass only
    // if Ok wrote it.
    dialog.txtAutoSendSleepTimeInterval->setValue(45);
    dialog.show();
    // Runs the event loop for a moment so that the dialog is painted before the screenshot is
    // taken.
    QTest::qWait(50);
    SaveScreenshot(dialog, "autosend_dialog");
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(interval.Code, 30);
    EXPECT_EQ(interval.Parameters[3], 45);
}

TEST(AutoSendDialog, CancelWritesNothing)
{
    TFakeInterval interval(0x18, 5, {{3, 40}});
    TPacketAutoSendIntervalDialog dialog(nullptr, interval);
    // The first percentage choice stands for code 6, which fits the table above, where 7 is
    // rbPercent1 and 9 is rbPercent3.
    dialog.rbPercent[0]->click();
    EXPECT_EQ(dialog.AutoSendInterval(), 6);
    // Both the choice and the sleep interval are changed before cancelling, so a write of either
    // one would show in the fake.
    dialog.txtAutoSendSleepTimeInterval->setValue(7);
    dialog.btnCancel->click();
    EXPECT_EQ(interval.Code, 5);
    EXPECT_EQ(interval.Parameters[3], 40);
}

TEST(AutoSendFrame, BindingNeedsTheInterfaceAndCaptionsByTheKindOfValue)
{
    kit::TKitEngine engine;
    TModule *buttons = engine.AddModel(XBT8, 0x30);
    TAutoSendFrame frame;
    // The try block is used so that the message can be compared too. ADD_FAILURE reports a missing
    // exception without ending the test, so the channel check still runs.
    try {
        frame.BindModule(buttons);
        ADD_FAILURE() << "no raise";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Module does not support auto-send interface");
    }
    try {
        frame.BindChannel(buttons->Channels().GetItem(0));
        ADD_FAILURE() << "no raise";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Channel does not support auto-send interface");
    }

    // Kinds 0 to 4 have their own titles; 5 and -1 lie just outside that range on either side and
    // must give the general one.
    const std::pair<int, const char *> captions[] = {
        {0, "Envoi automatique de la température"},
        {1, "Envoi automatique de la valeur de luminosité"},
        {2, "Envoi automatique du compteur de pulsations"},
        {3, "Envoi automatique des valeurs de luminosité, température, vitesse de vent et pluie"},
        {4, "Envoi automatique de la valeur du capteur"},
        {5, "Transmission automatique"},
        {-1, "Transmission automatique"},
    };
    for (const auto &[kind, caption] : captions) {
        // The module is declared before the frame, so it is destroyed after it and the frame's
        // binding never outlives its target.
        TFakeModuleInterval module(kind);
        TAutoSendFrame bound;
        bound.BindModule(&module);
        EXPECT_EQ(bound.grpAutoSend->title(), QString::fromUtf8(caption)) << kind;
        EXPECT_EQ(bound.hint->HintMessage(),
                  QStringLiteral("Ceci est la fréquence à laquelle la valeur est envoyé sur le bus. Ceci est utile pour "
                                 "les intégrateurs Brindo."));
        // Offline: only the offline label.
        bound.ModuleChanged(nullptr);
        EXPECT_TRUE(bound.lblOffline->isVisibleTo(&bound));
        EXPECT_EQ(bound.lblOffline->text(), QStringLiteral("Veuillez connecter afin de montrer l'état"));
        EXPECT_FALSE(bound.lblValue->isVisibleTo(&bound));
        EXPECT_FALSE(bound.lblCurrent->isVisibleTo(&bound));
        EXPECT_FALSE(bound.btnAutoSendIntervalConfig->isVisibleTo(&bound));
    }
}

// The frame over each kind of sender, on a live bus: "Tous les" 30 goes out
// with the sender's own command, then the status requests or the memory
// read-back.
TEST(AutoSendFrame, SendsTheNewIntervalOverTheBusAndReadsItBack)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    TPtyInstallation pty;
    pty.installation.AddModule(sim::MakeModule(XTM1, {0x31}, 0x1231, 0x0102));
    pty.installation.AddModule(sim::MakeModule(XMS1, {0x32}, 0x1232, 0x0102));
    pty.installation.AddModule(sim::MakeModule(XDI7, {0x33}, 0x1233, 0x0102));
    kit::TKitEngine engine;
    // A fatal assertion inside Connect would only leave that helper; this wrapper ends the test as
    // well, so the cases don't run without a connection.
    ASSERT_NO_FATAL_FAILURE(pty.Connect(engine));

    struct SenderCase
    {
        const char *name;
        TModuleType type;
        std::uint8_t address;
        // True when the interface is reached through the module's sensor channel instead of the
        // module itself; it selects the bind call and the later read of the interval.
        bool channel;
        kit::FrameRow sent;
        kit::FrameRow followUp;
    };
    // The last byte of each sent frame is the chosen interval, 30 being 0x1E. The addresses match
    // the simulated modules added above.
    const SenderCase cases[] = {
        {"temperature sensor", XTM1, 0x31, true, {0xFB, 0x31, "E5 1E"}, {0xFB, 0x31, "FA FF"}},
        {"motion detector", XMS1, 0x32, false, {0xFB, 0x32, "AA 1E"}, {0xFB, 0x32, "FA FF"}},
        {"7-input module", XDI7, 0x33, false, {0xFB, 0x33, "BD 0F 1E"}, {0xFB, 0x33, "FD 00 F8"}},
    };
    for (const SenderCase &c : cases) {
        SCOPED_TRACE(c.name);
        TModule *module = engine.AddModel(c.type, c.address, 0x0102);
        TAutoSendFrame frame;
        if (c.channel)
            frame.BindChannel(dynamic_cast<TXTM1 &>(*module).GetSensorChannel());
        else
            frame.BindModule(module);
        frame.ModuleChanged(module);
        EXPECT_TRUE(frame.btnAutoSendIntervalConfig->isVisibleTo(&frame));
        EXPECT_FALSE(frame.lblOffline->isVisibleTo(&frame));
        int runs = 0;
        // The hook stands in for running the dialog, so the test can make the choices itself
        // without blocking on user input. It must return the result after the click on Ok, since
        // that click sets it.
        frame.RunDialog = [&runs](TPacketAutoSendIntervalDialog &dialog) {
            ++runs;
            dialog.rbEvery->click();
            dialog.txtSeconds->setValue(30);
            dialog.btnOk->click();
            return dialog.result();
        };
        // The count taken before the click keeps traffic from connecting and from earlier cases
        // out of the comparison.
        const size_t before = pty.installation.Received().size();
        frame.btnAutoSendIntervalConfig->click();
        EXPECT_EQ(runs, 1);
        ASSERT_TRUE(pty.installation.WaitForReceived(before + 2));
        // Two frames are only the minimum waited for above; the extra time lets later ones arrive
        // before the list is copied.
        QTest::qWait(200);
        std::vector<kit::SentFrame> received;
        for (size_t i = before; i < pty.installation.Received().size(); ++i)
            received.push_back(kit::ToSentFrame(pty.installation.Received()[i].frame));
        EXPECT_TRUE(kit::FramesInclude(received, {c.sent, c.followUp}));
        // Both arms must have the same pointer type. The channel class converts to the interface
        // statically, whereas a plain TModule pointer has to be checked at run time.
        IAutoSendInterval *interval = c.channel ? static_cast<IAutoSendInterval *>(
                                                      dynamic_cast<TXTM1 &>(*module).GetSensorChannel())
                                                : dynamic_cast<IAutoSendInterval *>(module);
        EXPECT_EQ(interval->GetAutoSendInterval(), 30);
        // The frame is told of the module again so that the label is checked after a refresh with
        // the new interval.
        frame.ModuleChanged(module);
        EXPECT_EQ(frame.lblValue->text(), QStringLiteral("Toutes les 30 second(es)"));

        // Cancel sends nothing.
        frame.RunDialog = [](TPacketAutoSendIntervalDialog &dialog) {
            dialog.btnCancel->click();
            return dialog.result();
        };
        // The baseline is taken again after the first exchange. The wait after the click gives an
        // unwanted frame time to arrive, as comparing at once could pass too early.
        const size_t afterSend = pty.installation.Received().size();
        frame.btnAutoSendIntervalConfig->click();
        QTest::qWait(200);
        EXPECT_EQ(pty.installation.Received().size(), afterSend);
    }
}

} // namespace auto_send_frame_test
