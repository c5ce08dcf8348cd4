// The sensor lists of the panels with a display, in a host dialog: showing
// up to the list's capacity with one message, the numbering with and without
// the own sensor, moves, renames of other modules' sensors (encoded when the
// editor closes), the "Contrôle" kinds and the analog list.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "bus/Exception.h"
#include "bus/Utils.h"
#include "models/XAI4.h"
#include "models/OledGlassPanel.h"
#include "models/RemoteSensors.h"
#include "models/TemperatureSensor.h"
#include "models/XEG4D.h"
#include "models/XWS1.h"
#include "panel-editors/RemoteSensorFrames.h"

#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace remote_sensor_frames_test {

// Kind 3 is an own sensor with an address and kind 2 a remote one with an address. Without an
// address both fall to kind 1. A sensor that is neither own nor remote gives 0, whatever its
// address.
TEST(RemoteSensorControlKind, FollowsOwnershipAndAddress)
{
    const struct
    {
        bool own, remote, noAddress;
        int kind;
    } cases[] = {
        {true, false, false, 3}, {true, false, true, 1},  {false, true, false, 2},
        {false, true, true, 1},  {false, false, false, 0}, {false, false, true, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ControlKind(c.own, c.remote, c.noAddress), c.kind) << c.own << c.remote << c.noAddress;
}

class RemoteSensorFramesTest : public ::testing::Test
{
protected:
    RemoteSensorFramesTest() { store.Start(); }

    // A host dialog over Panel with the temperature or the analog part.
    template <typename Part>
    std::unique_ptr<TPartsForm> Host(TModule *panel, Part *&part)
    {
        // The callback fills this local by reference, so it has to run before Host returns. The
        // caller's pointer is therefore set only after FormCreate.
        Part *made = nullptr;
        auto form = std::make_unique<TPartsForm>(nullptr, panel, log, [&made](TPartsForm &f, TCallLog &) {
            made = f.Own(new Part(f.Sheet("tsSensors", QStringLiteral("Capteurs"))));
        });
        EXPECT_TRUE(form->FormCreate());
        part = made;
        // From here on an inconsistent model or a wrong change signal aborts the run, also during
        // steps that check something else. A second Host call replaces the tester with one for the
        // new model.
        tester = std::make_unique<QAbstractItemModelTester>(part->Model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The recorder is attached after FormCreate, so the list holds only changes reported once
        // the form is built.
        part->OnListChanged = [this](QObject *, int kind, int index) { changes.push_back({kind, index}); };
        return form;
    }

    // Replaces the selection with the given rows. The closing UpdateActions matters because
    // triggering a disabled QAction does nothing, so a stale state would make a later trigger()
    // pass silently.
    void Select(TRemoteSensorPart &part, const std::vector<int> &rows)
    {
        part.Tree->clearSelection();
        for (int row : rows)
            part.Tree->selectionModel()->select(part.Model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        part.UpdateActions();
    }

    // A cell without display data converts to an empty string, which is how the tests recognise a
    // row without a number.
    QString Cell(TRemoteSensorPart &part, int row, int column)
    {
        return part.Model()->index(row, column).data().toString();
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TCallLog log;
    std::unique_ptr<QAbstractItemModelTester> tester;
    // Pairs of kind and row index as the part reports them. Nothing clears the list, so an
    // expected value covers every report since Host.
    std::vector<std::pair<int, int>> changes;
};

TEST_F(RemoteSensorFramesTest, ShowingThirteenSensorsAddsTwelveWithOneMessage)
{
    auto *panel = dynamic_cast<TOledGlassPanel *>(engine.AddModel(XGL4D, 0x10));
    std::vector<TModule *> sensors;
    // Addresses run from 0x40 to 0x4D. With the panel's own sensor in row 0, sensors[i] stands in
    // row i + 1, which gives 15 rows.
    for (int i = 0; i < 14; ++i)
        sensors.push_back(engine.AddModel(XTM1, static_cast<std::uint8_t>(0x40 + i)));
    TRemoteSensorFrame *part = nullptr;
    auto form = Host(panel, part);
    ASSERT_EQ(part->Rows().size(), 15u);
    EXPECT_EQ(Cell(*part, 0, TRemoteSensorFrame::colType), QStringLiteral("Local"));
    EXPECT_EQ(Cell(*part, 1, TRemoteSensorFrame::colType), QStringLiteral("Externe"));
    EXPECT_EQ(Cell(*part, 1, TRemoteSensorFrame::colMain), AddressToStr(0x40));
    std::vector<int> remote;
    // Rows 1 to 13 are one more than the list holds: rows 1 to 12 go in and row 13, sensors[12],
    // is refused.
    for (int row = 1; row <= 13; ++row)
        remote.push_back(row);
    Select(*part, remote);
    ASSERT_TRUE(part->actShow->isEnabled());
    EXPECT_FALSE(part->actHide->isEnabled());
    // The answer is scripted before the trigger, because the message comes up while trigger() is
    // still running.
    ui.Acknowledge(QStringLiteral("Vous avez atteint le nombre maximum de capteurs visibles (12) sur ce module."));
    part->actShow->trigger();
    EXPECT_EQ(ui.MessageTexts().size(), 1);
    EXPECT_EQ(panel->GetRemoteSensors().GetCount(), 12);
    EXPECT_FALSE(panel->GetRemoteSensors().ContainsSensor(dynamic_cast<TXTM1 *>(sensors[12])->GetSensor()));
    EXPECT_FALSE(part->Rows()[13].Shown);
    // The own sensor in row 0 takes no number, so row 12 carries "12" and the refused row 13 stays
    // blank.
    EXPECT_EQ(Cell(*part, 12, TRemoteSensorFrame::colNumber), QStringLiteral("12"));
    EXPECT_EQ(Cell(*part, 13, TRemoteSensorFrame::colNumber), QString());
    // The batch is reported once, with -1 in place of a row, and not once for each sensor added.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{3, -1}}));
    // Two refused rows still give one message.
    Select(*part, {13, 14});
    ui.Acknowledge(QStringLiteral("Vous avez atteint le nombre maximum de capteurs visibles (12) sur ce module."));
    part->actShow->trigger();
    EXPECT_EQ(ui.MessageTexts().size(), 2);
    EXPECT_EQ(panel->GetRemoteSensors().GetCount(), 12);
    ASSERT_TRUE(form->CloseWith(mrOk));
}

TEST_F(RemoteSensorFramesTest, WithTheOwnSensorHiddenTheFirstShownSensorIsNumberOneOnTop)
{
    auto *panel = dynamic_cast<TOledGlassPanel *>(engine.AddModel(XGL4D, 0x10));
    // The addresses are chosen so that display order and address order differ. The shown 0x50 and
    // 0x60 come first as they were added, then the hidden own sensor at 0x10 and the hidden 0x40.
    // Sorting by address alone would put 0x40 ahead of both shown ones.
    auto *a = dynamic_cast<TXTM1 *>(engine.AddModel(XTM1, 0x50));
    auto *b = dynamic_cast<TXTM1 *>(engine.AddModel(XTM1, 0x40));
    auto *c = dynamic_cast<TXTM1 *>(engine.AddModel(XTM1, 0x60));
    panel->SetLocalSensorVisible(false);
    panel->GetRemoteSensors().Add(a->GetSensor(), false);
    panel->GetRemoteSensors().Add(c->GetSensor(), true);
    TRemoteSensorFrame *part = nullptr;
    auto form = Host(panel, part);
    ASSERT_EQ(part->Rows().size(), 4u);
    EXPECT_EQ(part->Rows()[0].Sensor, a->GetSensor()) << "display order first";
    EXPECT_EQ(part->Rows()[1].Sensor, c->GetSensor());
    EXPECT_EQ(part->Rows()[2].Sensor, panel->GetLocalSensor()) << "then by main address, own first";
    EXPECT_EQ(part->Rows()[3].Sensor, b->GetSensor());
    EXPECT_EQ(Cell(*part, 0, TRemoteSensorFrame::colNumber), QStringLiteral("1"));
    EXPECT_EQ(Cell(*part, 1, TRemoteSensorFrame::colNumber), QStringLiteral("2"));
    EXPECT_TRUE(part->Model()->index(2, 0).data(Qt::DecorationRole).isValid()) << "hidden rows show a picture";

    // Moving the second entry up exchanges them.
    Select(*part, {1});
    ASSERT_TRUE(part->btnListUp->isEnabled());
    // Row 1 is the last shown entry. Only hidden rows follow it, so it has nothing to change
    // places with below.
    EXPECT_FALSE(part->btnListDown->isEnabled());
    part->btnListUp->click();
    EXPECT_EQ(panel->GetRemoteSensors().GetSensor(0)->Sensor, c->GetSensor());
    // The entry for 0x60 was added with true and the one for 0x50 with false. The flag has to
    // travel with its sensor; swapping the sensors alone would leave false here.
    EXPECT_TRUE(panel->GetRemoteSensors().GetSensor(0)->Visible) << "the entry keeps its control";
    // The selection follows the moved entry to row 0, so a further click would act on the same
    // sensor.
    EXPECT_EQ(part->SelectedRows(), (std::vector<int>{0}));
    // The reported index is the row the entry came from, 1, and not the row it reached.
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 1}}));

    // Showing the own sensor puts it on top and unnumbered.
    Select(*part, {2});
    part->actShow->trigger();
    EXPECT_TRUE(panel->GetLocalSensorVisible());
    EXPECT_EQ(part->Rows()[0].Sensor, panel->GetLocalSensor());
    EXPECT_EQ(Cell(*part, 0, TRemoteSensorFrame::colNumber), QString());
    EXPECT_EQ(Cell(*part, 1, TRemoteSensorFrame::colNumber), QStringLiteral("1"));
    ASSERT_TRUE(form->CloseWith(mrOk));
}

TEST_F(RemoteSensorFramesTest, RenamingAnotherModulesSensorEncodesThatModule)
{
    auto *panel = dynamic_cast<TOledGlassPanel *>(engine.AddModel(XGL4D, 0x10));
    auto *sensor = dynamic_cast<TXTM1 *>(engine.AddModel(XTM1, 0x40));
    panel->GetRemoteSensors().Add(sensor->GetSensor(), false);
    // Each call copies the raw memory bytes afresh, so the earlier copy is not touched by a later
    // encoding.
    auto image = [sensor] {
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < sensor->Memory().GetSize(); ++i)
            bytes.push_back(sensor->Memory().GetByteRaw(i));
        return bytes;
    };
    const std::vector<std::uint8_t> before = image();
    {
        // The inner block ends the form's life before the image is read again, so the comparison
        // sees the state left after closing.
        TRemoteSensorFrame *part = nullptr;
        auto form = Host(panel, part);
        // The sensor is in row 1 if the own sensor is shown above it, and in row 0 if the own
        // sensor is hidden and sorted below.
        const int row = part->Rows()[1].Sensor == sensor->GetSensor() ? 1 : 0;
        ASSERT_EQ(part->Rows()[static_cast<size_t>(row)].Sensor, sensor->GetSensor());
        const QModelIndex cell = part->Model()->index(row, TRemoteSensorFrame::colSensor);
        ASSERT_TRUE(part->Model()->flags(cell) & Qt::ItemIsEditable);
        // Only the name can be edited in place; the main address column of the same row must
        // refuse it.
        EXPECT_FALSE(part->Model()->flags(part->Model()->index(row, TRemoteSensorFrame::colMain)) & Qt::ItemIsEditable);
        ASSERT_TRUE(part->Model()->setData(cell, QStringLiteral("Chambre")));
        // The caption changes as soon as setData returns, before the form is closed.
        EXPECT_EQ(sensor->GetSensor()->GetCaption(), QStringLiteral("Chambre"));
        // A rename reports the same kind as showing does, but names the row concerned.
        EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{3, row}}));
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
    EXPECT_NE(image(), before) << "the sensor module's image holds the new name";
}

// The name editor of both lists takes no more characters than the sensor's
// name holds, so that what is typed is what is stored.
TEST_F(RemoteSensorFramesTest, TheNameEditorTakesNoMoreThanTheSensorNameHolds)
{
    auto *panel = dynamic_cast<TOledGlassPanel *>(engine.AddModel(XGL4D, 0x10));
    auto *thermometer = dynamic_cast<TXTM1 *>(engine.AddModel(XTM1, 0x40));
    auto *meteo = dynamic_cast<TXWS1 *>(engine.AddModel(XWS1, 0x50));
    // The first 16 characters are "Chambre d'amis a" and the first 15 end with the space after
    // "amis". The own sensor's case therefore also requires that a trailing space is kept.
    const QString longName = QStringLiteral("Chambre d'amis au fond du couloir a droite de la salle de bains");
    const struct
    {
        const char *What;
        bool Analog; // the analog list, else the temperature list
        TChannel *Sensor;
        int Kept;
    } cases[] = {
        {"another module's thermometer", false, thermometer->GetSensor(), 16},
        {"the panel's own sensor", false, panel->GetLocalSensor(), 15},
        {"a meteo station's wind sensor", true, meteo->WindSensor(), 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Host creates the very type its pointer argument names, so each branch needs a pointer of
        // the concrete class. The base pointer then lets both lists share the steps below.
        std::unique_ptr<TPartsForm> form;
        TRemoteSensorPart *part = nullptr;
        if (c.Analog) {
            TRemoteAnalogSensorFrame *analog = nullptr;
            form = Host(panel, analog);
            part = analog;
        } else {
            TRemoteSensorFrame *temperature = nullptr;
            form = Host(panel, temperature);
            part = temperature;
        }
        form->show();
        // The click below needs a laid-out, exposed window, since its position is taken from the
        // tree's item rectangle.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // The row is searched by sensor because its position depends on which sensors are shown
        // and on their addresses.
        const auto row = std::find_if(part->Rows().begin(), part->Rows().end(),
                                      [&](const TRemoteSensorModel::TRow &r) { return r.Sensor == c.Sensor; });
        ASSERT_NE(row, part->Rows().end());
        // Click the sensor's name, F2, type the long name over it, Enter.
        const QModelIndex name = part->Model()->index(static_cast<int>(row - part->Rows().begin()), part->CaptionColumn());
        // Scrolling comes first because visualRect gives viewport coordinates, and a row out of
        // view would put the click outside. The click makes the cell current, which is the one F2
        // edits.
        part->Tree->scrollTo(name);
        QTest::mouseClick(part->Tree->viewport(), Qt::LeftButton, {}, part->Tree->visualRect(name).center());
        QTest::keyClick(part->Tree, Qt::Key_F2);
        const std::optional<QString> held = TypeOverItemEditor(*part->Tree, longName);
        ASSERT_TRUE(held) << "F2 opens an editor";
        // The editor's own text is checked before the stored caption, so a name cut only on
        // storing would fail here.
        EXPECT_EQ(*held, longName.left(c.Kept));
        EXPECT_EQ(c.Sensor->GetCaption(), longName.left(c.Kept));
        ASSERT_TRUE(form->CloseWith(mrOk));
    }
}

TEST_F(RemoteSensorFramesTest, ControlBoxesFollowTheirKind)
{
    auto *panel = dynamic_cast<TXEG4D *>(engine.AddModel(XEG4D, 0x10, TRemoteSensorFrame::FirstBuildWithOwnControl));
    auto *glass = engine.AddModel(XGL4D, 0x30); // a thermostat another panel can operate
    auto *meteo = dynamic_cast<TXWS1 *>(engine.AddModel(XWS1, 0x50)); // a sensor only
    // Casting to a reference throws std::bad_cast if the module has no such interface, where a
    // pointer cast would give null.
    auto *glassSensor = dynamic_cast<ITemperatureSensor &>(*glass).GetSensor();
    panel->SetLocalSensorVisible(true);
    panel->GetRemoteSensors().Add(glassSensor, false);
    panel->GetRemoteSensors().Add(meteo->GetSensor(), false);
    TRemoteSensorFrame *part = nullptr;
    auto form = Host(panel, part);
    ASSERT_EQ(part->Rows().size(), 3u);
    // The rows are the own sensor, the glass panel's and the meteo station's, in that order, so
    // kinds 3, 2 and 0 appear side by side.
    EXPECT_EQ(part->Rows()[0].ControlKind, 3);
    EXPECT_EQ(part->Rows()[1].ControlKind, 2);
    EXPECT_EQ(part->Rows()[2].ControlKind, 0);
    const int control = TRemoteSensorFrame::colControl;
    EXPECT_EQ(part->Model()->index(0, control).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(part->Model()->index(1, control).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // An invalid check state means that no box is drawn at all, unlike an unchecked one.
    EXPECT_FALSE(part->Model()->index(2, control).data(Qt::CheckStateRole).isValid());
    ASSERT_TRUE(part->Model()->setData(part->Model()->index(1, control), Qt::Checked, Qt::CheckStateRole));
    // A remote row's box is kept in the Visible flag of its list entry, here turned from false to
    // true.
    EXPECT_TRUE(panel->GetRemoteSensors().FindSensor(glassSensor)->Visible);
    ASSERT_TRUE(part->Model()->setData(part->Model()->index(0, control), Qt::Unchecked, Qt::CheckStateRole));
    // The own row's box works the other way round: clearing it sets HideLocalSensor.
    EXPECT_TRUE(panel->HideLocalSensor);
    // Without a bus address the box only shows.
    glass->Addresses().SetAddress(glassSensor->GetAddressIdx(), 0xFF);
    // The address was changed on the module, not through the part, so the rows are built again
    // before their kinds are read.
    part->Rebuild();
    const int row = part->Rows()[1].Sensor == glassSensor ? 1 : 2;
    EXPECT_EQ(part->Rows()[static_cast<size_t>(row)].ControlKind, 1);
    EXPECT_FALSE(part->Model()->flags(part->Model()->index(row, control)) & Qt::ItemIsEnabled);
    // Greying the box is not enough: the model itself must also refuse a write that does not come
    // through the view.
    EXPECT_FALSE(part->Model()->setData(part->Model()->index(row, control), Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_TRUE(form->CloseWith(mrOk));
}

TEST_F(RemoteSensorFramesTest, TheAnalogListRefusesBeyondItsCapacityEvenForShownRows)
{
    auto *panel = dynamic_cast<TOledGlassPanel *>(engine.AddModel(XGL4D, 0x10));
    auto *meteo = dynamic_cast<TXWS1 *>(engine.AddModel(XWS1, 0x50));
    // The inputs at 0x20 sort before the meteo station at 0x50 although they are added later, so
    // they take rows 0 to 3 and the station rows 4 to 6. The panel adds no row of its own to this
    // list.
    engine.AddModel(XAI4, 0x20);
    TRemoteAnalogSensorFrame *part = nullptr;
    auto form = Host(panel, part);
    ASSERT_EQ(part->Rows().size(), 7u) << "three meteo sensors and four analog inputs";
    EXPECT_EQ(part->Rows()[4].Sensor, meteo->IlluminanceSensor()) << "by main address";
    // The text holds the module's main address in brackets, followed by the address of the sensor
    // itself.
    EXPECT_EQ(Cell(*part, 4, TRemoteAnalogSensorFrame::colAddress),
              QStringLiteral("[%1] %2").arg(AddressToStr(0x50), AddressToStr(meteo->IlluminanceSensor()->GetAddress())));
    // Four rows fill the list exactly, so no message is expected yet. Row 3 is left out to make
    // the selection cover separate rows.
    Select(*part, {0, 1, 2, 4});
    part->actShow->trigger();
    EXPECT_EQ(panel->GetRemoteAnalogSensors().GetCount(), 4);
    EXPECT_EQ(Cell(*part, 0, TRemoteAnalogSensorFrame::colNumber), QStringLiteral("1"));
    Select(*part, {0});
    EXPECT_FALSE(part->actShow->isEnabled()) << "nothing hidden selected";
    ui.Acknowledge(QStringLiteral("Vous avez atteint le nombre maximum de capteurs visibles (4) sur ce module."));
    // The action is disabled for a row already shown, and triggering it would do nothing. Calling
    // the method directly reaches the capacity check, which answers with the message although no
    // sensor would be added.
    part->ShowSelected();
    EXPECT_EQ(ui.MessageTexts().size(), 1);
    ASSERT_TRUE(form->CloseWith(mrOk));
}

TEST_F(RemoteSensorFramesTest, PartsRefuseAModuleWithoutTheirList)
{
    TModule *relay = engine.AddModel(XDI8, 0x20);
    // The parts stand alone, without a host dialog, so the exception comes straight from SetModule
    // to the test.
    TRemoteSensorFrame temperature;
    TRemoteAnalogSensorFrame analog;
    const std::pair<TConfigPart *, const char *> cases[] = {
        {&temperature, "Module does not support remote sensors"},
        {&analog, "Module does not support Remote Analog Sensors"},
    };
    for (const auto &[part, message] : cases) {
        try {
            part->SetModule(relay);
            // Reached only if SetModule accepts the module, so a missing exception fails the test
            // instead of passing unnoticed.
            ADD_FAILURE() << message;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(message));
        }
    }
}

// Makes pictures of both lists for viewing; apart from the check inside Host, nothing is compared.
TEST_F(RemoteSensorFramesTest, Screenshot)
{
    auto *panel = dynamic_cast<TXEG4D *>(engine.AddModel(XEG4D, 0x10, TRemoteSensorFrame::FirstBuildWithOwnControl));
    panel->SetLocalSensorVisible(true);
    auto *glass = engine.AddModel(XGL4D, 0x30);
    panel->GetRemoteSensors().Add(dynamic_cast<ITemperatureSensor &>(*glass).GetSensor(), true);
    engine.AddModel(XTM1, 0x40);
    engine.AddModel(XWS1, 0x50);
    TRemoteSensorFrame *part = nullptr;
    auto form = Host(panel, part);
    form->resize(760, 420);
    form->show();
    // The wait keeps the event loop running, so that the window is shown and painted before it is
    // captured.
    QTest::qWait(150);
    SaveScreenshot(*form, "remote-sensor-frame");
    form->CloseWith(mrOk);
    TRemoteAnalogSensorFrame *analog = nullptr;
    // The rain sensor is added before the second Host call, so the analog list is built with one
    // shown entry among its rows.
    panel->GetRemoteAnalogSensors().Add(dynamic_cast<TXWS1 *>(engine.Modules().FindByAddress(0x50))->RainSensor(), false);
    auto analogForm = Host(panel, analog);
    analogForm->resize(760, 420);
    analogForm->show();
    QTest::qWait(150);
    SaveScreenshot(*analogForm, "remote-analog-sensor-frame");
    analogForm->CloseWith(mrOk);
}

} // namespace remote_sensor_frames_test
