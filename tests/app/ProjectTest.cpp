#include "TestMain.h"
#include "ProjectTesting.h"

#include "bus/BusWrapper.h"
#include "bus/FakeBus.h"
#include "core/ModuleFileData.h"
#include "models/ModelClasses.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

namespace project_test {
namespace {

// One change to a project that has just been saved and opened, and whether IsModified should
// notice it.
struct TModification
{
    const char *name;
    std::function<void(TProject &)> change;
    bool modified;
    friend void PrintTo(const TModification &c, std::ostream *os) { *os << c.name; }
};

class ProjectModifiedTest : public ProjectTest, public ::testing::WithParamInterface<TModification>
{
};

TEST_P(ProjectModifiedTest, ComparesWithTheSavedCopy)
{
    TProject project;
    // Leaves the project open and equal to its saved copy; the case named Nothing checks just
    // that, so that the other cases can put the difference down to their own change.
    OpenSavedFixture(project, QStringLiteral("m.tnp"));
    GetParam().change(project);
    EXPECT_EQ(project.IsModified(), GetParam().modified);
}

namespace {

// The cases use the result without a check, so each address in the table must belong to a module
// of the fixture.
TModule *At(TProject &p, std::uint8_t address) { return p.Modules().FindByAddress(address); }

// The cast gives null when the module at that address is of another type, so address and type in a
// case have to agree with the fixture.
template <typename T>
T *Typed(TProject &p, std::uint8_t address)
{
    return dynamic_cast<T *>(At(p, address));
}

// Each entry makes one small change, so that a field left out of the comparison fails under its
// own name. Memory and snapshot are compared separately. UnusedAddressSlot is the one real change
// that must not count: it writes to slot 3 of module 10, which the comparison ignores. A new field
// that is saved with the project needs an entry here.
const TModification Modifications[] = {
    {"Nothing", [](TProject &) {}, false},
    {"SerialZeroMainAddress", [](TProject &p) { At(p, 0x30)->Addresses().SetAddress(0, 0x33); }, true},
    {"SerialSetSubAddress", [](TProject &p) { At(p, 0x21)->Addresses().SetAddress(1, 0x23); }, true},
    {"UnusedAddressSlot", [](TProject &p) { At(p, 0x10)->Addresses().GetInfo(3).Address = 0x44; }, false},
    {"Caption", [](TProject &p) { At(p, 0x10)->SetCaption(QStringLiteral("salon")); }, true},
    {"ModuleLayer", [](TProject &p) { At(p, 0x10)->SetLayer(0); }, true},
    {"Build", [](TProject &p) { At(p, 0x10)->SetBuild(0x0103); }, true},
    {"Terminator", [](TProject &p) { At(p, 0x10)->SetTerminator(false); }, true},
    {"MemoryByte", [](TProject &p) { At(p, 0x10)->Memory().SetByte(3, 0x99); }, true},
    {"SnapshotByte", [](TProject &p) { At(p, 0x10)->Memory().SetSnapshotByte(3, 0x99); }, true},
    {"Serial", [](TProject &p) { At(p, 0x10)->SetSerial(0x4321); }, true},
    {"Remark", [](TProject &p) { At(p, 0x10)->SetRemark(QStringLiteral("autre")); }, true},
    {"WriteProtection", [](TProject &p) { At(p, 0x10)->SetWriteProtected(false); }, true},
    {"OledText", [](TProject &p) { Typed<TStandInGlass>(p, 0x21)->Pages[4].Texts[2] = QStringLiteral("x"); }, true},
    {"OledIcon", [](TProject &p) { Typed<TStandInGlass>(p, 0x21)->Pages[0].Icons[1].setPixel(0, 0, 0); }, true},
    {"PaletteRemark", [](TProject &p) { Typed<TStandInEdgeLit>(p, 0x30)->Remarks[7] = QStringLiteral("x"); }, true},
    {"EdgeLitLine", [](TProject &p) { Typed<TStandInEdgeLitOled>(p, 0x31)->Pages[2].Lines[0].Texts[0] = QStringLiteral("x"); }, true},
    {"CalibrationWord", [](TProject &p) { Typed<TStandInAnalog>(p, 0x40)->SetCalibrationWord(2, 2, 7); }, true},
    {"TouchPrintRevision", [](TProject &p) { Typed<TStandInTouch>(p, 0x50)->Revision = 4; }, true},
    {"ModuleAdded", [](TProject &p) { ProjectTest::AddModule(p, XRL4, "12", 0x777); }, true},
    {"ModuleRemoved", [](TProject &p) { p.Modules().Remove(At(p, 0x60)); }, true},
    {"LayerRenamed", [](TProject &p) { p.Layers().GetItem(0)->SetName(QStringLiteral("Rez-de-chaussée")); }, true},
    {"LayerHidden", [](TProject &p) { p.Layers().GetItem(0)->SetVisible(false); }, true},
    {"LayerAdded", [](TProject &p) { p.Layers().Add(QStringLiteral("Grenier")); }, true},
    {"LayersReordered",
     [](TProject &p) {
         // The first name is kept aside because the next line overwrites it. Exchanging names
         // leaves the number of layers and the set of names the same, so only a comparison by
         // position can see it.
         const QString first = p.Layers().GetItem(0)->GetName();
         p.Layers().GetItem(0)->SetName(p.Layers().GetItem(1)->GetName());
         p.Layers().GetItem(1)->SetName(first);
     },
     true},
    {"Name", [](TProject &p) { p.SetName(QStringLiteral("maison")); }, true},
    {"Comments", [](TProject &p) { p.SetComments(QString()); }, true},
    {"Customer", [](TProject &p) { p.Customer().Country = QStringLiteral("be"); }, true},
    {"Installer", [](TProject &p) { p.Installer().Email2 = QStringLiteral("x"); }, true},
    {"Connection", [](TProject &p) { p.Connection().DomaryPort = 1; }, true},
};

} // namespace

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Changes, ProjectModifiedTest, ::testing::ValuesIn(Modifications),
                         [](const ::testing::TestParamInfo<TModification> &info) { return std::string(info.param.name); });

TEST_F(ProjectTest, IdentityOfModules)
{
    TProject project;
    project.SetFileName(Path(QStringLiteral("twins.tnp")));
    // Both modules have the same type and address and serial number 0, so nothing tells them
    // apart.
    AddModule(project, XRL4, "10", 0);
    AddModule(project, XRL4, "10", 0);
    EXPECT_FALSE(project.IsModified()); // never opened
    ASSERT_TRUE(project.SaveToFile());
    ASSERT_TRUE(project.LoadFromFile());
    EXPECT_FALSE(project.IsModified());
    // Both twins match both saved twins, and each pair is compared whole.
    project.Modules().GetItem(1)->SetRemark(QStringLiteral("x"));
    EXPECT_TRUE(project.IsModified());

    // Serial numbers decide once both modules have one.
    TProject a;
    TModule *m = AddModule(a, XRL4, "10", 0x10);
    TProject b;
    TModule *s = AddModule(b, XRL4, "20", 0x10, 0x0999);
    // Type and serial number agree, so the different address and build do not matter.
    EXPECT_TRUE(SameModule(*m, *s));
    s->SetSerial(0);
    // With one serial number at zero the address and build have to agree instead: 20 against 10
    // fails here, and after the next two lines both match.
    EXPECT_FALSE(SameModule(*m, *s));
    s->Addresses().SetAddress(0, 0x10);
    s->SetBuild(m->GetBuild());
    EXPECT_TRUE(SameModule(*m, *s));
    // A different type is never the same module, even with equal serial numbers and addresses.
    EXPECT_FALSE(SameModule(*m, *AddModule(b, XRL1, "10", 0x10)));
}

TEST_F(ProjectTest, OpenAndClose)
{
    int opens = 0;
    int closes = 0;
    TProject project;
    project.OnOpen = [&opens](TProject *) { ++opens; };
    project.OnClose = [&closes](TProject *) { ++closes; };
    // Closing a project that is not open counts as success but does not call OnClose.
    EXPECT_TRUE(project.Close()); // not open: nothing happens
    EXPECT_EQ(closes, 0);

    // Neither folder exists yet; CreateNew has to make them.
    const QString file = Path(QStringLiteral("new/folder/Maison.tnp"));
    project.SetFileName(file);
    project.SetName(QStringLiteral("Maison"));
    project.SetComments(QStringLiteral("gone"));
    ASSERT_TRUE(project.CreateNew());
    EXPECT_TRUE(project.GetOpened());
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(project.GetName(), QStringLiteral("Maison"));
    // CreateNew starts with empty content but keeps the name that was set beforehand, and writes
    // it to the file at once.
    EXPECT_TRUE(project.GetComments().isEmpty());
    EXPECT_TRUE(ReadFile(file).contains("<Name>Maison</Name>"));
    EXPECT_FALSE(project.IsModified());

    FillFixture(project);
    EXPECT_TRUE(project.IsModified());
    // Unsaved changes do not stop Close, which returns true and drops them. The file name stays,
    // so the project could be opened again.
    EXPECT_TRUE(project.Close());
    EXPECT_FALSE(project.GetOpened());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(project.GetFileName(), file);
    EXPECT_EQ(project.Modules().GetCount(), 0);
    EXPECT_TRUE(project.Customer().Equals(TCustomer()));
    EXPECT_FALSE(project.IsModified());
    // The saved copy is emptied along with the project, which is why the closed project counts as
    // unmodified.
    ASSERT_NE(project.SavedCopy(), nullptr); // stays, cleared
    EXPECT_EQ(project.SavedCopy()->Modules().GetCount(), 0);

    // The layers of the closed project do not pass into a new one.
    ASSERT_EQ(project.Layers().GetCount(), 2);
    project.SetFileName(Path(QStringLiteral("Autre.tnp")));
    ASSERT_TRUE(project.CreateNew());
    EXPECT_EQ(project.Layers().GetCount(), 0);
    EXPECT_FALSE(ReadFile(project.GetFileName()).contains("<Layer>"));
    EXPECT_EQ(opens, 2);
    project.Close();

    // A folder that cannot be made (a file stands in the way).
    WriteFile(Path(QStringLiteral("blocker")), "x");
    project.SetFileName(Path(QStringLiteral("blocker/sub/P.tnp")));
    project.SetName(QStringLiteral("kept"));
    EXPECT_FALSE(project.CreateNew());
    EXPECT_FALSE(project.GetOpened());
    // CreateNew must make the folder before it clears anything, or a failure would cost the
    // project its content.
    EXPECT_EQ(project.GetName(), QStringLiteral("kept"));
    EXPECT_EQ(opens, 2);

    // No such file: nothing changes.
    project.SetFileName(Path(QStringLiteral("missing.tnp")));
    EXPECT_FALSE(project.LoadFromFile());
    EXPECT_EQ(project.GetName(), QStringLiteral("kept"));
    EXPECT_FALSE(project.GetOpened());
}

TEST_F(ProjectTest, SavingWithoutAFileNameRaises)
{
    TProject project;
    project.SetFileName(Path(QStringLiteral("s.tnp")));
    ASSERT_TRUE(project.CreateNew());
    // Kept to compare pointers afterwards: a save that fails must not replace the copy, or the
    // project would wrongly count as saved.
    const TProject *saved = project.SavedCopy();
    project.SetFileName(QString());
    try {
        project.SaveToFile();
        // Reached only if nothing was raised; FAIL then ends the test.
        FAIL() << "saved";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Trying to save a project with no filename"));
    }
    EXPECT_EQ(project.SavedCopy(), saved);
    // The listing shows that no file with an empty or temporary name was left behind.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files) == QStringList{QStringLiteral("s.tnp")});
}

TEST_F(ProjectTest, AWriteThatBreaksOffLeavesTheOldFile)
{
    TProject project;
    OpenSavedFixture(project, QStringLiteral("w.tnp"));
    const QByteArray before = ReadFile(project.GetFileName());

    project.SetName(QStringLiteral("changed"));
    TStandInModule::ExhaustMemory = true; // the relay's encode breaks off half-way through the document
    EXPECT_THROW(project.SaveToFile(), std::bad_alloc);
    TStandInModule::ExhaustMemory = false;
    EXPECT_EQ(ReadFile(project.GetFileName()), before);
    // The old file is unchanged and stands alone, so the partly written document has not been left
    // beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("w.tnp")});
    // The saved copy may be renewed only after the file is complete; the changed name still has to
    // count as unsaved.
    EXPECT_TRUE(project.IsModified());

    // A folder that is gone: raised, nothing written.
    project.SetFileName(Path(QStringLiteral("gone/w.tnp")));
    // Unlike CreateNew, SaveToFile does not make a missing folder.
    EXPECT_THROW(project.SaveToFile(), Exception);
}

TEST_F(ProjectTest, AModuleThatCannotEncodeKeepsItsLastGoodImageAndTheRestIsSaved)
{
    TProject project;
    OpenSavedFixture(project, QStringLiteral("e.tnp"));
    auto *relay = dynamic_cast<TStandInModule *>(project.Modules().FindByAddress(0x10));
    ASSERT_NE(relay, nullptr);
    // Changes the memory directly, before encoding is made to fail, so the byte belongs to the
    // last good image. It must turn up in the file, which shows that the failed encode did not
    // discard it.
    relay->Memory().SetByte(2, 0x99);
    relay->EncodeRaises = true;
    project.SetName(QStringLiteral("changed"));
    project.Modules().FindByAddress(0x30)->SetCaption(QStringLiteral("Couloir"));

    // The expected message is announced before the save that causes it.
    ui.Acknowledge(QStringLiteral("Le module 'Salon' (adresse %1) n'a pas pu être encodé; sa dernière image valable a été enregistrée.")
                       .arg(AddressToStr(0x10)));
    ASSERT_TRUE(project.SaveToFile());
    // The save counts as complete although one module fell back on its earlier image.
    EXPECT_FALSE(project.IsModified());

    // A second project reads the file, so the checks see what was written and not what the first
    // one still holds in memory.
    TProject saved;
    saved.SetFileName(project.GetFileName());
    ASSERT_TRUE(saved.LoadFromFile());
    EXPECT_EQ(saved.GetName(), QStringLiteral("changed"));
    EXPECT_EQ(saved.Modules().GetCount(), project.Modules().GetCount());
    EXPECT_EQ(saved.Modules().FindByAddress(0x10)->Memory().GetByte(2), 0x99);
    EXPECT_TRUE(SameMemory(*saved.Modules().FindByAddress(0x10), *relay));
    EXPECT_EQ(saved.Modules().FindByAddress(0x30)->GetCaption(), QStringLiteral("Couloir"));

    // Once it encodes again, saving says nothing more.
    relay->EncodeRaises = false;
    // No message is announced for this save, so a repeated warning would be noticed.
    EXPECT_TRUE(project.SaveToFile());
}

TEST_F(ProjectTest, ClearEndsTheBusConnection)
{
    TProject project;
    bool destroyed = false;
    // The project's wrapper takes over the bus, and the flag is set when the bus is destroyed.
    // Clear must therefore free the connection, not merely let go of it.
    project.BusWrapper().SetBus(std::make_unique<TFakeBus>(cnDirectCable, &destroyed));
    ASSERT_TRUE(project.BusWrapper().Connected());
    project.Clear();
    EXPECT_FALSE(project.BusWrapper().BusAssigned());
    EXPECT_TRUE(destroyed);
}

TEST_F(ProjectTest, CopiesAndChanges)
{
    TProject project;
    FillFixture(project);
    // Afterwards memory and snapshot agree in every module, so the single byte changed next is the
    // only difference.
    for (TModule *module : project.Modules())
        module->Memory().TakeSnapshot();
    EXPECT_FALSE(project.HasUnsynchronizedChanges());
    project.Modules().GetItem(2)->Memory().SetByte(1, 0x42);
    EXPECT_TRUE(project.HasUnsynchronizedChanges());

    TProject copy;
    // AssignTo adds to the layers already in the target: one here plus two from the project makes
    // three, and the hidden one lands at index 2.
    copy.Layers().Add(QStringLiteral("already there"));
    project.AssignTo(copy);
    EXPECT_EQ(copy.Modules().GetCount(), project.Modules().GetCount());
    EXPECT_EQ(copy.GetName(), project.GetName());
    EXPECT_TRUE(copy.Connection().Equals(project.Connection()));
    ASSERT_EQ(copy.Layers().GetCount(), 3); // appended
    EXPECT_FALSE(copy.Layers().GetItem(2)->GetVisible());
    EXPECT_TRUE(copy.Modules().FindByAddress(0x10)->GetWriteProtected());

    // A plain engine can be the target as well and receives the modules.
    TBrindo engine;
    project.AssignTo(engine);
    EXPECT_EQ(engine.Modules().GetCount(), project.Modules().GetCount());
}

TEST_F(ProjectTest, ASaveKilledAtAnyPointLeavesALoadableProject)
{
    const QString file = Path(QStringLiteral("killed.tnp"));
    // The fixed seed gives the same save counts and delays on every run, though the moment of the
    // kill within a save still varies with the machine.
    QRandomGenerator random(20240305);
    QStringList seen;
    for (int round = 0; round < 12; ++round) {
        QProcess child;
        child.start(TestBuildPath(PROJECT_SAVE_LOOP), {file});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Kill it after a few whole saves and part of the next one: counted
        // in saves rather than in time, so a slow machine tests the same.
        const int saves = random.bounded(1, 6);
        int reported = 0;
        while (reported < saves) {
            ASSERT_TRUE(child.waitForReadyRead(30000)) << "the child stopped saving";
            // The child writes one line per finished save. A read may bring several lines at once,
            // so the count can pass the target, which does no harm.
            reported += child.readAll().count('\n');
        }
        // Waits 0 to 19 milliseconds more, so that the kill falls at different points of the save
        // in progress.
        QThread::msleep(random.bounded(0, 20));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));

        TProject project;
        project.SetFileName(file);
        ASSERT_NO_THROW(ASSERT_TRUE(project.LoadFromFile())) << "round " << round;
        // The full number of modules shows that the file is one whole save and not the beginning
        // of one.
        EXPECT_EQ(project.Modules().GetCount(), 40);
        EXPECT_TRUE(project.GetName().startsWith(QStringLiteral("generation "))) << project.GetName().toStdString();
        seen << project.GetName();
    }
    // The child got past its first save in most rounds: interrupted saves were really tested.
    seen.removeDuplicates();
    EXPECT_GT(seen.size(), 3);
}

namespace {

// The project fixture with the real model classes in place of the stand-ins
// (the registration puts the real ones back at the end as well).
class ProjectWithModelClassesTest : public ProjectTest
{
public:
    // The base fixture's constructor has already run, so this registration comes after anything
    // set up there.
    ProjectWithModelClassesTest() { RegisterModelClasses(); }
};

} // namespace

TEST_F(ProjectWithModelClassesTest, AnOledGlassPanelShowingTwoPagesIsUnmodifiedWhenOpenedAndWhenSaved)
{
    // The image of a panel as it leaves the factory, with pages 1 and 2 shown.
    std::unique_ptr<TModule> blank = TModuleFactory::CreateModule(XGL4D);
    // If the factory made a class without OLED pages, the test would say nothing about them.
    ASSERT_NE(dynamic_cast<IOledPagesFileData *>(blank.get()), nullptr);
    blank->SetBuild(0x0102);
    blank->SaveToMemory();
    // A byte offset into the image. The text has two hexadecimal digits per byte, so the byte
    // starts at character 1510.
    constexpr int VisiblePages = 755;
    QString image = blank->Memory().GetMemoryText();
    // QString::replace does nothing when the position is beyond the end, so an image that is too
    // short would leave the test without its two visible pages.
    ASSERT_GT(image.size(), 2 * VisiblePages);
    // 03 has the two lowest bits set, one for each page shown: indexes 0 and 1 in the checks
    // below.
    image.replace(2 * VisiblePages, 2, QStringLiteral("03"));

    TProject project;
    // The image stands in for %1 in both places, so memory and snapshot start out equal.
    LoadText(project, QStringLiteral("<Project>\n<Settings><Name>Hall</Name></Settings>\n<Modules>\n"
                                     "<Module build='0102' address='21' type='XGL4D' serial='ABCD'>"
                                     "<Caption>Entrée</Caption><Memory>%1</Memory><Snapshot>%1</Snapshot></Module>\n"
                                     "</Modules>\n<Layers><Layer>Rez</Layer></Layers>\n</Project>\n")
                          .arg(image));
    ASSERT_TRUE(project.GetOpened());
    const auto *panel = dynamic_cast<const IOledPagesFileData *>(project.Modules().FindByAddress(0x21));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->GetOledPageFileData(0).Visible);
    EXPECT_TRUE(panel->GetOledPageFileData(1).Visible);
    EXPECT_FALSE(panel->GetOledPageFileData(2).Visible);
    // Nothing has been edited, so decoding the image into pages and comparing it with the saved
    // copy must not produce a difference of its own.
    EXPECT_FALSE(project.IsModified());

    ASSERT_TRUE(project.SaveToFile());
    EXPECT_FALSE(project.IsModified());
    ASSERT_TRUE(project.LoadFromFile());
    EXPECT_FALSE(project.IsModified());

    // What the file holds of a page still counts.
    auto *editable = dynamic_cast<IOledPagesFileData *>(project.Modules().FindByAddress(0x21));
    // This is a copy, so the new text counts only once the page has been set back into the module.
    TOledPageFileData page = editable->GetOledPageFileData(1);
    page.Texts[1] = QStringLiteral("Cuisine");
    editable->SetOledPageFileData(1, page);
    EXPECT_TRUE(project.IsModified());
}

} // namespace
} // namespace project_test
