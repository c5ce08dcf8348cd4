/*
 * Checks the list of recent files in the three places where it shows: the items in memory, the
 * stored settings and the menu. The history reads its first items from the settings when it is
 * built, so each test creates a temporary store before it. Adding, removing and clearing change
 * the items and the menu, and the flag given to Add decides whether the store follows. The helpers
 * read each place back as a list of strings, so whole orders can be compared.
 */
#include "app/shell/History.h"

#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <gtest/gtest.h>

namespace history_test {
namespace {

namespace {

QStringList Items(const THistory &history)
{
    // Holds just the items present, without padding for unused places.
    QStringList items;
    for (int i = 0; i < history.Count(); ++i)
        items << history.GetItem(i);
    return items;
}

QStringList Stored(TApplicationSettings &settings)
{
    // Reads every slot up to MaxCount, so unused ones appear as empty strings and leftovers cannot
    // hide.
    QStringList stored;
    for (int i = 0; i < THistory::MaxCount; ++i)
        stored << settings.GetHistoryItem(i);
    return stored;
}

QStringList Captions(const QMenu &menu)
{
    QStringList captions;
    for (const QAction *action : menu.actions())
        captions << action->text();
    return captions;
}

} // namespace

TEST(History, NewestFirstAndAtMostFive)
{
    TTemporarySettings store;
    THistory history(nullptr, store.Settings());
    for (const char *p : {"/p/1.tnp", "/p/2.tnp", "/p/3.tnp", "/p/4.tnp", "/p/5.tnp", "/p/6.tnp"})
        history.Add(QString::fromLatin1(p), true);
    // Six files went in and five are kept, so the oldest, 1.tnp, has dropped off the end.
    EXPECT_EQ(Items(history), (QStringList{"/p/6.tnp", "/p/5.tnp", "/p/4.tnp", "/p/3.tnp", "/p/2.tnp"}));
    EXPECT_EQ(store.Settings().GetHistoryItem(4), QStringLiteral("/p/2.tnp"));

    // Known again in another letter case: moved to the top, not doubled.
    history.Add(QStringLiteral("/P/3.TNP"), true);
    // The entry takes over the spelling it was last added with.
    EXPECT_EQ(Items(history), (QStringList{"/P/3.TNP", "/p/6.tnp", "/p/5.tnp", "/p/4.tnp", "/p/2.tnp"}));
    EXPECT_EQ(Stored(store.Settings()), Items(history));

    // Without Save the store keeps the former list.
    history.Add(QStringLiteral("/p/7.tnp"), false);
    // In memory 7.tnp is now on top and 2.tnp has fallen out; the next saving call writes that
    // state.
    EXPECT_EQ(store.Settings().GetHistoryItem(0), QStringLiteral("/P/3.TNP"));

    // Removing an absent path changes nothing; removing a known one stores at once.
    history.Remove(QStringLiteral("/p/none.tnp"));
    EXPECT_EQ(history.Count(), 5);
    history.Remove(QStringLiteral("/p/6.TNP"));
    // Removing writes the whole list, so the 7.tnp added without saving reaches the store too, and
    // the freed last slot is emptied. The path was matched in another letter case.
    EXPECT_EQ(Stored(store.Settings()), (QStringList{"/p/7.tnp", "/P/3.TNP", "/p/5.tnp", "/p/4.tnp", ""}));
}

TEST(History, LoadSkipsEmptyValuesAndSaveWritesAllFive)
{
    TTemporarySettings store;
    TApplicationSettings &settings = store.Settings();
    settings.SetHistoryItem(0, QStringLiteral("/a.tnp"));
    settings.SetHistoryItem(2, QStringLiteral("/b.tnp"));
    settings.SetHistoryItem(4, QStringLiteral("/c.tnp"));
    THistory history(nullptr, settings);
    EXPECT_EQ(Items(history), (QStringList{"/a.tnp", "/b.tnp", "/c.tnp"}));
    history.Save();
    // The three items close up and the rest is blanked. If slot 4 were left alone, c.tnp would be
    // stored twice, in slots 2 and 4.
    EXPECT_EQ(Stored(settings), (QStringList{"/a.tnp", "/b.tnp", "/c.tnp", "", ""}));
}

TEST(History, MenuFollowsTheListAndOpensTheClickedFile)
{
    TTemporarySettings store;
    QMenu menu(QStringLiteral("Ouvrir &récent"));
    int changes = 0;
    THistory history(&menu, store.Settings());
    // Set after construction, so loading is not counted and the first Add brings the count to one.
    history.OnChange = [&](THistory &) { ++changes; };
    // An empty history hides its entry in the parent menu instead of offering an empty submenu.
    EXPECT_FALSE(menu.menuAction()->isVisible());
    EXPECT_TRUE(menu.actions().isEmpty());

    history.Add(QStringLiteral("/p/R&D.tnp"), true);
    EXPECT_TRUE(menu.menuAction()->isVisible());
    // A single ampersand in an action's text marks a shortcut letter, so the one in the file name
    // is doubled to be shown.
    EXPECT_EQ(Captions(menu), QStringList{QStringLiteral("/p/R&&D.tnp")});
    EXPECT_EQ(changes, 1);
    history.Add(QStringLiteral("/p/b.tnp"), true);
    EXPECT_EQ(menu.actions().size(), 2);

    // Opening a file puts it at the top again, from inside the click.
    QStringList opened;
    // The Add call rebuilds the menu while the clicked action is still sending its signal, so that
    // action must not be deleted on the spot.
    history.OnOpen = [&](QAction *sender, const QString &fileName) {
        EXPECT_NE(sender, nullptr);
        opened << fileName;
        history.Add(fileName, true);
    };
    // b.tnp was added last and stands at 0, which leaves R&D.tnp at 1.
    menu.actions().at(1)->trigger();
    // Deferred deletions wait for the event loop, which does not run here, so they are delivered
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The callback gets the path itself, not the caption with the doubled ampersand.
    EXPECT_EQ(opened, QStringList{QStringLiteral("/p/R&D.tnp")});
    EXPECT_EQ(Captions(menu), (QStringList{"/p/R&&D.tnp", "/p/b.tnp"}));

    history.Clear();
    EXPECT_EQ(history.Count(), 0);
    EXPECT_FALSE(menu.menuAction()->isVisible());
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_EQ(Stored(store.Settings()), QStringList(THistory::MaxCount, QString()));
}

TEST(History, MenuOutlivingTheListDoesNotCallBack)
{
    TTemporarySettings store;
    QMenu menu;
    {
        // Lives in an inner block so that it is destroyed before the menu it filled.
        THistory history(&menu, store.Settings());
        history.Add(QStringLiteral("/p/a.tnp"), false);
        history.OnOpen = [](QAction *, const QString &) { ADD_FAILURE() << "called after the list was freed"; };
    }
    // Any action still in the menu is triggered; reaching OnOpen now would mean a call into the
    // destroyed history.
    for (QAction *action : menu.actions())
        action->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Whatever the history left in the menu is gone once the deferred deletions have run.
    EXPECT_TRUE(menu.actions().isEmpty());
}

} // namespace
} // namespace history_test
