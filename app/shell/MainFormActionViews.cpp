// The "Actions" page of the main window: the two action views follow the
// navigator's selection, and their double click and Delete key run the
// action commands. The page is hidden until a project opens, so the views
// are built when first needed.

#include "app/shell/MainForm.h"

#include "app/shell/ActionViews.h"
#include "app/shell/Navigator.h"
#include "bus/Diagnostics.h"

#include <QAction>
#include <QVBoxLayout>

void TMainForm::CreateActionViews()
{
    // Views not built yet hold nothing: they list the selection when built.
    m_navigator->RebuildActionViews = [this] {
        if (m_actionViews)
            m_actionViews->RebuildActionViews();
    };
    // Before a module's image is replaced: both trees let go of its actions
    // (the subject tree lists actions the module owns).
    ClearActionViews = [this] {
        if (m_actionViews)
            m_actionViews->Clear();
    };
    // The style commands before the views are built: build them in that style.
    for (const auto &[name, style] : {std::pair{"actGroupedView", vsGrouped}, std::pair{"actSimpleView", vsSimple}})
        connect(Action(QLatin1String(name)), &QAction::triggered, this, [this, style = style] {
            if (!m_actionViews)
                ReportExceptions([this, style] { ActionViews()->SetActionViewStyle(style); });
        });
}

TActionViews *TMainForm::ActionViews() const
{
    if (!m_actionViews)
        const_cast<TMainForm *>(this)->BuildActionViews();
    return m_actionViews;
}

void TMainForm::BuildActionViews()
{
    m_actionViews = new TActionViews(
        m_selection, [this](const QString &name) { return Action(name); },
        [this](const QString &name) { return Menu(name); }, m_actionsPage);
    auto *layout = new QVBoxLayout(m_actionsPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_actionViews);

    m_actionViews->SelectionChanged = [this] { RequestUpdateActions(); };
    // The commands' states follow the selection at once, so a double click
    // or a Delete right after selecting finds the command enabled.
    auto run = [this](const char *name) {
        UpdateActions();
        Action(QLatin1String(name))->trigger();
    };
    m_actionViews->EditAction = [run] { run("actEditAction"); };
    m_actionViews->DeleteAction = [run] { run("actDeleteAction"); };
}

void TMainForm::FillActionViewFacts(TCommandState &s) const
{
    if (!m_actionViews)
        return;
    s.ActionNodeSelected = m_actionViews->InitiatorActionSelected() || m_actionViews->SubjectActionSelected();
    s.ActionViewsHaveNodes = m_actionViews->HasNodes();
}
