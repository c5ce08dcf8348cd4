#include "app/shell/StartupWindows.h"

#include "app/dialogs/AddressWarningDialog.h"
#include "app/services/AppServices.h"
#include "app/dialogs/BusErrorForm.h"
#include "app/dialogs/IntroForm.h"
#include "app/dialogs/LayerSelectorForm.h"
#include "app/dialogs/PirLegendDialog.h"
#include "app/shell/MainForm.h"
#include "app/shell/ModResource.h"
#include "app/shell/Startup.h"
#include "app/dialogs/StatusDialog.h"
#include "app/services/VersionInfo.h"
#include "app/dialogs/TransmitterDetectionForm.h"

#include <QPointer>
#include <QStringList>
#include <stdexcept>
#include <utility>

namespace {

template <typename T>
std::function<void(QObject *)> Into(T *&global)
{
    return [&global](QObject *object) { global = static_cast<T *>(object); };
}

template <typename T>
std::function<QObject *()> Make()
{
    return [] { return new T; };
}

// The shared dialogs belong to the main window, created before them.
TMainForm &CreatedMainForm()
{
    if (!MainForm)
        throw std::logic_error("The main window must be created before its dialogs");
    return *MainForm;
}

TLoggingFormFactory &LoggingFormFactory()
{
    static TLoggingFormFactory factory;
    return factory;
}

// The row of a window built on first use: installs the factory in the
// global and, when the windows go, clears the global and frees the window if
// it was built.
class TWindowOnDemandRow : public QObject
{
public:
    TWindowOnDemandRow(TWindowOnDemand &global, TWindowOnDemand::TFactory factory) : m_global(global)
    {
        m_global.Install(std::move(factory));
    }
    ~TWindowOnDemandRow() override { delete m_global.Install({}); }

private:
    TWindowOnDemand &m_global;
};

// A shared dialog of the main window built on first use (the main window
// must be there when the row is set up, as for the dialogs built at once).
std::function<QObject *()> OwnedOnDemand(TWindowOnDemand &global, TWindowOnDemand::TFactory factory)
{
    return [&global, factory = std::move(factory)] {
        CreatedMainForm();
        return new TWindowOnDemandRow(global, factory);
    };
}

// The packet monitor's row. The monitor starts hidden (its "Journal" page
// shows once a project opens) and is built right after the main window's
// first paint, so that building it and laying out its chart do not hold
// that paint up; until then the global is empty, which every user of it
// allows. Built, it docks as at the window's activation if that came
// before it. The row frees it when the windows go.
class TLoggingFormRow : public QObject
{
public:
    TLoggingFormRow()
    {
        CreatedMainForm().AfterFirstPaint([row = QPointer<TLoggingFormRow>(this)] {
            if (row)
                row->Build();
        });
    }
    ~TLoggingFormRow() override
    {
        if (LoggingForm == m_form)
            LoggingForm = nullptr;
        delete m_form;
    }

private:
    void Build()
    {
        if (m_form || !LoggingFormFactory())
            return;
        m_form = LoggingFormFactory()();
        LoggingForm = m_form;
        if (MainForm && MainForm->isActiveWindow())
            MainForm->FormActivate();
    }

    QPointer<QWidget> m_form;
};

std::function<QObject *()> MakeLoggingForm()
{
    if (!LoggingFormFactory())
        return {};
    return [] { return new TLoggingFormRow; };
}

} // namespace

TLoggingFormFactory SetLoggingFormFactory(TLoggingFormFactory factory)
{
    return std::exchange(LoggingFormFactory(), std::move(factory));
}

std::vector<TStartupWindow> StartupWindowTable()
{
    return {
        {"TModResource", Make<TModResource>(), [](QObject *o) { InstallModResource(static_cast<TModResource *>(o)); }},
        {"TMainForm", Make<TMainForm>(), Into(MainForm)},
        {"TIntroForm", Make<TIntroForm>(), Into(IntroForm)},
        {"TLoggingForm", MakeLoggingForm(), {}},
        {"TStatusDialog", Make<TStatusDialog>(), Into(StatusDialog)},
        {"TPirLegendDialog", Make<TPirLegendDialog>(), Into(PirLegendDialog)},
        {"TAssigningAddressesForm", {}, {}},
        {"TWarningDialog", {}, {}},
        // The shared dialogs below are built when first shown.
        {"TBusErrorForm", OwnedOnDemand(BusErrorForm, [] { return new TBusErrorForm(&CreatedMainForm()); }), {}},
        {"TSensorWarningDialog", {}, {}},
        {"TLayerSelectorForm",
         OwnedOnDemand(LayerSelectorForm, [] { return new TLayerSelectorForm(CreatedMainForm().Project(), MainForm); }),
         {}},
        {"TAddressWarningDialog",
         OwnedOnDemand(AddressWarningDialog, [] { return new TAddressWarningDialog(&CreatedMainForm()); }), {}},
        {"TTransmitterDetectionForm",
         OwnedOnDemand(TransmitterDetectionForm, [] { return new TTransmitterDetectionForm(&CreatedMainForm()); }),
         {}},
    };
}

TStartupWindows::TStartupWindows(std::vector<TStartupWindow> table) : m_table(std::move(table)) {}

TStartupWindows::~TStartupWindows()
{
    Destroy();
}

void TStartupWindows::Create()
{
    try {
        for (const TStartupWindow &row : m_table) {
            if (!row.Create)
                continue;
            std::unique_ptr<QObject> object(row.Create());
            if (row.Store)
                row.Store(object.get());
            m_created.push_back({&row, std::move(object)});
        }
    } catch (...) {
        Destroy();
        throw;
    }
}

void TStartupWindows::Destroy()
{
    while (!m_created.empty()) {
        TCreated &last = m_created.back();
        // The global goes first, so nothing reaches a half-freed window.
        if (last.Row->Store)
            last.Row->Store(nullptr);
        last.Object.reset();
        m_created.pop_back();
    }
}

QStringList TStartupWindows::Created() const
{
    QStringList names;
    for (const TCreated &created : m_created)
        names << QLatin1String(created.Row->ClassName);
    return names;
}

namespace {

std::function<void()> &FirmwareShutdown()
{
    static std::function<void()> step;
    return step;
}

} // namespace

std::function<void()> SetFirmwareShutdown(std::function<void()> step)
{
    return std::exchange(FirmwareShutdown(), std::move(step));
}

void ShutdownProgram(TStartupWindows &windows)
{
    windows.Destroy();
    if (const std::function<void()> step = std::exchange(FirmwareShutdown(), nullptr))
        step();
    ReplaceVersionInfo(nullptr);
    FinalizeUnits();
    FinalizeApplicationServices();
}
