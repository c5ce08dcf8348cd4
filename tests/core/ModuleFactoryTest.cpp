/*
 * Exercises the table of module types and the factory that turns a type number into a module
 * object, with the global settings that steer them. A type is refused outright, held back by the
 * unreleased flag, or admitted. An admitted type becomes an object of its registered model class,
 * or a plain module that carries its image without decoding it when no class is registered. The
 * flags and the class registry are shared by the tests, so they are changed under scoped guards,
 * and a guard has to stay alive as long as the factory calls that depend on it.
 */
#include "TestModel.h"

#include "core/CoreUnit.h"
#include "models/ModelClasses.h"
#include "core/ModuleFactory.h"
#include "core/ModuleInfo.h"
#include "core/OledFont.h"
#include "core/PlainModule.h"

#include "bus/Utils.h"
#include "support/ScopedFlags.h"

#include <gtest/gtest.h>
#include <set>
#include <typeindex>

namespace module_factory_test {
namespace {

namespace {

// For these type numbers the factory returns null whatever the flag says.
const std::set<int> RefusedTypes{3, 5, 12, 24, 27, 34, 35, 37, 38};
// These types are created only while AllowUnreleasedModules is on.
const std::set<int> UnreleasedTypes{66, 67};

// Bytes of a module image that end with the 0xFF marker some types keep.
QString PatternText(int size)
{
    // Each byte becomes two upper-case digits, so the text is twice as long as size. Byte a is (a
    // * 29 + 3) & 0xFF, which starts 03 20 3D, and the last byte is forced to FF.
    QString text;
    for (int a = 0; a < size; ++a)
        text += QStringLiteral("%1").arg(a == size - 1 ? 0xFF : (a * 29 + 3) & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

} // namespace

TEST(ModuleTypeTable, RowsAsTheProductDefinesThem)
{
    // The table is indexed by type number, so the valid numbers are 0 to 67 and 68 is the first
    // that GetModuleInfo refuses.
    EXPECT_EQ(ModuleInfos.size(), 68u);
    // The one row whose name and display name differ; a lookup by name accepts both.
    const TModuleInfo &xdv1e = ModuleInfos[XDV1E];
    EXPECT_EQ(xdv1e.GetName(), QStringLiteral("XDV1-E"));
    EXPECT_EQ(xdv1e.GetDisplayName(), QStringLiteral("XDV1E"));
    for (const TModuleInfo &info : ModuleInfos) {
        if (info.Type != XDV1E) {
            EXPECT_STREQ(info.Name, info.DisplayName);
        }
    }

    struct Case { TModuleType type; const char *name; double current; std::uint64_t categories; int learn; const char *description; };
    const Case cases[] = {
        {XBT8, "XBT8", 0.03, 0x08, 4, "Module bouton à 8 canaux"},
        {XRS1, "", 0, 0, 0, ""},
        {XRL4, "XRL4", 0.33, 0x01, 32, "Module relais 4 canaux"},
        {XIF8, "XIF8", 0.02, 0x08, 0, "IR ontvanger met 8-kanaals LED feedback"},
        {XTM1, "XTM1", 0.015, 0x10, 8, "Capteur de température pour usage avec XTM1C(W)"},
        {XBT6B, "XBT6B", 0, 0x08, 0, ""},
        {XGL4M, "XGL4M", 0.02, 0x38, 0, "Module de commande en finition verre avec touches tactiles quadruples et "
                                          "détecteur de mouvement et de crépuscule intégré"},
        {XGL1_2, "XGL1-2", 0.018, 0x18, 0, "Module de commande en finition verre avec touche tactile simple"},
        {XGW2, "XGW2", 0.5, 0x40, 0, "Carte de base pour connexions Brindo et  internet"},
        {XBT4, "XBT4", 0.05, 0x08, 0, "Module d'entrée à 4 canaux"},
    };
    // Even XRS1, with its empty name and zero values, has a row of its own. Categories is compared
    // as a bit mask: 0x38 of XGL4M is 0x18 of XGL1_2 with bit 0x20 added.
    for (const Case &c : cases) {
        const TModuleInfo &info = ModuleInfos[c.type];
        EXPECT_EQ(info.GetName(), QString::fromUtf8(c.name)) << c.name;
        EXPECT_DOUBLE_EQ(info.BusCurrent, c.current) << c.name;
        EXPECT_EQ(info.Categories.Bits(), c.categories) << c.name;
        EXPECT_EQ(info.LearnModeAddresses.Count(), c.learn) << c.name;
        EXPECT_EQ(info.Description(), QString::fromUtf8(c.description)) << c.name;
    }
    EXPECT_TRUE(ModuleInfos[XSH2].LearnModeAddresses.Contains(0xE2));
    EXPECT_FALSE(ModuleInfos[XSH2].LearnModeAddresses.Contains(0xE3));
    EXPECT_THROW(GetModuleInfo(68), Exception);
    // The addresses are compared, so the function must return a reference to the table's row and
    // not to a copy.
    EXPECT_EQ(&GetModuleInfo(7), &ModuleInfos[XRL4]);
}

TEST(ModuleTypeTable, TypesByName)
{
    struct Case { const char *name; bool found; TModuleType type; };
    for (const Case c : {Case{"xrl4", true, XRL4}, {"XDV1-E", true, XDV1E}, {"xdv1e", true, XDV1E},
                         {"XGL1-2", true, XGL1_2}, {"XGL1_2", false, XBT8}, {"", false, XBT8}, {"XRS1", false, XBT8}}) {
        // The lookup ignores case but wants the name as the table spells it: XGL1-2 is found and
        // the enumerator's spelling XGL1_2 is not. An empty text finds nothing, although the row
        // of XRS1 has an empty name.
        TModuleType type = XBT8;
        EXPECT_EQ(TryStrToModuleType(QString::fromUtf8(c.name), type), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(type, c.type) << c.name;
        }
    }
}

TEST(ModuleFactory, EveryTypeIsRefusedAdmittedOrBehindTheFlag)
{
    for (bool allow : {false, true}) {
        TScopedUnreleasedModules unreleased(allow);
        // The loop runs past the last row, 67, to cover numbers the table does not know.
        for (int type = 0; type < 72; ++type) {
            // Type 3 is expected to fail in both rounds, type 66 only in the round without the
            // flag, and type 68 in both because it has no row.
            const bool expected = type < 68 && !RefusedTypes.count(type) && (allow || !UnreleasedTypes.count(type));
            // Numbers from 68 up count as supported here while CreateModule returns null for them,
            // so a true answer does not promise a module.
            EXPECT_EQ(IsModuleTypeSupported(type), type >= 68 || (expected)) << type;
            const std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
            ASSERT_EQ(module != nullptr, expected) << type << " allow " << allow;
            if (!module)
                continue;
            EXPECT_EQ(module->GetTypeId(), type);
            // The bus counts types from one: XRL4 is type 7 and travels as 8.
            EXPECT_EQ(ModuleTypeToBusByte(module->GetTypeId()), type + 1);
            EXPECT_EQ(module->GetCaption(), ModuleInfos[static_cast<size_t>(type)].GetName()) << type;
            EXPECT_EQ(module->GetBrindo(), nullptr);
        }
    }
    EXPECT_EQ(TModuleFactory::CreateModule(-1), nullptr);
    EXPECT_EQ(TModuleFactory::CreateModule(27), nullptr); // XSH1B, although the product has its class
    EXPECT_TRUE(ModuleInfos[XSH1B].HasModelClass);
}

// Types with a model class go through the models' own round trip instead.
// Every admitted type has its class in this build: the test takes them away
// while it runs, as for a project that names types this build has no class of.
TEST(ModuleFactory, EveryAdmittedTypeWithoutClassKeepsItsImageByteForByte)
{
    // With the flag on, the unreleased types 66 and 67 take part as well.
    TScopedUnreleasedModules unreleased(true);
    // The guards are kept in a vector because each one gives its class back when it is destroyed;
    // a guard local to the loop body would end before the modules are created.
    std::vector<std::unique_ptr<TScopedModelClass>> withoutClasses;
    for (int type = 0; type < ModuleTypeCount; ++type)
        withoutClasses.push_back(std::make_unique<TScopedModelClass>(static_cast<TModuleType>(type), nullptr));
    const QString memoryText = PatternText(300);
    QString snapshotText = memoryText;
    // The snapshot differs from the working image in its first byte only, 00 in place of 03, so
    // exchanging the two images would show.
    snapshotText.replace(0, 2, QStringLiteral("00"));
    for (int type = 0; type < ModuleTypeCount; ++type) {
        if (TModuleFactory::HasModelClass(static_cast<TModuleType>(type)))
            continue;
        std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
        if (!module)
            continue;
        // No model class: the image takes the size it is given.
        ASSERT_EQ(module->Memory().GetSize(), 0) << type;
        // The image is still empty, so this text sets its size to 300 bytes; the snapshot text of
        // the same length then fits.
        module->Memory().SetMemoryText(memoryText);
        module->Memory().SetSnapshotText(snapshotText);
        const TRawMemory before = module->Memory().GetMemory();
        const TRawMemory snapshot = module->Memory().GetSnapshot();
        module->LoadFromMemory();
        module->SaveToMemory();
        // The second round decodes what the first one saved, so a loss that builds up over
        // repeated saves would show too.
        module->LoadFromMemory();
        module->SaveToMemory();
        EXPECT_EQ(module->Memory().GetMemory(), before) << type;
        EXPECT_EQ(module->Memory().GetSnapshot(), snapshot) << type;

        // The same bytes survive a clone, and a build set by a detection.
        const std::unique_ptr<TModule> copy = TModuleFactory::CloneModule(*module);
        ASSERT_NE(copy, nullptr) << type;
        EXPECT_EQ(copy->Memory().GetMemory(), before) << type;
        EXPECT_EQ(copy->Memory().GetSnapshot(), snapshot) << type;
        // The build is kept beside the image of a plain module and must not be written into it.
        copy->SetBuild(0x1234);
        EXPECT_EQ(copy->Memory().GetMemory(), before) << type;
    }
}

// An admitted type that the plain-module tests take the model class of
// while they run (every admitted type has its class in this build).
constexpr TModuleType PlainType = XRL4;

TEST(ModuleFactory, PlainModuleFromAProjectFile)
{
    const TScopedModelClass withoutClass(PlainType, nullptr);
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(PlainType);
    ASSERT_NE(dynamic_cast<TPlainModule *>(module.get()), nullptr);
    module->Addresses().SetText(QStringLiteral("21,22"));
    module->Memory().SetMemoryText(QStringLiteral("0102FF"));
    module->Memory().SetSnapshotText(QStringLiteral("0102FE"));
    // Addresses and both images are in place before AfterLoad, and decoding comes last.
    module->AfterLoad();
    module->LoadFromMemory();
    // Only the last byte differs, FF against FE in the snapshot.
    EXPECT_EQ(module->Memory().GetChangedCount(), 1);
    module->SaveToMemory();
    EXPECT_EQ(module->Memory().GetMemoryText(), QStringLiteral("0102FF"));
    EXPECT_EQ(module->Channels().GetCount(), 0);

    const std::unique_ptr<TModule> copy = TModuleFactory::CloneModule(*module);
    EXPECT_EQ(copy->Addresses().GetText(), QStringLiteral("21,22"));
    EXPECT_EQ(copy->Memory().GetMemoryText(), QStringLiteral("0102FF"));
    EXPECT_EQ(copy->Memory().GetSnapshotText(), QStringLiteral("0102FE"));
}

TEST(ModuleFactory, PlainModuleReadsSerialAndBuildOfItsTypeAnswer)
{
    const TScopedModelClass withoutClass(PlainType, nullptr);
    const std::uint8_t typeByte = ModuleTypeToBusByte(PlainType);
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(PlainType);
    // The module is given the address that the packets below carry.
    module->Addresses().StoreAddress(0, 0x20);
    module->Memory().SetMemoryText(QStringLiteral("0102"));
    // Three data bytes are too few for an answer with a serial, so the serial stays 0.
    module->DispatchPacket(MakePacket(0x20, {0xFF, typeByte, 0x12}, ppLow, 0x34));
    EXPECT_EQ(module->GetSerial(), 0);
    // Six bytes are enough for the serial, high byte first: 0x12 and 0x34 give 0x1234. The build
    // needs a seventh byte and stays 0.
    module->DispatchPacket(MakePacket(0x20, {0xFF, typeByte, 0x12, 0x34, 0x00, 0x10}, ppLow, 0x99));
    EXPECT_EQ(module->GetSerial(), 0x1234);
    EXPECT_EQ(module->GetBuild(), 0);
    // With the seventh byte present the last two give the build, 0x10 and 0x25 making 0x1025.
    module->DispatchPacket(MakePacket(0x20, {0xFF, typeByte, 0x12, 0x34, 0x00, 0x10, 0x25}));
    EXPECT_EQ(module->GetBuild(), 0x1025);
    EXPECT_EQ(module->Memory().GetMemoryText(), QStringLiteral("0102"));
}

TEST(ModuleFactory, CloneOfATypeRefusedNowIsNil)
{
    std::unique_ptr<TModule> module;
    {
        TScopedUnreleasedModules unreleased(true);
        module = TModuleFactory::CreateModule(XBT4);
        ASSERT_NE(module, nullptr);
    }
    // Cloning follows the flag as it stands at the call. A caller has to expect null even for a
    // module that already exists.
    TScopedUnreleasedModules unreleased(false);
    EXPECT_EQ(TModuleFactory::CloneModule(*module), nullptr);
}

TEST(ModuleFactory, ModelClassesRegisterThemselves)
{
    // Besides taking the class away, the guard remembers it, so the registrations below are undone
    // when the test ends.
    const TScopedModelClass withoutClass(PlainType, nullptr);
    // Static storage lets the lambda use the constant without capturing it, although make_unique
    // binds a reference to it.
    static constexpr TModuleType type = PlainType;
    EXPECT_FALSE(TModuleFactory::HasModelClass(type));
    TModuleFactory::RegisterModelClass(type, [] { return std::unique_ptr<TModule>(std::make_unique<TTestModule>(type, 16, 1)); });
    std::unique_ptr<TModule> module = TModuleFactory::CreateModule(type);
    // Registering null removes the class for later calls; the module already created is not
    // affected.
    TModuleFactory::RegisterModelClass(type, nullptr);
    ASSERT_NE(dynamic_cast<TTestModule *>(module.get()), nullptr);
    EXPECT_EQ(module->GetCaption(), ModuleInfos[type].GetName());
    EXPECT_EQ(module->Memory().GetSize(), 16);
    EXPECT_NE(dynamic_cast<TPlainModule *>(TModuleFactory::CreateModule(type).get()), nullptr);
}

// Guards of one type nest: each puts back the creator it found.
TEST(ModuleFactory, AScopedModelClassPutsBackTheOneItReplaced)
{
    // Returns the class the factory picks at this moment. Applied to a reference to a polymorphic
    // object, typeid gives the class of the object and not TModule.
    auto classOf = [] {
        const std::unique_ptr<TModule> module = TModuleFactory::CreateModule(PlainType);
        const TModule &object = *module;
        return std::type_index(typeid(object));
    };
    ASSERT_TRUE(TModuleFactory::HasModelClass(PlainType));
    const std::type_index real = classOf();
    {
        const TScopedModelClass test(PlainType, [] { return std::unique_ptr<TModule>(std::make_unique<TTestModule>(PlainType, 16, 1)); });
        EXPECT_EQ(classOf(), std::type_index(typeid(TTestModule)));
        {
            const TScopedModelClass none(PlainType, nullptr);
            EXPECT_FALSE(TModuleFactory::HasModelClass(PlainType));
            EXPECT_EQ(classOf(), std::type_index(typeid(TPlainModule)));
        }
        // The inner guard has ended and must bring back the test class it found, not the model
        // class from before the outer guard.
        EXPECT_EQ(classOf(), std::type_index(typeid(TTestModule)));
    }
    EXPECT_EQ(classOf(), real);
    // Without this check the test would also pass if the type had been a plain module from the
    // start.
    EXPECT_NE(real, std::type_index(typeid(TPlainModule)));
}

TEST(ShellSettings, StartUpValues)
{
    // The settings set all three flags; the guards put them back.
    const TScopedDecimalAddresses notation;
    const TScopedUnreleasedModules unreleased;
    const TScopedOledFont font;
    EXPECT_EQ(font.Saved(), QStringLiteral("Ubuntu"));
    InitializeModelUnit();
    EXPECT_FALSE(AllowUnreleasedModules);

    // Neither font is an exact match, as "Ubuntu Mono" is a different name, so the choice falls
    // back to Arial.
    ApplyShellSettings(false, true, {QStringLiteral("DejaVu Sans"), QStringLiteral("Ubuntu Mono")});
    EXPECT_FALSE(UseDecimalAddresses);
    EXPECT_TRUE(AllowUnreleasedModules);
    EXPECT_EQ(OledFontName, QStringLiteral("Arial"));
    // XDI8 is behind the flag, so creating it shows that the new setting reaches the factory at
    // once.
    EXPECT_NE(TModuleFactory::CreateModule(XDI8), nullptr);
    ApplyShellSettings(true, false, {QStringLiteral("Ubuntu")});
    EXPECT_TRUE(UseDecimalAddresses);
    EXPECT_EQ(OledFontName, QStringLiteral("Ubuntu"));
    EXPECT_EQ(TModuleFactory::CreateModule(XDI8), nullptr);
    // The font name is compared with case, unlike the module names above.
    EXPECT_EQ(SelectOledFontName({QStringLiteral("ubuntu")}), QStringLiteral("Arial"));
}

} // namespace
} // namespace module_factory_test
