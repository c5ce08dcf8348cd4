/*
 * Finds the configuration editor of a module and runs it modally. A constant table turns the type
 * ordinal, in some rows together with a build condition, into an editor class name, and a registry
 * turns that name into the factory that makes the dialog. The test for the command and the
 * creation both go through these two lookups, so a module gets an editor only when a row accepts
 * it and a factory stands under that row's name. The factories therefore have to be registered
 * before either is asked.
 */
#include "app/dialogs/ConfigForms.h"

#include "app/dialogs/ModalRun.h"
#include "app/services/UiServices.h"
#include "core/Module.h"
#include "models/Gateways.h"

#include <QDialog>

#include <array>
#include <bitset>
#include <cstdint>

namespace {

// The two build conditions of the table.
constexpr int LastOledBuild = 0x1350;     // 4944: the first OLED editor up to here
constexpr int FirstGatewayBuild = 0x1908; // 6408: gateways have an editor from here

// AtMost and Above on the same number split the builds without gap or overlap: with 4944, build
// 4944 still takes the AtMost row and 4945 takes the Above row.
enum class TBuildRule : std::uint8_t { Any, AtMost, Above, AtLeast };

struct TConfigFormRow
{
    // Each row has to fill all six places, because a place left out would become 0, which is
    // itself a valid ordinal in the table.
    std::array<std::int8_t, 6> Types; // type ordinals, -1 pads
    const char *Editor;
    TBuildRule Rule = TBuildRule::Any;
    int Build = 0;
};

constexpr std::int8_t _ = -1;

// Type ordinals (TModuleType) → editor class.
const TConfigFormRow ConfigFormTable[] = {
    {{0, _, _, _, _, _}, "TConfigFormXBT"},
    {{4, _, _, _, _, _}, "TConfigFormXDI6"},
    {{9, _, _, _, _, _}, "TConfigFormXIF8"},
    {{10, _, _, _, _, _}, "TConfigFormXBT4D"},
    {{11, _, _, _, _, _}, "TConfigFormXTM1"},
    {{13, _, _, _, _, _}, "TConfigFormXTM1C"},
    {{15, 16, 26, 40, _, _}, "TConfigFormXRL_V2"},
    {{17, _, _, _, _, _}, "TConfigFormXDV4"},
    {{18, _, _, _, _, _}, "TConfigFormXLC1"},
    {{20, 46, _, _, _, _}, "TConfigFormXDV1D"},
    {{21, 22, 23, 67, _, _}, "TConfigFormXBT_V2"},
    {{25, _, _, _, _, _}, "TConfigFormXRX4"},
    {{27, 28, 45, _, _, _}, "TConfigFormXSHB"},
    {{29, 30, 31, 57, 58, 59}, "TConfigFormXGL"},
    {{32, 36, _, _, _, _}, "TConfigFormOLED", TBuildRule::AtMost, LastOledBuild},
    {{32, 36, _, _, _, _}, "TConfigFormOLED_V2", TBuildRule::Above, LastOledBuild},
    {{39, 60, _, _, _, _}, "TConfigFormOLED_V2"},
    {{33, _, _, _, _, _}, "TConfigFormXDI_V2"},
    {{41, 42, 43, _, _, _}, "TConfigFormPIR"},
    {{44, 61, _, _, _, _}, "TConfigFormXGL4M"},
    {{47, _, _, _, _, _}, "TConfigFormXRX8"},
    {{48, _, _, _, _, _}, "TConfigFormXWS1"},
    {{49, _, _, _, _, _}, "TConfigFormXAI4"},
    {{50, _, _, _, _, _}, "TConfigFormXSI1"},
    {{51, 52, 53, _, _, _}, "TConfigFormXEG"},
    {{54, _, _, _, _, _}, "TConfigFormXEG4D"},
    {{55, _, _, _, _, _}, "TConfigFormXEG2M"},
    {{56, 62, 63, _, _, _}, "TConfigFormXGW2", TBuildRule::AtLeast, FirstGatewayBuild},
    {{64, _, _, _, _, _}, "TConfigFormXRL1D"},
    {{65, _, _, _, _, _}, "TConfigFormXKY8"},
    {{66, _, _, _, _, _}, "TConfigFormXDI"},
};

// Must stay above the highest ordinal in the table, now 67, since bitset::set throws for a
// position outside the set.
constexpr int TypeSetBits = 72;

bool RowHasType(const TConfigFormRow &row, int typeId)
{
    // The test for t >= 0 keeps the padding from matching a typeId of -1.
    for (std::int8_t t : row.Types)
        if (t >= 0 && t == typeId)
            return true;
    return false;
}

bool RowAcceptsBuild(const TConfigFormRow &row, int build)
{
    switch (row.Rule) {
    case TBuildRule::Any: return true;
    case TBuildRule::AtMost: return build <= row.Build;
    case TBuildRule::Above: return build > row.Build;
    case TBuildRule::AtLeast: return build >= row.Build;
    }
    return false;
}

// The types whose configure command applies whatever the build: every type
// of the table except the gateways, whose rule is tested on the class.
const std::bitset<TypeSetBits> &ConfigurableTypes()
{
    // Built once, on the first call. The AtLeast row is left out, so 56, 62 and 63 are absent,
    // while 32 and 36 get in whatever their build.
    static const std::bitset<TypeSetBits> set = [] {
        std::bitset<TypeSetBits> bits;
        for (const TConfigFormRow &row : ConfigFormTable)
            if (row.Rule != TBuildRule::AtLeast)
                for (std::int8_t t : row.Types)
                    if (t >= 0)
                        bits.set(static_cast<std::size_t>(t));
        return bits;
    }();
    return set;
}

} // namespace

void TConfigFormRegistry::Register(const std::string &editorClass, TConfigFormFactory factory)
{
    m_factories[editorClass] = std::move(factory);
}

void TConfigFormRegistry::Unregister(const std::string &editorClass)
{
    m_factories.erase(editorClass);
}

const TConfigFormFactory *TConfigFormRegistry::Find(const std::string &editorClass) const
{
    // An empty factory counts as not registered, so the result can be called without a further
    // test. The pointer leads into the map and is good only until that name is unregistered.
    auto it = m_factories.find(editorClass);
    return it == m_factories.end() || !it->second ? nullptr : &it->second;
}

TConfigFormRegistry &ConfigFormRegistry()
{
    // Being local to the function, the registry is constructed on first use, even if a static
    // initialiser elsewhere registers an editor.
    static TConfigFormRegistry registry;
    return registry;
}

const char *ConfigFormClassFor(int typeId, int build)
{
    // The first accepting row wins. Type 32 with build 5000 fails the AtMost row and goes on to
    // the Above row, giving TConfigFormOLED_V2; type 56 with build 6000 finds no row and gives
    // null.
    for (const TConfigFormRow &row : ConfigFormTable)
        if (RowHasType(row, typeId) && RowAcceptsBuild(row, build))
            return row.Editor;
    return nullptr;
}

const char *ConfigFormClassFor(const TModule &module)
{
    return ConfigFormClassFor(module.GetTypeId(), module.GetBuild());
}

bool HasConfigForm(const TModule *module, const TConfigFormRegistry &registry)
{
    if (!module)
        return false;
    const int typeId = module->GetTypeId();
    bool applies;
    // Otherwise the ordinal decides, and its range is tested first because bitset::test throws
    // beyond the set.
    if (dynamic_cast<const TXGW2Base *>(module) && module->GetBuild() >= FirstGatewayBuild)
        applies = true;
    else
        applies = typeId >= 0 && typeId < TypeSetBits && ConfigurableTypes().test(static_cast<std::size_t>(typeId));
    if (!applies)
        return false;
    const char *editor = ConfigFormClassFor(*module);
    return editor && registry.Find(editor);
}

int CreateConfigForm(QWidget *owner, TModule *module, const TConfigFormRegistry &registry)
{
    if (!module)
        return mrCancel;
    const char *editor = ConfigFormClassFor(*module);
    const TConfigFormFactory *factory = editor ? registry.Find(editor) : nullptr;
    if (!factory)
        return mrCancel;
    // The dialog is owned here and destroyed on return, whatever owner it was given.
    std::unique_ptr<QDialog> form = (*factory)(owner, module);
    if (!form)
        return mrCancel;
    const int result = ExecModal(*form);
    // Closing the editor without accepting gives the Cancel result.
    return result == QDialog::Rejected ? int(mrCancel) : result;
}
