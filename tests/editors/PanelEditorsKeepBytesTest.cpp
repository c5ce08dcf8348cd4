// Panel editors keep what the user did not change, in the cases the image
// table (EditorImagesPanelsTest.cpp) cannot drive: a 16-character key name
// kept whole and typed whole, what was typed on a page surviving a
// button-mode change, the per-page blink colours of the edge-lit display
// panel, and the list records of modules that are not in the project. Each
// editor runs through the chooser and its modal run.

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "app/dialogs/ConfigForms.h"
#include "core/Module.h"
#include "core/ModuleFileData.h"
#include "core/ModuleMemory.h"
#include "editors/ButtonModeFrame.h"
#include "editors/ConfigForm.h"
#include "editors/LedColorFrames.h"
#include "core/ModuleInterfaces.h"
#include "models/OledGlassPanel.h"
#include "models/PushButtonsV2.h"
#include "models/RemoteSensors.h"
#include "models/TemperatureSensor.h"
#include "models/XAI4.h"
#include "models/XEG4D.h"
#include "panel-editors/ConfigFormOLED.h"
#include "panel-editors/ConfigFormXEG4D.h"
#include "panel-editors/RemoteSensorFrames.h"
#include "editors/PowerSettingsFrame.h"
#include "support/ScriptedUiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace panel_editors_keep_bytes_test {
namespace {

using kit::Bytes;

Bytes ImageOf(const TModule &module)
{
    Bytes image;
    const TModuleMemory &memory = module.Memory();
    for (int a = 0; a < memory.GetSize(); ++a)
        image.push_back(memory.GetByteRaw(a));
    return image;
}

std::string Differences(const Bytes &before, const Bytes &after)
{
    std::ostringstream text;
    int shown = 0;
    int count = 0;
    for (size_t a = 0; a < before.size() && a < after.size(); ++a) {
        if (before[a] == after[a])
            continue;
        ++count;
        if (shown++ < 24)
            text << ' ' << a << ':' << std::hex << int(before[a]) << "->" << int(after[a]) << std::dec;
    }
    return std::to_string(count) + " bytes changed:" + text.str();
}

// Runs Edit on the editor once its modal run shows it, then presses
// "Fermer"; an editor that refuses to close fails the test and is shut.
void CloseNextEditor(std::function<void(TConfigForm &)> edit = {})
{
    OnNextModal<TConfigForm>([edit](TConfigForm &form) {
        if (edit)
            edit(form);
        auto *ok = form.findChild<QPushButton *>(QStringLiteral("btnOK"));
        ASSERT_NE(ok, nullptr);
        ok->click();
        if (form.isVisible()) {
            ADD_FAILURE() << "the editor refused to close";
            form.done(mrCancel);
        }
    });
}

// A panel of Type at 0x40 whose image is the encoder's defaults, decoded and
// encoded once.
TModule *NewPanel(kit::TKitEngine &engine, TModuleType type, int build)
{
    TModule *module = engine.AddModel(type, 0x40, build);
    module->SaveToMemory();
    module->LoadFromMemory();
    module->SaveToMemory();
    return module;
}

// Key Index of an OLED or edge-lit display panel.
TChannel *KeyOf(TModule &module, int index)
{
    if (auto *panel = dynamic_cast<TOledGlassPanel *>(&module))
        return panel->Button(index);
    return dynamic_cast<TXEG4D &>(module).Button(index);
}

// Runs the panel's editor through the chooser and its modal run: Edit runs
// once the editor is shown, then "Fermer" is pressed.
void RunEditor(TModule *module, std::function<void(TConfigForm &)> edit = {})
{
    CloseNextEditor(std::move(edit));
    CreateConfigForm(nullptr, module);
}

struct NameCase
{
    TModuleType Type;
    int Build;
    int FirstKeyOffset; // the first key's name in the image
};

// A key name uses all 16 characters the module keeps: the editors show it
// whole, keep it on "Fermer", and take a 16th character typed by the user.
TEST(PanelEditorsKeepBytes, SixteenCharacterKeyNamesStayWhole)
{
    const NameCase cases[] = {
        {XGL4D, 0x1300, 0}, {XGL4H, 0x1700, 0}, {XGL4E_2, 0x1700, 0}, {XEG4D, 6500, 28},
    };
    const QString sixteen = QStringLiteral("Salle de bains 1");
    ASSERT_EQ(sixteen.size(), 16);
    for (const NameCase &c : cases) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.Type));
        kit::TKitEngine engine;
        TModule *module = NewPanel(engine, c.Type, c.Build);
        TChannel *key = KeyOf(*module, 0);
        ASSERT_GE(key->GetCaptionSize(), 16);
        key->SetCaption(sixteen);
        module->SaveToMemory();
        const Bytes before = ImageOf(*module);
        ASSERT_EQ(before[static_cast<size_t>(c.FirstKeyOffset + 15)], '1');
        TScriptedUiServices ui;
        RunEditor(module);
        EXPECT_EQ(key->GetCaption(), sixteen);
        const Bytes after = ImageOf(*module);
        EXPECT_TRUE(after == before) << Differences(before, after);

        // The user types a 16-character name into the second key.
        const QString typed = QStringLiteral("Chambre d'amis 2");
        RunEditor(module, [&typed](TConfigForm &form) {
            auto *second = form.findChild<QLineEdit *>(QStringLiteral("txtButton2"));
            ASSERT_NE(second, nullptr);
            second->selectAll();
            QTest::keyClicks(second, typed);
        });
        EXPECT_EQ(KeyOf(*module, 1)->GetCaption(), typed);
    }
}


// On "Général" the user renames a key, changes its response time and hides
// the page, then resets the button modes on their own tab: the page shown
// again keeps what was typed, and "Fermer" saves it.
TEST(PanelEditorsKeepBytes, AButtonModeChangeKeepsWhatWasTypedOnThePage)
{
    const std::pair<TModuleType, int> panels[] = {{XGL4E_2, 0x1700}, {XGL4H, 0x1700}, {XEG4D, 6500}};
    for (const auto &[type, build] : panels) {
        SCOPED_TRACE(std::string("type ") + std::to_string(type));
        kit::TKitEngine engine;
        TModule *module = NewPanel(engine, type, build);
        auto *response = dynamic_cast<IResponseTime *>(KeyOf(*module, 0));
        ASSERT_NE(response, nullptr);
        const int storedResponse = response->GetResponseTime();
        TScriptedUiServices ui;
        ui.Answer(mrYes, QStringLiteral("Réinitialiser tous les modes"));
        int chosenResponse = -1;
        RunEditor(module, [&chosenResponse, storedResponse](TConfigForm &form) {
            auto *name = form.findChild<QLineEdit *>(QStringLiteral("txtButton1"));
            auto *times = form.findChild<QComboBox *>(QStringLiteral("cbResponseTime1"));
            auto *visible = form.findChild<QCheckBox *>(QStringLiteral("chkShowPage"));
            auto *modes = form.findChild<TButtonModeFrame *>();
            ASSERT_TRUE(name && times && visible && modes);
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Cuisine"));
            chosenResponse = storedResponse == 1 ? 2 : 1;
            times->setCurrentIndex(chosenResponse);
            visible->setChecked(false);
            modes->actResetAll->trigger();
            EXPECT_EQ(name->text(), QStringLiteral("Cuisine"));
            EXPECT_EQ(times->currentIndex(), chosenResponse);
            EXPECT_FALSE(visible->isChecked());
        });
        EXPECT_TRUE(ui.Questions().size() == 1u);
        EXPECT_EQ(KeyOf(*module, 0)->GetCaption(), QStringLiteral("Cuisine"));
        EXPECT_EQ(response->GetResponseTime(), chosenResponse);
        if (auto *panel = dynamic_cast<TOledGlassPanel *>(module))
            EXPECT_FALSE(panel->Pages().GetPage(0).Visible);
        else
            EXPECT_FALSE(dynamic_cast<TXEG4D &>(*module).Pages().GetItem(0).Visible);
    }
}

// An OLED panel read with two pages shown and pictures of its own: the user
// hides the first page on "Général" and closes the editor. Only the page's
// bit changes; its picture stays in the module as it is.
TEST(PanelEditorsKeepBytes, HidingAnOledPageChangesItsBitAlone)
{
    const std::pair<TModuleType, int> panels[] = {{XGL4D, 0x1300}, {XGL4H, 0x1700}, {XGL4E_2, 0x1700}};
    for (const auto &[type, build] : panels) {
        SCOPED_TRACE(std::string("type ") + std::to_string(type));
        kit::TKitEngine engine;
        TModule *module = engine.AddModel(type, 0x40, build);
        module->SaveToMemory();
        TRawMemory image = module->Memory().GetMemory();
        const std::vector<std::uint8_t> pictures = kit::SeededImage(8 * TOledGlassPanel::PictureSize, 3);
        std::copy(pictures.begin(), pictures.end(), image.begin() + TOledGlassPanel::PictureAddress);
        image[755] = 0x03;
        module->Memory().RestoreImages(image, image);
        module->LoadFromMemory();
        const Bytes before = ImageOf(*module);
        TScriptedUiServices ui;
        RunEditor(module, [](TConfigForm &form) {
            auto *visible = form.findChild<QCheckBox *>(QStringLiteral("chkShowPage"));
            ASSERT_NE(visible, nullptr);
            ASSERT_TRUE(visible->isChecked());
            visible->setChecked(false);
        });
        EXPECT_FALSE(dynamic_cast<TOledGlassPanel &>(*module).Pages().GetPage(0).Visible);
        Bytes expected = before;
        expected[755] = 0x02;
        const Bytes after = ImageOf(*module);
        EXPECT_TRUE(after == expected) << Differences(expected, after);
        int sent = 0;
        for (int a = 0; a < module->Memory().GetSize() - 1; ++a)
            sent += module->Memory().IsChanged(a) ? 1 : 0;
        EXPECT_EQ(sent, 1) << "bytes a changes-only write sends besides the end marker";
    }
}

// The display panel keeps blink colours per page. Blink colours of their own
// on page 3 only put the colour frame in its advanced mode; closing the
// editor while page 2 (whose blink colours equal its continuous ones) or
// page 3 is shown copies nothing anywhere.
TEST(PanelEditorsKeepBytes, TheDisplayPanelsBlinkColoursOfEveryPageAreKept)
{
    for (int shownPage : {0, 1, 2}) {
        SCOPED_TRACE(shownPage);
        kit::TKitEngine engine;
        auto &panel = dynamic_cast<TXEG4D &>(*NewPanel(engine, XEG4D, 6500));
        TEdgeLitOledPage &third = panel.Pages().GetItem(2);
        third.FeedbackContinuous.SetAll(3);
        third.FeedbackSlowBlinking.SetAll(5);
        third.FeedbackFastBlinking.SetAll(6);
        TEdgeLitOledPage &second = panel.Pages().GetItem(1);
        second.FeedbackContinuous.SetAll(4);
        second.FeedbackSlowBlinking.SetAll(4);
        second.FeedbackFastBlinking.SetAll(4);
        panel.SaveToMemory();
        const Bytes before = ImageOf(panel);
        TScriptedUiServices ui;
        bool advanced = false;
        RunEditor(&panel, [shownPage, &advanced](TConfigForm &form) {
            auto *colours = form.findChild<TLedFeedbackColorFrame *>();
            ASSERT_NE(colours, nullptr);
            advanced = colours->Advanced();
            colours->GoToPage(shownPage);
        });
        EXPECT_TRUE(advanced);
        EXPECT_EQ(third.FeedbackSlowBlinking.Top, 5);
        EXPECT_EQ(third.FeedbackFastBlinking.Left, 6);
        const Bytes after = ImageOf(panel);
        EXPECT_TRUE(after == before) << Differences(before, after);
    }
}

// The modules the lists of ListPanel name: X is left out of the project the
// panel is edited in.
struct ListSources
{
    ListSources(kit::TKitEngine &engine, bool withX)
    {
        if (withX) {
            X = dynamic_cast<TXTM1 *>(engine.AddModel(XTM1, 0x23));
            CounterX = dynamic_cast<TXDI7 *>(engine.AddModel(XDI7, 0x31));
            AnalogX = dynamic_cast<TXAI4 *>(engine.AddModel(XAI4, 0x61));
        }
        A = dynamic_cast<TXTM1 *>(engine.AddModel(XTM1, 0x21));
        B = dynamic_cast<TXTM1 *>(engine.AddModel(XTM1, 0x22));
        CounterA = dynamic_cast<TXDI7 *>(engine.AddModel(XDI7, 0x51));
        AnalogA = dynamic_cast<TXAI4 *>(engine.AddModel(XAI4, 0x71));
        // The counters frame offers counting inputs only.
        for (TXDI7 *counters : {CounterX, CounterA})
            if (counters)
                counters->Button(0)->GetPowerSettings()->Pulses = 100;
    }
    TXTM1 *X = nullptr;
    TXTM1 *A = nullptr;
    TXTM1 *B = nullptr;
    TXDI7 *CounterX = nullptr;
    TXDI7 *CounterA = nullptr;
    TXAI4 *AnalogX = nullptr;
    TXAI4 *AnalogA = nullptr;
};

struct ListPanelCase
{
    TModuleType Type;
    int Build;
    int RemoteAddress;
    int RecordSize;
    int AnalogAddress;
    int CounterAddress;
    // The bytes that count the records or mark their pages.
    std::vector<int> CountBytes;
};

const ListPanelCase ListPanelCases[] = {
    {XEG4D, 6480, 1640, 20, 1880, 1560, {676, 677, 678, 679}},
    {XGL4D, 5712, 832, 18, 1048, 758, {756, 757, 830, 831}},
};

// The image of a panel of Case whose lists name X then A, the screensaver
// on Page.
Bytes ListImage(const ListPanelCase &c, int page)
{
    kit::TKitEngine engine;
    ListSources sources(engine, true);
    TModule *module = engine.AddModel(c.Type, 0x40, c.Build);
    dynamic_cast<IRemoteSensors &>(*module).GetRemoteSensors().Add(sources.X->GetSensor(), true);
    dynamic_cast<IRemoteSensors &>(*module).GetRemoteSensors().Add(sources.A->GetSensor(), true);
    TEnergyCounters &counters = dynamic_cast<IEnergyCounters &>(*module).GetEnergyCounters();
    counters.Add(sources.CounterX->Button(0));
    counters.Add(sources.CounterA->Button(0));
    TRemoteSensors &analog = dynamic_cast<IRemoteAnalogSensors &>(*module).GetRemoteAnalogSensors();
    analog.Add(sources.AnalogX->AnalogInputs().GetItem(0), true);
    analog.Add(sources.AnalogA->AnalogInputs().GetItem(0), true);
    if (c.Type == XEG4D)
        dynamic_cast<TXEG4D &>(*module).ScreensaverPage = page;
    else
        dynamic_cast<TOledGlassPanel_V2 &>(*module).ScreensaverPage = static_cast<TScreensaverPage>(page);
    module->SaveToMemory();
    return ImageOf(*module);
}

// The first byte of each record of a list, up to its end.
std::string Listed(const Bytes &image, int address, int recordSize)
{
    std::string listed;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t first = image[static_cast<size_t>(address + i * recordSize)];
        listed += kit::HexText({first}) + " ";
        if (first == 0xFF)
            break;
    }
    return listed;
}

// Selects the rows of a frame's tree whose entry Is.
template <typename Frame, typename Is>
void SelectRowsWhere(Frame &frame, QTreeView *tree, Is is)
{
    tree->clearSelection();
    for (size_t row = 0; row < frame.Rows().size(); ++row)
        if (is(frame.Rows()[row]))
            tree->selectionModel()->select(tree->model()->index(static_cast<int>(row), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The screensaver page the editor has selected.
int SelectedScreensaver(TConfigForm &form)
{
    if (auto *edgeLit = dynamic_cast<TConfigFormXEG4D *>(&form))
        return edgeLit->SelectedScreensaverPage();
    return dynamic_cast<TConfigFormOLED_V2 &>(form).SelectedScreensaverCode();
}

// A panel's lists read where the module of their first record is not in
// the project: the editor numbers the entries by the pages the module shows
// (the kept record holds page 1), offers and keeps the page the screensaver
// shows, changes no byte on "Fermer", and writes a list it edits whole.
TEST(PanelEditorsKeepBytes, ListRecordsOfModulesNotInTheProjectKeepTheirPages)
{
    for (const ListPanelCase &c : ListPanelCases) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.Type));
        const bool edgeLit = c.Type == XEG4D;
        // A's page: the second remote temperature page.
        const int aPage = edgeLit ? elpRemoteTemperature1 + 1 : scrsvrpRemoteTemp2;
        const Bytes image = ListImage(c, aPage);

        kit::TKitEngine engine;
        ListSources sources(engine, false);
        TModule *panel = engine.AddModel(c.Type, 0x40, c.Build);
        const TRawMemory raw(image.begin(), image.end());
        panel->Memory().RestoreImages(raw, raw);
        panel->LoadFromMemory();
        ASSERT_EQ(dynamic_cast<IRemoteSensors &>(*panel).GetRemoteSensors().Kept().GetCount(), 1);

        TScriptedUiServices ui;
        std::vector<QString> numbers;
        int screensaver = -1;
        RunEditor(panel, [&](TConfigForm &form) {
            auto *remote = form.findChild<TRemoteSensorFrame *>();
            auto *analog = form.findChild<TRemoteAnalogSensorFrame *>();
            auto *counters = form.findChild<TEnergyCountersFrame *>();
            ASSERT_TRUE(remote && analog && counters);
            const auto numberOf = [](TRemoteSensorPart &part, const TChannel *sensor) {
                for (size_t row = 0; row < part.Rows().size(); ++row)
                    if (part.Rows()[row].Sensor == sensor)
                        return part.Model()->index(static_cast<int>(row), 0).data().toString();
                return QStringLiteral("no row");
            };
            numbers.push_back(numberOf(*remote, sources.A->GetSensor()));
            numbers.push_back(numberOf(*analog, sources.AnalogA->AnalogInputs().GetItem(0)));
            for (size_t row = 0; row < counters->Rows().size(); ++row)
                if (counters->Rows()[row].Channel == sources.CounterA->Button(0))
                    numbers.push_back(counters->VTGetText(static_cast<int>(row), 0));
            screensaver = SelectedScreensaver(form);
        });
        EXPECT_EQ(numbers, (std::vector<QString>{"2", "2", "2"}));
        EXPECT_EQ(screensaver, aPage);
        const Bytes after = ImageOf(*panel);
        EXPECT_TRUE(after == image) << Differences(image, after);

        // B shown in the editor: the list goes out whole, X's record first.
        RunEditor(panel, [&](TConfigForm &form) {
            auto *remote = form.findChild<TRemoteSensorFrame *>();
            ASSERT_NE(remote, nullptr);
            remote->Tree->clearSelection();
            for (size_t row = 0; row < remote->Rows().size(); ++row)
                if (remote->Rows()[row].Sensor == sources.B->GetSensor())
                    remote->Tree->selectionModel()->select(remote->Model()->index(static_cast<int>(row), 0),
                                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            remote->ShowSelected();
        });
        const Bytes edited = ImageOf(*panel);
        std::string listed;
        for (int i = 0; i < 4; ++i)
            listed += kit::HexText({edited[static_cast<size_t>(c.RemoteAddress + i * c.RecordSize)]}) + " ";
        EXPECT_EQ(listed, "23 21 22 FF ");
    }
}

// The panel of Case read from its list image, in Engine.
TModule *ReadListPanel(kit::TKitEngine &engine, const ListPanelCase &c)
{
    const int page = c.Type == XEG4D ? int(elpClock) : int(scrsvrpClock);
    const Bytes image = ListImage(c, page);
    TModule *panel = engine.AddModel(c.Type, 0x40, c.Build);
    const TRawMemory raw(image.begin(), image.end());
    panel->Memory().RestoreImages(raw, raw);
    panel->LoadFromMemory();
    return panel;
}

// The modules of the kept records, joining the project after the read.
struct JoinedSources
{
    explicit JoinedSources(kit::TKitEngine &engine)
        : X(dynamic_cast<TXTM1 *>(engine.AddModel(XTM1, 0x23))),
          CounterX(dynamic_cast<TXDI7 *>(engine.AddModel(XDI7, 0x31))),
          AnalogX(dynamic_cast<TXAI4 *>(engine.AddModel(XAI4, 0x61)))
    {
        CounterX->Button(0)->GetPowerSettings()->Pulses = 100;
    }

    TXTM1 *X;
    TXDI7 *CounterX;
    TXAI4 *AnalogX;
};

// In the panel's editor, the user shows the joined modules' sensor,
// analog input and counter in their lists.
void ShowJoinedSources(TModule *panel, const JoinedSources &joined)
{
    RunEditor(panel, [&](TConfigForm &form) {
        auto *remote = form.findChild<TRemoteSensorFrame *>();
        auto *analog = form.findChild<TRemoteAnalogSensorFrame *>();
        auto *counters = form.findChild<TEnergyCountersFrame *>();
        ASSERT_TRUE(remote && analog && counters);
        SelectRowsWhere(*remote, remote->Tree, [&](const auto &row) { return row.Sensor == joined.X->GetSensor(); });
        remote->ShowSelected();
        SelectRowsWhere(*analog, analog->Tree, [&](const auto &row) {
            return row.Sensor == joined.AnalogX->AnalogInputs().GetItem(0);
        });
        analog->ShowSelected();
        SelectRowsWhere(*counters, counters->VTC,
                        [&](const auto &row) { return row.Channel == joined.CounterX->Button(0); });
        counters->actShow->trigger();
    });
}

// The modules of the kept records join the project and the user shows
// their sensors and counter in the editor: each list names them once, and
// the panel counts what it lists, as a panel that listed A and X from the
// start does.
TEST(PanelEditorsKeepBytes, ListRecordsShownAgainAreWrittenOnce)
{
    for (const ListPanelCase &c : ListPanelCases) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.Type));
        kit::TKitEngine engine;
        ListSources sources(engine, false);
        TModule *panel = ReadListPanel(engine, c);
        ASSERT_EQ(dynamic_cast<IEnergyCounters &>(*panel).GetEnergyCounters().Kept().GetCount(), 1);
        const JoinedSources joined(engine);
        TXDI7 *counterX = joined.CounterX;

        TScriptedUiServices ui;
        ShowJoinedSources(panel, joined);
        EXPECT_TRUE(ui.Questions().empty());
        const Bytes edited = ImageOf(*panel);
        EXPECT_EQ(Listed(edited, c.RemoteAddress, c.RecordSize), "21 23 FF ");
        EXPECT_EQ(Listed(edited, c.AnalogAddress, c.RecordSize), "71 61 FF ");
        EXPECT_EQ(Listed(edited, c.CounterAddress, c.Type == XEG4D ? 20 : 18),
                  kit::HexText({sources.CounterA->Button(0)->GetAddress()}) + " "
                      + kit::HexText({counterX->Button(0)->GetAddress()}) + " FF ");

        kit::TKitEngine reference;
        ListSources referenceSources(reference, true);
        TModule *expected = reference.AddModel(c.Type, 0x40, c.Build);
        dynamic_cast<IRemoteSensors &>(*expected).GetRemoteSensors().Add(referenceSources.A->GetSensor(), true);
        dynamic_cast<IRemoteSensors &>(*expected).GetRemoteSensors().Add(referenceSources.X->GetSensor(), false);
        TEnergyCounters &counters = dynamic_cast<IEnergyCounters &>(*expected).GetEnergyCounters();
        counters.Add(referenceSources.CounterA->Button(0));
        counters.Add(referenceSources.CounterX->Button(0));
        TRemoteSensors &analog = dynamic_cast<IRemoteAnalogSensors &>(*expected).GetRemoteAnalogSensors();
        analog.Add(referenceSources.AnalogA->AnalogInputs().GetItem(0), true);
        analog.Add(referenceSources.AnalogX->AnalogInputs().GetItem(0), false);
        expected->SaveToMemory();
        for (int at : c.CountBytes)
            EXPECT_EQ(kit::HexText({edited[static_cast<size_t>(at)]}), kit::HexText({expected->Memory().GetByte(at)}))
                << "byte " << at;
    }
}

// The same with every list full: the record kept for X makes the room X's
// entry takes, where any other sensor or counter is refused.
TEST(PanelEditorsKeepBytes, AFullListShowsTheSensorOfItsKeptRecord)
{
    for (const ListPanelCase &c : ListPanelCases) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.Type));
        kit::TKitEngine engine;
        ListSources sources(engine, false);
        TModule *panel = ReadListPanel(engine, c);
        TRemoteSensors &remoteList = dynamic_cast<IRemoteSensors &>(*panel).GetRemoteSensors();
        TRemoteSensors &analogList = dynamic_cast<IRemoteAnalogSensors &>(*panel).GetRemoteAnalogSensors();
        TEnergyCounters &counterList = dynamic_cast<IEnergyCounters &>(*panel).GetEnergyCounters();
        for (std::uint8_t address = 0x80; remoteList.GetRoom() > 0; ++address)
            remoteList.Add(dynamic_cast<TXTM1 &>(*engine.AddModel(XTM1, address)).GetSensor(), true);
        for (int input = 1; analogList.GetRoom() > 0; ++input)
            analogList.Add(sources.AnalogA->AnalogInputs().GetItem(input), true);
        for (std::uint8_t address = 0xA0; counterList.GetRoom() > 0; address += 8)
            counterList.Add(dynamic_cast<TXDI7 &>(*engine.AddModel(XDI7, address)).Button(0));
        panel->SaveToMemory();
        const JoinedSources joined(engine);
        TXTM1 *x = joined.X;
        TXDI7 *counterX = joined.CounterX;
        TXAI4 *analogX = joined.AnalogX;

        TScriptedUiServices ui;
        ShowJoinedSources(panel, joined);
        EXPECT_TRUE(ui.MessageTexts().isEmpty()) << ui.MessageTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(remoteList.ContainsSensor(x->GetSensor()));
        EXPECT_TRUE(analogList.ContainsSensor(analogX->AnalogInputs().GetItem(0)));
        EXPECT_GE(counterList.IndexOf(counterX->Button(0)), 0);
        const Bytes edited = ImageOf(*panel);
        const auto times = [&edited, &c](int address, int count, std::uint8_t first) {
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += edited[static_cast<size_t>(address + i * c.RecordSize)] == first ? 1 : 0;
            return found;
        };
        EXPECT_EQ(times(c.RemoteAddress, remoteList.GetMaxCount(), 0x23), 1);
        EXPECT_EQ(times(c.AnalogAddress, analogList.GetMaxCount(), 0x61), 1);
        EXPECT_EQ(times(c.CounterAddress, counterList.GetMaxCount(), counterX->Button(0)->GetAddress()), 1);
    }
}

} // namespace
} // namespace panel_editors_keep_bytes_test
