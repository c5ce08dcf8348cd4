#pragma once

// The program-step catalogue: what the action byte of a stored program step
// means for each kind of step. Nine action lists, one per action-list type
// 0-8, bind action codes to shared meanings (maps). Built once at start-up,
// read-only afterwards; maps and rows are handed out by reference and belong
// to the catalogue.

#include <QString>

#include <memory>
#include <vector>

class TModule;
class TProgramStepGroup;
class TProgramStepType;
class TProgramStep_V2;

// One meaning of a program-step action code.
class TProgramStepActionMap
{
public:
    TProgramStepActionMap(int id, QString name, QString description);

    const int Id;
    const QString Name;
    const QString Description;
};

// One row of an action list. The build range is kept but no lookup uses it.
class TProgramStepAction
{
public:
    TProgramStepAction(int code, const TProgramStepActionMap *map, int minBuild, int maxBuild);

    const int Code;
    const TProgramStepActionMap *const Map;
    const int MinBuild;
    const int MaxBuild;
};

// The rows of one action-list type, in creation order (the order the step
// editor offers them in).
class TProgramStepActionList
{
public:
    explicit TProgramStepActionList(int listType);

    int ListType() const { return m_listType; }
    void Add(std::unique_ptr<TProgramStepAction> action);
    int GetCount() const { return static_cast<int>(m_actions.size()); }
    const TProgramStepAction &GetItem(int index) const;
    // The map of the first row with that code; raises when there is none.
    const TProgramStepActionMap &GetActionMap(int code) const;
    // The same without raising: nil when there is none.
    const TProgramStepActionMap *FindActionMap(int code) const;

private:
    int m_listType;
    std::vector<std::unique_ptr<TProgramStepAction>> m_actions;
};

// Answer of a step resolution: the step type of the group whose action list
// holds the code first, and the meaning of the code in that list.
struct TProgramStepResolution
{
    const TProgramStepType *StepType = nullptr;
    const TProgramStepActionMap *Map = nullptr;
};

class TProgramStepsActionsLoader
{
public:
    TProgramStepsActionsLoader();
    ~TProgramStepsActionsLoader();
    TProgramStepsActionsLoader(const TProgramStepsActionsLoader &) = delete;
    TProgramStepsActionsLoader &operator=(const TProgramStepsActionsLoader &) = delete;

    void AddActionList(std::unique_ptr<TProgramStepActionList> list);

    int GetMapCount() const { return static_cast<int>(m_maps.size()); }
    const TProgramStepActionMap &GetMap(int index) const;
    int GetActionListCount() const { return static_cast<int>(m_actionLists.size()); }
    const TProgramStepActionList &GetActionListItem(int index) const;

    // The first list of that type; raises "No ProgramStepActionList for Type<n>".
    const TProgramStepActionList &GetActionList(int listType) const;
    // Lowest and highest code of the list of that type; 0 for an empty list.
    int GetMinActionCode(int listType) const;
    int GetMaxActionCode(int listType) const;

    // The step's meaning, the action-list type and the type-name index of the
    // step type that resolves it within the program-step group of the module
    // of the step's target channel. Each raises its own message when nothing
    // resolves the step.
    const TProgramStepActionMap &GetStepActionMap(const TProgramStep_V2 &step) const;
    int GetStepActionListType(const TProgramStep_V2 &step) const;
    int GetStepTypeName(const TProgramStep_V2 &step) const;
    // The same within a given group (that of the step's module).
    int GetStepTypeName(const TProgramStepGroup &group, const TProgramStep_V2 &step) const;

    // Resolution of an action code within a group: the first step type, in
    // registration order, whose action list holds the code. Empty when none does.
    TProgramStepResolution Resolve(const TProgramStepGroup &group, int actionCode) const;

    // "Boutons-poussoirs", "Capteur", "Thermostat", "Sortie", "Alertes" for
    // 0-4; empty for any other number.
    static QString GetTypeName(int typeNameIndex);

private:
    void BuildCatalogue();
    TProgramStepResolution ResolveStep(const TProgramStep_V2 &step) const;
    static int TypeNameOf(const TProgramStepResolution &resolution);

    std::vector<std::unique_ptr<TProgramStepActionList>> m_actionLists;
    std::vector<std::unique_ptr<TProgramStepActionMap>> m_maps;
};

// The catalogue, created by the core unit's start-up.
extern TProgramStepsActionsLoader *ProgramStepsActionsLoader;

// Creates and frees the global catalogue (the core unit's start and end).
void CreateProgramStepsActionsLoader();
void FreeProgramStepsActionsLoader();

// The program-step group of a module, installed by the module model's
// program support; nil (or an unset routine) when the module keeps no steps.
using TProgramStepGroupFunc = const TProgramStepGroup *(*)(const TModule &module);
extern TProgramStepGroupFunc ProgramStepGroupFunc;

// Text of a program-step duration code 1-246: "%d heure(s)", "%d heure(s)
// %d min.", "%d min.", "%d min. %d sec." or "%d sec.".
QString FormatStepDuration(int code);
