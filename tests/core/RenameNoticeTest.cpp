// The names taken before work that may rename anything, and the renamed told
// afterwards through their own change notification: the module or the
// channel renamed, no other, once; a module that left the list meanwhile is
// left alone.
#include "TestModel.h"

#include "core/Modules.h"
#include "core/RenameNotice.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace rename_notice_test {
namespace {

namespace {

// Two modules of two channels in one list; each notification of a module
// or channel recorded as the name it found.
struct TTwoModules
{
    // The links go on last, once captions and addresses are set and both modules are in the list,
    // so nothing from the set-up can reach Told.
    TTwoModules()
    {
        for (const char *caption : {"Salon", "Cuisine"}) {
            auto *module = new TTestModule(XRL4, 0, 2);
            module->SetCaption(QString::fromUtf8(caption));
            // modules is still empty on the first pass, as push_back comes at the end of the loop:
            // Salon gets address 10, Cuisine 20.
            module->Addresses().SetText(modules.empty() ? QStringLiteral("10") : QStringLiteral("20"));
            engine.Modules().Add(module);
            modules.push_back(module);
        }
        for (TTestModule *module : modules) {
            // The module is handed the raw pointer of its link. The unique_ptr keeps that address
            // fixed when the vector grows; the reference itself is good only until the next
            // emplace_back.
            auto &link = moduleLinks.emplace_back(std::make_unique<TModuleLink>());
            // The caption is read when the handler is called, so Told holds the new name. The
            // handler captures this, so a TTwoModules must stay where it was built.
            link->OnChange = [this](TModule *sender) { Told << sender->GetCaption(); };
            module->AddLink(link.get());
            for (TChannel *channel : module->Channels()) {
                auto &channelLink = channelLinks.emplace_back(std::make_unique<TChannelLink>());
                channelLink->OnChange = [this](TChannel *sender) { Told << sender->GetCaption(); };
                channel->AddLink(channelLink.get());
            }
        }
    }

    TTestBrindo engine;
    std::vector<TTestModule *> modules;
    std::vector<std::unique_ptr<TModuleLink>> moduleLinks;
    std::vector<std::unique_ptr<TChannelLink>> channelLinks;
    QStringList Told;
};

class RenameNoticeTest : public ::testing::Test, public TTwoModules
{
};

} // namespace

TEST(RenameNotice, TellsEachRenamedModuleAndChannelOnce)
{
    const struct
    {
        const char *What;
        std::function<void(TTwoModules &)> Rename;
        // Compared in order: the channel's Lampe has to come before its module's Séjour.
        QStringList Told;
    } cases[] = {
        {"nothing renamed", [](TTwoModules &) {}, {}},
        {"the same name again", [](TTwoModules &t) { t.modules[0]->SetCaption(QStringLiteral("Salon")); }, {}},
        {"a module", [](TTwoModules &t) { t.modules[1]->SetCaption(QStringLiteral("Garage")); }, {"Garage"}},
        {"a channel of another module",
         [](TTwoModules &t) { t.modules[1]->Channel(1)->SetCaption(QStringLiteral("Porte")); },
         {"Porte"}},
        {"a channel and its module",
         [](TTwoModules &t) {
             t.modules[0]->Channel(0)->SetCaption(QStringLiteral("Lampe"));
             t.modules[0]->SetCaption(QStringLiteral("Séjour"));
         },
         {"Lampe", "Séjour"}},
        {"renamed and back", [](TTwoModules &t) {
             // The name that counts is the one found by NotifyRenamed: Salon to Autre to Salon
             // ends equal to the name taken, so nothing is told.
             t.modules[0]->SetCaption(QStringLiteral("Autre"));
             t.modules[0]->SetCaption(QStringLiteral("Salon"));
         },
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        TTwoModules t;
        // Built before Rename runs, since the constructor takes the names that NotifyRenamed later
        // compares with.
        TRenameNotice notice(t.engine.Modules());
        c.Rename(t);
        notice.NotifyRenamed();
        EXPECT_EQ(t.Told, c.Told);
        // Told once: the names are taken again.
        t.Told.clear();
        notice.NotifyRenamed();
        EXPECT_EQ(t.Told, QStringList());
    }
}

TEST_F(RenameNoticeTest, OneModuleOutsideAnyList)
{
    TTestModule alone(XRL4, 0, 2);
    alone.SetCaption(QStringLiteral("Seul"));
    QStringList told;
    TModuleLink link;
    link.OnChange = [&told](TModule *sender) { told << sender->GetCaption(); };
    alone.AddLink(&link);
    TRenameNotice notice(alone);
    alone.SetCaption(QStringLiteral("Atelier"));
    modules[0]->SetCaption(QStringLiteral("Ailleurs")); // not watched
    notice.NotifyRenamed();
    EXPECT_EQ(told, QStringList({"Atelier"}));
    // The fixture's Salon was renamed too, and its link would have written here.
    EXPECT_EQ(Told, QStringList());
    // link is declared after alone and so is destroyed first; it is taken off while both still
    // exist.
    alone.RemoveLink(&link);
}

TEST_F(RenameNoticeTest, AModuleThatLeftTheListIsLeftAlone)
{
    TRenameNotice notice(engine.Modules());
    TTestModule *leaving = modules[1];
    leaving->SetCaption(QStringLiteral("Parti"));
    modules[0]->SetCaption(QStringLiteral("Resté"));
    // Taken out after its rename, so the notice still holds an old name for a module that is no
    // longer in the list.
    leaving->SetBrindo(nullptr);
    notice.NotifyRenamed();
    EXPECT_EQ(Told, QStringList({"Resté"}));
    delete leaving;
}

} // namespace
} // namespace rename_notice_test
