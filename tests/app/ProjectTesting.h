/*
 * Gives project tests a common base that swaps in a known program version for the life of each
 * test and builds one richly filled project in code. FillFixture puts the data into a TProject
 * through AddModule and Icon; OpenSavedFixture then sends it through a save and a load, while
 * LoadText starts from XML text instead. Both of these set the project's file name first, because
 * saving and loading take no path of their own. ReadFile and Masked turn a saved file into text
 * that can be compared between two saves.
 */
#pragma once

// Shared fixture of the project tests: the stand-in models registered, a
// scratch folder, the recorded error messages, and a project with one
// module of every family of file data.

#include "StandInModels.h"
#include "app/project/Project.h"
#include "app/services/AppServices.h"
#include "app/services/VersionInfo.h"
#include "support/QStringPrinter.h"
#include "support/ScopedFlags.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"
#include "bus/Utils.h"
#include "core/Layers.h"
#include "core/Modules.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>


class ProjectTest : public ::testing::Test
{
public:
    // m_previousVersion is declared last, so the version is swapped after the flags, the
    // registration, the directory and the scripted messages have been set up.
    ProjectTest()
        : m_previousVersion(ReplaceVersionInfo(std::make_unique<TVersionInfo>(QStringLiteral("tarnwell"), ProgramVersionRecord())))
    {
    }
    ~ProjectTest() override
    {
        // Runs before the members are destroyed, so the earlier version object is back in place
        // while the rest of the fixture still exists.
        ReplaceVersionInfo(std::move(m_previousVersion));
    }

    // Only builds a name inside the scratch directory; the file need not exist.
    QString Path(const QString &name) const { return dir.filePath(name); }

    static QByteArray ReadFile(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened gives the same result as an empty one, so a test comparing
        // two files should also check that they hold something.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }
    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // ASSERT_TRUE needs a void function and leaves only this one when it fails; the caller
        // carries on, so LoadText would still try to load.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The document with the date of the save left out.
    static QString Masked(const QByteArray &bytes)
    {
        // [^<]* stops at the next tag, so each match covers one element, and an element without
        // text is masked as well.
        return QString::fromUtf8(bytes).replace(QRegularExpression(QStringLiteral("<DateModified>[^<]*</DateModified>")),
                                                QStringLiteral("<DateModified/>"));
    }

    // Loads a document given as text into Project from a file of its own.
    void LoadText(TProject &project, const QString &xml)
    {
        // The name is fixed, so a second call in the same test overwrites the first document.
        const QString path = Path(QStringLiteral("given.tnp"));
        WriteFile(path, xml.toUtf8());
        project.SetFileName(path);
        // The result is dropped here, so a test that depends on a successful load must check the
        // project itself.
        project.LoadFromFile();
    }

    // The fixture saved as Name and opened again from that file.
    void OpenSavedFixture(TProject &project, const QString &name)
    {
        project.SetFileName(Path(name));
        // Layers and modules are appended, so a project that already has some would end up with
        // both sets.
        FillFixture(project);
        ASSERT_TRUE(project.SaveToFile());
        ASSERT_TRUE(project.LoadFromFile());
        ASSERT_FALSE(project.IsModified());
    }

    // The result is null when the created module is not a T, yet the module is added to the
    // project all the same.
    template <typename T = TModule>
    static T *AddModule(TProject &project, TModuleType type, const char *addresses, int serial, int build = 0x0102)
    {
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
        module->Addresses().SetText(QString::fromLatin1(addresses));
        module->SetBuild(build);
        module->SetSerial(serial);
        // The cast comes before release(), after which module.get() would be null. The project's
        // list then owns the module, and the returned pointer is good only while it stays there.
        auto *typed = dynamic_cast<T *>(module.get());
        project.Modules().Add(module.release());
        return typed;
    }

    static QImage Icon(QRgb colour)
    {
        // Width and height differ and the black pixel sits off centre, so a swapped size or a
        // mirrored image would not compare equal.
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(colour);
        image.setPixel(1, 1, qRgb(0, 0, 0));
        return image;
    }

    // One module of every family, two layers (the second hidden), both
    // contacts and both kinds of connection.
    static void FillFixture(TProject &project)
    {
        project.SetName(QStringLiteral("Maison"));
        // The accent, line break, angle brackets, ampersand and quotes make the text depend on
        // correct encoding and escaping in the XML.
        project.SetComments(QStringLiteral("Première ligne\nSeconde <ligne> & \"fin\""));
        TCustomer &c = project.Customer();
        c = {QStringLiteral("Dupont"), QStringLiteral("1 rue Haute"), QStringLiteral("Liège"), QStringLiteral("041"),
             QStringLiteral("042"), QStringLiteral("d@x.be"), QStringLiteral("e@x.be"), QStringLiteral("4000"),
             QStringLiteral("BE")};
        // Values go by position, so a field inserted in the type would shift them; the {} entries
        // leave fields empty.
        project.Installer() = {QStringLiteral("Pose & Cie"), {}, QStringLiteral("Namur"), {}, {}, {}, {}, {}, {}};
        project.Connection().DomaryHost = QStringLiteral("domary.local");
        project.Connection().DomaryPort = 8443;
        project.Connection().DomaryUsername = QStringLiteral("admin");
        project.Connection().DomaryPassword = QStringLiteral("s3cret-pass");
        project.Connection().NetworkType = 1;
        project.Connection().NetworkHost = QStringLiteral("10.0.0.9");
        project.Connection().NetworkPort = 8445;
        project.Connection().NetworkHostname = QStringLiteral("BRINDO-SRV");
        project.Layers().Add(QStringLiteral("Rez"));
        project.Layers().Add(QStringLiteral("Étage"))->SetVisible(false);

        auto *relay = AddModule(project, XRL4, "10", 0x1234);
        relay->SetCaption(QStringLiteral("Salon"));
        relay->SetRemark(QStringLiteral("ligne 1\r\nligne 2"));
        relay->SetLayer(1);
        relay->SetTerminator(true);
        relay->SetWriteProtected(true);
        for (int a = 0; a < TStandInModule::Size; ++a) {
            // The cast keeps the low eight bits: address 37 gives 259, stored as 3. Image and
            // snapshot differ except where the address is a multiple of 64, such as 0.
            relay->Memory().SetByte(a, static_cast<std::uint8_t>(a * 7));
            relay->Memory().SetSnapshotByte(a, static_cast<std::uint8_t>(a * 3));
        }

        auto *glass = AddModule<TStandInGlass>(project, XGL4D, "21,22", 0xABCD);
        glass->Pages[0].HasReceivedData = true;
        glass->Pages[0].ForeColor = 0xFFFFFF;
        // A negative colour beside a positive one, so the sign has to survive a save and load.
        glass->Pages[0].BackColor = -16777201;
        glass->Pages[0].Bold = true;
        glass->Pages[0].VerticalDivider = true;
        for (int slot = 0; slot < 9; ++slot)
            glass->Pages[3].Texts[static_cast<size_t>(slot)] = QStringLiteral("S%1").arg(slot);
        glass->Pages[0].Icons[1] = Icon(qRgb(255, 0, 0));
        glass->Pages[7].Icons[3] = Icon(qRgb(0, 255, 0));

        auto *edge = AddModule<TStandInEdgeLit>(project, XEG2, "30", 0);
        edge->Remarks[0] = QStringLiteral("Éteint");
        edge->Remarks[31] = QStringLiteral("Ambiance");

        auto *oled = AddModule<TStandInEdgeLitOled>(project, XEG4D, "31", 0x0031);
        oled->Remarks[5] = QStringLiteral("Bleu");
        oled->Pages[2].Bold = true;
        oled->Pages[2].FontSize = 10;
        oled->Pages[2].Lines[8].Texts = {QStringLiteral("G"), QStringLiteral("C"), QStringLiteral("D")};
        oled->Pages[2].Lines[8].Icons[1] = Icon(qRgb(0, 0, 255));

        auto *analog = AddModule<TStandInAnalog>(project, XAI4, "40", 0x0040);
        for (int input = 0; input < 4; ++input)
            for (int index = 0; index < 11; ++index)
                analog->SetCalibrationWord(input, index, input * 1000 - index * 37);

        auto *touch = AddModule<TStandInTouch>(project, XGL2_2, "50", 0x0050);
        touch->Revision = 3;

        // A type without a model class: its module keeps its bytes as read.
        auto *plain = AddModule(project, ClasslessType, "60,61,FF", 0);
        // Image and snapshot hold the same sixteen bytes in opposite order, so exchanging them
        // would show.
        plain->Memory().SetMemoryText(QStringLiteral("00112233445566778899AABBCCDDEEFF"));
        plain->Memory().SetSnapshotText(QStringLiteral("FFEEDDCCBBAA99887766554433221100"));
    }

protected:
    // Tests and the main window set the notation and the other flags; they
    // come back after each test.
    TScopedShellFlags shellFlags;
    TStandInRegistration registration;
    // Each test gets its own directory, removed with its contents afterwards, so tests may reuse
    // file names.
    QTemporaryDir dir;
    // Messages are scripted: an unexpected one fails the test.
    TScriptedUiServices ui;

private:
    std::unique_ptr<TVersionInfo> m_previousVersion;
};
