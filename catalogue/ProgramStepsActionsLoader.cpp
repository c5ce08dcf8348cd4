/*
 * Holds the catalogue of program-step meanings and resolves stored steps against it. A step's
 * channel leads to its module, ProgramStepGroupFunc gives that module's group, and Resolve tries
 * the action list of each step type until one holds the code. The public getters take the meaning,
 * list type or name index from that result and raise when it is empty.
 * CreateProgramStepsActionsLoader has to run before the global pointer is used, and
 * FreeProgramStepsActionsLoader ends the life of every reference the catalogue handed out.
 */
#include "catalogue/ProgramStepsActionsLoader.h"

#include "bus/Exception.h"
#include "catalogue/ProgramStepTypes.h"
#include "core/Channel.h"
#include "core/ProgramSteps.h"

#include <QCoreApplication>

#include <array>

TProgramStepsActionsLoader *ProgramStepsActionsLoader = nullptr;
// While this is null, lookups that start from a step alone find nothing and raise; those given a
// group still work.
TProgramStepGroupFunc ProgramStepGroupFunc = nullptr;

TProgramStepActionMap::TProgramStepActionMap(int id, QString name, QString description)
    : Id(id), Name(std::move(name)), Description(std::move(description))
{
}

TProgramStepAction::TProgramStepAction(int code, const TProgramStepActionMap *map, int minBuild, int maxBuild)
    : Code(code), Map(map), MinBuild(minBuild), MaxBuild(maxBuild)
{
}

TProgramStepActionList::TProgramStepActionList(int listType)
    : m_listType(listType)
{
}

void TProgramStepActionList::Add(std::unique_ptr<TProgramStepAction> action)
{
    m_actions.push_back(std::move(action));
}

const TProgramStepAction &TProgramStepActionList::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_actions[static_cast<std::size_t>(index)];
}

const TProgramStepActionMap *TProgramStepActionList::FindActionMap(int code) const
{
    // Rows are tried in the order they were added, so of two rows with the same code the first one
    // wins.
    for (const auto &action : m_actions) {
        if (action->Code == code)
            return action->Map;
    }
    return nullptr;
}

const TProgramStepActionMap &TProgramStepActionList::GetActionMap(int code) const
{
    if (const TProgramStepActionMap *map = FindActionMap(code))
        return *map;
    throw Exception(QStringLiteral("TProgramStepActionList does not contain Action with Id %1").arg(code));
}

TProgramStepsActionsLoader::TProgramStepsActionsLoader()
{
    BuildCatalogue();
}

TProgramStepsActionsLoader::~TProgramStepsActionsLoader()
{
    // Rows refer to maps: the lists go first.
    m_actionLists.clear();
    m_maps.clear();
}

void TProgramStepsActionsLoader::AddActionList(std::unique_ptr<TProgramStepActionList> list)
{
    // The catalogue takes ownership. A second list of a type already present is stored, but
    // GetActionList keeps answering with the first.
    m_actionLists.push_back(std::move(list));
}

const TProgramStepActionMap &TProgramStepsActionsLoader::GetMap(int index) const
{
    if (index < 0 || index >= GetMapCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_maps[static_cast<std::size_t>(index)];
}

const TProgramStepActionList &TProgramStepsActionsLoader::GetActionListItem(int index) const
{
    if (index < 0 || index >= GetActionListCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_actionLists[static_cast<std::size_t>(index)];
}

const TProgramStepActionList &TProgramStepsActionsLoader::GetActionList(int listType) const
{
    for (const auto &list : m_actionLists) {
        if (list->ListType() == listType)
            return *list;
    }
    throw Exception(QStringLiteral("No ProgramStepActionList for Type%1").arg(listType));
}

int TProgramStepsActionsLoader::GetMinActionCode(int listType) const
{
    const TProgramStepActionList &list = GetActionList(listType);
    int result = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        // The first row replaces the starting 0, which would otherwise pass for the lowest code:
        // list type 2 holds 252 to 255 and gives 252.
        if (i == 0 || list.GetItem(i).Code < result)
            result = list.GetItem(i).Code;
    }
    return result;
}

int TProgramStepsActionsLoader::GetMaxActionCode(int listType) const
{
    const TProgramStepActionList &list = GetActionList(listType);
    int result = 0;
    for (int i = 0; i < list.GetCount(); ++i) {
        // An empty list leaves 0, the same answer as a list whose highest code is 0; GetCount
        // tells them apart.
        if (i == 0 || list.GetItem(i).Code > result)
            result = list.GetItem(i).Code;
    }
    return result;
}

TProgramStepResolution TProgramStepsActionsLoader::Resolve(const TProgramStepGroup &group, int actionCode) const
{
    for (int i = 0; i < group.GetCount(); ++i) {
        const TProgramStepType *stepType = group.GetItem(i);
        // Raises when the step type names a list type the catalogue lacks, so Resolve returns
        // empty only if every list exists and none holds the code. With step types over lists 4
        // and 0, in that order, code 250 is found in list 4, while code 10 is missing there and
        // resolves in list 0 to map 16.
        const TProgramStepActionList &list = GetActionList(stepType->ActionListType());
        if (const TProgramStepActionMap *map = list.FindActionMap(actionCode))
            return {stepType, map};
    }
    return {};
}

TProgramStepResolution TProgramStepsActionsLoader::ResolveStep(const TProgramStep_V2 &step) const
{
    // Each missing link on the way from step to group gives an empty result instead of raising, so
    // that the public getters can raise their own messages.
    if (!step.Channel || !ProgramStepGroupFunc)
        return {};
    const TModule *module = step.Channel->GetParent();
    if (!module)
        return {};
    const TProgramStepGroup *group = ProgramStepGroupFunc(*module);
    if (!group)
        return {};
    return Resolve(*group, step.ActionCode);
}

const TProgramStepActionMap &TProgramStepsActionsLoader::GetStepActionMap(const TProgramStep_V2 &step) const
{
    const TProgramStepResolution resolution = ResolveStep(step);
    if (!resolution.Map)
        throw Exception(QStringLiteral("Could't find ActionMap for given ProgramStep :|"));
    return *resolution.Map;
}

int TProgramStepsActionsLoader::GetStepActionListType(const TProgramStep_V2 &step) const
{
    const TProgramStepResolution resolution = ResolveStep(step);
    if (!resolution.StepType)
        throw Exception(QStringLiteral("Could't find ActionType for given ProgramStep :|"));
    return resolution.StepType->ActionListType();
}

int TProgramStepsActionsLoader::GetStepTypeName(const TProgramStep_V2 &step) const
{
    return TypeNameOf(ResolveStep(step));
}

int TProgramStepsActionsLoader::GetStepTypeName(const TProgramStepGroup &group, const TProgramStep_V2 &step) const
{
    // Neither the step's channel nor ProgramStepGroupFunc is consulted, only the action code:
    // passing another module's group can give a different name without any error.
    return TypeNameOf(Resolve(group, step.ActionCode));
}

// Shared by both GetStepTypeName overloads, so an unresolved step raises the same message either
// way.
int TProgramStepsActionsLoader::TypeNameOf(const TProgramStepResolution &resolution)
{
    if (!resolution.StepType)
        throw Exception(QStringLiteral("Could't find TypeName for given ProgramStep :|"));
    return resolution.StepType->TypeNameIndex();
}

QString TProgramStepsActionsLoader::GetTypeName(int typeNameIndex)
{
    // The position in this array is the type-name index, so the order must not change. The texts
    // are only marked for translation here and translated on each call, which lets the answer
    // follow the translator installed at that moment.
    static constexpr std::array<const char *, 5> names{
        QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Boutons-poussoirs"),
        QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Capteur"),
        QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Thermostat"),
        QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Sortie"),
        QT_TRANSLATE_NOOP("ProgramStepsCatalogue", "Alertes"),
    };
    if (typeNameIndex < 0 || typeNameIndex >= static_cast<int>(names.size()))
        return QString();
    return QCoreApplication::translate("ProgramStepsCatalogue", names[static_cast<std::size_t>(typeNameIndex)]);
}

namespace {
std::unique_ptr<TProgramStepsActionsLoader> &LoaderInstance()
{
    // Owns the catalogue; the global pointer only refers to it. Being local, it is constructed on
    // first use and does not depend on the initialization order of other globals.
    static std::unique_ptr<TProgramStepsActionsLoader> instance;
    return instance;
}
} // namespace

void CreateProgramStepsActionsLoader()
{
    // A repeated call keeps the existing catalogue, so references already handed out stay valid.
    if (!LoaderInstance())
        LoaderInstance() = std::make_unique<TProgramStepsActionsLoader>();
    ProgramStepsActionsLoader = LoaderInstance().get();
}

void FreeProgramStepsActionsLoader()
{
    // Cleared before the catalogue is destroyed, so the global never points to a dead object. A
    // second call does nothing, and a later create builds a new catalogue.
    ProgramStepsActionsLoader = nullptr;
    LoaderInstance().reset();
}
