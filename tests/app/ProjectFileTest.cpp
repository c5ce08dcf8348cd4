#include "ProjectTesting.h"

#include "app/project/XmlTree.h"
#include "app/services/XmlShape.h"
#include "bus/Crypt32.h"
#include "bus/Utils.h"
#include "core/ModuleInfo.h"

#include <QDomDocument>

namespace project_file_test {
namespace {

namespace {

const TModule *ModuleAt(const TProject &project, std::uint8_t address)
{
    return project.Modules().FindByAddress(address);
}

// Throws instead of asserting because it has to return a reference; the test framework reports the
// exception as a failure. A missing module gives a null pointer, which the cast passes on, so it
// fails the same way as a module of another class. The reference points into the project, so take
// it anew after each load.
template <typename T>
const T &As(const TProject &project, std::uint8_t address)
{
    const auto *typed = dynamic_cast<const T *>(ModuleAt(project, address));
    if (!typed)
        throw std::runtime_error("no module of that class at the address");
    return *typed;
}

// Two hexadecimal digits per byte, so this is a complete image of zero bytes. It must stay above
// BadFiles, whose rows use it through OneModule: globals of one source file are initialised in the
// order they are defined.
const QString Image24 = QStringLiteral("00").repeated(TStandInModule::Size);

// A document of one module with both images, and Extra inside the Module element.
QString OneModule(const QString &attributes, const QString &extra = {})
{
    // The three-argument arg fills the places in one pass, so a percent sign inside the attributes
    // or the extra text is not taken for a place. %2 appears twice, giving Memory and Snapshot the
    // same image.
    return QStringLiteral("<Project><Modules><Module %1><Memory>%2</Memory><Snapshot>%2</Snapshot>%3</Module></Modules></Project>")
        .arg(attributes, Image24, extra);
}

} // namespace

// Goes from the fixture to A.tnp, to a second project, to B.tnp. Equal documents alone would miss
// a value the writer leaves out both times, so the objects are compared as well.
TEST_F(ProjectTest, RoundTripGivesTheSameDocumentAndAnUnmodifiedProject)
{
    TProject original;
    FillFixture(original);
    original.SetFileName(Path(QStringLiteral("A.tnp")));
    ASSERT_TRUE(original.SaveToFile());
    const QByteArray a = ReadFile(Path(QStringLiteral("A.tnp")));

    TProject loaded;
    loaded.SetFileName(Path(QStringLiteral("A.tnp")));
    ASSERT_TRUE(loaded.LoadFromFile());
    EXPECT_TRUE(loaded.GetOpened());
    // A fresh load is the reference for later changes, so nothing may count as modified yet.
    EXPECT_FALSE(loaded.IsModified());
    loaded.SetFileName(Path(QStringLiteral("B.tnp")));
    ASSERT_TRUE(loaded.SaveToFile());
    // Two saves may carry different modification dates, which a plain byte comparison would trip
    // over; both sides therefore pass through Masked.
    EXPECT_EQ(Masked(a), Masked(ReadFile(Path(QStringLiteral("B.tnp")))));

    // What the document carries, read back.
    EXPECT_EQ(loaded.GetName(), original.GetName());
    EXPECT_TRUE(loaded.Customer().Equals(original.Customer()));
    EXPECT_TRUE(loaded.Installer().Equals(original.Installer()));
    EXPECT_TRUE(loaded.Connection().Equals(original.Connection()));
    // Must hold before the loop, which pairs the modules of both projects by index.
    ASSERT_EQ(loaded.Modules().GetCount(), original.Modules().GetCount());
    for (int i = 0; i < original.Modules().GetCount(); ++i) {
        const TModule *m = original.Modules().GetItem(i);
        const TModule *l = loaded.Modules().GetItem(i);
        SCOPED_TRACE(ModuleInfos[m->GetTypeId()].Name);
        EXPECT_TRUE(SameModule(*m, *l));
        EXPECT_TRUE(SameMemory(*m, *l));
        EXPECT_EQ(l->Addresses().GetText(), m->Addresses().GetText());
        EXPECT_EQ(l->GetCaption(), m->GetCaption());
        EXPECT_EQ(l->GetRemark(), m->GetRemark());
        EXPECT_EQ(l->GetLayer(), m->GetLayer());
        EXPECT_EQ(l->GetTerminator(), m->GetTerminator());
        EXPECT_EQ(l->GetWriteProtected(), m->GetWriteProtected());
    }
    EXPECT_EQ(As<TStandInGlass>(loaded, 0x21).Pages, As<TStandInGlass>(original, 0x21).Pages); // icons decoded
    EXPECT_EQ(As<TStandInEdgeLit>(loaded, 0x30).Remarks, As<TStandInEdgeLit>(original, 0x30).Remarks);
    EXPECT_EQ(As<TStandInEdgeLitOled>(loaded, 0x31).Remarks, As<TStandInEdgeLitOled>(original, 0x31).Remarks);
    EXPECT_EQ(As<TStandInEdgeLitOled>(loaded, 0x31).Pages, As<TStandInEdgeLitOled>(original, 0x31).Pages);
    EXPECT_EQ(As<TStandInAnalog>(loaded, 0x40).Words, As<TStandInAnalog>(original, 0x40).Words);
    EXPECT_EQ(As<TStandInTouch>(loaded, 0x50).Revision, 3);
    EXPECT_EQ(ModuleAt(loaded, 0x60)->Memory().GetMemoryText(), ModuleAt(original, 0x60)->Memory().GetMemoryText());

    // The file's own losses: layers come back visible, the comments lose
    // their carriage returns (none here).
    ASSERT_EQ(loaded.Layers().GetCount(), 2);
    // The accented letter also checks that the text encoding survives the trip.
    EXPECT_EQ(loaded.Layers().GetItem(1)->GetName(), QStringLiteral("Étage"));
    EXPECT_TRUE(loaded.Layers().GetItem(1)->GetVisible());
    EXPECT_EQ(loaded.GetComments(), original.GetComments());
}

TEST_F(ProjectTest, DocumentFormAndOrder)
{
    TProject project;
    FillFixture(project);
    project.SetFileName(Path(QStringLiteral("form.tnp")));
    // A fixed clock makes the date predictable: 5 March 2024 at 14:07:09 becomes "5/03/2024
    // 14:07:09", with no leading zero for the day but one for the month.
    project.CurrentTime = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
    project.SaveToFile();
    const QString text = QString::fromUtf8(ReadFile(Path(QStringLiteral("form.tnp"))));

    // Pins the very start: no XML declaration, line feeds alone between lines and two spaces per
    // level.
    EXPECT_TRUE(text.startsWith(QStringLiteral("<Project>\n  <Settings>\n    <Name>Maison</Name>\n"))) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<DateModified>5/03/2024 14:07:09</DateModified>")));
    EXPECT_EQ(project.GetDateModified(), QStringLiteral("5/03/2024 14:07:09"));
    // With an empty version the next check would look for an empty element and prove little.
    ASSERT_FALSE(VersionInfo->GetFileVersion().isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("<Version>%1</Version>\n  </Settings>").arg(VersionInfo->GetFileVersion())));
    EXPECT_EQ(project.GetVersion(), VersionInfo->GetFileVersion());
    // The date takes its separator from the default locale, so the same moment now reads
    // "5.03.2024". The variable text was read before this second save and still holds the first
    // document. The default locale is process-wide, hence the reset right after the save.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // the user's separators
    project.SaveToFile();
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(project.GetDateModified(), QStringLiteral("5.03.2024 14:07:09"));
    const QStringList order = {QStringLiteral("<Settings>"), QStringLiteral("<Customer>"), QStringLiteral("<Installer>"),
                               QStringLiteral("<Connection>"), QStringLiteral("<Modules>"), QStringLiteral("<Layers>")};
    // A missing element gives -1 from indexOf, which is not greater than the starting -1 or any
    // later position, so absence fails as well as wrong order.
    qsizetype at = -1;
    for (const QString &element : order) {
        const qsizetype next = text.indexOf(element);
        EXPECT_GT(next, at) << element.toStdString();
        at = next;
    }
    // Build is written with four hexadecimal digits and the address with two, while locked and
    // terminator are 1 or 0.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "<Module build=\"0102\" address=\"10\" type=\"XRL4\" serial=\"1234\" locked=\"1\" layer=\"1\" terminator=\"1\">\n"
        "      <Caption>Salon</Caption>\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("address=\"50\" type=\"XGL2-2\" serial=\"0050\" locked=\"0\" layer=\"0\" "
                                             "terminator=\"0\" touch_print_revision=\"3\">")));
    // Flags are not uniform in this format: HasReceivedData is a word, Bold and the dividers are
    // digits. Colours are signed decimal numbers, and an empty text keeps its opening and closing
    // tags.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "<Page HasReceivedData=\"True\" ForeColor=\"16777215\" BackColor=\"-16777201\" Bold=\"1\" HorizontalDivider=\"0\" "
        "VerticalDivider=\"1\">\n          <TextTopLeft></TextTopLeft>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<TextTopLeft>S6</TextTopLeft>\n          <TextTopCenter>S7</TextTopCenter>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Page Num=\"2\" Bold=\"1\" Size=\"10\">\n          <Line Num=\"0\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Color Number=\"31\">\n          <Remark>Ambiance</Remark>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<CalibrationData Index=\"10\">2630</CalibrationData>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Layers>\n    <Layer>Rez</Layer>\n    <Layer>Étage</Layer>\n  </Layers>\n</Project>")));
    // The edge-lit panel with OLED carries its palette before its pages.
    const qsizetype oled = text.indexOf(QStringLiteral("type=\"XEG4D\""));
    // Both searches start at this module, so the palette of an earlier panel is not mistaken for
    // this one's.
    EXPECT_LT(text.indexOf(QStringLiteral("<ColorPalettes>"), oled), text.indexOf(QStringLiteral("<OledPages>"), oled));
    // The home-controller values never stand in clear.
    EXPECT_FALSE(text.contains(QStringLiteral("s3cret-pass")));
    EXPECT_FALSE(text.contains(QStringLiteral("domary.local")));
    // The comparison relies on EncryptString giving the same text for the same input and number.
    // The number differs per field: 0 for the user name, 1 for the password, 2 for the host and 3
    // for the port, as ConnectionForms uses them.
    EXPECT_TRUE(text.contains(QStringLiteral("<DomaryPassword>%1</DomaryPassword>")
                                  .arg(EncryptString(QStringLiteral("s3cret-pass"), 1))));
    EXPECT_TRUE(text.contains(QStringLiteral("<NetworkType>Brindo</NetworkType>\n    <NetworkHostname>BRINDO-SRV</NetworkHostname>")));
}

TEST_F(ProjectTest, ConnectionForms)
{
    TProject project;
    project.SetFileName(Path(QStringLiteral("c.tnp")));
    project.Connection().NetworkHost = QStringLiteral("server");
    project.Connection().NetworkPort = 1234;
    project.Connection().NetworkHostname = QStringLiteral("kept only for Brindo servers");
    project.SaveToFile();
    // The host name belongs to the Brindo type. With the generic type the element is still written
    // but empty, so the text set above is lost on purpose and comes back empty.
    EXPECT_TRUE(ReadFile(project.GetFileName()).contains("<NetworkType>Generic</NetworkType>\n    <NetworkHostname></NetworkHostname>"));
    TProject loaded;
    loaded.SetFileName(project.GetFileName());
    loaded.LoadFromFile();
    EXPECT_EQ(loaded.Connection().NetworkHost, QStringLiteral("server"));
    EXPECT_EQ(loaded.Connection().NetworkPort, 1234);
    EXPECT_EQ(loaded.Connection().NetworkType, 0);
    EXPECT_TRUE(loaded.Connection().NetworkHostname.isEmpty());

    // Nothing to say: an empty element, read back as all empty.
    project.Connection().Clear();
    project.SaveToFile();
    // Either spelling of an empty element is accepted, since both mean the same in XML.
    EXPECT_TRUE(ReadFile(project.GetFileName()).contains("<Connection></Connection>")
                || ReadFile(project.GetFileName()).contains("<Connection/>"));
    // The same object still holds "server" and 1234 from its first load, so this also shows that a
    // load clears what the file does not mention.
    loaded.LoadFromFile();
    EXPECT_TRUE(loaded.Connection().Equals(TConnection()));

    // The older layout: the home-controller values under Customer, written
    // under Connection afterwards.
    LoadText(loaded, QStringLiteral("<Project><Customer><Name>X</Name><DomaryHost>%1</DomaryHost><DomaryPort>%2</DomaryPort>"
                                    "<DomaryUsername>%3</DomaryUsername><DomaryPassword>%4</DomaryPassword></Customer></Project>")
                         .arg(EncryptString(QStringLiteral("old.host"), 2), EncryptString(QStringLiteral("81"), 3),
                              EncryptString(QStringLiteral("user"), 0), EncryptString(QStringLiteral("pw"), 1)));
    EXPECT_EQ(loaded.Customer().Name, QStringLiteral("X"));
    // The old file has no Connection element at all; the four values are found under Customer,
    // decrypted and placed in the connection.
    EXPECT_EQ(loaded.Connection().DomaryHost, QStringLiteral("old.host"));
    EXPECT_EQ(loaded.Connection().DomaryPort, 81);
    EXPECT_EQ(loaded.Connection().DomaryUsername, QStringLiteral("user"));
    EXPECT_EQ(loaded.Connection().DomaryPassword, QStringLiteral("pw"));
    loaded.SaveToFile();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(ReadFile(loaded.GetFileName())));
    const QDomElement connection = document.documentElement().firstChildElement(QStringLiteral("Connection"));
    // Decrypted with the host's own number, 2. Together with the next check this shows that one
    // save moves the values from the old place to the new one.
    EXPECT_EQ(DecryptString(connection.firstChildElement(QStringLiteral("DomaryHost")).text(), 2), QStringLiteral("old.host"));
    EXPECT_TRUE(document.documentElement().firstChildElement(QStringLiteral("Customer")).firstChildElement(QStringLiteral("DomaryHost")).isNull());
}

TEST_F(ProjectTest, TextsAsTheFileHoldsThem)
{
    TProject project;
    project.SetFileName(Path(QStringLiteral("t.tnp")));
    project.SetComments(QStringLiteral("un\r\ndeux"));
    auto *relay = AddModule(project, XRL4, "10", 0);
    relay->SetRemark(QStringLiteral("un\r\ndeux\r\n"));
    // Each hexadecimal escape ends at the next character that is not a hexadecimal digit, so the
    // literal holds the two control characters and then the three markup characters.
    relay->SetCaption(QStringLiteral("Cave\x01\x1F<&>"));
    project.SaveToFile();

    TProject loaded;
    loaded.SetFileName(project.GetFileName());
    ASSERT_TRUE(loaded.LoadFromFile());
    EXPECT_EQ(loaded.GetComments(), QStringLiteral("un\ndeux")); // an XML reader gives line feeds alone
    // The remark regains its carriage returns, the trailing one included, while the comments above
    // keep bare line feeds.
    EXPECT_EQ(ModuleAt(loaded, 0x10)->GetRemark(), QStringLiteral("un\r\ndeux\r\n"));
    // Characters XML cannot carry are left out; the file still reads.
    EXPECT_EQ(ModuleAt(loaded, 0x10)->GetCaption(), QStringLiteral("Cave<&>"));
}

// Covers what a strict reader would refuse but this one takes. Even the root is named "Projet"
// here, and the module type may be written in lower case.
TEST_F(ProjectTest, HandMadeFilesRead)
{
    // Shuffled order, lower-case hexadecimal, missing optional attributes,
    // the modules out of address order.
    TProject project;
    int layerChanges = 0;
    // Counts the notifications, so filling the list layer by layer would show as a higher number
    // than the two expected below.
    project.Layers().OnChange = [&layerChanges](TLayers *) { ++layerChanges; };
    LoadText(project, QStringLiteral(
        "<Projet>"
        "  <Layers><Foo/><Layer>L1</Layer><Other>L2</Other></Layers>"
        "  <Modules>"
        "    <Ignored/>"
        "    <Module serial='0' type='xrl4' address='2a' build='01ab'><Memory>%1</Memory><Snapshot>%1</Snapshot></Module>"
        "    <Module address='10' build='zz' serial='' type='XRL4' locked='1' layer='1' terminator='1'>"
        "      <Snapshot>%2</Snapshot><Remark>a\nb</Remark><Memory>%2</Memory><Caption>Hall</Caption></Module>"
        "  </Modules>"
        "  <Settings><Version>1.2.3.4</Version><Name>Vieux</Name></Settings>"
        "</Projet>")
                         .arg(QStringLiteral("ab").repeated(TStandInModule::Size), Image24));
    ASSERT_TRUE(project.GetOpened());
    EXPECT_EQ(project.GetName(), QStringLiteral("Vieux"));
    EXPECT_EQ(project.GetVersion(), QStringLiteral("1.2.3.4"));
    EXPECT_TRUE(project.GetDateModified().isEmpty());
    EXPECT_EQ(layerChanges, 2); // emptied, then filled in one go
    ASSERT_EQ(project.Layers().GetCount(), 2); // from the first Layer on, whatever the names
    EXPECT_EQ(project.Layers().GetItem(1)->GetName(), QStringLiteral("L2"));
    ASSERT_EQ(project.Modules().GetCount(), 2);
    const TModule *first = project.Modules().GetItem(0);
    EXPECT_EQ(first->GetMainAddress(), 0x10); // sorted by main address
    EXPECT_EQ(first->GetBuild(), 0);          // not hexadecimal: unchanged
    EXPECT_EQ(first->GetCaption(), QStringLiteral("Hall"));
    // The file holds a bare line feed in the remark; reading turns it into the pair the program
    // keeps.
    EXPECT_EQ(first->GetRemark(), QStringLiteral("a\r\nb"));
    EXPECT_TRUE(first->GetWriteProtected());
    EXPECT_TRUE(first->GetTerminator());
    EXPECT_EQ(first->GetLayer(), 1);
    const TModule *second = project.Modules().GetItem(1);
    EXPECT_EQ(second->GetBuild(), 0x01AB);
    // The image repeats "ab" for its full length, so whichever byte is read must be 0xAB.
    EXPECT_EQ(second->Memory().GetByte(5), 0xAB);
    // This module has no Caption element, so the caption falls back to the type name, in upper
    // case although the file wrote 'xrl4'.
    EXPECT_EQ(second->GetCaption(), QStringLiteral("XRL4"));
    EXPECT_FALSE(second->GetWriteProtected());
    EXPECT_FALSE(second->GetTerminator());
    EXPECT_EQ(second->GetLayer(), 0);
}

// Shows which attributes place an element. Pages and lines go by their position in the file,
// whereas a palette entry goes by its Number.
TEST_F(ProjectTest, PerModelSectionsReadAsTheModelsHoldThem)
{
    TProject project;
    LoadText(project, OneModule(QStringLiteral("type='XGL4D' address='21' build='1' serial='2'"),
                                QStringLiteral("<OledPages><Page ForeColor='5' BackColor='6' Bold='1'><TextCenter>Mid</TextCenter></Page>"
                                               "<Page HasReceivedData='0' ForeColor='7' BackColor='8'/>"
                                               "<Page HasReceivedData='tRUe' ForeColor='0' BackColor='0'/></OledPages>")));
    const auto &glass = As<TStandInGlass>(project, 0x21);
    EXPECT_TRUE(glass.Pages[0].HasReceivedData); // absent: the page's visibility (page 0 is shown)
    // The texts of a row are indexed left, centre, right, so TextCenter lands at 1 and, further
    // down, TextRight at 2.
    EXPECT_EQ(glass.Pages[0].Texts[1], QStringLiteral("Mid"));
    EXPECT_TRUE(glass.Pages[0].Bold);
    EXPECT_EQ(glass.Pages[1].ForeColor, 7);
    EXPECT_FALSE(glass.Pages[1].HasReceivedData);
    // The word is compared without regard to case, and the '0' of the page before counts as false.
    EXPECT_TRUE(glass.Pages[2].HasReceivedData);

    LoadText(project, OneModule(QStringLiteral("type='XEG4D' address='31' build='1' serial='2'"),
                                QStringLiteral("<OledPages><Page Num='5' Size='0'><Line Num='7'><TextRight>R</TextRight></Line></Page>"
                                               "<Page Size='9' Bold='1'/></OledPages>"
                                               "<ColorPalettes><Color Number='31'><Remark>Fin</Remark></Color>"
                                               "<Color Number='4'/></ColorPalettes>")));
    const auto &oled = As<TStandInEdgeLitOled>(project, 0x31);
    EXPECT_EQ(oled.Pages[0].FontSize, 12); // Num is not looked at; 0 is the default size
    EXPECT_EQ(oled.Pages[0].Lines[0].Texts[2], QStringLiteral("R"));
    EXPECT_EQ(oled.Pages[1].FontSize, 9);
    EXPECT_TRUE(oled.Pages[1].Bold);
    // Number='31' decides here, although this is the first colour in the list.
    EXPECT_EQ(oled.Remarks[31], QStringLiteral("Fin"));

    // An analog module whose words were not all received has no section.
    TProject written;
    written.SetFileName(Path(QStringLiteral("analog.tnp")));
    // Sets one word of sensor 0 and leaves the others unreceived. The writer then leaves out the
    // whole section, so after the reload even this one word counts as not received.
    AddModule<TStandInAnalog>(written, XAI4, "40", 1)->SetCalibrationWord(0, 0, 5);
    written.SaveToFile();
    EXPECT_FALSE(ReadFile(written.GetFileName()).contains("Sensors"));
    written.LoadFromFile();
    EXPECT_FALSE(As<TStandInAnalog>(written, 0x40).GetCalibrationReceived(0, 0));
}

TEST_F(ProjectTest, AShortMemoryResetsTheModuleWithAMessage)
{
    // With this flag off the message gives the address as the file does, "10"; the next test turns
    // it on and expects 16 for the same module.
    shellFlags.Notation.Set(false);
    ui.Acknowledge(QStringLiteral("corrompu"));
    TProject project;
    LoadText(project, QStringLiteral("<Project><Modules><Module type='XRL4' address='10' build='1' serial='2' layer='1'>"
                                     "<Memory>0102</Memory><Snapshot>%1</Snapshot></Module></Modules></Project>")
                         .arg(Image24));
    // A damaged module does not fail the load: the project opens and the user is told.
    ASSERT_TRUE(project.GetOpened());
    ASSERT_EQ(ui.MessageTexts().size(), 1);
    EXPECT_EQ(ui.Questions()[0].Message.Icon, TMessageIcon::Error);
    EXPECT_EQ(ui.MessageTexts()[0], QStringLiteral("Votre fichier de projet est corrompu pour un module du type XRL4 à l'adresse 10.\r\n\r\n"
                                        "La mémoire du module n'a PAS pu être lu."));
    const TModule *module = ModuleAt(project, 0x10);
    ASSERT_NE(module, nullptr);
    // The file gave layer 1, so 0 proves that the attributes already read were reset too, not the
    // memory alone.
    EXPECT_EQ(module->GetLayer(), 0); // reset to its defaults
    EXPECT_EQ(module->Memory().GetByte(0), 0xFF);
}

// The first image has the right length, EE plus Size - 1 zero bytes, so it passes the length check
// and fails on decoding instead. The second module is well formed and shows that its neighbour's
// reset does not spread.
TEST_F(ProjectTest, AModuleThatDoesNotDecodeIsResetWithAMessage)
{
    shellFlags.Notation.Set(true); // the address as the user reads addresses
    ui.Acknowledge(QStringLiteral("non valables"));
    TProject project;
    LoadText(project, QStringLiteral("<Project><Modules>"
                                     "<Module type='XRL4' address='10' build='1' serial='2' layer='1'><Memory>EE%1</Memory>"
                                     "<Snapshot>%2</Snapshot></Module>"
                                     "<Module type='XRL4' address='11' build='1' serial='3' layer='1'><Memory>%2</Memory><Snapshot>%2</Snapshot></Module>"
                                     "</Modules></Project>")
                         .arg(QStringLiteral("00").repeated(TStandInModule::Size - 1), Image24));
    ASSERT_EQ(ui.MessageTexts().size(), 1);
    EXPECT_EQ(ui.MessageTexts()[0], QStringLiteral("Un module de type XRL4 à l'adresse 16 contient des données non valables.\r\n\r\n"
                                        "Ce module a été RÉINITIALISÉ vers la configuration d'usine."));
    EXPECT_EQ(ModuleAt(project, 0x10)->GetLayer(), 0);
    // Still the layer from the file: the single message and the reset concern address 0x10 alone.
    EXPECT_EQ(ModuleAt(project, 0x11)->GetLayer(), 1);
}

// Two ways for a type to be out of reach. A refused or unknown type is kept as a copy of its XML;
// a known type without its model class still becomes a module that carries its section along.
// Either way a save must lose nothing.
TEST_F(ProjectTest, ModulesWithoutTheirModelAreKeptAsRead)
{
    // The premise of the test: XDI8 is refused only while unreleased modules are not allowed.
    ASSERT_FALSE(AllowUnreleasedModules);
    const QString refused = QStringLiteral("<Module type=\"XDI8\" address=\"70\" build=\"0001\" serial=\"0002\"><Caption>Neuf</Caption>"
                                           "<Memory>ABCD</Memory><Snapshot>ABCD</Snapshot></Module>");
    // Its text in a CDATA section: kept as the text it is.
    const QString unknown =
        QStringLiteral("<Module type=\"XZZ9\" address=\"71\"><Note>a <![CDATA[<b> & c]]></Note></Module>");
    // OLED glass panel and second-generation panel types without their
    // model classes.
    const TWithoutModelClass noOledClass(XGL4H);
    // Both guards last to the end of the test, so the reload at the bottom runs without these
    // classes too.
    const TWithoutModelClass noSecondGenClass(XGL4_2);
    const QString pages = QStringLiteral("<OledPages><Page HasReceivedData=\"True\" ForeColor=\"1\" BackColor=\"2\">"
                                         "<TextCenter>Mid</TextCenter></Page></OledPages>");
    TProject project;
    LoadText(project, QStringLiteral("<Project><Modules>%1%2"
                                     "<Module type='XGL4H' address='72' build='1' serial='5'>%3</Module>"
                                     "<Module type='XGL4-2' address='73' build='1' serial='6' touch_print_revision='4'/>"
                                     "</Modules></Project>")
                         .arg(refused, unknown, pages));
    ASSERT_TRUE(project.GetOpened());
    // These are XGL4H and XGL4-2; the two kept copies are XDI8 and XZZ9.
    EXPECT_EQ(project.Modules().GetCount(), 2);
    EXPECT_EQ(project.KeptModules().size(), 2u);
    // Setting modules aside is not a change by the user, so it must not lead to a save question.
    EXPECT_FALSE(project.IsModified());

    project.SetFileName(Path(QStringLiteral("kept.tnp")));
    project.SaveToFile();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(ReadFile(project.GetFileName())));
    const QDomElement modules = document.documentElement().firstChildElement(QStringLiteral("Modules"));
    QStringList types;
    for (QDomElement m = modules.firstChildElement(); !m.isNull(); m = m.nextSiblingElement())
        types << m.attribute(QStringLiteral("type"));
    // Modules proper are written first, then the kept copies in the order they were read, whatever
    // their places in the original file.
    EXPECT_EQ(types, (QStringList{QStringLiteral("XGL4H"), QStringLiteral("XGL4-2"), QStringLiteral("XDI8"), QStringLiteral("XZZ9")}));
    const QDomElement xgl4h = modules.firstChildElement();
    EXPECT_EQ(xgl4h.firstChildElement(QStringLiteral("OledPages")).firstChildElement().firstChildElement(QStringLiteral("TextCenter")).text(),
              QStringLiteral("Mid"));
    EXPECT_EQ(xgl4h.nextSiblingElement().attribute(QStringLiteral("touch_print_revision")), QStringLiteral("4"));
    // Two steps past XGL4H: over XGL4-2 to the first kept copy.
    const QDomElement xdi8 = xgl4h.nextSiblingElement().nextSiblingElement();
    EXPECT_EQ(xdi8.firstChildElement(QStringLiteral("Memory")).text(), QStringLiteral("ABCD"));
    EXPECT_EQ(xdi8.attribute(QStringLiteral("serial")), QStringLiteral("0002"));
    // The CDATA section itself is not preserved, but its characters are: they are written escaped
    // and read back as the same text.
    EXPECT_EQ(xdi8.nextSiblingElement().firstChildElement(QStringLiteral("Note")).text(), QStringLiteral("a <b> & c"));

    // Once the type is offered again, the saved file gives it back.
    // XDI8 has its model class: the two stored bytes do not fill its image,
    // so it comes back reset, with the message.
    shellFlags.Unreleased.Set(true);
    ui.Acknowledge(QStringLiteral("corrompu"));
    TProject again;
    again.SetFileName(project.GetFileName());
    again.LoadFromFile();
    // The flag is shared by the whole program, so it is lowered before the last check; a failure
    // there cannot leave it raised.
    shellFlags.Unreleased.Set(false);
    // Now a real module at 0x70 rather than a kept copy, even though its short memory was reset.
    EXPECT_NE(again.Modules().FindByAddress(0x70), nullptr);
}

struct TBadFile
{
    const char *name;
    QString xml;
    // Lets the test framework print the short name in place of the whole XML.
    friend void PrintTo(const TBadFile &c, std::ostream *os) { *os << c.name; }
};

class ProjectBadFileTest : public ProjectTest, public ::testing::WithParamInterface<TBadFile>
{
};

// Each file has a value or count the loader cannot accept. Unlike a short memory, which resets one
// module with a message, this fails the load as a whole.
TEST_P(ProjectBadFileTest, FailsTheLoadAndLeavesTheProjectClosed)
{
    const TWithoutModelClass noClass(XGL4H); // KeptSectionChecked
    TProject project;
    // A try block rather than a throw check, because the error's message is examined too. An
    // exception of another type is not caught here and fails the test.
    try {
        LoadText(project, GetParam().xml);
        FAIL() << "the file loaded";
    } catch (const EProjectFileError &error) {
        EXPECT_FALSE(error.Message().isEmpty());
    }
    // No half-read project may remain: it is neither open nor waiting to be saved.
    EXPECT_FALSE(project.GetOpened());
    EXPECT_FALSE(project.IsModified());
}

namespace {

// The pages are put in a glass panel at address 21 that is valid in all else, so a failure can
// come from the pages alone.
QString Glass(const QString &pages)
{
    return OneModule(QStringLiteral("type='XGL4D' address='21' build='1' serial='2'"), QStringLiteral("<OledPages>%1</OledPages>").arg(pages));
}
QString Analog(const QString &sensors)
{
    return OneModule(QStringLiteral("type='XAI4' address='40' build='1' serial='2'"), QStringLiteral("<Sensors>%1</Sensors>").arg(sensors));
}
// Gives the eleven words 0 to 10 of one sensor, each holding its own index as value. Words(10)
// stops after word 9, and Words(-1, "3.5") gives all eleven with word 3 spoiled; a skip of -1
// matches no index.
QString Words(int skip = -1, const QString &bad = {})
{
    QString words;
    for (int i = 0; i < 11; ++i)
        if (i != skip)
            words += QStringLiteral("<CalibrationData Index='%1'>%2</CalibrationData>").arg(i).arg(i == 3 && !bad.isEmpty() ? bad : QString::number(i));
    return words;
}
QString EdgeLit(const QString &pages)
{
    return OneModule(QStringLiteral("type='XEG4D' address='31' build='1' serial='2'"), QStringLiteral("<OledPages>%1</OledPages>").arg(pages));
}

// Each row breaks one rule. Those about limits go one step over: nine pages, ten lines, colour
// number 32, sensor 4; GoodNeighboursOfTheBadFilesLoad holds the values just inside, so change
// both together when a limit moves. The rows are built as globals, before a fixture exists, so
// they may call just what works without one.
const TBadFile BadFiles[] = {
    {"NotXml", QStringLiteral("<Project><Modules></Project>")},
    {"NoType", OneModule(QStringLiteral("address='10' build='1' serial='2'"))},
    {"NoAddress", OneModule(QStringLiteral("type='XRL4' build='1' serial='2'"))},
    {"NoBuild", OneModule(QStringLiteral("type='XRL4' address='10' serial='2'"))},
    {"NoSerial", OneModule(QStringLiteral("type='XRL4' address='10' build='1'"))},
    {"BadAddress", OneModule(QStringLiteral("type='XRL4' address='1G' build='1' serial='2'"))},
    {"BadLayer", OneModule(QStringLiteral("type='XRL4' address='10' build='1' serial='2' layer='one'"))},
    {"BadDomaryPort", QStringLiteral("<Project><Connection><DomaryHost>%1</DomaryHost><DomaryPort>%2</DomaryPort></Connection></Project>")
                          .arg(EncryptString(QStringLiteral("h"), 2), EncryptString(QStringLiteral("80a"), 3))},
    {"BadNetworkPort", QStringLiteral("<Project><Connection><NetworkHost>h</NetworkHost><NetworkPort>x</NetworkPort></Connection></Project>")},
    {"NoTouchPrintRevision", OneModule(QStringLiteral("type='XGL2-2' address='50' build='1' serial='2'"))},
    {"BadTouchPrintRevision", OneModule(QStringLiteral("type='XGL2-2' address='50' build='1' serial='2' touch_print_revision='x'"))},
    {"NoForeColor", Glass(QStringLiteral("<Page BackColor='1'/>"))},
    {"BadBackColor", Glass(QStringLiteral("<Page ForeColor='1' BackColor='blue'/>"))},
    {"BadHasReceivedData", Glass(QStringLiteral("<Page HasReceivedData='maybe' ForeColor='1' BackColor='1'/>"))},
    {"NinePages", Glass(QStringLiteral("<Page ForeColor='1' BackColor='1'/>").repeated(9))},
    {"BadIcon", Glass(QStringLiteral("<Page ForeColor='1' BackColor='1'><LcdTopLeft>424D00</LcdTopLeft></Page>"))},
    {"Number32", OneModule(QStringLiteral("type='XEG2' address='30' build='1' serial='2'"),
                           QStringLiteral("<ColorPalettes><Color Number='32'/></ColorPalettes>"))},
    {"NoNumber", OneModule(QStringLiteral("type='XEG2' address='30' build='1' serial='2'"),
                           QStringLiteral("<ColorPalettes><Color><Remark>r</Remark></Color></ColorPalettes>"))},
    {"MissingCalibrationData", Analog(QStringLiteral("<Sensor Id='0'>%1</Sensor>").arg(Words(10)))},
    {"BadCalibrationData", Analog(QStringLiteral("<Sensor Id='0'>%1</Sensor>").arg(Words(-1, QStringLiteral("3.5"))))},
    {"SensorId4", Analog(QStringLiteral("<Sensor Id='4'>%1</Sensor>").arg(Words()))},
    {"NoSensorId", Analog(QStringLiteral("<Sensor>%1</Sensor>").arg(Words()))},
    {"NoSize", EdgeLit(QStringLiteral("<Page Bold='1'/>"))},
    {"TenLines", EdgeLit(QStringLiteral("<Page Size='1'>%1</Page>").arg(QStringLiteral("<Line/>").repeated(10)))},
    {"NinePagesEdgeLit", EdgeLit(QStringLiteral("<Page Size='1'/>").repeated(9))},
    // A type without its model class is checked all the same.
    {"KeptSectionChecked", OneModule(QStringLiteral("type='XGL4H' address='21' build='1' serial='2'"),
                                     QStringLiteral("<OledPages><Page ForeColor='x' BackColor='1'/></OledPages>"))},
};

} // namespace

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Files, ProjectBadFileTest, ::testing::ValuesIn(BadFiles),
                         [](const ::testing::TestParamInfo<TBadFile> &info) { return std::string(info.param.name); });

TEST_F(ProjectTest, GoodNeighboursOfTheBadFilesLoad)
{
    // The same shapes within their limits: eight pages, nine lines, number
    // 31, all eleven words, a well-formed icon.
    TProject project;
    // The icon is produced by the writer itself, so it is a bitmap the reader has to take.
    const QString icon = TProject::BitmapToHex(Icon(qRgb(1, 2, 3)));
    // The same project takes the four documents in turn: one page with an icon plus seven plain
    // ones, eight pages of nine lines, colour 31, and sensor 3. The analog document must stay last
    // because the checks after the loop look at its module.
    for (const QString &xml :
         {Glass(QStringLiteral("<Page ForeColor='1' BackColor='1'><LcdTopLeft>%1</LcdTopLeft></Page>").arg(icon)
                + QStringLiteral("<Page ForeColor='1' BackColor='1'/>").repeated(7)),
          EdgeLit(QStringLiteral("<Page Size='1'>%1</Page>").arg(QStringLiteral("<Line/>").repeated(9)).repeated(8)),
          OneModule(QStringLiteral("type='XEG2' address='30' build='1' serial='2'"), QStringLiteral("<ColorPalettes><Color Number='31'/></ColorPalettes>")),
          Analog(QStringLiteral("<Sensor Id='3'>%1</Sensor>").arg(Words()))}) {
        EXPECT_NO_THROW(LoadText(project, xml)) << xml.toStdString();
        EXPECT_TRUE(project.GetOpened());
    }
    // Word 10 of sensor 3 holds 10 because Words writes each index as its value.
    EXPECT_EQ(As<TStandInAnalog>(project, 0x40).GetCalibrationWord(3, 10), 10);
    EXPECT_TRUE(As<TStandInAnalog>(project, 0x40).GetCalibrationReceived(3, 10));
    // Sensor 2 is absent from the file, so reading one sensor must not mark another as received.
    EXPECT_FALSE(As<TStandInAnalog>(project, 0x40).GetCalibrationReceived(2, 10));
}

namespace {

// Files built to hurt the reader (the fuzz corpus of the project reader
// holds the same shapes): each is refused before a document is built.
struct THostileFile
{
    const char *name;
    // Raw bytes rather than text, since these files go to the reader exactly as they are.
    QByteArray bytes;
    friend void PrintTo(const THostileFile &c, std::ostream *os) { *os << c.name; }
};

// Nested("a", 2) gives <a><a></a></a>: as many levels as asked, the innermost one empty. Each
// level of a one-letter tag costs seven bytes, so 15,000 levels take 105 KB.
QByteArray Nested(const char *tag, int levels)
{
    return (QByteArray("<") + tag + ">").repeated(levels) + (QByteArray("</") + tag + ">").repeated(levels);
}

// One entity of 4,000 characters referenced 50,000 times: 154 KB that
// would expand to 200 million characters.
QByteArray EntityExpansion()
{
    // Each reference takes three bytes, so the 50,000 of them make up 150 KB of the file and the
    // entity's own text the other 4.
    return "<!DOCTYPE Project [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><Project><Settings><Name>"
           + QByteArray("&e;").repeated(50000) + "</Name></Settings></Project>";
}

// The depth row is exact. MaxProjectDepth - 2 stands for the 62 levels named there, so the limit
// is 64, and with Project, Modules and Module above them the file reaches 65. The test on nesting
// up to the limit uses one level less and must load.
const THostileFile HostileFiles[] = {
    // 15,000 levels kept as read under a module of unknown type (105 KB).
    {"DeepUnknownModule", "<Project><Modules><Module type='XZZ9' address='71'>" + Nested("a", 15000)
                              + "</Module></Modules></Project>"},
    // The same under a per-model section kept for a type without its class.
    {"DeepKeptSection", "<Project><Modules><Module type='XGL4H' address='72' build='1' serial='5'><OledPages>"
                            "<Page ForeColor='1' BackColor='1'>" + Nested("a", 15000) + "</Page></OledPages></Module></Modules></Project>"},
    {"EntityExpansion", EntityExpansion()},
    // 80,000 levels under Settings (560 KB).
    {"DeepSettings", "<Project><Settings>" + Nested("a", 80000) + "</Settings></Project>"},
    // A declaration without entities is no project file either.
    {"PlainDoctype", "<!DOCTYPE Project><Project><Settings><Name>x</Name></Settings></Project>"},
    // One level more than a project file may nest: Project, Modules, Module and 62.
    {"OneLevelTooDeep", "<Project><Modules><Module type='XZZ9' address='71'>" + Nested("a", MaxProjectDepth - 2)
                            + "</Module></Modules></Project>"},
    {"TwoRootElements", "<Project><Settings><Name>x</Name></Settings></Project><Project/>"},
};

class ProjectHostileFileTest : public ProjectTest, public ::testing::WithParamInterface<THostileFile>
{
};

} // namespace

// Contrasts with the bad files above, which leave the project closed. Here the refusal has to come
// before the loader clears anything, so an open project with an unsaved change must keep its
// contents, that change and its saved copy.
TEST_P(ProjectHostileFileTest, IsRefusedAndTheOpenProjectStaysAsItWas)
{
    const TWithoutModelClass noClass(XGL4H); // DeepKeptSection
    TProject project;
    OpenSavedFixture(project, QStringLiteral("open.tnp"));
    const QString comments = project.GetComments();
    // An unsaved change makes two faults visible: replaced contents would lose it, and a replaced
    // saved copy would stop it from counting as modified.
    project.SetComments(QStringLiteral("changed since the save"));
    const int modules = project.Modules().GetCount();

    const QString hostile = Path(QStringLiteral("hostile.tnp"));
    WriteFile(hostile, GetParam().bytes);
    project.SetFileName(hostile);
    try {
        project.LoadFromFile();
        FAIL() << "the file loaded";
    } catch (const EProjectFileError &error) {
        EXPECT_FALSE(error.Message().isEmpty());
    }
    EXPECT_TRUE(project.GetOpened());
    EXPECT_EQ(project.GetName(), QStringLiteral("Maison"));
    EXPECT_EQ(project.GetComments(), QStringLiteral("changed since the save"));
    EXPECT_EQ(project.Modules().GetCount(), modules);
    EXPECT_EQ(project.Layers().GetCount(), 2);
    EXPECT_TRUE(project.IsModified()); // the saved copy is the one of the save, the change still shows
    // Putting the old comments back makes the project unmodified again. That works because the
    // state is found by comparing with the saved copy, and it proves that the copy survived the
    // refused load.
    project.SetComments(comments);
    EXPECT_FALSE(project.IsModified());

    // The reader of bytes refuses them the same way.
    TProject other;
    // A project that was never opened takes the other way in, without a file, and must meet the
    // same check.
    EXPECT_THROW(other.ReadFromBytes(GetParam().bytes), EProjectFileError);
}

INSTANTIATE_TEST_SUITE_P(Files, ProjectHostileFileTest, ::testing::ValuesIn(HostileFiles),
                         [](const ::testing::TestParamInfo<THostileFile> &info) { return std::string(info.param.name); });

// The quick scan that spares plain files the streaming shape pass passes
// only what certainly holds no document type and no element deeper than the
// limit (3 here); whatever it is unsure of goes to the streaming pass.
TEST(XmlShapeQuickScan, PassesOnlyWhatIsCertainlyPlain)
{
    struct TCase
    {
        const char *name;
        QByteArray bytes;
        // False does not mean that the file is bad, just that the quick scan cannot vouch for it.
        bool plain;
    };
    // The attribute row shows why quotes matter: if the '/>' inside v ended the first tag, a would
    // seem empty, b, c and d would count as levels 1 to 3 and the text would pass, though d is at
    // level 4. An empty element does count for its own level, but its siblings do not add up. The
    // UTF-16 row gives its length, 10, because the text contains zero bytes that would otherwise
    // end it.
    const TCase cases[] = {
        {"plain", "<?xml version='1.0'?><a><b><c>x</c></b></a>", true},
        {"one too deep", Nested("a", 4), false},
        {"empty elements do not nest", "<a><b><c/><c/><c /></b></a>", true},
        {"'>' and '/' inside attribute values", "<a v='/>' w=\"x>\"><b><c><d/></c></b></a>", false},
        {"attribute values at the limit", "<a v='/>'><b w=\"/>\"><c/></b></a>", true},
        {"markup inside comments, sections and instructions",
         "<a><!-- <b><c><d> --><![CDATA[<b><c><d>]]><?pi <b><c><d>?></a>", true},
        {"document type", "<!DOCTYPE a><a/>", false},
        {"document type after a comment", "<!-- x --><!DOCTYPE a><a/>", false},
        {"UTF-16", QByteArray("\xFF\xFE<\0a\0/\0>\0", 10), false},
        {"tag left open", "<a><b", false},
        {"comment left open", "<a><!-- <b>", false},
        {"quote left open", "<a v='>", false},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(XmlShapeIsPlain(c.bytes, 3), c.plain) << c.name;
}

TEST_F(ProjectTest, NestingUpToTheLimitIsKeptAndWrittenBack)
{
    // Project, Modules, Module and 61 levels: the deepest a file may go.
    const QByteArray deepest = Nested("a", MaxProjectDepth - 3);
    TProject project;
    LoadText(project, QString::fromUtf8("<Project><Modules><Module type='XZZ9' address='71'>" + deepest
                                        + "</Module></Modules></Project>"));
    ASSERT_TRUE(project.GetOpened());
    ASSERT_EQ(project.KeptModules().size(), 1u);
    // Counting starts at the kept Module with 0 and adds one per step down to the innermost
    // element, which has no children. The result is thus the number of nested levels without
    // Module itself.
    int depth = 0;
    for (const TXmlElementCopy *e = &project.KeptModules().front(); !e->Children.empty(); e = &e->Children.front())
        ++depth;
    EXPECT_EQ(depth, MaxProjectDepth - 3);

    project.SetFileName(Path(QStringLiteral("deep.tnp")));
    ASSERT_TRUE(project.SaveToFile());
    QByteArray written = ReadFile(project.GetFileName());
    // Strips the indentation so that the nesting can be compared as one string. The blanks between
    // attributes go too, which is why the expected text reads "Moduleaddress".
    written.replace(' ', "").replace('\n', "");
    QByteArray expected = deepest;
    // The innermost element has no content and is written in the short form; the others keep both
    // tags.
    expected.replace("<a></a>", "<a/>");
    EXPECT_TRUE(written.contains("<Moduleaddress=\"71\"type=\"XZZ9\">" + expected + "</Module>"));
    TProject again;
    again.SetFileName(project.GetFileName());
    ASSERT_TRUE(again.LoadFromFile());
    // What was written reads back as the same tree, so repeated saves do not wear the kept module
    // down.
    EXPECT_EQ(again.KeptModules(), project.KeptModules());
}

TEST_F(ProjectTest, BitmapHex)
{
    const QImage icon = Icon(qRgb(10, 20, 30));
    const QString hex = TProject::BitmapToHex(icon);
    EXPECT_TRUE(hex.startsWith(QStringLiteral("424D"))); // "BM"
    EXPECT_EQ(hex, hex.toUpper());
    EXPECT_EQ(TProject::HexToBitmap(hex), icon);
    // A null image and an empty text stand for each other in both directions.
    EXPECT_TRUE(TProject::BitmapToHex(QImage()).isEmpty());
    EXPECT_TRUE(TProject::HexToBitmap(QString()).isNull());
    // A pair that is not hexadecimal stands for the byte 2.
    QString spoiled = hex;
    // Spoils the last byte of the file. A bitmap stores its rows from the bottom up and each pixel
    // as blue, green, red, so with no padding after the row this byte is the red of the top right
    // pixel, which changes from 10 to 2.
    spoiled.replace(hex.size() - 2, 2, QStringLiteral("zz"));
    const QImage read = TProject::HexToBitmap(spoiled);
    EXPECT_EQ(qRed(read.pixel(read.width() - 1, 0)), 2); // the file's last byte: red of the top row's last pixel
}

TEST_F(ProjectTest, ChildLookups)
{
    TXmlTree document;
    ASSERT_TRUE(document.Read("<r><a/><b k='1'>x</b><b k='2'>y</b><c></c></r>"));
    const TXmlElement r = document.DocumentElement();
    EXPECT_TRUE(TProject::HasChildNode(r, QStringLiteral("b")));
    EXPECT_FALSE(TProject::HasChildNode(r, QStringLiteral("d")));
    // Two children are named b; the first one wins.
    EXPECT_EQ(TProject::ReadChildText(r, QStringLiteral("b"), QStringLiteral("def")), QStringLiteral("x"));
    // An element that is present but empty gives the default, just as a null parent does in the
    // next check, so callers cannot tell the two apart.
    EXPECT_EQ(TProject::ReadChildText(r, QStringLiteral("c"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(TProject::ReadChildText(TXmlElement(), QStringLiteral("c"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(TProject::FindChildByAttribute(r, QStringLiteral("k"), QStringLiteral("2")).Text(), QStringLiteral("y"));
    // No match gives a null element, not an error, so the caller has to test for it.
    EXPECT_TRUE(TProject::FindChildByAttribute(r, QStringLiteral("k"), QStringLiteral("3")).IsNull());
}

} // namespace
} // namespace project_file_test
