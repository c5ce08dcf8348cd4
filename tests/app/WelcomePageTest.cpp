// The welcome page's recent-projects list and its visibility rules.

#include "ProjectTesting.h"
#include "app/shell/History.h"
#include "app/shell/WelcomePage.h"

#include <QListWidget>
#include <QPushButton>

namespace welcome_page_test {
namespace {

namespace {

class WelcomePageTest : public ProjectTest
{
protected:
    // Reads the rows top to bottom, so comparing the result checks their order as well as their
    // content.
    QStringList Listed() const
    {
        QStringList items;
        for (int i = 0; i < page.lstRecent->count(); ++i)
            items << page.lstRecent->item(i)->text();
        return items;
    }

    // Members are built in declaration order: the history takes a reference to these settings and
    // the page one to the history, so this order must stay.
    TTemporarySettings settings;
    THistory history{nullptr, settings.Settings()};
    TWelcomePage page{history};
};

TEST_F(WelcomePageTest, ListMirrorsTheHistoryAndOpensOrForgetsEntries)
{
    history.OnChange = [this](THistory &) { page.RefreshRecentList(); };
    // isHidden() reads the widget's own hidden flag. isVisible() would be false throughout,
    // because the page itself has not been shown.
    EXPECT_TRUE(page.btnClearRecentProjects->isHidden());
    // Only a.tnp is written to disk; gone.tnp enters the history without a file, which later
    // brings up the prompt about a missing file.
    WriteFile(Path(QStringLiteral("a.tnp")), "x");
    history.Add(Path(QStringLiteral("gone.tnp")), true);
    history.Add(Path(QStringLiteral("a.tnp")), true);
    history.UpdateMenu();
    // The entry added last comes first, so row 0 is a.tnp and row 1 is gone.tnp.
    EXPECT_EQ(Listed(), (QStringList{Path(QStringLiteral("a.tnp")), Path(QStringLiteral("gone.tnp"))}));
    EXPECT_FALSE(page.btnClearRecentProjects->isHidden());

    QStringList opened;
    page.OnOpenFile = [&](const QString &fileName) { opened << fileName; };
    page.lstRecent->setCurrentRow(0);
    page.btnOpen->click();
    EXPECT_EQ(opened, QStringList{Path(QStringLiteral("a.tnp"))});

    page.lstRecent->setCurrentRow(1);
    ui.Answer(mrNo, QStringLiteral("Ce fichier n'existe plus"));
    page.btnOpen->click();
    EXPECT_EQ(history.Count(), 2);
    ui.Answer(mrYes, QStringLiteral("Ce fichier n'existe plus"));
    // Emitting the signal directly takes the double-click route, which must ask the same question
    // as the button. With mrYes the entry goes, whereas mrNo above kept both.
    emit page.lstRecent->itemDoubleClicked(page.lstRecent->item(1));
    EXPECT_EQ(Listed(), QStringList{Path(QStringLiteral("a.tnp"))});
    EXPECT_EQ(settings.Settings().GetHistoryItem(1), QString());
    // Still one: neither attempt on the missing file reached OnOpenFile.
    EXPECT_EQ(opened.size(), 1);

    ui.Answer(mrNo, QStringLiteral("Voulez-vous effacer la liste"));
    page.btnClearRecentProjects->click();
    EXPECT_EQ(history.Count(), 1);
    ui.Answer(mrYes, QStringLiteral("Voulez-vous effacer la liste"));
    page.btnClearRecentProjects->click();
    EXPECT_EQ(history.Count(), 0);
    EXPECT_EQ(page.lstRecent->count(), 0);
    EXPECT_EQ(settings.Settings().GetHistoryItem(0), QString());
    EXPECT_TRUE(page.btnClearRecentProjects->isHidden());
}

TEST_F(WelcomePageTest, TheBackupPanelFollowsAutomaticBackups)
{
    settings.Settings().SetAutoBackup(false);
    page.UpdateVisibility();
    EXPECT_TRUE(page.pnlOpenBackup->isHidden());
    settings.Settings().SetAutoBackup(true);
    page.UpdateVisibility();
    EXPECT_FALSE(page.pnlOpenBackup->isHidden());
    int backups = 0;
    page.OnOpenBackup = [&] { ++backups; };
    page.btnOpenBackup->click();
    EXPECT_EQ(backups, 1);
    if (const QByteArray folder = qgetenv("TARNWELL_SCREENSHOTS"); !folder.isEmpty()) {
        history.Add(Path(QStringLiteral("Maison.tnp")), true);
        history.Add(Path(QStringLiteral("Villa.tnp")), true);
        // This test sets no OnChange handler, so the list has to be refreshed by hand before the
        // picture is taken.
        page.RefreshRecentList();
        page.resize(700, 500);
        page.show();
        page.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/welcome-page.png"));
    }
}

} // namespace

} // namespace
} // namespace welcome_page_test
