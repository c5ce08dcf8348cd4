// Names given longer than any module keeps. Every model class at every
// build worth checking: the module's name and every channel's, 200
// characters (accented ones among them), are shown as the caption setters
// cut them; the module is saved and its image read again as from the
// module. The names read back must be the names shown: the tool never shows
// more of a name than the module holds. And where a caption limit is set,
// the module holds the last character it lets through, so the limit does
// not cut what the module would keep.
//
// The same after a change of build to each other layout: a layout that
// keeps fewer characters cuts the name the model holds.

#include "ModelKit.h"

#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "models/ModelRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace name_length_test {
namespace {

using namespace kit;

constexpr std::uint8_t Address = 0x40;
constexpr int LongLength = 200;

// 200 characters of letters, digits and accented letters (each one byte in
// a module's text), no two neighbours alike.
QString LongName()
{
    const QString letters = QStringLiteral("AbcDéfGhiJklMnoPqrStuVwxYzàçèêëîïôùûüÉÀÇ0123456789 -'");
    QString name;
    for (int i = 0; i < LongLength; ++i)
        name += letters[(i * 7) % letters.size()];
    return name;
}

// Name with its character at Index changed.
QString ChangedAt(const QString &name, int index)
{
    QString changed = name;
    changed[index] = changed[index] == QLatin1Char('#') ? QLatin1Char('+') : QLatin1Char('#');
    return changed;
}

std::string NameOf(TModuleType type, int build)
{
    return ModuleInfos[type].GetName().toStdString() + " build " + std::to_string(build);
}

// The names the tool shows: the module's first, then each channel's.
std::vector<QString> Shown(const TModule &module)
{
    std::vector<QString> names{module.GetCaption()};
    for (int c = 0; c < module.Channels().GetCount(); ++c)
        names.push_back(module.Channels().GetItem(c)->GetCaption());
    return names;
}

std::string Subject(int index)
{
    return index == 0 ? std::string("the module's name") : "channel " + std::to_string(index - 1) + "'s name";
}

void GiveLongNames(TModule &module)
{
    module.SetCaption(LongName());
    for (int c = 0; c < module.Channels().GetCount(); ++c)
        module.Channels().GetItem(c)->SetCaption(LongName());
}

TRawMemory Saved(TModule &module)
{
    module.SaveToMemory();
    return module.Memory().GetMemory();
}

// Module saved, its image read again as from the module: every name reads
// back as it was shown.
::testing::AssertionResult ReadsBackAsShown(TModule &module, const std::string &name)
{
    const std::vector<QString> shown = Shown(module);
    const TRawMemory image = Saved(module);
    module.Memory().RestoreImages(image, image);
    module.LoadFromMemory();
    const std::vector<QString> back = Shown(module);
    std::ostringstream problems;
    for (size_t i = 0; i < shown.size() && i < back.size(); ++i)
        if (back[i] != shown[i])
            problems << "\n  " << Subject(static_cast<int>(i)) << ": shown " << shown[i].size()
                     << " characters, read back " << back[i].size() << ": \"" << back[i].toStdString() << "\"";
    if (back.size() != shown.size())
        problems << "\n  " << back.size() << " names read back for " << shown.size() << " shown";
    if (problems.str().empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << ":" << problems.str();
}

// Where the module holds a name (a change of its first character changes
// the image) and a caption limit cuts it, the module holds the last
// character the limit lets through.
::testing::AssertionResult HoldsTheLastCharacterKept(TModule &module, const std::string &name)
{
    GiveLongNames(module);
    const TRawMemory image = Saved(module);
    std::ostringstream problems;
    const auto check = [&](int index, int limit, const std::function<void(const QString &)> &set) {
        if (limit <= 0 || limit >= LongLength)
            return;
        set(ChangedAt(LongName(), 0));
        const bool held = Saved(module) != image;
        set(ChangedAt(LongName(), limit - 1));
        if (held && Saved(module) == image)
            problems << "\n  " << Subject(index) << ": the module does not hold character " << limit
                     << ", the last the caption limit keeps";
        set(LongName());
    };
    check(0, module.GetCaptionLimit(), [&module](const QString &text) { module.SetCaption(text); });
    for (int c = 0; c < module.Channels().GetCount(); ++c) {
        TChannel *channel = module.Channels().GetItem(c);
        check(c + 1, channel->GetCaptionLimit(), [channel](const QString &text) { channel->SetCaption(text); });
    }
    if (problems.str().empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << ":" << problems.str();
}

TEST(NameLength, EveryNameReadsBackAsShownAtEveryLayout)
{
    for (const TModelClass &model : TModelClasses::All())
        for (const int build : LayoutCheckBuilds(model.Layouts)) {
            TKitEngine engine;
            TModule *module = engine.AddModel(model.Type, Address, build);
            GiveLongNames(*module);
            EXPECT_TRUE(ReadsBackAsShown(*module, NameOf(model.Type, build)));
            EXPECT_TRUE(HoldsTheLastCharacterKept(*module, NameOf(model.Type, build)));
        }
}

// From the first and the last build of each layout to the first build of
// every other one, both ways.
TEST(NameLength, ABuildChangeCutsTheNameToWhatTheNewLayoutKeeps)
{
    for (const TModelClass &model : TModelClasses::All())
        for (size_t i = 0; i < model.Layouts.size(); ++i) {
            const int first = model.Layouts[i].FirstBuild;
            const int last = i + 1 < model.Layouts.size() ? model.Layouts[i + 1].FirstBuild - 1 : 0xFFFF;
            for (size_t j = 0; j < model.Layouts.size(); ++j) {
                if (j == i)
                    continue;
                const int to = model.Layouts[j].FirstBuild;
                for (const int from : {first, last}) {
                    TKitEngine engine;
                    TModule *module = engine.AddModel(model.Type, Address, from);
                    GiveLongNames(*module);
                    module->SetBuild(to);
                    EXPECT_TRUE(ReadsBackAsShown(*module, NameOf(model.Type, from) + " -> " + std::to_string(to)));
                }
            }
        }
}

} // namespace
} // namespace name_length_test
