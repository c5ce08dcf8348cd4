// The configuration-form framework over a kit model: which parts a form
// collects and in what order every pass walks them, the two ways out and
// what they save, refusals and failures, the advanced box, the first pages,
// the idle pass, and other modules an editor changed.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "editors/HintImageFrame.h"
#include "editors/ProgramsHeadForm.h"
#include "ModelKit.h"

#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "core/Capabilities.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace config_form_test {
namespace {

namespace {

using kit::Bytes;

// The offsets where two images differ.
std::vector<int> Differences(const Bytes &before, const Bytes &after)
{
    std::vector<int> offsets;
    for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
        if (before[i] != after[i])
            offsets.push_back(static_cast<int>(i));
    return offsets;
}

// The byte of button 2's response time in a first-generation button image.
constexpr int Button = 2;
constexpr int ResponseTimeByte = Button * TXBT::BlockSize + TXBT::ButtonCaptionSize;

class ConfigFormTest : public ::testing::Test
{
protected:
    ConfigFormTest()
    {
        store.Start();
        buttons = engine.AddModel(XBT8, 0x21);
        buttons->SaveToMemory();
        engine.ClearSent();
        EngineLinks = buttons->Links().GetCount();
    }

    Bytes Image() const { return buttons->Memory().GetMemory(); }
    // A second-generation button module: the programs holder needs programs.
    TModule *WithPrograms()
    {
        if (!withPrograms)
            withPrograms = engine.AddModel(XBT8B, 0x28);
        return withPrograms;
    }
    TModule *withPrograms = nullptr;

    // The engine keeps a link of its own on every module.
    int EngineLinks = 0;

    // A form with the response-time part on one sheet and recording parts
    // on it as well: Before before the edit in the part list, After after
    // it. Parts are collected last-created first, so they are created in
    // the reverse order.
    std::unique_ptr<TPartsForm> EditForm(const std::vector<std::string> &before = {},
                                         const std::vector<std::string> &after = {})
    {
        return std::make_unique<TPartsForm>(nullptr, buttons, log, [&](TPartsForm &form, TCallLog &) {
            QWidget *sheet = form.Sheet("tsButtons", QStringLiteral("Boutons"));
            for (auto it = after.rbegin(); it != after.rend(); ++it)
                form.Part(sheet, *it);
            form.Own(new TResponseTimePart(sheet, Button));
            for (auto it = before.rbegin(); it != before.rend(); ++it)
                form.Part(sheet, *it);
        });
    }

    static void Show(QDialog &form)
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // Types Value into the response-time field.
    static void Type(TPartsForm &form, int value)
    {
        auto *edit = Child<QSpinBox>(form, "seResponseTime");
        ASSERT_TRUE(edit);
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(value));
        ASSERT_EQ(edit->value(), value);
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    TModule *buttons = nullptr;
    TCallLog log;
};

// Parts on two sheets, one inside another part, two entered by the
// constructor itself with their module (one of them a blind tab), one
// created by the tab routine at run time with a part inside; a marked part
// with a later part on its sheet, and a marked part holding a nested one. Every pass walks the collected parts in
// one order; the marked sheets are gone and no entry points into them.
TEST_F(ConfigFormTest, PartsAreCollectedOnceAndEveryPassWalksThemInListOrder)
{
    QPointer<TRecordingPart> marked, afterMarked, markedHolder, nestedInMarked;
    auto form = std::make_unique<TPartsForm>(nullptr, buttons, log, [&](TPartsForm &f, TCallLog &l) {
        QWidget *a = f.Sheet("tsA", QStringLiteral("A"));
        QWidget *b = f.Sheet("tsB", QStringLiteral("B"));
        QWidget *c = f.Sheet("tsC", QStringLiteral("C"));
        QWidget *d = f.Sheet("tsD", QStringLiteral("D"));
        f.Part(a, "A1");
        TRecordingPart *holder = f.Part(a, "A2");
        holder->Own(new TRecordingPart(holder, l, "A2n"));
        f.Part(b, "B1");
        TRecordingPart *entered = f.Part(b, "K");
        entered->SetModule(f.Module());
        f.Parts().Add(b, entered);
        marked = f.Part(c, "Cm");
        marked->MarkForDestroy();
        afterMarked = f.Part(c, "Ca");
        markedHolder = f.Part(d, "Dm");
        markedHolder->MarkForDestroy();
        nestedInMarked = markedHolder->Own(new TRecordingPart(markedHolder, l, "Dn"));
        auto blind = AddEditorTab(f.pages, QStringLiteral("E"), QString(),
                                  [&l](QWidget *sheet) { return new TRecordingPart(sheet, l, "E"); });
        blind.Sheet->setObjectName(QStringLiteral("tsE"));
        blind.Editor->SetModule(f.Module());
        f.Parts().Add(blind.Sheet, blind.Editor);
        auto runtime = AddEditorTab(f.pages, QString(), QStringLiteral("Run-time"),
                                    [&l](QWidget *sheet) { return new TRecordingPart(sheet, l, "R"); });
        runtime.Editor->setObjectName(QStringLiteral("R"));
        runtime.Editor->Own(new TRecordingPart(runtime.Editor, l, "Rn"));
    });
    ASSERT_TRUE(form->FormCreate());

    struct TRow
    {
        const char *Part;
        const char *Control; // object name of the entry's control
        bool HasModule;      // given by the form (or, for E, by the constructor)
    };
    const TRow rows[] = {
        {"K", "tsB", true},     // entered by the constructor: the form's own part
        {"E", "tsE", true},     // and the page control's, each once
        {"B1", "tsB", true},    // the form's components from the last to the first
        {"A2n", "A2", false},   // a nested part before its holder, owned by it
        {"A2", "tsA", true},
        {"A1", "tsA", true},
        {"Rn", "R", false},     // nested twice below the page control
        {"R", "pcMain", false}, // below the page control, which owns it
    };
    const TConfigFormParts &parts = form->Parts();
    ASSERT_EQ(parts.Count(), static_cast<int>(std::size(rows)));
    std::vector<std::string> loads, notifies, validations, saves, destroys;
    for (int i = 0; i < parts.Count(); ++i) {
        const TRow &row = rows[i];
        SCOPED_TRACE(row.Part);
        const TConfigTab &entry = parts.Items(i);
        ASSERT_TRUE(entry.Part);
        auto *part = dynamic_cast<TRecordingPart *>(entry.Part.data());
        ASSERT_TRUE(part);
        EXPECT_EQ(part->Tag, row.Part);
        ASSERT_TRUE(entry.Control);
        EXPECT_EQ(entry.Control->objectName().toStdString(), row.Control);
        EXPECT_EQ(part->Module(), row.HasModule ? buttons : nullptr);
        loads.push_back(std::string("load:") + row.Part);
        notifies.push_back(std::string("notify:") + row.Part);
        validations.push_back(std::string("valid:") + row.Part);
        saves.push_back(std::string("save:") + row.Part);
        destroys.push_back(std::string("destroy:") + row.Part);
    }
    for (auto *list : {&loads, &notifies, &validations, &saves})
        list->push_back(list->front().substr(0, list->front().find(':')) + ":form");

    // The parts the form gave the module, in the order it visited them:
    // Ca before the sheet it shares with Cm went, the nested ones never.
    EXPECT_EQ(log.Of("assigned"), (std::vector<std::string>{"assigned:K", "assigned:E", "assigned:Ca", "assigned:B1",
                                                            "assigned:A2", "assigned:A1"}));
    EXPECT_EQ(log.Of("load"), loads);
    EXPECT_EQ(log.Of("notify"), notifies);
    EXPECT_EQ(form->Senders, std::vector<TChangeSender>{form.get()}) << "the load's notification comes from the form";

    // The marked parts went with their sheets, and with them every part on
    // those sheets.
    EXPECT_TRUE(marked.isNull() && afterMarked.isNull() && markedHolder.isNull() && nestedInMarked.isNull());
    QStringList tabs;
    for (int i = 0; i < form->pages->count(); ++i)
        tabs << form->pages->tabText(i);
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("E"), QStringLiteral("Run-time")}));

    // "Fe&rmer": validation, then saving, in list order, then the form.
    ASSERT_NO_FATAL_FAILURE(Show(*form));
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(log.Of("valid"), validations);
    EXPECT_EQ(log.Of("save"), saves);
    EXPECT_TRUE(log.Of("destroy").empty());
    form.reset();
    EXPECT_EQ(log.Of("destroy"), destroys);
    EXPECT_EQ(buttons->Links().GetCount(), EngineLinks) << "the module link went with the form";
}

// A form without parts loads, notifies and saves only itself.
TEST_F(ConfigFormTest, AFormWithoutPartsLoadsAndSavesItself)
{
    TPartsForm form(nullptr, buttons, log);
    ASSERT_TRUE(form.FormCreate());
    EXPECT_EQ(form.Parts().Count(), 0);
    EXPECT_TRUE(form.chkShowAdvanced->isHidden());
    ASSERT_TRUE(form.CloseWith(mrOk));
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"load:form", "notify:form", "valid:form", "save:form"}));
    EXPECT_EQ(form.result(), mrOk);
}

// An edit closed by "Fe&rmer" or the close box changes exactly its byte of
// the image; only the result differs. Escape closes nothing.
TEST_F(ConfigFormTest, BothWaysOutSaveTheEditIntoItsByteOfTheImage)
{
    struct TCase
    {
        const char *Way;
        int Result;
    };
    const TCase cases[] = {{"Fe&rmer", mrOk}, {"close box", mrCancel}};
    int value = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Way);
        const Bytes before = Image();
        auto form = EditForm();
        ASSERT_TRUE(form->FormCreate());
        EXPECT_EQ(form->windowTitle(), buttons->GetFullCaption() + QStringLiteral(" - Paramètres de configuration"));
        EXPECT_EQ(form->btnOK->text(), QStringLiteral("Fe&rmer"));
        EXPECT_EQ(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint), Qt::WindowFlags());
        ASSERT_NO_FATAL_FAILURE(Show(*form));
        ++value;
        ASSERT_NO_FATAL_FAILURE(Type(*form, value));

        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible()) << "Escape does nothing";
        EXPECT_EQ(Image(), before);

        if (c.Result == mrOk)
            QTest::mouseClick(form->btnOK, Qt::LeftButton);
        else
            EXPECT_TRUE(form->close());
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->result(), c.Result);
        const Bytes after = Image();
        EXPECT_EQ(Differences(before, after), std::vector<int>{ResponseTimeByte});
        EXPECT_EQ(after.at(ResponseTimeByte), FormatResponseTimeForType(XBT8, static_cast<std::uint8_t>(value)));
        // Opening asked for the module's status; closing sends nothing.
        EXPECT_TRUE(kit::FramesAre(engine.Sent(), {{0xFB, 0x21, "FA FF"}}));
        engine.ClearSent();
    }
}

// The editor's own class through the registry: the chooser shows it
// modally and passes both results on.
class TEditForm : public TPartsForm
{
public:
    static inline TCallLog *Log = nullptr;
    static inline std::function<void(TPartsForm &, TCallLog &)> Build;

    TEditForm(QWidget *owner, TModule *module) : TPartsForm(owner, module, *Log, Build) {}
};

TEST_F(ConfigFormTest, TheChooserPassesBothResultsOn)
{
    TEditForm::Log = &log;
    TEditForm::Build = [](TPartsForm &form, TCallLog &) {
        form.Own(new TResponseTimePart(form.Sheet("tsButtons", QStringLiteral("Boutons")), Button));
    };
    TConfigFormRegistry registry;
    RegisterConfigForm<TEditForm>(registry, "TConfigFormXBT");
    QWidget owner;
    for (const int result : {int(mrOk), int(mrCancel)}) {
        SCOPED_TRACE(result);
        const Bytes before = Image();
        int shown = 0;
        TShownWatcher<TConfigForm> watcher([&](TConfigForm &form) {
            ++shown;
            EXPECT_EQ(form.parentWidget(), &owner);
            QTimer::singleShot(0, &form, [&form, result] {
                auto *edit = form.findChild<QSpinBox *>(QStringLiteral("seResponseTime"));
                edit->setValue(edit->value() + 1);
                if (result == mrOk)
                    form.btnOK->click();
                else
                    form.close();
            });
        });
        EXPECT_EQ(CreateConfigForm(&owner, buttons, registry), result);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(Differences(before, Image()), std::vector<int>{ResponseTimeByte});
    }
}

// The first part in list order refuses: nobody else is asked, nothing is
// saved, the form stays open.
TEST_F(ConfigFormTest, AFirstPartThatRefusesStopsTheRest)
{
    const Bytes before = Image();
    auto form = EditForm({"first"}, {"last"});
    ASSERT_TRUE(form->FormCreate());
    ASSERT_NO_FATAL_FAILURE(Show(*form));
    ASSERT_NO_FATAL_FAILURE(Type(*form, 2));
    auto *first = form->findChild<TRecordingPart *>(QStringLiteral("first"));
    ASSERT_TRUE(first);
    first->Valid = false;
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_TRUE(form->close() == false);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(log.Of("valid"), (std::vector<std::string>{"valid:first", "valid:first"}));
    EXPECT_TRUE(log.Of("save").empty());
    EXPECT_EQ(Image(), before);

    // The form's own CanClose is asked only once every part agrees.
    first->Valid = true;
    form->Closable = false;
    log.Lines.clear();
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(log.Of("valid"), (std::vector<std::string>{"valid:first", "valid:last", "valid:form"}));
    EXPECT_TRUE(log.Of("save").empty());
    EXPECT_EQ(Image(), before);
}

// A raise while saving is shown, and the form stays open with its edits; a
// later close that saves goes through.
TEST_F(ConfigFormTest, ARaiseWhileSavingKeepsTheFormOpen)
{
    const Bytes before = Image();
    auto form = EditForm({}, {"saver"});
    ASSERT_TRUE(form->FormCreate());
    ASSERT_NO_FATAL_FAILURE(Show(*form));
    ASSERT_NO_FATAL_FAILURE(Type(*form, 3));
    auto *saver = form->findChild<TRecordingPart *>(QStringLiteral("saver"));
    ASSERT_TRUE(saver);
    saver->RaiseInSave = true;
    ui.Acknowledge(QStringLiteral("Enregistrement impossible"));
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(form->result(), mrOk);
    EXPECT_EQ(Image(), before) << "the image is not encoded from a half save";
    ui.Acknowledge(QStringLiteral("Enregistrement impossible"));
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());

    saver->RaiseInSave = false;
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Differences(before, Image()), std::vector<int>{ResponseTimeByte});
}

// A part that refuses the module, or a load that raises: the error is
// shown, the chooser gets no form, nothing is shown and nothing saved.
TEST_F(ConfigFormTest, AFailedSetUpShowsNothingAndSavesNothing)
{
    struct TCase
    {
        const char *Failure;
        bool Assigned;
        const char *Message;
    };
    const TCase cases[] = {
        {"ModuleAssigned", true, "Ce module ne convient pas à refusing"},
        {"LoadFromModule", false, "Lecture impossible"},
    };
    TConfigFormRegistry registry;
    RegisterConfigForm<TEditForm>(registry, "TConfigFormXBT");
    TEditForm::Log = &log;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Failure);
        log.Lines.clear();
        TEditForm::Build = [&c](TPartsForm &form, TCallLog &) {
            QWidget *sheet = form.Sheet("tsButtons", QStringLiteral("Boutons"));
            TRecordingPart *part = form.Part(sheet, "refusing");
            part->RaiseInAssigned = c.Assigned;
            part->RaiseInLoad = !c.Assigned;
            form.Own(new TResponseTimePart(sheet, Button));
        };
        const Bytes before = Image();
        int shown = 0;
        TShownWatcher<QDialog> watcher([&shown](QDialog &dialog) {
            ++shown;
            QTimer::singleShot(0, &dialog, [&dialog] { dialog.done(-1); });
        });
        ui.Acknowledge(QString::fromUtf8(c.Message));
        EXPECT_EQ(CreateConfigForm(nullptr, buttons, registry), mrCancel);
        EXPECT_EQ(shown, 0);
        EXPECT_TRUE(log.Of("save").empty());
        EXPECT_EQ(Image(), before);
        EXPECT_EQ(buttons->Links().GetCount(), EngineLinks);
    }
    // A part that wants another kind of module.
    TEditForm::Build = [](TPartsForm &form, TCallLog &) {
        form.Own(new TResponseTimePart(form.Sheet("tsButtons", QStringLiteral("Boutons")), Button));
    };
    TModule *relays = engine.AddModel(XRL4, 0x30);
    ui.Acknowledge(QStringLiteral("Pas un module à boutons"));
    TEditForm form(nullptr, relays);
    EXPECT_FALSE(form.FormCreate());
}

// Without advanced features the box is hidden. With the programs holder it
// shows, starts from AdvancedUser, and ticking it toggles the "Advanced" tab
// and runs ApplyAdvancedMode, without writing the setting.
TEST_F(ConfigFormTest, TheAdvancedBoxFollowsTheSettingAndTogglesTheAdvancedTab)
{
    {
        TPartsForm plain(nullptr, buttons, log);
        ASSERT_TRUE(plain.FormCreate());
        EXPECT_TRUE(plain.chkShowAdvanced->isHidden());
        EXPECT_EQ(plain.FindProgramsHeadForm(), nullptr);
        EXPECT_EQ(plain.AdvancedApplied, 1) << "applied once, whether or not there is anything to apply";
    }
    {
        TPartsForm own(nullptr, buttons, log);
        own.Advanced = true;
        ASSERT_TRUE(own.FormCreate());
        EXPECT_FALSE(own.chkShowAdvanced->isHidden()) << "a form with advanced controls of its own";
        EXPECT_EQ(own.chkShowAdvanced->text(), QStringLiteral("Afficher fonctions avancées"));
    }
    for (const bool advancedUser : {false, true}) {
        SCOPED_TRACE(advancedUser);
        ApplicationSettings->WriteBool(QStringLiteral("AdvancedUser"), advancedUser);
        TProgramsHeadForm *holder = nullptr;
        TPartsForm form(nullptr, buttons, log, [&holder, this](TPartsForm &f, TCallLog &) {
            f.Sheet("tsGeneral", QStringLiteral("Général"));
            holder = new TProgramsHeadForm(f.pages, WithPrograms());
        });
        ASSERT_TRUE(form.FormCreate());
        EXPECT_EQ(form.FindProgramsHeadForm(), holder);
        ASSERT_NO_FATAL_FAILURE(Show(form));
        QTabWidget *inner = holder->ProgramsPages();
        const int advancedTab = inner->indexOf(holder->AdvancedSheet());
        ASSERT_GE(advancedTab, 0);
        EXPECT_EQ(inner->tabText(advancedTab), QStringLiteral("Advanced"));
        EXPECT_TRUE(form.chkShowAdvanced->isVisible());
        EXPECT_EQ(form.chkShowAdvanced->isChecked(), advancedUser);
        EXPECT_EQ(inner->isTabVisible(advancedTab), advancedUser);
        EXPECT_EQ(form.AdvancedApplied, 1);

        QTest::mouseClick(form.chkShowAdvanced, Qt::LeftButton);
        EXPECT_EQ(inner->isTabVisible(advancedTab), !advancedUser);
        EXPECT_EQ(form.AdvancedApplied, 2);
        QTest::mouseClick(form.chkShowAdvanced, Qt::LeftButton);
        EXPECT_EQ(inner->isTabVisible(advancedTab), advancedUser);
        EXPECT_EQ(form.AdvancedApplied, 3);
        EXPECT_EQ(ApplicationSettings->GetAdvancedUser(), advancedUser) << "the box does not write the setting";
        form.CloseWith(mrOk);
    }
}

// Each page control the form owns opens on its first page, and so does each
// one it owns in turn.
TEST_F(ConfigFormTest, TheFirstPagesShowOnShow)
{
    QTabWidget *nested = nullptr;
    TPartsForm form(nullptr, buttons, log, [&nested](TPartsForm &f, TCallLog &) {
        f.Sheet("tsOne", QStringLiteral("Un"));
        QWidget *two = f.Sheet("tsTwo", QStringLiteral("Deux"));
        nested = Own(f.pages, new QTabWidget(two));
        nested->addTab(new QWidget, QStringLiteral("a"));
        nested->addTab(new QWidget, QStringLiteral("b"));
    });
    ASSERT_TRUE(form.FormCreate());
    form.pages->setCurrentIndex(1);
    nested->setCurrentIndex(1);
    ASSERT_NO_FATAL_FAILURE(Show(form));
    EXPECT_EQ(form.pages->currentIndex(), 0);
    EXPECT_EQ(nested->currentIndex(), 0);
    form.CloseWith(mrOk);
}

// The idle pass runs once for a burst of notifications or input, the form's
// first and then every part's.
TEST_F(ConfigFormTest, IdleUpdatesAreCoalescedAndArmedByInputAndNotifications)
{
    auto form = EditForm({"first"});
    ASSERT_TRUE(form->FormCreate());
    ASSERT_NO_FATAL_FAILURE(Show(*form));
    auto *first = form->findChild<TRecordingPart *>(QStringLiteral("first"));
    ASSERT_TRUE(first);
    QTest::qWait(20);
    EXPECT_EQ(form->FormUpdates, 1) << "the load and the show make one pass";
    EXPECT_EQ(first->Updates, 1);

    for (int i = 0; i < 3; ++i)
        buttons->DoChange();
    EXPECT_EQ(first->Senders.size(), 4u);
    EXPECT_EQ(first->Senders.back(), buttons);
    QTest::qWait(20);
    EXPECT_EQ(form->FormUpdates, 2);
    EXPECT_EQ(first->Updates, 2);

    QTest::keyClick(form->findChild<QSpinBox *>(QStringLiteral("seResponseTime")), Qt::Key_Up);
    QTest::qWait(20);
    EXPECT_EQ(form->FormUpdates, 3);
    QTest::qWait(20);
    EXPECT_EQ(form->FormUpdates, 3) << "nothing runs without a cause";
    form->CloseWith(mrOk);
}

// An editor that changed another module marks it: closing encodes it after
// the form's own module. A module outside a project has no project.
TEST_F(ConfigFormTest, OtherModulesAnEditorChangedAreEncodedOnClose)
{
    TModule *other = engine.AddModel(XBT8, 0x22);
    other->SaveToMemory();
    const Bytes otherBefore = other->Memory().GetMemory();
    for (const bool mark : {false, true}) {
        SCOPED_TRACE(mark);
        auto form = EditForm({"copier"});
        ASSERT_TRUE(form->FormCreate());
        EXPECT_EQ(form->Project(), nullptr);
        auto *copier = form->findChild<TRecordingPart *>(QStringLiteral("copier"));
        TConfigForm *raw = form.get();
        copier->OnSave = [other, raw, mark] {
            dynamic_cast<TXBT &>(*other).Button(Button)->SetResponseTime(2);
            if (mark) {
                raw->MarkModuleChanged(other);
                raw->MarkModuleChanged(other);
            }
        };
        ASSERT_TRUE(form->CloseWith(mrOk));
        const Bytes otherAfter = other->Memory().GetMemory();
        if (mark) {
            EXPECT_EQ(Differences(otherBefore, otherAfter), std::vector<int>{ResponseTimeByte});
        } else {
            EXPECT_EQ(otherAfter, otherBefore) << "an unmarked module keeps its image";
        }
    }
}

// The look of a form with tabs, a part, a marker, the programs holder and
// the advanced box, as a person sees it (xvfb-run with TARNWELL_SCREENSHOTS
// set).
TEST_F(ConfigFormTest, Screenshot)
{
    ApplicationSettings->WriteBool(QStringLiteral("AdvancedUser"), true);
    auto form = EditForm({"Noms"}, {"Temps"});
    QWidget *sheet = form->findChild<QWidget *>(QStringLiteral("tsButtons"));
    sheet->layout()->addWidget(new THintImageFrame(sheet, QStringLiteral("hint_response_time")));
    auto *holder = new TProgramsHeadForm(form->pages, WithPrograms());
    ASSERT_TRUE(form->FormCreate());
    form->resize(420, 260);
    ASSERT_NO_FATAL_FAILURE(Show(*form));
    QTest::qWait(100);
    SaveScreenshot(*form, "config-form");
    form->pages->setCurrentWidget(holder->ProgramsSheet());
    QTest::qWait(100);
    SaveScreenshot(*form, "config-form-programs");
    form->CloseWith(mrOk);
}

} // namespace

} // namespace
} // namespace config_form_test
