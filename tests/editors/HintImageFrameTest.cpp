// The help marker: the guide it opens (local, online, none), the tooltip it
// takes over, a marker with a text of its own, and markers that start
// hidden.

#include "editors/HintImageFrame.h"

#include "app/dialogs/ManualDialog.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "app/shell/ModResource.h"
#include "bus/InstallationSettings.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace hint_image_frame_test {
namespace {

namespace {

// Each test gets a temporary program folder with an empty guide folder, scripted UI services that
// record the addresses opened, and temporary settings. The installation settings are reached
// through free functions rather than a member, so the fixture keeps a copy and writes it back when
// it is destroyed.
class HintImageFrameTest : public ::testing::Test
{
protected:
    HintImageFrameTest()
    {
        store.Start();
        // The subfolder has to exist before PutGuide runs, because QFile creates a file but not
        // the directories above it.
        QDir(folder.path()).mkdir(QStringLiteral("Manuals"));
    }
    // Runs after a failed assertion too, so a changed server address does not carry over into the
    // next test.
    ~HintImageFrameTest() override { SetInstallationSettings(saved); }

    QString GuidePath(const char *file) const
    {
        return QDir(folder.path()).filePath(QStringLiteral("Manuals/") + QLatin1String(file));
    }
    void PutGuide(const char *file) const
    {
        QFile guide(GuidePath(file));
        // A fatal assertion returns from this helper only, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well. The file is flushed and closed when guide goes
        // out of scope.
        ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
        guide.write("<html></html>");
    }
    void SetGuideServer(const QString &address)
    {
        // Starts from the saved copy and not from the current values, so repeated calls replace
        // the address without piling up changes.
        TInstallationSettings values = saved;
        values.OnlineGuideUrl = address;
        SetInstallationSettings(values);
    }

    TTemporarySettings store;
    TScriptedUiServices ui;
    QTemporaryDir folder;
    // Filled while the fixture is constructed, before a test body can change the settings.
    const TInstallationSettings saved = InstallationSettings();
};

// Passes folder, language, server and anchor straight to GuideUrl, so neither a window nor the
// installation settings take part.
TEST_F(HintImageFrameTest, TheGuideIsTheLocalFileElseTheOnlineCopyElseNothing)
{
    ASSERT_NO_FATAL_FAILURE(PutGuide("guide_brindo_hints_fr.html"));
    const QString local = QUrl::fromLocalFile(GuidePath("guide_brindo_hints_fr.html")).toString();
    const QString server = QStringLiteral("http://guides.example.org/");
    struct TCase
    {
        TManualLanguage Language;
        QString Server;
        QString Expected;
    };
    // Only the French file exists, so French gives the local address with or without a server.
    // Dutch and English fall through to the server, whose address may end in a slash or not and
    // still yields a single slash before "downloads". An empty or blank server gives an empty URL,
    // which prints as an empty string.
    const TCase cases[] = {
        {TManualLanguage::French, {}, local + QStringLiteral("#hint_delay")},
        {TManualLanguage::French, server, local + QStringLiteral("#hint_delay")},
        {TManualLanguage::Dutch, server,
         QStringLiteral("http://guides.example.org/downloads/brindo/00_general/guide_brindo_hints_nl.html#hint_delay")},
        {TManualLanguage::English, QStringLiteral("https://guides.example.org"),
         QStringLiteral("https://guides.example.org/downloads/brindo/00_general/guide_brindo_hints_en.html#hint_delay")},
        {TManualLanguage::English, {}, {}},
        {TManualLanguage::Dutch, QStringLiteral("  "), {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Language));
        SCOPED_TRACE(c.Server.toStdString());
        EXPECT_EQ(THintImageFrame::GuideUrl(folder.path(), c.Language, c.Server, QStringLiteral("hint_delay")).toString(),
                  c.Expected);
    }
}

// A marker given an anchor shows the standard tooltip once shown and opens
// the guide at the anchor: the local file, else the online copy (only an
// http or https server), else nothing.
TEST_F(HintImageFrameTest, AClickOpensTheGuideAtTheAnchor)
{
    // A click looks for the guide in the program's language, and both the file name and the
    // tooltip expected below are French.
    ASSERT_EQ(ProgramManualLanguage(), TManualLanguage::French) << "the test build has no language record";
    QWidget window;
    // The window owns the marker as its Qt parent and deletes it, so the test does not.
    auto *marker = new THintImageFrame(&window, QStringLiteral("hint_delay"));
    marker->SetProgramFolder(folder.path());
    EXPECT_TRUE(marker->property("hintMarker").toBool());
    EXPECT_EQ(marker->imgHint->cursor().shape(), Qt::WhatsThisCursor);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(marker->isVisible());
    // After the first show the two texts differ: HintMessage() still holds the anchor, while
    // toolTip() holds the standard sentence.
    EXPECT_EQ(marker->HintMessage(), QStringLiteral("hint_delay"));
    EXPECT_EQ(marker->toolTip(),
              QStringLiteral("Cliquez pour afficher l'aide pour cet élément (ouvre un nouvel onglet dans votre navigateur)"
                             "\n\nAfficher/masquer ces icônes d'aide en appuyant sur CTRL + F12"));
    EXPECT_TRUE(marker->imgHint->toolTip().isEmpty()) << "the icon shows the frame's tooltip";

    // Four clicks under changing conditions show that the guide is looked up anew each time: file
    // and server give the local file, the server alone gives the online copy, and an ftp address
    // or an empty one opens nothing. The recorded list therefore holds two addresses, in click
    // order.
    ASSERT_NO_FATAL_FAILURE(PutGuide("guide_brindo_hints_fr.html"));
    SetGuideServer(QStringLiteral("http://guides.example.org"));
    QTest::mouseClick(marker->imgHint, Qt::LeftButton);
    QFile::remove(GuidePath("guide_brindo_hints_fr.html"));
    QTest::mouseClick(marker->imgHint, Qt::LeftButton);
    SetGuideServer(QStringLiteral("ftp://guides.example.org"));
    QTest::mouseClick(marker->imgHint, Qt::LeftButton);
    SetGuideServer(QString());
    QTest::mouseClick(marker->imgHint, Qt::LeftButton);
    EXPECT_EQ(ui.OpenedUrls(),
              (QStringList{QUrl::fromLocalFile(GuidePath("guide_brindo_hints_fr.html")).toString() + QStringLiteral("#hint_delay"),
                           QStringLiteral("http://guides.example.org/downloads/brindo/00_general/"
                                          "guide_brindo_hints_fr.html#hint_delay")}));

    // Shown again, it keeps what it took over.
    window.hide();
    window.show();
    // The standard tooltip now sits in toolTip(), and a second show must not let it replace the
    // anchor.
    EXPECT_EQ(marker->HintMessage(), QStringLiteral("hint_delay"));
}

// A text set in code is the tooltip, survives the first show, and a click
// opens nothing.
TEST_F(HintImageFrameTest, ATextSetInCodeIgnoresClicks)
{
    // The guide is present so that the empty list at the end is due to the marker's own text and
    // not to a missing file.
    ASSERT_NO_FATAL_FAILURE(PutGuide("guide_brindo_hints_fr.html"));
    QWidget window;
    auto *marker = new THintImageFrame(&window);
    marker->SetProgramFolder(folder.path());
    EXPECT_TRUE(marker->GetClickHelp());
    // Setting a text switches click help off by itself. It is set before the first show, which
    // would otherwise install the standard tooltip.
    marker->SetHintMessage(QStringLiteral("Réglage du module, sans page d'aide"));
    EXPECT_FALSE(marker->GetClickHelp());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(marker->toolTip(), QStringLiteral("Réglage du module, sans page d'aide"));
    EXPECT_EQ(marker->HintMessage(), QStringLiteral("Réglage du module, sans page d'aide"));
    QTest::mouseClick(marker->imgHint, Qt::LeftButton);
    EXPECT_TRUE(ui.OpenedUrls().isEmpty());
}

TEST_F(HintImageFrameTest, MarkersStartAsTheSettingSays)
{
    for (const bool show : {true, false}) {
        SCOPED_TRACE(show);
        // Must precede the constructor of the marker, whose starting state is what is checked.
        store.Settings().SetShowHintMarkers(show);
        QWidget window;
        auto *marker = new THintImageFrame(&window, QStringLiteral("hint_delay"));
        window.show();
        // isVisibleTo() asks about the marker relative to its window, so the test need not wait
        // for the window to be exposed.
        EXPECT_EQ(marker->isVisibleTo(&window), show);
        // An explicit call wins over the setting in both directions.
        marker->SetMarkerVisible(!show);
        EXPECT_EQ(marker->isVisibleTo(&window), !show);
    }
}

// The marker shows the shared help picture once the program's pictures are
// there, the style's question mark before.
TEST_F(HintImageFrameTest, TheMarkerShowsTheSharedHelpPicture)
{
    // Built before any pictures are installed, so its icon has to come from the style.
    const THintImageFrame bare;
    EXPECT_FALSE(bare.imgHint->icon().isNull());
    TModResource resources;
    InstallModResource(&resources);
    const THintImageFrame marker;
    // The icon is copied while the pictures are installed, and they are uninstalled before
    // resources, a local object, is destroyed. The comparison converts to QImage because that type
    // compares pixels.
    const QIcon shown = marker.imgHint->icon();
    InstallModResource(nullptr);
    EXPECT_EQ(shown.pixmap(16, 16).toImage(), resources.Image(imgHint, 0).toImage());
}

} // namespace

} // namespace
} // namespace hint_image_frame_test
