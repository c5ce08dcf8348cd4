#pragma once

// The skeleton every configuration editor shares. An editor is a modal
// TConfigForm over one module; its reusable pieces are TConfigPart frames.
// The form finds its parts, gives them the module, loads every control from
// the module, keeps live values current while the module changes, validates
// on close, writes every control back and lets the module encode its memory
// image. Editors never touch memory bytes: they set properties of the module
// and its channels.
//
// Ownership (who finds whom) is kept apart from Qt's parent tree (who frees
// whom). An editor says what it owns, in creation order:
//
//     TConfigFormXBT::TConfigFormXBT(QWidget *owner, TModule *module) : TConfigForm(owner, module)
//     {
//         auto *pages = Own(new QTabWidget(Client()));        // page control of the dialog
//         auto *sheet = new QWidget;
//         pages->addTab(sheet, tr("Boutons"));
//         m_names = Own(new TConfigFormPushButtonNames(sheet)); // a part: gets Module
//         ...
//     }
//
// A part owns the parts it nests (Own in its constructor); those get no
// Module from the form, the part that holds them gives them what they need.
// The tab routines (editors/ConfigTabs.h) put their editors under the page
// control they were given. Widgets are freed by Qt as usual: freeing a tab
// sheet frees the parts on it, whoever owns them.
//
// The form's own set-up (collecting the parts, the advanced state, the first
// load) runs in FormCreate, once the most-derived constructor has finished:
// a base constructor runs no override. RegisterConfigForm<T> builds the
// factory that does both; a FormCreate that fails yields no dialog.

#include "app/dialogs/ConfigForms.h"
#include "core/Module.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QCheckBox;
class QPushButton;
class QTabWidget;
class QTimer;
class QVBoxLayout;
class TConfigForm;
class TConfigPart;
class TProgramsHeadForm;
class TProject;
class TRenameNotice;

// Component ownership: Owner owns Component (appended in creation order);
// Own returns Component. The list holds guarded pointers: a component Qt
// has freed drops out of it.
void OwnComponent(QObject *owner, QObject *component);
template <typename T>
T *Own(QObject *owner, T *component)
{
    OwnComponent(owner, component);
    return component;
}
// The live components Owner owns, in creation order.
std::vector<QObject *> OwnedComponents(const QObject *owner);

// Who announced a module change to ModuleChanged: the module (a live
// notification) or the form itself (right after LoadAll).
using TChangeSender = const void *;

// A part and the control that holds it: for a part on the dialog its parent
// (normally its tab sheet), for a nested part the component that owns it,
// for a blind tab the new sheet. Neither is owned.
struct TConfigTab
{
    QPointer<QWidget> Control;
    QPointer<TConfigPart> Part;
};

// The form's parts in the order every pass walks them. Owns the entries,
// never the controls or parts they point to.
class TConfigFormParts
{
public:
    TConfigTab &Add(QWidget *control, TConfigPart *part);
    int Count() const { return static_cast<int>(m_items.size()); }
    TConfigTab &Items(int index) const { return *m_items.at(static_cast<size_t>(index)); }
    bool Contains(const TConfigPart *part) const;
    // Drops the entries whose part Qt has freed.
    void RemoveFreed();

private:
    std::vector<std::unique_ptr<TConfigTab>> m_items;
};

// A reusable piece of an editor (a frame on a tab sheet or inside another
// part). Its virtual operations are called by the form in list order.
class TConfigPart : public QWidget
{
    Q_OBJECT

public:
    explicit TConfigPart(QWidget *parent = nullptr);
    ~TConfigPart() override;

    TModule *Module() const { return m_module; }
    // Stores the module, then ModuleAssigned (which may raise: a module that
    // lacks what the part needs).
    void SetModule(TModule *module);

    // Set by a form's constructor on a part the module does not support: the
    // part and its tab sheet go when the form collects its parts.
    void MarkForDestroy() { m_shouldDestroy = true; }
    bool ShouldDestroy() const { return GetShouldDestroy(); }
    bool IsValid() const { return GetIsValid(); }

    // The part owns Component (a nested part, say); returns it.
    template <typename T>
    T *Own(T *component)
    {
        return ::Own(this, component);
    }

    virtual bool GetShouldDestroy() const { return m_shouldDestroy; }
    // False keeps the dialog open; the part tells the user why.
    virtual bool GetIsValid() const { return true; }
    virtual void ModuleAssigned() {}
    virtual void LoadFromModule() {}
    virtual void SaveToModule() {}
    virtual void ModuleChanged(TChangeSender sender) { (void)sender; }
    virtual void UpdateActions() {}
    // Before the form goes: the part unhooks what it registered.
    virtual void BeforeDestroy() {}

private:
    TModule *m_module = nullptr;
    bool m_shouldDestroy = false;
};

class TConfigForm : public QDialog
{
    Q_OBJECT

public:
    // The layout is built, the caption set, the module link registered and
    // the module's status asked for. Nothing virtual runs here.
    TConfigForm(QWidget *owner, TModule *module);
    ~TConfigForm() override;

    TModule *Module() const { return m_module; }
    TConfigFormParts &Parts() { return m_parts; }
    const TConfigFormParts &Parts() const { return m_parts; }
    // The project the module belongs to; null for a module outside a project
    // (editors then work offline, without other modules).
    TProject *Project() const;

    // Collects the parts, shows the advanced box when there is something to
    // show, applies the advanced state and loads everything. A failure is
    // reported to the user and gives false: such a dialog must not be shown,
    // as closing it would save controls that were never loaded.
    bool FormCreate();

    void LoadAll();
    void SaveAll();
    void NotifyModuleChanged(TChangeSender sender);
    bool CanCloseAll();
    void CollectParts();
    void CollectNestedParts(QObject *component);
    void UpdateAdvancedMode();
    bool HasProgramsHeadForm() const { return FindProgramsHeadForm() != nullptr; }
    bool HasAdvancedFeatures() const { return HasAdvancedMode() || HasProgramsHeadForm(); }
    TProgramsHeadForm *FindProgramsHeadForm() const;
    static TProgramsHeadForm *FindProgramsHeadFormIn(const QObject *component);
    // The page control's first page, and so for every page control it owns.
    static void ResetPageControls(QTabWidget *pageControl);

    // Another module an editor changed (a copy to other modules): closing
    // encodes it too, after the form's own module.
    void MarkModuleChanged(TModule *module);

    // The dialog owns Component; returns it.
    template <typename T>
    T *Own(T *component)
    {
        return ::Own(this, component);
    }

    // Both ways out ("Fe&rmer": mrOk, the close box: mrCancel) validate, save
    // and encode, then notify each module and channel the editor renamed (of
    // its project, or its module alone); a refusal or a failure keeps the
    // dialog open. True when the dialog closed.
    bool CloseWith(int result);
    // Escape does nothing: there is no way out that does not save.
    void reject() override {}

    // The idle pass: the form's enabled states, then every part's. Run from
    // a coalesced zero-time timer after input and notifications.
    virtual void UpdateActions();

    QPushButton *btnOK = nullptr;
    QCheckBox *chkShowAdvanced = nullptr;

protected:
    // What the editors override.
    virtual bool CanClose() { return true; }
    virtual void ApplyAdvancedMode() {}
    // Whether the editor has advanced-only controls (it then overrides
    // ApplyAdvancedMode too).
    virtual bool HasAdvancedMode() const { return false; }
    virtual void LoadFromModule() {}
    virtual void SaveToModule() {}
    virtual void ModuleChanged(TChangeSender sender) { (void)sender; }

    // The area above the bottom row, for the editor's own layout (a vertical
    // layout without margins is set).
    QWidget *Client() const { return m_client; }
    QVBoxLayout *ClientLayout() const;

    // Arms the idle pass.
    void ScheduleUpdateActions();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Every part still alive, in list order.
    template <typename F>
    void ForEachPart(F &&action) const;
    void chkShowAdvancedClick();
    void FormShow();
    void ApplyHolderAdvancedMode();

    TModule *m_module;
    TConfigFormParts m_parts;
    TModuleLink m_moduleLink;
    std::vector<TModule *> m_changedModules;
    // The names as the editor opened: closing tells whoever shows them of
    // each module and channel it renamed.
    std::unique_ptr<TRenameNotice> m_renames;
    QWidget *m_client = nullptr;
    QTimer *m_idleTimer = nullptr;
};

// The factory of an editor class: constructs T (owner, module), then runs its
// FormCreate; a failed FormCreate gives no dialog.
template <typename T>
TConfigFormFactory ConfigFormFactory()
{
    return [](QWidget *owner, TModule *module) -> std::unique_ptr<QDialog> {
        auto form = std::make_unique<T>(owner, module);
        if (!form->FormCreate())
            return nullptr;
        return form;
    };
}

template <typename T>
void RegisterConfigForm(TConfigFormRegistry &registry, const char *editorClass)
{
    registry.Register(editorClass, ConfigFormFactory<T>());
}
