#pragma once

// Action macros: a preset for creating many channel actions at once. One
// action map with its three parameter values, the initiator channels and the
// subject channels; applying it links every initiator to every subject. The
// macro commands of the main window build them, let the macro wizard edit
// them and apply them.

#include "core/Channel.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

class TBrindoActionMap;

class TBrindoActionMacro
{
public:
    // Empty arrays, no restriction, no map, parameters 0.
    TBrindoActionMacro() = default;

    QString Name;
    const TBrindoActionMap *Map = nullptr;
    // When set, the wizard offers only the choices as initiators or subjects.
    bool RestrictInitiators = false;
    bool RestrictSubjects = false;
    // The arrays are the macro's own; the channels are not.
    TChannelArray InitiatorChoices;
    TChannelArray Initiators;
    TChannelArray SubjectChoices;
    TChannelArray Subjects;

    // P1, P2, P3 of every action the macro creates (index 0-2; any other
    // index raises an Exception).
    int GetParameter(int index) const;
    void SetParameter(int index, int value);

    // Restrict the wizard to a copy of the given channels.
    void SetInitiatorChoices(const TChannelArray &channels);
    void SetSubjectChoices(const TChannelArray &channels);
    // Replace the chosen channels by a copy; the restriction flags stay.
    void SetInitiators(const TChannelArray &channels);
    void SetSubjects(const TChannelArray &channels);

private:
    std::array<int, 3> m_parameters{};
};

// Owning list of macros.
class TBrindoActionMacroList
{
public:
    // Takes ownership; returns the macro.
    TBrindoActionMacro *Add(std::unique_ptr<TBrindoActionMacro> macro);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Raises an Exception for an index outside the list.
    TBrindoActionMacro *GetItem(int index) const;

private:
    std::vector<std::unique_ptr<TBrindoActionMacro>> m_items;
};

// Creates the macro's actions: for every subject S and, inside, every
// initiator I other than S, an action of the macro's map (the code of the map
// in S's module) with I as initiator on S's list, carrying the macro's three
// parameters. Pairs where S's module has no code for the map, or where I
// cannot initiate actions, create nothing; nor does a pair whose action S
// has already (the same code and parameters). Each action is asked of S's
// module first, with the ones made before it in place
// (TChannelActions::AddIfRoom): one its tables have no room for is not
// made, and is appended to LeftOut (when given). Every module that got an
// action is appended once to ChangedModules (when given), in the order first
// met. Returns the number of actions created.
int ApplyActionMacro(const TBrindoActionMacro &macro, TModuleArray *changedModules = nullptr,
                     std::vector<TActionLeftOut> *leftOut = nullptr);
