/*
 * Runs the common life of a module's configuration window: it gathers the editor parts registered
 * on it, loads them, passes module changes on to them and saves them on closing. The constructor
 * builds the base layout and links to the module; FormCreate must follow, since it collects the
 * parts and loads them. Loading, change notices, checking and saving then walk the collected list,
 * with the form's own method after the parts. The destructor removes the link and the event
 * filter, so the module must outlive the form.
 */
#include "editors/ConfigForm.h"

#include "app/dialogs/DialogParts.h"
#include "app/project/Project.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "core/Brindo.h"
#include "core/RenameNotice.h"
#include "editors/ProgramsHeadForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

// Component ownership

namespace {

// The list of what one object owns, kept as a plain child of that object so
// that it goes with it.
class TOwnedComponents final : public QObject
{
public:
    explicit TOwnedComponents(QObject *owner) : QObject(owner) {}
    // These pointers turn null when a component is destroyed elsewhere; the list itself deletes
    // nothing.
    std::vector<QPointer<QObject>> Items;
};

TOwnedComponents *OwnedListOf(const QObject *owner, bool create)
{
    // dynamic_cast is used because the list class has no Q_OBJECT, which qobject_cast needs.
    for (QObject *child : owner->children())
        if (auto *list = dynamic_cast<TOwnedComponents *>(child))
            return list;
    return create ? new TOwnedComponents(const_cast<QObject *>(owner)) : nullptr;
}

QString ExceptionMessage(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// Runs Action; a raise is shown in the standard error box and gives false.
template <typename F>
bool ShowingErrors(F &&action)
{
    try {
        action();
        return true;
    } catch (const std::exception &e) {
        ShowErrorMessage(ExceptionMessage(e));
    } catch (...) {
        ShowErrorMessage(QStringLiteral("Unknown exception"));
    }
    return false;
}

} // namespace

void OwnComponent(QObject *owner, QObject *component)
{
    if (!owner || !component)
        return;
    // Registering a component twice lists it twice; the collecting code copes with that through
    // Contains.
    OwnedListOf(owner, true)->Items.emplace_back(component);
}

std::vector<QObject *> OwnedComponents(const QObject *owner)
{
    // A copy in registration order, without destroyed components. Its raw pointers hold only until
    // one of the objects is deleted, which is why CollectParts guards them again.
    std::vector<QObject *> components;
    if (!owner)
        return components;
    if (const TOwnedComponents *list = OwnedListOf(owner, false))
        for (const QPointer<QObject> &item : list->Items)
            if (item)
                components.push_back(item.data());
    return components;
}

// TConfigFormParts

TConfigTab &TConfigFormParts::Add(QWidget *control, TConfigPart *part)
{
    // Each entry is allocated on its own, so the returned reference stays valid when the vector
    // grows, until RemoveFreed drops the entry.
    m_items.push_back(std::make_unique<TConfigTab>(TConfigTab{control, part}));
    return *m_items.back();
}

bool TConfigFormParts::Contains(const TConfigPart *part) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [part](const std::unique_ptr<TConfigTab> &item) { return item->Part == part; });
}

void TConfigFormParts::RemoveFreed()
{
    std::erase_if(m_items, [](const std::unique_ptr<TConfigTab> &item) { return item->Part.isNull(); });
}

// TConfigPart

TConfigPart::TConfigPart(QWidget *parent) : QWidget(parent) {}

TConfigPart::~TConfigPart() = default;

void TConfigPart::SetModule(TModule *module)
{
    m_module = module;
    ModuleAssigned();
}

// TConfigForm

template <typename F>
void TConfigForm::ForEachPart(F &&action) const
{
    // A part may have been destroyed since it was collected; its entry then holds null and is
    // skipped.
    for (int i = 0; i < m_parts.Count(); ++i)
        if (TConfigPart *part = m_parts.Items(i).Part)
            action(*part);
}

TConfigForm::TConfigForm(QWidget *owner, TModule *module) : QDialog(owner, CloseBoxOnlyFlags), m_module(module)
{
    // Raised before the event filter and the module link exist: the destructor does not run for a
    // constructor that throws, so it could not remove them.
    if (!m_module)
        throw Exception(QStringLiteral("A configuration form needs a module"));
    setObjectName(QStringLiteral("ConfigForm"));

    // The base layout: the editor's area, then the advanced box at the
    // bottom left and "Fe&rmer" at the bottom right.
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("pnlClient"));
    auto *clientLayout = new QVBoxLayout(m_client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    chkShowAdvanced = new QCheckBox(tr("Afficher fonctions avancées"), this);
    chkShowAdvanced->setObjectName(QStringLiteral("chkShowAdvanced"));
    btnOK = new QPushButton(tr("Fe&rmer"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_client, 1);
    layout->addLayout(NewButtonRow({btnOK}, chkShowAdvanced));

    setWindowTitle(tr("%1 - Paramètres de configuration").arg(m_module->GetFullCaption()));

    // The box starts from the user's setting; the state itself is applied
    // by FormCreate, and ticking the box never writes the setting.
    chkShowAdvanced->setChecked(ApplicationSettings && ApplicationSettings->GetAdvancedUser());
    // Connected after the first state is set, so that setting it does not run the handler before
    // any part is collected.
    connect(chkShowAdvanced, &QCheckBox::toggled, this, [this] { ReportExceptions([this] { chkShowAdvancedClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { CloseWith(mrOk); });

    m_idleTimer = new QTimer(this);
    // As a single shot with interval 0 the timer fires once pending events are handled, and a
    // burst of requests ends in one UpdateActions.
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(0);
    connect(m_idleTimer, &QTimer::timeout, this, [this] { ReportExceptions([this] { UpdateActions(); }); });
    // Keys and clicks go to the child widgets, not to the dialog, so the form watches the whole
    // application and picks out its own events in eventFilter.
    QCoreApplication::instance()->installEventFilter(this);

    m_moduleLink.OnChange = [this](TModule *sender) {
        ReportExceptions([this, sender] { NotifyModuleChanged(sender); });
    };
    // The handler is set before the link is added, and the link before the status request below,
    // so that the answer finds a listener.
    m_module->AddLink(&m_moduleLink);
    // Editors name channels of other modules too (a sensor of another
    // module, a copy of names): the whole project's names are taken.
    if (TBrindo *engine = m_module->GetBrindo())
        m_renames = std::make_unique<TRenameNotice>(engine->Modules());
    else
        m_renames = std::make_unique<TRenameNotice>(*m_module);
    // The answer comes later through the bus and the module link.
    m_module->RequestStatus();
}

TConfigForm::~TConfigForm()
{
    // The filter goes first, so that no input event reaches a form being taken apart. The parts
    // get BeforeDestroy while the module and their widgets still exist; the base class deletes the
    // child widgets afterwards.
    QCoreApplication::instance()->removeEventFilter(this);
    ForEachPart([](TConfigPart &part) { ReportExceptions([&part] { part.BeforeDestroy(); }); });
    m_parts = TConfigFormParts();
    m_module->RemoveLink(&m_moduleLink);
}

TProject *TConfigForm::Project() const
{
    return dynamic_cast<TProject *>(m_module->GetBrindo());
}

QVBoxLayout *TConfigForm::ClientLayout() const
{
    // The cast holds because the constructor gives m_client a QVBoxLayout; a layout of another
    // type there would break it.
    return static_cast<QVBoxLayout *>(m_client->layout());
}

bool TConfigForm::FormCreate()
{
    return ShowingErrors([this] {
        // Collecting comes first: it may delete whole sheets, and the later steps work on what is
        // left. A raise in one step skips the rest and makes the result false.
        CollectParts();
        chkShowAdvanced->setVisible(HasAdvancedFeatures());
        UpdateAdvancedMode();
        ApplyHolderAdvancedMode();
        LoadAll();
    });
}

void TConfigForm::CollectParts()
{
    const std::vector<QObject *> components = OwnedComponents(this);
    std::vector<QPointer<QObject>> guarded(components.begin(), components.end());
    // Walks from the last registered component to the first, entering nested parts before their
    // owner; loading, checking and saving follow the resulting order.
    for (auto it = guarded.rbegin(); it != guarded.rend(); ++it) {
        // Freeing a marked part's sheet may have taken later components with it.
        if (it->isNull())
            continue;
        QObject *component = it->data();
        CollectNestedParts(component);
        auto *part = dynamic_cast<TConfigPart *>(component);
        if (!part || m_parts.Contains(part))
            continue;
        if (part->ShouldDestroy()) {
            // The part goes with its sheet and everything on it, parts
            // already collected from there included: their entries go too.
            QWidget *parent = part->parentWidget();
            // A part placed directly on the form or its client area has no sheet of its own;
            // deleting its parent would take the whole editor away.
            if (parent && parent != this && parent != m_client)
                delete parent;
            else
                delete part;
            m_parts.RemoveFreed();
            continue;
        }
        part->SetModule(m_module);
        m_parts.Add(part->parentWidget(), part);
    }
}

void TConfigForm::CollectNestedParts(QObject *component)
{
    // Follows the ownership lists to any depth, so they must form a tree: two components that own
    // each other would recurse without end.
    for (QObject *owned : OwnedComponents(component)) {
        CollectNestedParts(owned);
        auto *part = dynamic_cast<TConfigPart *>(owned);
        if (part && !m_parts.Contains(part))
            m_parts.Add(qobject_cast<QWidget *>(component), part);
    }
}

void TConfigForm::LoadAll()
{
    ForEachPart([](TConfigPart &part) { part.LoadFromModule(); });
    LoadFromModule();
    // The form itself is the sender here, so a receiver can tell this first notice from one that
    // names a module.
    NotifyModuleChanged(this);
}

void TConfigForm::SaveAll()
{
    // The form saves after the parts, so its value stands where both write the same setting.
    ForEachPart([](TConfigPart &part) { part.SaveToModule(); });
    SaveToModule();
}

void TConfigForm::NotifyModuleChanged(TChangeSender sender)
{
    ForEachPart([sender](TConfigPart &part) { part.ModuleChanged(sender); });
    ModuleChanged(sender);
    ScheduleUpdateActions();
}

bool TConfigForm::CanCloseAll()
{
    for (int i = 0; i < m_parts.Count(); ++i)
        if (TConfigPart *part = m_parts.Items(i).Part; part && !part->IsValid())
            return false;
    return CanClose();
}

void TConfigForm::UpdateAdvancedMode()
{
    ApplyAdvancedMode();
}

void TConfigForm::ApplyHolderAdvancedMode()
{
    if (TProgramsHeadForm *holder = FindProgramsHeadForm())
        holder->SetAdvancedMode(chkShowAdvanced->isChecked());
}

void TConfigForm::chkShowAdvancedClick()
{
    UpdateAdvancedMode();
    ApplyHolderAdvancedMode();
}

TProgramsHeadForm *TConfigForm::FindProgramsHeadForm() const
{
    // A directly owned holder wins over one nested in it; further down, FindProgramsHeadFormIn
    // looks at the owned components before the component itself.
    for (QObject *component : OwnedComponents(this)) {
        if (auto *holder = dynamic_cast<TProgramsHeadForm *>(component))
            return holder;
        if (TProgramsHeadForm *holder = FindProgramsHeadFormIn(component))
            return holder;
    }
    return nullptr;
}

TProgramsHeadForm *TConfigForm::FindProgramsHeadFormIn(const QObject *component)
{
    for (QObject *owned : OwnedComponents(component))
        if (TProgramsHeadForm *holder = FindProgramsHeadFormIn(owned))
            return holder;
    return dynamic_cast<TProgramsHeadForm *>(const_cast<QObject *>(component));
}

void TConfigForm::ResetPageControls(QTabWidget *pageControl)
{
    if (pageControl->count() > 0)
        pageControl->setCurrentIndex(0);
    // Follows the lists kept by OwnComponent, not Qt's children, so an inner tab widget is reached
    // only if it was registered on its outer one.
    for (QObject *owned : OwnedComponents(pageControl))
        if (auto *inner = qobject_cast<QTabWidget *>(owned))
            ResetPageControls(inner);
}

void TConfigForm::MarkModuleChanged(TModule *module)
{
    // The form's own module is left out because CloseWith saves it anyway; a module marked twice
    // is saved once.
    if (module && module != m_module
        && std::find(m_changedModules.begin(), m_changedModules.end(), module) == m_changedModules.end())
        m_changedModules.push_back(module);
}

bool TConfigForm::CloseWith(int result)
{
    // Starts as false, so a raise during the check keeps the form open.
    bool closing = false;
    ReportExceptions([this, &closing] { closing = CanCloseAll(); });
    if (!closing)
        return false;
    const bool saved = ShowingErrors([this] {
        // SaveAll brings the edited values into the module, so it must precede the SaveToMemory
        // calls. The list of changed modules is kept on a failure, and the next attempt covers
        // them again.
        SaveAll();
        m_module->SaveToMemory();
        for (TModule *module : m_changedModules)
            module->SaveToMemory();
    });
    if (!saved) {
        setResult(mrNone);
        return false;
    }
    done(result);
    // A name shown elsewhere (live control) follows the rename at once.
    ReportExceptions([this] { m_renames->NotifyRenamed(); });
    return true;
}

void TConfigForm::UpdateActions()
{
    ForEachPart([](TConfigPart &part) { part.UpdateActions(); });
}

void TConfigForm::ScheduleUpdateActions()
{
    if (!m_idleTimer->isActive())
        m_idleTimer->start();
}

void TConfigForm::FormShow()
{
    for (QObject *component : OwnedComponents(this))
        if (auto *pageControl = qobject_cast<QTabWidget *>(component))
            ResetPageControls(pageControl);
    ScheduleUpdateActions();
}

void TConfigForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; the tab the user was on must survive those.
    if (!event->spontaneous())
        ReportExceptions([this] { FormShow(); });
}

// A form already hidden accepts the event without a second save. When CloseWith gives false the
// event is ignored and the form stays open.
void TConfigForm::closeEvent(QCloseEvent *event)
{
    // The close box: saved like "Fe&rmer", with the Cancel result.
    if (!isVisible() || CloseWith(mrCancel))
        event->accept();
    else
        event->ignore();
}

bool TConfigForm::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
        // The filter runs before the widget handles the event, so the update is deferred:
        // UpdateActions then sees what the key or click has changed. Events of other windows
        // schedule nothing.
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->window() == this)
            ScheduleUpdateActions();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
