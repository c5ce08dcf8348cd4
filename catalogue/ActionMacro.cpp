#include "catalogue/ActionMacro.h"

#include "bus/Exception.h"
#include "catalogue/BrindoActions.h"
#include "core/ActionLookup.h"
#include "core/ChannelActions.h"
#include "core/Module.h"

namespace {

void CheckParameterIndex(int index, const char *message)
{
    if (index < 0 || index > 2)
        throw Exception(QString::fromLatin1(message).arg(index));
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
    return m_items.back().get();
}

TBrindoActionMacro *TBrindoActionMacroList::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<std::size_t>(index)].get();
}

int ApplyActionMacro(const TBrindoActionMacro &macro, TModuleArray *changedModules)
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
        if (!module)
            continue;
        for (TChannel *initiator : initiators) {
            if (initiator == subject)
                continue;
            // A subject whose module does not know the map would get a stray code.
            const int code = GetActionCode(*module, macro.Map->GetFullNumber());
            if (code < 0)
                continue;
            TChannelAction *action = subject->Actions().Add(initiator, code);
            if (!action)
                continue;
            for (int i = 0; i < 3; ++i)
                action->SetParam(i, static_cast<std::uint8_t>(macro.GetParameter(i)));
            ++created;
            if (changedModules && !changedModules->Contains(module))
                changedModules->Add(module);
        }
    }
    return created;
}
