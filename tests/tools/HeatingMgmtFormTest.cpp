// The heating overview through the real main window (F11) against
// brindo-sim over a pseudo-terminal: polling, values, the lock, the bars,
// sorting and "&Piloter" into the live-control window.

#include "LiveControlTesting.h"

#include "app/dialogs/LiveControlHook.h"
#include "app/shell/MainForm.h"
#include "app/shell/SelectionCommands.h"
#include "models/TemperatureSensor.h"
#include "support/ScopedFlags.h"
#include "support/SimThermostats.h"
#include "support/TemporarySettings.h"
#include "tools/HeatingMgmtForm.h"
#include "tools/ModuleToolWindows.h"
#include "tools/NewControlDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace heating_mgmt_form_test {

using namespace livecontrol;

// Opens the heating overview from a real main window and checks what it sends to a simulated bus
// and what its rows, icons and bars show. A test first calls Add(), which puts a module in both
// the project and the simulation, then ConnectAndDetect(), then Keep() for values the simulated
// sensors should report. WithHeatingForm() comes last: it presses F11 and runs the checks while
// the form is open. The live-control hooks and the refresh interval outlive a form, so the fixture
// saves them on construction and puts them back in its destructor.
class HeatingRoad : public ::testing::Test
{
protected:
    // SetRefreshInterval() returns the interval it replaces, so one call both shortens the polling
    // for the tests and saves the value to restore.
    HeatingRoad() : m_previousHooks(LiveControlHooks()), m_previousInterval(THeatingMgmtForm::SetRefreshInterval(60))
    {
        InstallLiveControl();
        form = std::make_unique<TMainForm>();
        InstallModuleToolWindows(*form);
        TProject &project = form->Project();
        project.SetFileName(dir.filePath(QStringLiteral("heating.tnp")));
        EXPECT_TRUE(project.CreateNew());
    }
    ~HeatingRoad() override
    {
        // The window goes first, while the bus, the settings and the error collector it may still
        // use are alive. The errors are read last so that those reported during this teardown
        // count too.
        form.reset();
        SetLiveControlHooks(m_previousHooks);
        THeatingMgmtForm::SetRefreshInterval(m_previousInterval);
        EXPECT_TRUE(errors.Take().isEmpty());
    }

    TProject &Project() { return form->Project(); }
    TModule *Add(TModuleType type, std::uint8_t main) { return AddModule(Project(), bus.installation, type, main); }
    // Writes the byte straight into the simulated module without sending a frame, so the program
    // sees it once the module next reports its status. Temperatures are in half degrees: 45 reads
    // as 22.5, and -6, stored as 0xFA, as -3.0.
    void Keep(std::uint8_t address, std::uint32_t key, std::uint8_t value)
    {
        bus.installation.ModuleAt(address)->kept[key] = sim::Bytes{value};
    }

    // Expects the modules to have been added already. It scans one main address at a time and
    // waits for that module before the next. A failed ASSERT leaves just this function, which is
    // why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void ConnectAndDetect()
    {
        bus.Connect(Project());
        // The pointers are copied first, so the loop does not walk the project's own collection
        // while scans are running.
        const std::vector<TModule *> modules(Project().Modules().begin(), Project().Modules().end());
        for (TModule *module : modules) {
            Project().ScanAddress(module->GetMainAddress());
            ASSERT_TRUE(sim::SpinUntil([&] { return module->GetDetected(); }));
        }
    }

    // F11 on the main window; Inside runs while the form is open, then the
    // form is closed.
    void WithHeatingForm(const std::function<void(THeatingMgmtForm &)> &inside)
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        // The F11 shortcut needs the main window to be active and its action enabled, hence the
        // wait here and the UpdateActions() call before the key is pressed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->UpdateActions();
        ASSERT_TRUE(form->Action(QStringLiteral("actHeatingMgmt"))->isEnabled());
        bool ran = false;
        // Registered before the key press, because the modal form runs inside that key press. A
        // failed ASSERT in the inside callback returns to this lambda, so the close button is
        // still clicked and the test does not hang.
        OnNextModal<THeatingMgmtForm>([&](THeatingMgmtForm &heating) {
            ran = true;
            inside(heating);
            heating.btnClose->click();
        });
        QTest::keyClick(form.get(), Qt::Key_F11);
        // Without this check a form that never opened would let the test pass with none of its
        // inner checks run.
        EXPECT_TRUE(ran);
    }

    // The sensors' status requests in the order they reached the bus.
    std::vector<int> Polled() const
    {
        std::vector<int> order;
        // Keeps the requests whose first data byte is 0xFA; the empty test comes first so that
        // data[0] exists.
        for (const sim::LoggedFrame &f : bus.installation.Received())
            if (!f.frame.data.empty() && f.frame.data[0] == 0xFA)
                order.push_back(f.frame.address);
        return order;
    }

    // Finds the row through its sensor's parent module rather than by index, since sorting moves
    // rows. Gives nullptr when the module has no row.
    static QTreeWidgetItem *RowOf(THeatingMgmtForm &heating, const TModule *module)
    {
        for (int i = 0; i < heating.TT->topLevelItemCount(); ++i)
            if (heating.SensorOf(heating.TT->topLevelItem(i))->GetParent() == module)
                return heating.TT->topLevelItem(i);
        return nullptr;
    }

    TScopedShellFlags shellFlags;
    TTemporarySettings store;
    // The comma expression starts the temporary settings during member initialisation, which is
    // before the constructor body creates the main window.
    bool m_storeStarted = (store.Start(), true);
    QTemporaryDir dir;
    TScriptedUiServices ui;
    TReportedErrors errors;
    TPtyInstallation bus;
    sim::LiveControl outputs{bus.installation};
    TLiveControlHooks m_previousHooks;
    int m_previousInterval;
    std::unique_ptr<TMainForm> form;
};

TEST_F(HeatingRoad, PollsShowsLocksAndSorts)
{
    TModule *living = Add(XTM1, 0x28);
    // A relay between the thermostats: it must add no row and receive no poll, so three rows are
    // expected from four modules.
    Add(XRL4, 0x10);
    TModule *cellar = Add(XTM1, 0x30);
    TModule *attic = Add(XTM1, 0x38);
    living->SetCaption(QStringLiteral("Salon"));
    cellar->SetCaption(QStringLiteral("Cave"));
    attic->SetCaption(QStringLiteral("Grenier"));
    ASSERT_NO_FATAL_FAILURE(ConnectAndDetect());
    Keep(0x28, sim::ThermostatKey::Temperature, 45); // 22.5
    Keep(0x28, sim::ThermostatKey::Target, 40);
    Keep(0x28, sim::ThermostatKey::Mode, 3);
    Keep(0x30, sim::ThermostatKey::Temperature, static_cast<std::uint8_t>(-6)); // -3.0
    Keep(0x38, sim::ThermostatKey::Temperature, 38);
    Keep(0x38, sim::ThermostatKey::Mode, 1);
    // Drops the traffic of the detection, so that Polled() starts with the requests the form
    // itself makes.
    bus.installation.ClearLogs();

    WithHeatingForm([&](THeatingMgmtForm &heating) {
        EXPECT_EQ(heating.windowTitle(), QStringLiteral("Gestion du chauffage"));
        ASSERT_EQ(heating.TT->topLevelItemCount(), 3);
        // A request per sensor on opening, then one sensor per tick in turn.
        ASSERT_TRUE(sim::SpinUntil([&] { return Polled().size() >= 12; }, 5000));
        const std::vector<int> polled = Polled();
        // Twelve requests are four rounds of three: the first round comes from opening the form,
        // the other nine requests from ticks. The fixed order shows that no sensor is skipped or
        // asked twice in a round.
        EXPECT_EQ(std::vector<int>(polled.begin(), polled.begin() + 12),
                  (std::vector<int>{0x28, 0x30, 0x38, 0x28, 0x30, 0x38, 0x28, 0x30, 0x38, 0x28, 0x30, 0x38}));

        QTreeWidgetItem *row = RowOf(heating, living);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->text(0), living->GetFullCaption() + QStringLiteral(", ") + living->Channels().GetItem(0)->GetFullCaption());
        EXPECT_EQ(row->text(1), QStringLiteral("Confort/III"));
        EXPECT_EQ(row->text(2), QStringLiteral("22.5°C"));
        EXPECT_EQ(row->text(3), QStringLiteral("20.0°C"));
        EXPECT_EQ(RowOf(heating, cellar)->text(2), QStringLiteral("-3.0°C"));
        EXPECT_EQ(RowOf(heating, attic)->text(1), QStringLiteral("Nuit/I"));
        EXPECT_TRUE(row->icon(5).isNull());

        // The lock: 0xE1, the module reports it, then 0xE2.
        heating.TT->setCurrentItem(row);
        ASSERT_TRUE(heating.actToggleLock->isEnabled());
        bus.installation.ClearLogs();
        heating.actToggleLock->trigger();
        ASSERT_TRUE(sim::SpinUntil([&] { return bus.Requests(0x28, {0xE1, 0xE2}).size() == 1; }, 3000));
        EXPECT_EQ(bus.Requests(0x28, {0xE1, 0xE2}).front().first, 0xE1);
        // The icon in column 5 appears once the module has reported the lock. The second toggle
        // waits for it, as it is expected to unlock.
        ASSERT_TRUE(sim::SpinUntil([&] { return !row->icon(5).isNull(); }, 3000));
        heating.actToggleLock->trigger();
        ASSERT_TRUE(sim::SpinUntil([&] { return bus.Requests(0x28, {0xE1, 0xE2}).size() == 2; }, 3000));
        EXPECT_EQ(bus.Requests(0x28, {0xE1, 0xE2}).back().first, 0xE2);

        // Sorting by the current temperature, then by caption.
        QTest::mouseClick(heating.TT->header()->viewport(), Qt::LeftButton, {},
                          QPoint(heating.TT->header()->sectionViewportPosition(2) + 10, 5));
        QStringList order;
        for (int i = 0; i < 3; ++i)
            order << heating.SensorOf(heating.TT->topLevelItem(i))->GetParent()->GetCaption();
        // The click may sort either way, so the expected order follows the header's indicator.
        // Ascending means -3.0, 19.0, 22.5, that is Cave, Grenier, Salon.
        EXPECT_EQ(order.join(QLatin1Char(',')), heating.TT->header()->sortIndicatorOrder() == Qt::AscendingOrder
                                                     ? QStringLiteral("Cave,Grenier,Salon")
                                                     : QStringLiteral("Salon,Grenier,Cave"));
        SaveScreenshot(heating, "heating-overview");
    });
}

// A sensor that has not answered yet shows "-" as its current temperature
// and its target, not 0.0°C nor the 5.0°C of a reset; its first status
// shows the values.
TEST_F(HeatingRoad, ASensorThatNeverReportedShowsADash)
{
    TModule *living = Add(XTM1, 0x28);
    TModule *cellar = Add(XTM1, 0x30);
    bool cellarSilent = true;
    // Loses just the 0xEA frames of the cellar, so the module is still detected while its status
    // never arrives. The flag is captured by reference, which lets the test end the silence later.
    bus.installation.GetFaults().dropIf = [&](const sim::Frame &frame) {
        return cellarSilent && frame.address == 0x30 && !frame.data.empty() && frame.data[0] == 0xEA;
    };
    ASSERT_NO_FATAL_FAILURE(ConnectAndDetect());
    Keep(0x28, sim::ThermostatKey::Temperature, 45); // 22.5
    Keep(0x30, sim::ThermostatKey::Temperature, 38); // 19.0
    Keep(0x30, sim::ThermostatKey::Target, 42);      // 21.0
    bus.installation.ClearLogs();

    WithHeatingForm([&](THeatingMgmtForm &heating) {
        // Both asked twice; the living room answered and shows it.
        ASSERT_TRUE(sim::SpinUntil(
            [&] {
                const std::vector<int> polled = Polled();
                // Two requests to the cellar show that it was asked and stayed silent; the living
                // room's value shows that answers do get through meanwhile.
                return std::count(polled.begin(), polled.end(), 0x30) >= 2 &&
                       RowOf(heating, living)->text(2) == QStringLiteral("22.5°C");
            },
            5000));
        EXPECT_EQ(RowOf(heating, cellar)->text(2), QStringLiteral("-"));
        EXPECT_EQ(RowOf(heating, cellar)->text(3), QStringLiteral("-"));
        // From here the answer to the next poll passes and must replace both dashes.
        cellarSilent = false;
        ASSERT_TRUE(sim::SpinUntil([&] { return RowOf(heating, cellar)->text(2) == QStringLiteral("19.0°C"); }, 5000))
            << RowOf(heating, cellar)->text(2).toStdString();
        EXPECT_EQ(RowOf(heating, cellar)->text(3), QStringLiteral("21.0°C"));
    });
}

// The bar of a row by pixel: length |current| units, its colour by sign,
// the target line below.
TEST_F(HeatingRoad, BarsByPixel)
{
    TModule *warm = Add(XTM1, 0x28);
    TModule *cold = Add(XTM1, 0x30);
    auto sensorOf = [](TModule *m) { return dynamic_cast<TSensor *>(m->Channels().GetItem(0)); };
    ASSERT_NO_FATAL_FAILURE(ConnectAndDetect());
    WithHeatingForm([&](THeatingMgmtForm &heating) {
        // Polling stops first, otherwise a status from the simulation could overwrite the values
        // set by hand below.
        heating.tmrRefresh->stop();
        sensorOf(warm)->Temperature = 21.0;
        sensorOf(warm)->Target = 10.0;
        sensorOf(cold)->Temperature = -12.0;
        sensorOf(cold)->Target = 0.0;
        heating.resize(900, 300);
        heating.RefreshRows();
        QCoreApplication::processEvents();
        // The grab covers the viewport, so the header's section positions and visualItemRect() can
        // be used as pixel coordinates in the image.
        const QImage image = heating.TT->viewport()->grab().toImage();
        const int left = heating.TT->header()->sectionViewportPosition(4);
        const int width = heating.TT->header()->sectionSize(4);
        // Two pixels are kept free on each side and the rest is split into 70 whole-pixel units. A
        // column 214 wide gives a unit of 3, so 21 degrees make a bar of 63 pixels.
        const int unit = (width - 4) / 70;
        ASSERT_GT(unit, 0);
        struct BarCase
        {
            TModule *Module;
            double Current, Target;
            QColor Colour;
        };
        // Current holds the length of the bar, not the temperature: the cold sensor's -12 becomes
        // 12, and the sign shows in the colour alone.
        for (const BarCase &c : {BarCase{warm, 21, 10, THeatingMgmtForm::WarmBar}, BarCase{cold, 12, 0, THeatingMgmtForm::ColdBar}}) {
            const QRect cell = heating.TT->visualItemRect(RowOf(heating, c.Module));
            const int innerLeft = left + 2;
            const int middle = cell.top() + cell.height() / 2;
            const int barEnd = innerLeft + 1 + static_cast<int>(c.Current * unit); // first pixel after the bar
            EXPECT_EQ(image.pixelColor(innerLeft + 1, middle), c.Colour);
            EXPECT_EQ(image.pixelColor(barEnd - 1, middle), c.Colour);
            // Looks one pixel beyond barEnd, which leaves a pixel of tolerance at the edge.
            EXPECT_NE(image.pixelColor(barEnd + 1, middle), c.Colour);
            EXPECT_NE(image.pixelColor(innerLeft, middle), c.Colour) << "one pixel free around the bar";
            const int lineY = cell.bottom() - 2;
            if (c.Target > 0) {
                EXPECT_EQ(image.pixelColor(innerLeft, lineY), THeatingMgmtForm::TargetLine);
                // With a unit of 3, a target of 10 draws 30 pixels from innerLeft: the pixel at
                // offset 29 is on the line and the one at 31 is not.
                EXPECT_EQ(image.pixelColor(innerLeft + static_cast<int>(c.Target * unit) - 1, lineY),
                          THeatingMgmtForm::TargetLine);
                EXPECT_NE(image.pixelColor(innerLeft + static_cast<int>(c.Target * unit) + 1, lineY),
                          THeatingMgmtForm::TargetLine);
            } else {
                // A target of 0 has no length, so not even the first pixel is coloured.
                EXPECT_NE(image.pixelColor(innerLeft, lineY), THeatingMgmtForm::TargetLine);
            }
        }
    });
}

TEST_F(HeatingRoad, PiloterOpensTheLiveWindowOverTheForm)
{
    TModule *living = Add(XTM1, 0x28);
    ASSERT_NO_FATAL_FAILURE(ConnectAndDetect());
    WithHeatingForm([&](THeatingMgmtForm &heating) {
        QTreeWidgetItem *row = RowOf(heating, living);
        heating.TT->setCurrentItem(row);
        heating.UpdateActions();
        ASSERT_TRUE(heating.actOperate->isEnabled());
        const QPoint at = heating.TT->visualItemRect(row).center();
        QTest::mouseClick(heating.TT->viewport(), Qt::LeftButton, {}, at);
        // The double click on the row opens the window, with that row's sensor channel
        // preselected.
        QTest::mouseDClick(heating.TT->viewport(), Qt::LeftButton, {}, at);
        // Searching below the heating form also proves the parent: the live window belongs to this
        // form, not to the main window.
        QList<TNewControlDialog *> windows = heating.findChildren<TNewControlDialog *>();
        ASSERT_EQ(windows.size(), 1);
        TNewControlDialog *live = windows.front();
        EXPECT_EQ(live->Module(), living);
        ASSERT_EQ(live->SelectedChannels().GetCount(), 1);
        EXPECT_EQ(live->SelectedChannels().GetItem(0), living->Channels().GetItem(0));
        // The main window's commands keep the record of operated modules, even for a window opened
        // from here.
        EXPECT_EQ(form->SelectionCommands()->OperatedModules(), std::vector<TModule *>{living});

        // Usable while the form runs modally: a click reaches it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(live));
        QCheckBox *only = live->chkShowOnlySelectedChannels;
        const bool before = only->isChecked();
        ASSERT_TRUE(only->isVisible());
        Click(only);
        EXPECT_NE(only->isChecked(), before);

        // A second "&Piloter" opens nothing.
        heating.actOperate->trigger();
        EXPECT_EQ(heating.findChildren<TNewControlDialog *>().size(), 1);
        SaveScreenScreenshot("heating-operate");
        // Closed while its parent form is still open, with pending events handled before
        // WithHeatingForm() closes that form.
        live->close();
        QCoreApplication::processEvents();
    });
}

} // namespace heating_mgmt_form_test
