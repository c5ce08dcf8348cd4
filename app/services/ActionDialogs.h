#pragma once

// The action dialog ("Ajouter action" / "Modifier action") and the macro
// wizard ("Assistant pour macros") belong to the bus tools. The main window
// reaches them only through this seam: the bus tools register one factory
// that makes both; until one is registered the commands that need a dialog
// stay disabled. Tests register scripted stand-ins.
//
// Every dialog is made per use, owned by its caller and freed after its
// modal run.

#include "core/Channel.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TBrindoActionMacro;
class TBrindoActionMap;
class TChannelAction;

// The add and edit dialog of one channel action.
class IActionDialog
{
public:
    virtual ~IActionDialog() = default;

    virtual void SetCaption(const QString &caption) = 0;
    // Preset channels; the dialog takes each only when the channel can play
    // that role.
    virtual void SetInitiator(TChannel *channel) = 0;
    virtual void SetSubject(TChannel *channel) = 0;
    // An existing action to edit: its ends, its action and its parameters.
    virtual void LoadAction(const TChannelAction *action) = 0;
    // The modal run for adding, and the one in edit mode ("Modifier
    // action"). Both return the modal result (TModalResult).
    virtual int ShowModal() = 0;
    virtual int ShowEditModal() = 0;

    // After a positive run: the chosen channels, the code of the chosen
    // catalogue action in the subject module's action list, and P1 to P3.
    virtual TChannel *GetSubject() const = 0;
    virtual TChannel *GetInitiator() const = 0;
    virtual int GetActionCode() const = 0;
    virtual int GetParameter1() const = 0;
    virtual int GetParameter2() const = 0;
    virtual int GetParameter3() const = 0;
};

// The macro wizard: initiators, subjects, one action and its parameters.
class IMacroWizard
{
public:
    virtual ~IMacroWizard() = default;

    // Presets the title suffix, the action map, the restrictions, the
    // choices and the chosen initiators and subjects.
    virtual void LoadMacro(const TBrindoActionMacro &macro) = 0;
    // The modal result (TModalResult).
    virtual int ShowModal() = 0;

    // After a positive run: the ticked channels, the chosen action map and
    // its parameter values P1 to P3.
    virtual TChannelArray GetSelectedInitiators() const = 0;
    virtual TChannelArray GetSelectedSubjects() const = 0;
    virtual const TBrindoActionMap *GetActionMap() const = 0;
    virtual int GetParameter1() const = 0;
    virtual int GetParameter2() const = 0;
    virtual int GetParameter3() const = 0;
};

// Makes the dialogs; Owner is the window they are modal to.
struct TActionDialogFactory
{
    std::function<std::unique_ptr<IActionDialog>(QWidget *owner)> CreateActionDialog;
    std::function<std::unique_ptr<IMacroWizard>(QWidget *owner)> CreateMacroWizard;
};

// Installs Factory (a member left empty: that dialog is missing) and returns
// the one it replaces.
TActionDialogFactory SetActionDialogFactory(TActionDialogFactory factory);
bool HasActionDialog();
bool HasMacroWizard();
// A new dialog; raises an Exception when no factory makes one.
std::unique_ptr<IActionDialog> CreateActionDialog(QWidget *owner);
std::unique_ptr<IMacroWizard> CreateMacroWizard(QWidget *owner);
