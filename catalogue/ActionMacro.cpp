/*
 * Links every initiator channel of a macro to every subject channel by creating actions on the
 * subjects, and keeps the macros in an owning list. A macro only stores its choices;
 * ApplyActionMacro reads them, finds the action code for each subject's module, drops pairs that
 * make no sense or exist already, and hands the rest to the subject's own action list. That list
 * decides whether there is room, so the order of subjects and initiators decides which actions get
 * in when space runs short.
 */
#include "catalogue/ActionMacro.h"

#include "bus/Exception.h"
#include "catalogue/BrindoActions.h"
#include "core/ActionLookup.h"
#include "core/ChannelActions.h"
#include "core/Module.h"

namespace {

// The message needs a %1, which takes the rejected index. Checking before the cast to an unsigned
// index keeps a negative one from becoming huge.
void CheckParameterIndex(int index, const char *message)
{
    if (index < 0 || index > 2)
        throw Exception(QString::fromLatin1(message).arg(index));
}

// Channels are compared by address, so this finds the very same pair. The parameters must be cut
// to bytes already, in the form in which the actions give them back.
bool HasEqualAction(const TChannel &subject, const TChannel &initiator, int code,
                    const std::array<std::uint8_t, 3> &parameters)
{
    const TChannelActions &actions = subject.Actions();
    for (int i = 0; i < actions.GetCount(); ++i) {
        const TChannelAction *action = actions.GetItem(i);
        if (action->GetSubject() == &subject && action->GetInitiator() == &initiator
            && action->GetActionCode() == code && action->GetParam(0) == parameters[0]
            && action->GetParam(1) == parameters[1] && action->GetParam(2) == parameters[2])
            return true;
    }
    return false;
}

} // namespace

int TBrindoActionMacro::GetParameter(int index) const
{
    CheckParameterIndex(index, "Could not get macro parameter with index %1");
    return m_parameters[static_cast<std::size_t>(index)];
}

void TBrindoActionMacro::SetParameter(int index, int value)
{
    CheckParameterIndex(index, "Could not set macro parameter with index %1");
    m_parameters[static_cast<std::size_t>(index)] = value;
}

void TBrindoActionMacro::SetInitiatorChoices(const TChannelArray &channels)
{
    // The flag is set even for an empty array, which then leaves nothing to choose rather than
    // lifting the restriction.
    RestrictInitiators = true;
    InitiatorChoices = channels;
}

void TBrindoActionMacro::SetSubjectChoices(const TChannelArray &channels)
{
    RestrictSubjects = true;
    SubjectChoices = channels;
}

void TBrindoActionMacro::SetInitiators(const TChannelArray &channels)
{
    Initiators = channels;
}

void TBrindoActionMacro::SetSubjects(const TChannelArray &channels)
{
    Subjects = channels;
}

TBrindoActionMacro *TBrindoActionMacroList::Add(std::unique_ptr<TBrindoActionMacro> macro)
{
    m_items.push_back(std::move(macro));
    // The macro lives on the heap, so this pointer stays good when the vector grows.
    return m_items.back().get();
}

TBrindoActionMacro *TBrindoActionMacroList::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<std::size_t>(index)].get();
}

int ApplyActionMacro(const TBrindoActionMacro &macro, TModuleArray *changedModules, std::vector<TActionLeftOut> *leftOut)
{
    if (!macro.Map)
        return 0;
    // Copies: adding actions must not disturb the walk, even when a caller
    // passes arrays it changes from a listener.
    const TChannelArray subjects = macro.Subjects;
    const TChannelArray initiators = macro.Initiators;
    int created = 0;
    for (TChannel *subject : subjects) {
        TModule *module = subject->GetParent();
        // Without a module there is no code to look up.
        if (!module)
            continue;
        for (TChannel *initiator : initiators) {
            if (initiator == subject)
                continue;
            // A subject whose module does not know the map would get a stray code.
            const int code = GetActionCode(*module, macro.Map->GetFullNumber());
            if (code < 0)
                continue;
            // Each parameter keeps only its low byte, 300 becoming 44. The comparison and the new
            // action use these same bytes, so applying a macro again finds its earlier actions.
            const std::array<std::uint8_t, 3> parameters{static_cast<std::uint8_t>(macro.GetParameter(0)),
                                                         static_cast<std::uint8_t>(macro.GetParameter(1)),
                                                         static_cast<std::uint8_t>(macro.GetParameter(2))};
            // The subject has it already: a second one would only go with
            // the duplicates, yet weigh on the room the next ones ask for.
            if (HasEqualAction(*subject, *initiator, code, parameters))
                continue;
            // Asked with the actions made before it already in the tables.
            if (!subject->Actions().AddIfRoom(initiator, code, parameters, leftOut))
                continue;
            ++created;
            // Contains keeps a module with several changed subjects from being listed more than
            // once. Modules where nothing was created are not reported.
            if (changedModules && !changedModules->Contains(module))
                changedModules->Add(module);
        }
    }
    return created;
}
