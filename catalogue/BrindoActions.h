#pragma once

// The action catalogue: the vocabulary of actions a module executes. A module
// stores its action links as records whose one-byte action code means
// something different per module type and firmware build; the catalogue turns
// such codes into abstract actions (maps) a user can pick and read, and back.
//
// The catalogue is built once at start-up (CreateActionsLoader) from the tables
// in BrindoActionsData.cpp and never changes afterwards, but for the scratch
// Value of a parameter while it is being formatted.
//
// Ownership: maps, categories and parameters belong to the catalogue and are
// handed out as pointers that stay valid for the catalogue's life. Actions and
// action lists are handed out as values: copies that share their map.
//
// Lookups take the plain values they depend on (module type, firmware build,
// channel type, channel index). The module model adds thin overloads taking
// its own objects, each forwarding module->TypeId, module->Build,
// channel->TypeId, channel->ChannelIdx and the model name of the module type:
//   GetModuleAction(Module, Code)
//   GetModuleActions(Module), GetActionCode(Module, FullNumber),
//   ModuleHasHubActions(Module)
//   GetChannelActions(Channel), ChannelSupportsActionMap(Map, Channel)
//   GetActionForChannel(Channel, Code)
//   LimitBlindDelayParameters(Channel), built on LimitBlindDelay below.

#include "core/Enums.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// One action parameter. Shared: several maps refer to the same object and only
// the catalogue owns it.
class TBrindoActionParameter
{
public:
    TBrindoActionParameter(int id, TBrindoActionParameterType parameterType, QString name, QString hint,
                           int defaultValue);

    int Id;
    TBrindoActionParameterType ParameterType;
    QString Name;
    // Scratch value for formatting; starts at DefaultValue. Whoever sets it to
    // describe a stored action puts the previous value back afterwards.
    int Value;
    QString Hint;
    int DefaultValue;

    // Developer text: name, kind identifier, hint and default value.
    QString GetText() const;
};

// Non-owning list of shared parameters, in the order P1, P2, P3.
class TBrindoActionParameterList
{
public:
    void Add(TBrindoActionParameter *parameter) { m_items.push_back(parameter); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    TBrindoActionParameter *GetItem(int index) const { return m_items.at(static_cast<std::size_t>(index)); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<TBrindoActionParameter *> m_items;
};

class TBrindoActionCategory
{
public:
    TBrindoActionCategory(int id, QString name) : Name(std::move(name)), Id(id) {}

    QString Name;
    int Id;

    // Developer text: the id, one blank, the name.
    QString GetText() const;
};

// One abstract action, such as "Allumer" or "Monter immédiatement".
class TBrindoActionMap
{
public:
    int InternalId = 0; // number of the map inside its category
    QString Description;
    const TBrindoActionCategory *Category = nullptr;
    TBrindoActionParameterList Parameters; // 0 to 3
    TModuleTypes ModuleTypes; // types a type-specific map was made for; empty for general maps
    QString Name;
    // How parameter bytes 1 and 2 of a stored action record are filled; always
    // three entries, the third always pwmFF (a P3 never reaches the record).
    TParameterWritingMethods WriteMethods;

    // The map's public key: category id * 100 + internal id (101 ... 1906).
    int GetFullNumber() const { return Category->Id * 100 + InternalId; }

    // Developer text: category, internal id, name and the parameters' texts.
    QString GetText() const;
};

// One row of a module type's action list: the action code the module stores,
// for one channel type and an inclusive range of firmware builds.
class TBrindoAction
{
public:
    TBrindoAction(int code, const TBrindoActionMap *map, TChannelType channelType, int minBuild, int maxBuild)
        : Code(code), Map(map), MinBuild(minBuild), MaxBuild(maxBuild), ChannelType(channelType)
    {
    }

    int Code;
    const TBrindoActionMap *Map;
    int MinBuild;
    int MaxBuild;
    TChannelType ChannelType;

    TBrindoAction Clone() const { return *this; }
    bool HoldsBuild(int build) const { return MinBuild <= build && build <= MaxBuild; }

    // Developer text: code, the map's text, channel type identifier and both builds in hex.
    QString GetText() const;
};

// The actions of one module type (or a selection of them).
class TBrindoActionsList
{
public:
    explicit TBrindoActionsList(TModuleType moduleType) : ModuleType(moduleType) {}

    TModuleType ModuleType;
    bool HasHubActions = false; // set once a chHub action was added

    void Add(const TBrindoAction &action);
    // Appends a copy of every action of another list, in its order.
    void AddCopies(const TBrindoActionsList &other);

    // First action, in list order, with that channel type and code whose build
    // range holds the build; nullptr when none. The list keeps owning it.
    const TBrindoAction *FindAction(TChannelType channelType, int code, int build) const;
    // The same without the channel-type condition.
    const TBrindoAction *FindActionByCode(int code, int build) const;
    // New list of the same module type with the actions of that channel type, in list order.
    TBrindoActionsList FilterByChannelType(TChannelType channelType) const;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    const TBrindoAction &GetItem(int index) const { return m_items.at(static_cast<std::size_t>(index)); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Orders the actions by code, ascending (equal codes keep their order).
    void Sort();

private:
    std::vector<TBrindoAction> m_items;
};

// Sort orders of the catalogue: negative, zero or positive like a - b.
int CompareActionsByCode(const TBrindoAction &a, const TBrindoAction &b);
int CompareParametersById(const TBrindoActionParameter &a, const TBrindoActionParameter &b);
int CompareCategoriesById(const TBrindoActionCategory &a, const TBrindoActionCategory &b);
int CompareActionMapsByFullNumber(const TBrindoActionMap &a, const TBrindoActionMap &b);

class TBrindoActionsLoader
{
public:
    // Builds the whole catalogue from its tables. Raises Exception only when
    // the tables themselves are inconsistent.
    TBrindoActionsLoader();
    ~TBrindoActionsLoader();
    TBrindoActionsLoader(const TBrindoActionsLoader &) = delete;
    TBrindoActionsLoader &operator=(const TBrindoActionsLoader &) = delete;

    // The catalogue's own lists: parameters by id, categories by id, maps by
    // full number, and the common maps in display order.
    const std::vector<TBrindoActionParameter *> &GetParameters() const { return m_parameterView; }
    const std::vector<const TBrindoActionCategory *> &GetCategories() const { return m_categoryView; }
    const std::vector<const TBrindoActionMap *> &GetActionMaps() const { return m_actionMapView; }
    const std::vector<const TBrindoActionMap *> &GetCommonActionMaps() const { return m_commonActionMaps; }
    // Every module type's list (at most one per type), codes ascending.
    const std::vector<TBrindoActionsList> &GetActionLists() const { return m_actionLists; }

    // The map with that full number; nullptr when none.
    const TBrindoActionMap *GetActionMap(int fullNumber) const;
    // The maps of that very category object, in full-number order.
    std::vector<const TBrindoActionMap *> GetCategoryActionMaps(const TBrindoActionCategory *category) const;

    // Every action valid for a module of that type at that build, in list order.
    // Empty for a type without actions or a build outside every range.
    TBrindoActionsList GetModuleActions(TModuleType moduleType, int build) const;
    // The action with that code for a module of that type and build; when two
    // rows share the code (different channel types) both name the same map.
    std::optional<TBrindoAction> GetModuleAction(TModuleType moduleType, int build, int code) const;
    // All actions of the type's list, whatever the build.
    TBrindoActionsList GetModuleTypeActions(TModuleType moduleType) const;
    // Code of the first action of the module's actions whose map has that full
    // number; -1 when none.
    int GetActionCode(TModuleType moduleType, int build, int fullNumber) const;
    // The module's actions for channels of that type.
    TBrindoActionsList GetChannelActions(TModuleType moduleType, int build, TChannelType channelType) const;
    bool ChannelSupportsActionMap(const TBrindoActionMap *map, TModuleType moduleType, int build,
                                  TChannelType channelType) const;
    // Whether any action valid for the module's build is a module-level (chHub) one.
    bool ModuleHasHubActions(TModuleType moduleType, int build) const;
    // The action with that code for a channel of that type on a module of that
    // type and build. Raises Exception "Could not get action %d for channel %d
    // in module %s." (code, channel index, model name) when there is none.
    TBrindoAction GetActionForChannel(TModuleType moduleType, int build, TChannelType channelType, int channelIdx,
                                      const QString &modelName, int code) const;

    // Checks the write methods of a map definition against its parameters;
    // raises Exception with the failing rule ("Param write", "0 - pwmValue",
    // "1 - pwmValue", "2 - pwmValue").
    static void CheckWriteMethods(const TBrindoActionParameterList &parameters,
                                  const TParameterWritingMethods &writeMethods);

private:
    template <typename Match>
    const TBrindoAction *FirstModuleAction(TModuleType moduleType, int build, Match matches) const;
    void BuildCatalogue();
    TBrindoActionParameter *AddParameter(int id, TBrindoActionParameterType parameterType, const QString &name,
                                         const QString &hint, int defaultValue);
    TBrindoActionCategory *AddCategory(int id, const QString &name);
    TBrindoActionMap *AddActionMap(const TBrindoActionCategory *category, int internalId, const QString &name,
                                   const QString &description, const TBrindoActionParameterList &parameters,
                                   const TParameterWritingMethods &writeMethods, const TModuleTypes &moduleTypes);
    void CopyModuleTypeActions(TModuleType source, TModuleType target);
    TBrindoActionParameter *ParameterById(int id) const;
    const TBrindoActionCategory *CategoryById(int id) const;

    std::vector<std::unique_ptr<TBrindoActionParameter>> m_parameters;
    std::vector<std::unique_ptr<TBrindoActionCategory>> m_categories;
    std::vector<std::unique_ptr<TBrindoActionMap>> m_actionMaps;
    std::vector<TBrindoActionsList> m_actionLists;

    std::vector<TBrindoActionParameter *> m_parameterView;
    std::vector<const TBrindoActionCategory *> m_categoryView;
    std::vector<const TBrindoActionMap *> m_actionMapView;
    std::vector<const TBrindoActionMap *> m_commonActionMaps;
};

// The one catalogue of the program, built by CreateActionsLoader during the
// core unit's start-up and freed by FreeActionsLoader at its end.
extern TBrindoActionsLoader *ActionsLoader;
void CreateActionsLoader(); // does nothing when the catalogue exists
void FreeActionsLoader();

// Old blind firmware (builds up to LastBuildWithShortBlindDelays) accepts
// blind delays of at most MaxOldBlindDelay (2 min). Returns the value of
// parameter position `position` (0 = P1) of a stored action with that map,
// limited for a module at that build when the parameter is a blind delay.
constexpr int LastBuildWithShortBlindDelays = 0x1933;
constexpr int MaxOldBlindDelay = 120;
int LimitBlindDelay(int build, const TBrindoActionMap &map, int position, int value);
