// The small modal dialogs: channel detection and the clock against the
// simulated installation over a pseudo-terminal, and the temperature,
// factory-default, remark, power-usage, group-assignment and bus-error
// windows.

#include "DialogTesting.h"
#include "ProjectTesting.h"
#include "app/dialogs/BusErrorForm.h"
#include "app/dialogs/CategorySelectionFrame.h"
#include "app/dialogs/DateTimeDialog.h"
#include "app/dialogs/DetectionDialog.h"
#include "app/dialogs/FactoryDefaultDialog.h"
#include "app/dialogs/LayerAssignmentForm.h"
#include "app/dialogs/PowerUsageForm.h"
#include "app/dialogs/RemarkDialog.h"
#include "app/dialogs/TemperatureDialog.h"
#include "core/Channel.h"
#include "core/Detector.h"
#include "core/ModuleInfo.h"
#include "bus/Exception.h"
#include "bus/FakeBus.h"
#include "support/SimLiveControl.h"
#include "support/TemporarySettings.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTreeView>

namespace small_dialogs_test {
namespace {

namespace {

class SmallDialogsTest : public ProjectTest
{
public:
    // Returns the first match in the module's own channel order, or null when the module has no
    // channel of that type.
    static TChannel *First(TModule *module, TChannelType type)
    {
        for (TChannel *channel : module->Channels())
            if (channel->GetTypeId() == type)
                return channel;
        return nullptr;
    }

    TProject project;
};

// The rows of a view's model, column by column.
QStringList Rows(const QTreeView &view)
{
    QStringList rows;
    const QAbstractItemModel *model = view.model();
    // Covers the top-level rows only and joins their display texts with a bar, so a row reads like
    // "XRL4|1x|..." and a whole table can be compared with one list.
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Changes the default locale for one scope. It is global to the process, so the destructor puts
// the old one back even when an assertion leaves the test early.
class LocaleScope
{
public:
    // The member initialiser runs before the body, so m_previous holds the old default and not the
    // new one.
    explicit LocaleScope(const QLocale &locale) : m_previous(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

} // namespace

// Detection: the installation's modules press and report on a real pty.
TEST_F(SmallDialogsTest, DetectionTakesPressedButtonsForTheWantedRoleAndCategories)
{
    // The address is given as hexadecimal text: "10" is the 0x10 used when the simulated module is
    // pressed below.
    TModule *buttons = AddModule(project, XBT8, "10", 0x1010);
    TModule *relays = AddModule(project, XRL4B, "20", 0x1020);
    TPtyInstallation site;
    site.Connect(project);

    // Built after connecting and active at once, without a start button, so frames sent from here
    // on can be detected.
    TDetectionDialog dialog(project);
    EXPECT_EQ(dialog.txtChannel->text(), QStringLiteral("Détection en cours..."));
    EXPECT_FALSE(dialog.btnAccept->isEnabled());
    EXPECT_EQ(dialog.CategorySelectionFrame->GetFilter(), TModuleCategories{mcInputs});
    EXPECT_TRUE(dialog.Detector().GetActive());

    // Frames from the relays, counted after the detector has seen them.
    int fromRelays = 0;
    TBusLink watch;
    // The comparison adds 1 for a packet from the relay module and 0 for others, so the tests
    // below can wait for an exact number of relay reports.
    watch.OnPacketReceived = [&](TCustomBus *, const TPacket &packet) { fromRelays += packet.GetAddress() == 0x20; };
    project.BusWrapper().AddLink(&watch);

    // A relay reports first: not an input, so not taken.
    sim::LiveControl::Report(site.installation, 0x20, {0x00, 0x01, 0x00, 0x00});
    // Waiting for the frame itself matters: without it, the null check below could pass simply
    // because the report had not arrived yet.
    ASSERT_TRUE(sim::SpinUntil([&] { return fromRelays == 1; }, 5000));
    EXPECT_EQ(dialog.GetChannel(), nullptr);
    // Then the third button is pressed.
    sim::LiveControl::Press(site.installation, 0x10, 0x04);
    ASSERT_TRUE(sim::SpinUntil([&] { return dialog.GetChannel() != nullptr; }, 5000));
    TChannel *pressed = dialog.GetChannel();
    EXPECT_EQ(pressed->GetParent(), buttons);
    EXPECT_EQ(pressed->GetId(), 0x04);
    EXPECT_EQ(dialog.txtChannel->text(), QStringLiteral("%1, %2").arg(buttons->GetFullCaption(), pressed->GetFullCaption()));
    EXPECT_TRUE(dialog.btnAccept->isEnabled());
    dialog.show();
    SaveScreenshot(dialog, "detection");

    // A relay report again, after the button: the button stays.
    sim::LiveControl::Report(site.installation, 0x20, {0x00, 0x02, 0x00, 0x00});
    ASSERT_TRUE(sim::SpinUntil([&] { return fromRelays == 2; }, 5000));
    EXPECT_EQ(dialog.GetChannel(), pressed);

    // With every box cleared, any category passes: the relay's report is taken.
    dialog.CategorySelectionFrame->SetFilter({});
    sim::LiveControl::Report(site.installation, 0x20, {0x00, 0x02, 0x00, 0x00});
    // The channel pointer is tested first because the condition is polled and may run while
    // nothing is chosen.
    ASSERT_TRUE(sim::SpinUntil([&] { return dialog.GetChannel() && dialog.GetChannel()->GetParent() == relays; }, 5000));

    // Wanting a subject, a push button (initiator only) is never taken.
    dialog.SetActionType(atSubject);
    // Cleared again after the role is set, so that only the role can turn the button down and not
    // a category.
    dialog.CategorySelectionFrame->SetFilter({});
    // Remembered so that the wait below ends at the next channel taken. The button is pressed
    // before the relay reports, so if the button were accepted, the parent check would fail.
    TChannel *relay = dialog.GetChannel();
    sim::LiveControl::Press(site.installation, 0x10, 0x02);
    sim::LiveControl::Report(site.installation, 0x20, {0x00, 0x04, 0x00, 0x00});
    ASSERT_TRUE(sim::SpinUntil([&] { return dialog.GetChannel() != relay; }, 5000));
    EXPECT_EQ(dialog.GetChannel()->GetParent(), relays);
    EXPECT_EQ(dialog.GetChannel()->GetId(), 0x04);
    // The link is a local object, so it is taken off the bus wrapper before it goes out of scope.
    project.BusWrapper().RemoveLink(&watch);
}

TEST_F(SmallDialogsTest, DetectionWithoutABusAcceptsOnlyACallersChannelThatFitsTheRole)
{
    TModule *buttons = AddModule(project, XBT8, "10", 0x1010);
    TModule *relays = AddModule(project, XRL4B, "20", 0x1020);
    {
        TDetectionDialog dialog(project);
        // Without a bus nothing can be detected; the channel comes from the caller. A push button
        // fits the role the dialog starts with.
        dialog.SetChannel(First(buttons, chPushButton));
        EXPECT_TRUE(dialog.btnAccept->isEnabled());
        // A channel that cannot play the role is shown but cannot be accepted.
        dialog.SetActionType(atSubject);
        EXPECT_FALSE(dialog.btnAccept->isEnabled());
        dialog.SetChannel(First(relays, chRelay));
        EXPECT_TRUE(dialog.btnAccept->isEnabled());
        // Taking the channel away must also withdraw the acceptance that the relay gave.
        dialog.SetChannel(nullptr);
        EXPECT_FALSE(dialog.btnAccept->isEnabled());
    }
}

TEST(TemperatureDialog, ShowsTheTargetRoundedHalfToEvenWithinItsLimits)
{
    struct TCase
    {
        double target;
        double shown;
    };
    // Halves go to the even neighbour: 21.5 and 22.5 both give 22, and 0.5 gives 0. Values outside
    // 0 to 60 are held at the nearer end, so 75 gives 60 and -3 gives 0.
    const TCase cases[] = {{21.5, 22}, {22.5, 22}, {21.4, 21}, {75, 60}, {-3, 0}, {60, 60}, {0.5, 0}};
    for (const TCase &c : cases) {
        TTemperatureDialog dialog;
        dialog.SetTemperature(c.target);
        EXPECT_DOUBLE_EQ(dialog.GetTemperature(), c.shown) << c.target;
    }
    TTemperatureDialog dialog;
    dialog.SetTemperature(18);
    // NaN compares false with both limits, so limiting alone would not stop it. It has to be
    // ignored, and the 18 set before stays.
    dialog.SetTemperature(std::nan(""));
    EXPECT_DOUBLE_EQ(dialog.GetTemperature(), 18);
    // The user steps by half degrees.
    dialog.show();
    // Whole degrees apply to values set by the caller. A step by the user is not rounded, so 18
    // becomes 18.5.
    dialog.txtTemperature->stepUp();
    EXPECT_DOUBLE_EQ(dialog.GetTemperature(), 18.5);
}

TEST_F(SmallDialogsTest, FactoryDefaultsOfflineOffersNeitherWriteNorRestart)
{
    TFactoryDefaultDialog dialog(project);
    EXPECT_TRUE(dialog.chkSync->isChecked() && dialog.chkRestartModule->isChecked());
    dialog.show();
    // The boxes start ticked, as checked above, yet both answers are no once the dialog is shown
    // without a connection. Callers can rely on the answers without asking for the online state
    // themselves.
    EXPECT_FALSE(dialog.Synchronize());
    EXPECT_FALSE(dialog.Restart());
    EXPECT_FALSE(dialog.chkSync->isEnabled());
    EXPECT_FALSE(dialog.chkRestartModule->isEnabled());
}

TEST_F(SmallDialogsTest, FactoryDefaultsOnlineKeepsTheChoices)
{
    TPtyInstallation site;
    site.Connect(project);
    TFactoryDefaultDialog dialog(project);
    dialog.show();
    EXPECT_TRUE(dialog.chkSync->isEnabled() && dialog.chkRestartModule->isEnabled());
    EXPECT_TRUE(dialog.Synchronize());
    EXPECT_TRUE(dialog.Restart());
    // Unticking one choice must leave the other as it was.
    dialog.chkRestartModule->click();
    EXPECT_TRUE(dialog.Synchronize());
    EXPECT_FALSE(dialog.Restart());
}

TEST(RemarkDialog, WindowsLineBreaksAndBlankLinesComeBackUnchanged)
{
    // A text edit hands its text back with bare line feeds, so the dialog has to restore the \r\n
    // pairs. The first remark has one and then two blank lines, which would show whether empty
    // lines get lost.
    const QString remarks[] = {
        QStringLiteral("Tableau 2\r\n\r\nDisjoncteur B\r\n\r\n\r\nfin"),
        QStringLiteral("une ligne"),
        QString(),
    };
    for (const QString &remark : remarks) {
        TRemarkDialog dialog;
        dialog.SetRemark(remark);
        EXPECT_EQ(dialog.GetRemark(), remark);
    }
    // A remark of bare line feeds comes back with Windows breaks.
    TRemarkDialog dialog;
    dialog.SetRemark(QStringLiteral("a\n\n\nb"));
    EXPECT_EQ(dialog.GetRemark(), QStringLiteral("a\r\n\r\n\r\nb"));
}

TEST(RemarkDialog, TypingReplacesTheWholeRemarkAndCancelAfterClearingKeepsIt)
{
    TRemarkDialog dialog;
    dialog.SetRemark(QStringLiteral("ancien"));
    dialog.show();
    dialog.moRemark->setFocus();
    // The result is "neuf" and not a mix with "ancien", so the old text must be selected when
    // typing begins.
    QTest::keyClicks(dialog.moRemark, QStringLiteral("neuf"));
    EXPECT_EQ(dialog.GetRemark(), QStringLiteral("neuf"));

    // The caller stores the remark only on a positive result.
    const QString remark = QStringLiteral("à garder");
    TRemarkDialog other;
    other.SetRemark(remark);
    // The watcher is set up before the dialog runs, because ExecWithin does not return until the
    // dialog closes. The zero timer puts the clicks into the dialog's own event loop, after it is
    // shown.
    TShownWatcher<TRemarkDialog> watcher([](TRemarkDialog &shown) {
        QTimer::singleShot(0, &shown, [&] {
            shown.btnClear->click();
            EXPECT_TRUE(shown.moRemark->toPlainText().isEmpty());
            shown.btnCancel->click();
        });
    });
    QString stored = remark;
    // Cancel becomes mrCancel, which is not positive, so the emptied text is not copied over the
    // stored remark.
    if (IsPositiveResult(ExecWithin(other) == QDialog::Accepted ? mrOk : mrCancel))
        stored = other.GetRemark();
    EXPECT_EQ(stored, remark);
}

TEST_F(SmallDialogsTest, PowerUsageUnderTheFrenchLocale)
{
    // Set before the first form is built, since its total is already formatted with a decimal
    // comma.
    LocaleScope french(QLocale(QLocale::French, QLocale::France));
    {
        TPowerUsageForm form(project.Modules());
        EXPECT_EQ(form.lblTotal->text(), QStringLiteral("0 modules = 0,00A max. @ 15V"));
        EXPECT_EQ(form.VTS->model()->rowCount(), 0);
        EXPECT_EQ(form.pctrlPowerUsage->currentIndex(), 0);
    }
    // Types in ordinal order: XRL4 (8) after XBT8 (0).
    AddModule(project, XRL4, "20", 0x1020);
    AddModule(project, XBT8, "10", 0x1010);
    AddModule(project, XBT8, "11", 0x1011);
    TPowerUsageForm form(project.Modules());
    // BusCurrent is in amperes. The total is shown in amperes with two decimals, while the rows
    // show milliamperes for the whole group: the factor is 2000 for the two XBT8 and 1000 for the
    // single XRL4.
    const double total = 2 * GetModuleInfo(XBT8).BusCurrent + GetModuleInfo(XRL4).BusCurrent;
    EXPECT_EQ(form.lblTotal->text(),
              QStringLiteral("3 modules = %1A max. @ 15V").arg(QString::number(total, 'f', 2).replace('.', ',')));
    EXPECT_EQ(Rows(*form.VTS), (QStringList{QStringLiteral("XBT8|2x|%1mA").arg(std::nearbyint(2000 * GetModuleInfo(XBT8).BusCurrent)),
                                             QStringLiteral("XRL4|1x|%1mA").arg(std::nearbyint(1000 * GetModuleInfo(XRL4).BusCurrent))}));

    // New modules appear only after "&Actualiser"; a type without current shows 0mA.
    const int zeroType = XRX8; // draws nothing from the bus
    // Guards the premise of the 0mA check below: if the module table ever gives this type a
    // current, another type has to be chosen.
    ASSERT_EQ(GetModuleInfo(zeroType).BusCurrent, 0);
    AddModule(project, static_cast<TModuleType>(zeroType), "50", 0x1050);
    // The form keeps the figures from when it was built, so both the rows and the total still
    // count three modules.
    EXPECT_EQ(form.VTS->model()->rowCount(), 2);
    EXPECT_TRUE(form.lblTotal->text().startsWith(QStringLiteral("3 modules")));
    QTest::mouseClick(form.sBitBtn1, Qt::LeftButton);
    EXPECT_TRUE(form.lblTotal->text().startsWith(QStringLiteral("4 modules")));
    EXPECT_TRUE(Rows(*form.VTS).contains(QStringLiteral("%1|1x|0mA").arg(GetModuleInfo(zeroType).GetName())))
        << Rows(*form.VTS).join(' ').toStdString();
    form.show();
    form.pctrlPowerUsage->setCurrentIndex(1);
    SaveScreenshot(form, "power-usage");
}

TEST_F(SmallDialogsTest, ClockSendsTheCalendarsDateWithTheFieldsTime)
{
    TTemporarySettings settings;
    settings.Start();
    TPtyInstallation site;
    site.Connect(project);
    // A fixed time, handed to the dialog as a function, keeps the test independent of the real
    // clock. The 53 seconds check that the time field drops them.
    const QDateTime now(QDate(2026, 3, 14), QTime(9, 26, 53));
    struct TCase
    {
        QDate date; // what the user picks (null: left alone)
        QTime time;
        QDate sentDate;
        QTime sentTime;
        int dayOfWeek; // 0 Monday
    };
    // 14 March 2026 is a Saturday, which is 5 when Monday is 0; the 20th is a Friday, 4. Each row
    // changes one field and leaves the other at the dialog's own start value.
    const TCase cases[] = {
        {{}, QTime(18, 5), QDate(2026, 3, 14), QTime(18, 5), 5},
        {QDate(2026, 3, 20), {}, QDate(2026, 3, 20), QTime(9, 26), 4},
    };
    for (const TCase &c : cases) {
        site.installation.ClearLogs();
        // The frames are counted from here, so the wait below cannot be satisfied by those of the
        // previous case.
        const int frames = site.installation.ReceivedClock().frames;
        TDateTimeDialog dialog(project, nullptr, [&] { return now; });
        EXPECT_EQ(dialog.MonthCalendar->selectedDate(), now.date());
        EXPECT_EQ(dialog.TimePicker->time(), QTime(9, 26));
        if (c.date.isValid())
            dialog.MonthCalendar->setSelectedDate(c.date);
        if (c.time.isValid())
            dialog.TimePicker->setTime(c.time);
        TShownWatcher<TDateTimeDialog> watcher([](TDateTimeDialog &shown) {
            QTimer::singleShot(0, &shown, [&] { shown.btnOK->click(); });
        });
        EXPECT_EQ(ExecWithin(dialog), QDialog::Accepted);
        // The values arrive in several frames. Reading them before three new ones have come could
        // mix this case with the last one.
        ASSERT_TRUE(sim::SpinUntil([&] { return site.installation.ReceivedClock().frames >= frames + 3; }, 5000));
        const sim::Clock &clock = site.installation.ReceivedClock();
        EXPECT_EQ(QTime(clock.hour, clock.minute), c.sentTime);
        EXPECT_EQ(QDate(clock.year, clock.month, clock.day), c.sentDate);
        EXPECT_EQ(clock.dayOfWeek, c.dayOfWeek);
        EXPECT_EQ(clock.daylightSaving, 1);
    }
}

TEST_F(SmallDialogsTest, ClockShowsASendThatFailsAndStaysOpen)
{
    // A transport that refuses every frame.
    class TRefusingBus : public TFakeBus
    {
    public:
        void QueuePacket(const TPacket &, int, int, const TPacketEvent &) override
        {
            throw EBusError(QStringLiteral("Port fermé"));
        }
    };
    // The wrapper takes over the bus and counts as online with it, so the dialog really tries to
    // send and meets the exception.
    project.BusWrapper().SetBus(std::make_unique<TRefusingBus>());
    ASSERT_TRUE(project.GetOnline());
    TScriptedUiServices ui;
    // Prepared before the click; the error message is answered from this script, so no real
    // message box holds up the test.
    ui.Acknowledge(QStringLiteral("Port fermé"));
    TDateTimeDialog dialog(project);
    TShownWatcher<TDateTimeDialog> watcher([](TDateTimeDialog &shown) {
        QTimer::singleShot(0, &shown, [&] {
            // The exception must not leave the click handler or close the dialog, which is why it
            // still has to be visible on the next line. Cancel then ends it.
            shown.btnOK->click();
            EXPECT_TRUE(shown.isVisible());
            shown.btnCancel->click();
        });
    });
    EXPECT_EQ(ExecWithin(dialog), QDialog::Rejected);
    project.BusWrapper().CloseBus();
}

TEST_F(SmallDialogsTest, ClockCancelSendsNothing)
{
    TPtyInstallation site;
    site.Connect(project);
    // Connecting may already have sent packets, so the count is compared with this one and not
    // with zero.
    const size_t before = site.installation.Received().size();
    TDateTimeDialog dialog(project);
    TShownWatcher<TDateTimeDialog> watcher([](TDateTimeDialog &shown) {
        QTimer::singleShot(0, &shown, [&] { shown.btnCancel->click(); });
    });
    EXPECT_EQ(ExecWithin(dialog), QDialog::Rejected);
    // That nothing is sent cannot be waited for as a condition, so a fixed pause gives a late
    // frame the chance to show up.
    QTest::qWait(200);
    EXPECT_EQ(site.installation.ReceivedClock().frames, 0);
    EXPECT_EQ(site.installation.Received().size(), before);
}

TEST_F(SmallDialogsTest, GroupAssignmentListsTheGroupsAndRefusesNone)
{
    project.Layers().Add(QStringLiteral("Rez"));
    project.Layers().Add(QStringLiteral("Étage"));
    {
        // The inner block ends this form before the groups it lists are cleared.
        TLayerAssignmentForm form(project.Layers());
        ASSERT_EQ(form.cbLayer->count(), 2);
        // The entries show the position before the name, counted from 0, so the second group reads
        // "1: Étage".
        EXPECT_EQ(form.cbLayer->itemText(1), QStringLiteral("1: Étage"));
        EXPECT_EQ(form.GetLayer(), 0);
        form.SetLayer(1);
        EXPECT_EQ(form.GetLayer(), 1);
        // 5 lies beyond the two groups. The selection becomes empty and reads -1; it does not stay
        // at 1.
        form.SetLayer(5);
        EXPECT_EQ(form.GetLayer(), -1);
        // The group can also be set by name as a Qt property and must then reach the same
        // selection.
        form.setProperty("Layer", 0);
        EXPECT_EQ(form.GetLayer(), 0);
    }
    // An empty list: OK is refused, Cancel closes.
    project.Layers().Clear();
    TScriptedUiServices ui;
    ui.Acknowledge(QStringLiteral("Veuillez sélectionner un groupe"));
    TLayerAssignmentForm form(project.Layers());
    EXPECT_EQ(form.GetLayer(), -1);
    TShownWatcher<TLayerAssignmentForm> watcher([](TLayerAssignmentForm &shown) {
        QTimer::singleShot(0, &shown, [&] {
            // With no group to choose, OK only brings up the message and leaves the form open; the
            // scripted answer above closes that message.
            shown.btnOK->click();
            EXPECT_TRUE(shown.isVisible());
            shown.btnCancel->click();
        });
    });
    EXPECT_EQ(ExecWithin(form), QDialog::Rejected);
}

TEST(BusErrorForm, StaysOnTopAndCloseOnlyHidesIt)
{
    TBusErrorForm form;
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    // Also checks the blank line between the two paragraphs of the text.
    EXPECT_TRUE(form.lblMessage->text().contains(QStringLiteral("installation.\n\nVérifiez")));
    form.show();
    // Closing must not destroy the form: the same object is shown again afterwards.
    QTest::mouseClick(form.btnClose, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    form.show();
    EXPECT_TRUE(form.isVisible());
}

} // namespace
} // namespace small_dialogs_test
