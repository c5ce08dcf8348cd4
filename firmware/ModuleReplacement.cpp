/*
 * Carries the configuration of one module over to another, either to replace it or to copy it.
 * Both ways follow the same course: settle which object gets the image, bring the actions over
 * channel by channel, encode the changed action tables into the images, warn of what found no
 * room, then offer the write to the bus. Touch collects the modules whose tables change in
 * m_touched, and EncodeTouched must run before the write, since the images are what gets written.
 * Replace also announces the change on the bus and removes one of the two objects from the
 * project; Copy keeps both.
 */
#include "firmware/ModuleReplacement.h"

#include "app/dialogs/MemoryTransferDialog.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/ChannelTexts.h"
#include "app/project/Project.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "core/BusAddresses.h"
#include "core/CapParameters.h"
#include "core/Channel.h"
#include "core/ChannelActions.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QTime>
#include <algorithm>

namespace {

// The texts passed in are marked with QT_TRANSLATE_NOOP under this same context; with another
// context here the lookup would miss their translations.
QString Tr(const char *text) { return QCoreApplication::translate("TReplacementDialog", text); }

// How a replacement treats the two modules.
enum class TReplacementRoad {
    SameType,    // D stays with R's serial number and build
    MemoryCopy,  // R takes D's image and actions
    TouchPanel,  // as MemoryCopy, and R gets its default touch preset
};

// One permitted replacement between unlike types, read from left to right.
struct TReplacementPair
{
    TModuleType Defective;
    TModuleType Replacement;
    TReplacementRoad Road;
};

// The pairs of different types that can replace one another.
constexpr TReplacementPair ReplacementPairs[] = {
    {XGL1, XGL1_2, TReplacementRoad::TouchPanel},   {XGL2, XGL2_2, TReplacementRoad::TouchPanel},
    {XGL4, XGL4_2, TReplacementRoad::TouchPanel},   {XGL4M, XGL4M_2, TReplacementRoad::TouchPanel},
    {XGL4E, XGL4E_2, TReplacementRoad::TouchPanel}, {XDV1D, XDV1E, TReplacementRoad::MemoryCopy},
    {XGL4D, XGL4E, TReplacementRoad::MemoryCopy},   {XGL4D, XGL4E_2, TReplacementRoad::TouchPanel},
};

// The direction counts: XGL1 replaced by XGL1_2 is found, XGL1_2 replaced by XGL1 is not. Equal
// types give null as well, so callers test for those themselves.
const TReplacementPair *FindPair(TModuleType defective, TModuleType replacement)
{
    for (const TReplacementPair &pair : ReplacementPairs)
        if (pair.Defective == defective && pair.Replacement == replacement)
            return &pair;
    return nullptr;
}

// False as long as there are no settings.
bool DaylightSavingSync()
{
    return ApplicationSettings && ApplicationSettings->GetDaylightSummerTimeClockSync();
}

} // namespace

// Accepts the same combinations as Replace, which throws for the others, so a caller can ask here
// first.
bool CanReplaceModule(TModuleType defective, TModuleType replacement)
{
    return defective == replacement || FindPair(defective, replacement) != nullptr;
}

// Does nothing offline or for a module without an address, as there is nobody to write to. The
// transfer window is owned by the modal window that is open, so that it appears above it.
void WriteModuleMemory(TProject &project, TModule &module)
{
    if (!project.GetOnline() || module.GetMainAddress() == TBusAddresses::Unassigned)
        return;
    TMemoryTransferDialog transfer(QApplication::activeModalWidget());
    transfer.Modules().Add(&module);
    transfer.SetMode(tmWrite);
    // The whole image is written: it comes from another module, so a comparison with what was
    // written before says nothing about this device.
    transfer.SetOnlyWriteChanges(false);
    ExecModal(transfer);
}

// WriteMemory starts out as the real transfer and can be exchanged by the caller. The default
// holds a reference to the project, which must outlive this object.
TModuleReplacement::TModuleReplacement(TProject &project)
    : WriteMemory([&project](TModule &module) { WriteModuleMemory(project, module); }), m_project(project)
{
}

// Returns the object that stays in the project. With equal types that is defective, under the
// replacement's serial number; with a listed pair it is replacement. Callers must go on with the
// returned pointer, because the other object has been removed. An unsuitable combination throws
// before either module is changed.
TModule *TModuleReplacement::Replace(TModule &defective, TModule &replacement)
{
    // An earlier call that ended in an exception may have left entries behind.
    m_touched.clear();
    std::vector<TActionLeftOut> notMoved;
    // The broadcast names D's serial number as it is before D may take R's.
    const int oldSerial = defective.GetSerial();
    const std::uint8_t address = defective.GetMainAddress();
    TModule *staying = &replacement;
    TModule *leaving = &defective;
    const TReplacementPair *pair = FindPair(defective.GetTypeId(), replacement.GetTypeId());
    if (!pair && defective.GetTypeId() == replacement.GetTypeId()) {
        // The object that holds the configuration stays and becomes the new
        // module; its actions stay where they are. The replacement's object
        // leaves with its own actions.
        defective.SetSerial(replacement.GetSerial());
        defective.SetBuild(replacement.GetBuild());
        defective.SetDetected(true);
        staying = &defective;
        leaving = &replacement;
        // The image in the layout of the new build, ready for the write.
        defective.SaveToMemory();
    } else if (pair) {
        ICapParameters *touch = nullptr;
        if (pair->Road == TReplacementRoad::TouchPanel) {
            // Asked before the image is copied, so that the exception leaves both modules as they
            // were.
            touch = dynamic_cast<ICapParameters *>(&replacement);
            if (!touch)
                throw Exception(QStringLiteral("No cap parameters present, can not do replacement"));
        }
        // The copy changes only the raw image; LoadFromMemory then brings the object's own values
        // into line with it. The actions follow last, because MoveActions starts by clearing those
        // the replacement holds after the load.
        defective.Memory().CopyTo(replacement.Memory());
        replacement.LoadFromMemory();
        // The default preset, which the module's reset installs too.
        if (touch)
            touch->SetCapParameters(touch->GetPresetMedium());
        MoveActions(defective, replacement, notMoved);
    } else {
        throw Exception(QStringLiteral("Module %1 cannot replace module %2")
                            .arg(replacement.GetFullCaption(), defective.GetFullCaption()));
    }
    replacement.SetCaption(defective.GetCaption());
    EncodeTouched();
    // The installer is told before the write, in one message, of the actions
    // that found no room where they were to move, and of the records the
    // module kept for initiators the project lacks that the new build's
    // layout has no place for.
    QStringList warnings;
    // Both kinds of loss are collected first, so the installer sees at most one window, with a
    // blank line between the two parts.
    if (!notMoved.empty())
        warnings << ActionsNotAddedText(
            notMoved, Tr(QT_TRANSLATE_NOOP("TReplacementDialog", "Ces actions n'ont pas été reportées sur le "
                                                                 "nouveau module et partent avec l'ancien :")));
    if (const QStringList leftOut = staying->TakeLeftOutActionTexts(); !leftOut.isEmpty())
        warnings << Tr(QT_TRANSLATE_NOOP("TReplacementDialog",
                                         "Ces actions, gardées telles que lues, n'ont pas de place dans la "
                                         "mémoire du nouveau module et ne lui seront pas écrites :"))
                            + QLatin1Char('\n') + leftOut.join(QLatin1Char('\n'));
    if (!warnings.isEmpty())
        ShowWarningMessage(warnings.join(QStringLiteral("\n\n")));
    // On the equal-type road replacement kept its own serial number when defective took it over,
    // so this names the new number on both roads. It has to come before the removal below, which
    // may take replacement out.
    m_project.SendModuleReplaced(address, oldSerial, replacement.GetSerial());
    // The leaving module goes before the write: until then both objects own
    // the address, and the module's answers would reach the wrong one.
    m_project.Modules().Remove(leaving);
    // The conditions are tested in order, so offline no question is put. Just the staying module
    // is offered; other modules whose tables changed carry the change in their images until they
    // are written.
    if (m_project.GetOnline()
        && AskConfirmation(Tr(QT_TRANSLATE_NOOP("TReplacementDialog",
                                                "Le module a été remplacé. Voulez-vous écrire la mémoire du module?")))
               == mrYes
        && WriteMemory)
        WriteMemory(*staying);
    // Sent whether or not the memory was written.
    m_project.SendDateTime(DaylightSavingSync(), QTime::currentTime(), QDate::currentDate());
    return staying;
}

// Channel i of the defective module hands its actions to channel i of the replacement. A channel's
// list holds actions in which it is the initiator as well as those in which it is the subject, so
// an action between two channels of the defective module is met from both ends, and each visit
// moves one end. Refused actions stay with the defective module and are listed in notMoved.
void TModuleReplacement::MoveActions(TModule &defective, TModule &replacement, std::vector<TActionLeftOut> &notMoved)
{
    for (int i = 0; i < replacement.Channels().GetCount(); ++i)
        replacement.Channels().GetItem(i)->Actions().Clear();
    // Marked even if no action follows, since the cleared table must reach the image too. Touch
    // takes a channel, and any channel of the module would do.
    Touch(replacement.Channels().GetCount() > 0 ? replacement.Channels().GetItem(0) : nullptr);
    for (int i = 0; i < defective.Channels().GetCount(); ++i) {
        TChannel *from = defective.Channels().GetItem(i);
        TChannelActions &actions = from->Actions();
        // Backwards, because a moved action leaves this list and would shift the ones after it.
        for (int a = actions.GetCount() - 1; a >= 0; --a) {
            // The list may have shrunk by more than one entry since the last step: with 2 left, a
            // = 2 is skipped and the loop goes on at 1.
            if (a >= actions.GetCount())
                continue;
            TChannelAction *action = actions.GetItem(a);
            // With 6 channels on the old module and 4 on the new one, i = 4 and 5 end here and are
            // logged as channels 5 and 6. They do not enter notMoved, which lists refusals for
            // lack of room.
            if (i >= replacement.Channels().GetCount()) {
                qCDebug(lcDebugOutput).noquote()
                    << QStringLiteral("Replacement: %1 has no channel %2; action %3 of %4 not moved")
                           .arg(replacement.GetFullCaption())
                           .arg(i + 1)
                           .arg(action->GetActionCode())
                           .arg(from->GetFullCaption());
                continue;
            }
            TChannel *to = replacement.Channels().GetItem(i);
            // Each move is asked of the table it goes to, the action out of
            // the one it leaves, with the moves before it made.
            const int code = action->GetActionCode();
            const std::array<std::uint8_t, 3> parameters{action->GetParam(0), action->GetParam(1), action->GetParam(2)};
            try {
                // The old channel is the initiator: the action stays in its subject's table, and
                // just the initiator named there changes. That table may belong to a third module,
                // which is why its room is asked for and its module is touched.
                if (action->GetInitiator() == from) {
                    TChannel *subject = action->GetSubject();
                    TModule *module = subject->GetParent();
                    // A subject of the leaving module is asked for when it moves itself.
                    const TActionRoom room = module && module != &defective
                                                 ? module->RoomForActionInPlaceOf(*action, *subject, *to, code, parameters)
                                                 : arRoom;
                    if (room != arRoom) {
                        notMoved.push_back({to, subject, code, parameters, room});
                        continue;
                    }
                    Touch(subject);
                    action->SetInitiator(to);
                } else {
                    // The old channel is the subject, so the action changes tables and the
                    // replacement must have room for it. No Touch is needed, as the replacement
                    // was marked at the start.
                    if (const TActionRoom room =
                            replacement.RoomForActionInPlaceOf(*action, *to, *action->GetInitiator(), code, parameters);
                        room != arRoom) {
                        notMoved.push_back({action->GetInitiator(), to, code, parameters, room});
                        continue;
                    }
                    action->SetSubject(to);
                }
            } catch (const std::exception &e) {
                // A failing action is logged and the loop goes on; leaving here would split the
                // remaining actions between the two modules.
                qCDebug(lcDebugOutput).noquote() << QStringLiteral("Replacement: action %1 of %2 not moved: %3")
                                                        .arg(action->GetActionCode())
                                                        .arg(from->GetFullCaption(), QString::fromUtf8(e.what()));
            }
        }
    }
}

// False means that nothing was changed: the builds differ or the user declined. True means that
// the copy was made, even if some actions were left out or the write was refused.
bool TModuleReplacement::Copy(TModule &source, TModule &target)
{
    m_touched.clear();
    std::vector<TActionLeftOut> notCopied;
    // The image is taken over as it stands, and its layout depends on the build.
    if (source.GetBuild() != target.GetBuild()) {
        ShowErrorMessage(Tr(QT_TRANSLATE_NOOP(
            "TReplacementDialog", "Le module d'origine et le module à copier ont des microprogrammes différents. Veuillez "
                                  "apporter les deux à la même version pour continuer.")));
        return false;
    }
    if (AskConfirmation(Tr(QT_TRANSLATE_NOOP("TReplacementDialog", "Êtes-vous sûr de vouloir continuer?"))) != mrYes)
        return false;
    source.Memory().CopyTo(target.Memory());
    target.LoadFromMemory();
    CopyActions(source, target, notCopied);
    EncodeTouched();
    if (!notCopied.empty())
        ShowWarningMessage(ActionsNotAddedText(
            notCopied, Tr(QT_TRANSLATE_NOOP("TReplacementDialog", "Ces actions n'ont pas été copiées :"))));
    // Asked after the warning, so the user decides on the write knowing what is missing. Just the
    // target is written; other modules that gained actions keep them in their images until their
    // own write.
    if (m_project.GetOnline()
        && AskConfirmation(Tr(QT_TRANSLATE_NOOP("TReplacementDialog",
                                                "La copie est terminée. Voulez-vous écrire la mémoire du module?")))
               == mrYes
        && WriteMemory)
        WriteMemory(target);
    return true;
}

// Unlike MoveActions this adds new actions and leaves the source's own in place. A copy has the
// target's channel where the original has the source's, and keeps the partner at the other end.
void TModuleReplacement::CopyActions(TModule &source, TModule &target, std::vector<TActionLeftOut> &notCopied)
{
    for (int i = 0; i < target.Channels().GetCount(); ++i)
        target.Channels().GetItem(i)->Actions().Clear();
    Touch(target.Channels().GetCount() > 0 ? target.Channels().GetItem(0) : nullptr);
    for (int i = 0; i < source.Channels().GetCount(); ++i) {
        TChannel *from = source.Channels().GetItem(i);
        const TChannelActions &actions = from->Actions();
        for (int a = actions.GetCount() - 1; a >= 0; --a) {
            const TChannelAction *action = actions.GetItem(a);
            if (i >= target.Channels().GetCount()) {
                qCDebug(lcDebugOutput).noquote()
                    << QStringLiteral("Copy: %1 has no channel %2; action %3 of %4 not copied")
                           .arg(target.GetFullCaption())
                           .arg(i + 1)
                           .arg(action->GetActionCode())
                           .arg(from->GetFullCaption());
                continue;
            }
            TChannel *to = target.Channels().GetItem(i);
            TChannelAction *copy = nullptr;
            // Two cases: if source channel 2 switches a channel X, the copy runs from target
            // channel 2 to X; if X switches source channel 2, the copy runs from X to target
            // channel 2.
            TChannel *subject = action->GetInitiator() == from ? action->GetSubject() : to;
            TChannel *initiator = action->GetInitiator() == from ? to : action->GetInitiator();
            // The length before the call tells the two kinds of failure apart afterwards: a null
            // copy with a longer list was refused for lack of room, a null copy with the same
            // length failed for another reason.
            const std::size_t refused = notCopied.size();
            try {
                // Asked with the copies before it made: another module's
                // table may be full with what that module keeps.
                copy = subject->Actions().AddIfRoom(initiator, action->GetActionCode(),
                                                    {action->GetParam(0), action->GetParam(1), action->GetParam(2)},
                                                    &notCopied);
            } catch (const std::exception &e) {
                qCDebug(lcDebugOutput).noquote() << QStringLiteral("Copy: action %1 of %2 not copied: %3")
                                                        .arg(action->GetActionCode())
                                                        .arg(from->GetFullCaption(), QString::fromUtf8(e.what()));
                continue;
            }
            if (!copy) {
                qCDebug(lcDebugOutput).noquote()
                    << QStringLiteral("Copy: action %1 of %2 could not be added%3")
                           .arg(action->GetActionCode())
                           .arg(from->GetFullCaption(),
                                notCopied.size() > refused ? QStringLiteral(": no room in its table") : QString());
                continue;
            }
            // The copy was added on the subject's side, so it is that module's image that needs
            // encoding: the target's, or that of a third module.
            Touch(subject);
        }
    }
}

// Enters each module once, however many of its actions change, so that it is encoded a single
// time. A null channel, as given for a module without channels, and a channel without a parent are
// passed over.
void TModuleReplacement::Touch(TChannel *channel)
{
    if (!channel)
        return;
    TModule *module = channel->GetParent();
    if (module && std::find(m_touched.begin(), m_touched.end(), module) == m_touched.end())
        m_touched.push_back(module);
}

// Runs after the last action has been moved or copied, so each image takes in the final table. The
// list holds plain pointers and is emptied at the end, because Replace removes a module from the
// project soon after; modules outside the project are skipped.
void TModuleReplacement::EncodeTouched()
{
    // The modules whose action tables changed hold them in their images
    // again: the project shows the change and a write sends it.
    for (TModule *module : m_touched)
        if (m_project.Modules().Contains(module))
            module->SaveToMemory();
    m_touched.clear();
}
