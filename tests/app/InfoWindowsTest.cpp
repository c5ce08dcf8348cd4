// The information windows and the about box: their content, their links
// (only to the addresses the installation sets, only http and https), the
// firmware table over a stand-in catalogue, and screenshots under xvfb-run.

#include "DialogTesting.h"
#include "ProjectTesting.h"
#include "app/dialogs/AboutBox.h"
#include "app/dialogs/AddressWarningDialog.h"
#include "app/dialogs/ChannelSelectionDialog.h"
#include "app/services/FirmwareCatalogueSeam.h"
#include "app/services/ImageLookups.h"
#include "app/dialogs/SoftwareUpdateForm.h"
#include "app/dialogs/TreeLegendForm.h"
#include "app/dialogs/WebLinkLabel.h"
#include "bus/Diagnostics.h"
#include "bus/InstallationSettings.h"
#include "core/ModuleInfo.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <map>

namespace info_windows_test {
namespace {

namespace {

// A catalogue whose answers the test gives per type.
class TStandInCatalogue : public IFirmwareCatalogue
{
public:
    TStandInCatalogue() : m_previous(SetFirmwareCatalogue(this)) {}
    ~TStandInCatalogue() override { SetFirmwareCatalogue(m_previous); }

    std::vector<int> GetTypeHistoryBuilds(int typeId) const override
    {
        ++Asked;
        const auto it = History.find(typeId);
        return it == History.end() ? std::vector<int>{} : it->second;
    }
    std::vector<int> GetTypeFirmwareBuilds(int typeId) const override
    {
        ++Asked;
        const auto it = Images.find(typeId);
        return it == Images.end() ? std::vector<int>{} : it->second;
    }

    std::map<int, std::vector<int>> History, Images;
    mutable int Asked = 0;

private:
    IFirmwareCatalogue *m_previous;
};

// Numbered squares for the picture lists, so a screenshot shows which
// picture goes where.
class TNumberedImages
{
public:
    TNumberedImages()
    {
        TImageLookups lookups;
        lookups.ListImage = [](TImageList list, int index) { return Square(list * 64 + index, QString::number(index)); };
        lookups.ModuleTypeImage = [](int typeId) { return Square(typeId, QStringLiteral("M")); };
        lookups.ModuleImage = [](TImageKind, const TModule &module) { return Square(module.GetTypeId(), QStringLiteral("M")); };
        lookups.ChannelImage = [](TImageKind, const TChannel &) { return Square(200, QStringLiteral("c")); };
        m_previous = SetImageLookups(std::move(lookups));
    }
    ~TNumberedImages() { SetImageLookups(std::move(m_previous)); }

    static QIcon Square(int seed, const QString &text)
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(QColor::fromHsv((seed * 37) % 360, 160, 220));
        QPainter painter(&pixmap);
        QFont font = painter.font();
        font.setPixelSize(9);
        painter.setFont(font);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
        return QIcon(pixmap);
    }

private:
    TImageLookups m_previous;
};

class TInstallationScope
{
public:
    explicit TInstallationScope(const TInstallationSettings &values) : m_saved(InstallationSettings())
    {
        SetInstallationSettings(values);
    }
    ~TInstallationScope() { SetInstallationSettings(m_saved); }

private:
    TInstallationSettings m_saved;
};

QStringList Column(const QTreeView &view, int column)
{
    QStringList cells;
    for (int r = 0; r < view.model()->rowCount(); ++r)
        cells << view.model()->index(r, column).data().toString();
    return cells;
}

int RowOf(const QTreeView &view, const QString &model)
{
    return static_cast<int>(Column(view, 0).indexOf(model));
}

} // namespace

TEST(TreeLegendForm, TwoHeadingsAndThirtyFourRowsWithTheNavigatorsPictures)
{
    int headings = 0, rows = 0;
    for (const TLegendRow &row : TreeLegendRows()) {
        if (row.Kind == TLegendRow::Heading) {
            ++headings;
            EXPECT_TRUE(row.Icons.empty());
            continue;
        }
        ++rows;
        EXPECT_GE(row.Icons.size(), 1u) << row.Text;
        EXPECT_LE(row.Icons.size(), 4u) << row.Text;
    }
    EXPECT_EQ(headings, 2);
    EXPECT_EQ(rows, 34);
    // A few rows against the navigator's indicator numbers.
    const auto find = [](const char *start) {
        for (const TLegendRow &row : TreeLegendRows())
            if (QString::fromUtf8(row.Text).startsWith(QString::fromUtf8(start)))
                return row;
        ADD_FAILURE() << start;
        return TreeLegendRows().front();
    };
    EXPECT_EQ(find("Ce canal comporte des étapes de programme de température").Icons[0].Index, 5);
    EXPECT_EQ(find("Le canal est configuré sur surveillance d'état").Icons[0].Index, 46);
    const TLegendRow heating = find("Capteur de température est en mode chauffage");
    ASSERT_EQ(heating.Icons.size(), 4u);
    EXPECT_EQ(heating.Icons[0].Index, 33);
    EXPECT_EQ(heating.Icons[3].Index, 36);

    TNumberedImages images;
    TTreeLegendForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Légende pour l'arbre de navigation"));
    form.show();
    EXPECT_EQ(form.ScrollBox->verticalScrollBar()->value(), 0);
    EXPECT_EQ(form.ScrollBox->horizontalScrollBar()->value(), 0);
    EXPECT_GE(form.ScrollBox->widget()->minimumHeight(), 880);
    SaveScreenshot(form, "tree-legend");
}

TEST(TreeLegendForm, TheDownloadLinkOpensOnlyTheSetWebAddress)
{
    TScriptedUiServices ui;
    {
        // No address (the default): the words stay plain text.
        TInstallationScope none(TInstallationSettings::Defaults());
        TTreeLegendForm form;
        auto *link = form.findChild<QLabel *>(QStringLiteral("lblDownloadLink"));
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->text(), QStringLiteral("version plus récente de Tarnwell"));
        EXPECT_EQ(link->textFormat(), Qt::PlainText);
    }
    TInstallationSettings values = TInstallationSettings::Defaults();
    values.DownloadPageUrl = QStringLiteral("https://example.org/download");
    TInstallationScope set(values);
    TTreeLegendForm form;
    auto *link = form.findChild<QLabel *>(QStringLiteral("lblDownloadLink"));
    ASSERT_NE(link, nullptr);
    emit link->linkActivated(QStringLiteral("link"));
    EXPECT_EQ(ui.OpenedUrls(), QStringList{"https://example.org/download"});
}

TEST(WebLinks, OnlyHttpAndHttpsAddressesOpen)
{
    TScriptedUiServices ui;
    for (const char *refused : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/", "example.org",
                                "https://", "smb://server/share"})
        EXPECT_FALSE(OpenWebLink(QString::fromLatin1(refused))) << refused;
    EXPECT_TRUE(OpenWebLink(QStringLiteral("http://example.org/a")));
    EXPECT_TRUE(OpenWebLink(QStringLiteral(" HTTPS://example.org/b ")));
    EXPECT_EQ(ui.OpenedUrls(), (QStringList{"http://example.org/a", "https://example.org/b"}));

    QStringList errors;
    const auto previous = SetExceptionReporter([&](const QString &message) { errors << message; });
    QLabel *label = NewWebLinkLabel(QStringLiteral("site"), QStringLiteral("file:///etc/passwd"));
    emit label->linkActivated(QStringLiteral("link"));
    delete label;
    SetExceptionReporter(previous);
    EXPECT_EQ(ui.OpenedUrls().size(), 2);
    EXPECT_EQ(errors.size(), 1);
}

TEST(InformationWindows, AddressNoticeAndObsoleteVersionNotice)
{
    TAddressWarningDialog notice;
    EXPECT_EQ(notice.windowTitle(), QStringLiteral("Pour info"));
    EXPECT_TRUE(notice.windowFlags() & Qt::WindowStaysOnTopHint);
    QStringList texts;
    for (const QLabel *label : notice.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("FF")) && texts.contains(QStringLiteral("255")));
    EXPECT_EQ(texts.count(QStringLiteral("correspond à")), 4);
    EXPECT_TRUE(texts.join('\n').contains(
        QStringLiteral("l'entrée \"Notation d'adresse\" dans le menu \"Affichage\".")));

    TScriptedUiServices ui;
    {
        TInstallationScope none(TInstallationSettings::Defaults());
        TSoftwareUpdateForm form;
        EXPECT_TRUE(form.lblDownload->isHidden());
    }
    TInstallationSettings values = TInstallationSettings::Defaults();
    values.ProductPageUrl = QStringLiteral("https://example.org/tarnwell");
    TInstallationScope set(values);
    TSoftwareUpdateForm form;
    EXPECT_FALSE(form.lblDownload->isHidden());
    EXPECT_TRUE(form.lblModules->isHidden()) << "no module named";
    emit form.lblDownload->linkActivated(QStringLiteral("link"));
    EXPECT_EQ(ui.OpenedUrls(), QStringList{"https://example.org/tarnwell"});

    // The modules the notice is about, one a line.
    TSoftwareUpdateForm named(nullptr, {QStringLiteral("16. Salon (XTM1, 4700)"), QStringLiteral("17. Cave (XDV1, 2001)")});
    EXPECT_FALSE(named.lblModules->isHidden());
    EXPECT_EQ(named.lblModules->text(), QStringLiteral("16. Salon (XTM1, 4700)\n17. Cave (XDV1, 2001)"));
    SaveScreenshot(named, "software-update-named");
}

TEST(AboutBox, ListsSupportedTypesWithTheNewestReleasedAndCarriedBuilds)
{
    TStandInCatalogue catalogue;
    catalogue.History[XRL4] = {0x1503, 0x1620};
    catalogue.Images[XRL4] = {0x1620, 0x1504};
    catalogue.History[XBT8] = {0x0102};
    catalogue.Images[XDV1] = {0x0300, 0x0301, 0x0301};
    TScopedUnreleasedModules released(false);
    TVersionInfo version(QStringLiteral("tarnwell"), ProgramVersionRecord());
    TAboutBox box(&version);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("A propos de Tarnwell"));
    EXPECT_EQ(box.lblClientVersion->text(), QStringLiteral("Tarnwell ") + version.GetFileVersion());

    const QStringList models = Column(*box.VTT, 0);
    int supported = 0;
    for (int type = 0; type < ModuleTypeCount; ++type) {
        const QString name = GetModuleInfo(type).GetName();
        if (IsModuleTypeSupported(type)) {
            ++supported;
            EXPECT_TRUE(models.contains(name)) << type;
        } else if (!name.isEmpty()) {
            EXPECT_FALSE(models.contains(name)) << type;
        }
    }
    EXPECT_EQ(models.size(), supported);
    EXPECT_FALSE(models.contains(GetModuleInfo(66).GetName()));
    EXPECT_FALSE(models.contains(GetModuleInfo(67).GetName()));

    const int xrl4 = RowOf(*box.VTT, QStringLiteral("XRL4"));
    ASSERT_GE(xrl4, 0);
    EXPECT_EQ(box.VTT->model()->index(xrl4, 1).data().toString(), BuildToStr(0x1620));
    EXPECT_EQ(box.VTT->model()->index(xrl4, 2).data().toString(), BuildToStr(0x1620));
    EXPECT_EQ(BuildToStr(0x1620), QStringLiteral("1620"));
    const int xbt8 = RowOf(*box.VTT, QStringLiteral("XBT8"));
    EXPECT_EQ(box.VTT->model()->index(xbt8, 1).data().toString(), BuildToStr(0x0102));
    EXPECT_EQ(box.VTT->model()->index(xbt8, 2).data().toString(), QStringLiteral("-"));
    const int xdv1 = RowOf(*box.VTT, QStringLiteral("XDV1"));
    EXPECT_EQ(box.VTT->model()->index(xdv1, 1).data().toString(), QStringLiteral("-"));
    EXPECT_EQ(box.VTT->model()->index(xdv1, 2).data().toString(), BuildToStr(0x0301));

    // Sorted by model code without regard to case; painting asks nothing.
    QStringList sorted = models;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(models, sorted);
    const int asked = catalogue.Asked;
    box.show();
    box.VTT->viewport()->repaint();
    QTest::mouseClick(box.VTT->header()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(catalogue.Asked, asked);
    EXPECT_EQ(Column(*box.VTT, 0), models); // a header click does not sort
    EXPECT_TRUE(box.lblWebSite->isHidden());
}

TEST(AboutBox, TheTwoNewestTypesOnlyWithUnreleasedModules)
{
    TScopedUnreleasedModules unreleased(true);
    TAboutBox box(nullptr);
    const QStringList models = Column(*box.VTT, 0);
    EXPECT_TRUE(models.contains(GetModuleInfo(66).GetName()));
    EXPECT_TRUE(models.contains(GetModuleInfo(67).GetName()));
}

// Without a firmware library the types are listed with empty build cells and
// the box says why; with one, the note goes and "-" marks a missing build.
TEST(AboutBox, WithoutAFirmwareLibraryTheBuildCellsAreEmptyAndTheBoxSaysSo)
{
    TScopedUnreleasedModules released(false);
    ASSERT_EQ(FirmwareCatalogue(), nullptr);
    {
        TAboutBox box(nullptr);
        box.show();
        const QStringList models = Column(*box.VTT, 0);
        ASSERT_FALSE(models.isEmpty());
        EXPECT_FALSE(models.contains(QStringLiteral("-")));
        EXPECT_TRUE(models.contains(QStringLiteral("XRL4")));
        for (int column : {1, 2})
            EXPECT_EQ(Column(*box.VTT, column).filter(QRegularExpression(QStringLiteral("\\S"))), QStringList{})
                << "column " << column;
        ASSERT_NE(box.lblNoFirmwareLibrary, nullptr);
        EXPECT_TRUE(box.lblNoFirmwareLibrary->isVisible());
        EXPECT_TRUE(box.lblNoFirmwareLibrary->text().contains(QString::fromUtf8("Aucune bibliothèque de micrologiciels")));
        SaveScreenshot(box, "about-box-no-library");
    }
    TStandInCatalogue catalogue;
    TAboutBox box(nullptr);
    box.show();
    EXPECT_FALSE(box.lblNoFirmwareLibrary->isVisible());
    const int xbt8 = RowOf(*box.VTT, QStringLiteral("XBT8"));
    EXPECT_EQ(box.VTT->model()->index(xbt8, 1).data().toString(), QStringLiteral("-"));
}

TEST(AboutBox, Screenshot)
{
    TStandInCatalogue catalogue;
    catalogue.History[XRL4] = {0x1503, 0x1620};
    catalogue.Images[XRL4] = {0x1620, 0x1504};
    TNumberedImages images;
    TInstallationSettings values = TInstallationSettings::Defaults();
    values.WebSiteUrl = QStringLiteral("https://example.org/");
    TInstallationScope set(values);
    TVersionInfo version(QStringLiteral("tarnwell"), ProgramVersionRecord());
    TAboutBox box(&version);
    box.show();
    EXPECT_FALSE(box.lblWebSite->isHidden());
    SaveScreenshot(box, "about-box");
}

TEST_F(ProjectTest, ChannelPickerScreenshot)
{
    TNumberedImages images;
    TProject project;
    AddModule(project, XBT8, "10", 0x1010)->SetCaption(QStringLiteral("Entrée"));
    AddModule(project, XRL4B, "20", 0x1020)->SetCaption(QStringLiteral("Relais cave"));
    AddModule(project, XDV1, "30", 0x1030)->SetCaption(QStringLiteral("Variateur"));
    TChannelSelectionDialog dialog(project, atSubject);
    dialog.SetMultiSelect(true);
    dialog.show();
    dialog.VT->expandAll();
    QApplication::processEvents();
    SaveScreenshot(dialog, "channel-picker");
}

} // namespace
} // namespace info_windows_test
