/*
 * Creates the program's shared windows from an ordered table and takes them down in reverse. Each
 * table row pairs a factory with a setter for a global pointer; Create runs the factories and
 * fills the globals, while Destroy clears each global before deleting its object. ShutdownProgram
 * then releases the services below the windows.
 */
#include "app/StartupWindows.h"

#include "app/AddressWarningDialog.h"
#include "app/AppServices.h"
#include "app/BusErrorForm.h"
#include "app/IntroForm.h"
#include "app/LayerSelectorForm.h"
#include "app/MainForm.h"
#include "app/ModResource.h"
#include "app/Startup.h"
#include "app/StatusDialog.h"
#include "app/VersionInfo.h"

#include <QStringList>
#include <stdexcept>

// These pointers do not own their windows. They are null before Create and after Destroy, and stay
// null throughout for table rows without a factory.
TMainForm *MainForm = nullptr;
TIntroForm *IntroForm = nullptr;
QWidget *LoggingForm = nullptr;
TStatusDialog *StatusDialog = nullptr;
QWidget *PirLegendDialog = nullptr;
QWidget *AssigningAddressesForm = nullptr;
QWidget *WarningDialog = nullptr;
QWidget *BusErrorForm = nullptr;
QWidget *SensorWarningDialog = nullptr;
QWidget *LayerSelectorForm = nullptr;
QWidget *AddressWarningDialog = nullptr;
QWidget *TransmitterDetectionForm = nullptr;

namespace {

template <typename T>
std::function<void(QObject *)> Into(T *&global)
{
    // The setter keeps a reference to the global itself, so it can store the object and later
    // null. The cast is unchecked: the row's factory must make a T or a class derived from it.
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
    // This runs when a factory is called, not when the table is built, so the table may be built
    // before any window exists.
    if (!MainForm)
        throw std::logic_error("The main window must be created before its dialogs");
    return *MainForm;
}

template <typename T>
std::function<QObject *()> MakeOwned()
{
    return [] { return new T(&CreatedMainForm()); };
}

} // namespace

// The row order is the creation order. TMainForm must come before the rows that use
// CreatedMainForm, or creation throws.
std::vector<TStartupWindow> StartupWindowTable()
{
    return {
        {"TModResource", Make<TModResource>(), Into(ModResource)},
        {"TMainForm", Make<TMainForm>(), Into(MainForm)},
        {"TIntroForm", Make<TIntroForm>(), Into(IntroForm)},
        {"TLoggingForm", {}, Into(LoggingForm)},
        {"TStatusDialog", Make<TStatusDialog>(), Into(StatusDialog)},
        {"TPirLegendDialog", {}, Into(PirLegendDialog)},
        {"TAssigningAddressesForm", {}, Into(AssigningAddressesForm)},
        {"TWarningDialog", {}, Into(WarningDialog)},
        {"TBusErrorForm", MakeOwned<TBusErrorForm>(), Into(BusErrorForm)},
        {"TSensorWarningDialog", {}, Into(SensorWarningDialog)},
        {"TLayerSelectorForm", [] { return new TLayerSelectorForm(CreatedMainForm().Project(), MainForm); }, Into(LayerSelectorForm)},
        {"TAddressWarningDialog", MakeOwned<TAddressWarningDialog>(), Into(AddressWarningDialog)},
        {"TTransmitterDetectionForm", {}, Into(TransmitterDetectionForm)},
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
            // The entry points into m_table, so the table must not change while windows exist.
            m_created.push_back({&row, std::move(object)});
        }
    } catch (...) {
        // A failure part-way undoes the windows already made before the error goes on to the
        // caller.
        Destroy();
        throw;
    }
}

void TStartupWindows::Destroy()
{
    // Going from last to first deletes the dialogs before the main window that is their parent. In
    // the other order the parent would delete them too, and their owners here would free them a
    // second time.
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

void ShutdownProgram(TStartupWindows &windows)
{
    // The windows go first, while the version info, units and services still exist. The later
    // destructor call finds an empty list and does nothing.
    windows.Destroy();
    ReplaceVersionInfo(nullptr);
    FinalizeUnits();
    FinalizeApplicationServices();
}
