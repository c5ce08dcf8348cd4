// The main window's timers, its listeners on the project and the bus, the
// status requests after connecting, the traffic chart and the live status
// refresh of the expanded modules.

#include "app/shell/MainForm.h"
#include "app/shell/CommandIcons.h"

#include "app/project/Project.h"
#include "app/shell/ProgramWindows.h"
#include "app/dialogs/StatusDialog.h"
#include "app/shell/TrafficChart.h"
#include "bus/BusWrapper.h"
#include "bus/Diagnostics.h"
#include "core/Brindo.h"
#include "core/Channel.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "core/Modules.h"
#include "models/Thermostat.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

namespace {

// Address type of a module's sensor or thermostat address slot.
constexpr std::uint8_t SensorAddressType = 2;
// An address slot or a main address holding this value is treated as unset: the live refresh sends
// no request on its account.
constexpr std::uint8_t NoAddress = 0xFF;
// Synchronise command image: unsynchronised changes, none.
constexpr int SynchronizeChangedImage = 7;
constexpr int SynchronizeCleanImage = 8;

// The clock starts on the first call, so a reading means nothing by itself; callers only subtract
// one reading from another. A change of the system's date or time does not disturb the
// differences.
qint64 MonotonicMilliseconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

// Models that report sensor values on a status request at their main address.
bool ReportsSensorValues(TModuleType type)
{
    static constexpr TModuleType types[] = {XTM1, XDI7, XMS3, XWS1};
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

} // namespace

// Creates the timers without starting them; the status timeout, for one, is started by BusReady.
// The shared lambda runs each handler inside ReportExceptions, because Qt does not support an
// exception leaving a slot.
void TMainForm::CreateTimers()
{
    // ModuleChanged, BusReady and the status timeout read the time through this pointer, so it has
    // to be set before any of them runs.
    Clock = &MonotonicMilliseconds;
    auto timer = [this](const char *name, int interval, void (TMainForm::*handler)()) {
        auto *t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(interval);
        connect(t, &QTimer::timeout, this, [this, handler] { ReportExceptions([this, handler] { (this->*handler)(); }); });
        return t;
    };
    m_tmrStatusTimeout = timer("tmrStatusTimeout", 500, &TMainForm::tmrStatusTimeoutTimer);
    m_tmrRefreshTraffic = timer("tmrRefreshTraffic", 1000, &TMainForm::tmrRefreshTrafficTimer);
    m_tmrLiveUpdate = timer("tmrLiveUpdate", 10000, &TMainForm::tmrLiveUpdateTimer);
    // A drop on the navigator is carried out by its own handler.
    m_tmrFixDragAndDrop = new QTimer(this);
    m_tmrFixDragAndDrop->setObjectName(QStringLiteral("tmrFixDragAndDrop"));
    m_tmrFixDragAndDrop->setInterval(300);
    m_tmrFixDragAndDrop->setSingleShot(true);
    m_checkForChanges = timer("tmrCheckForChanges", 2000, &TMainForm::tmrCheckForChangesTimer);
}

// Finds a timer by its object name and gives null for an unknown one. The loop dereferences all
// five pointers, so CreateTimers must have run first.
QTimer *TMainForm::Timer(const QString &name) const
{
    for (QTimer *timer : {m_tmrStatusTimeout, m_tmrRefreshTraffic, m_tmrLiveUpdate, m_tmrFixDragAndDrop, m_checkForChanges})
        if (timer->objectName() == name)
            return timer;
    return nullptr;
}

// Registers the form's listeners. The form owns both link objects while the project and the bus
// wrapper are handed plain pointers, so the links must stay alive as long as they are registered.
void TMainForm::ConnectProjectLinks()
{
    m_projectLink = std::make_unique<TProjectLink>();
    m_projectLink->OnModuleChanged = [this](TBrindo *, TModule *) { ModuleChanged(); };
    m_projectLink->OnChannelChanged = [this](TBrindo *, TChannel *) { ModuleChanged(); };
    m_projectLink->OnScanFinished = [this](TBrindo *) { ScanFinished(); };
    m_projectLink->OnScanProgress = [this](TBrindo *, std::uint8_t, int, int) { RequestRepaintViews(); };
    m_projectLink->OnModuleDetected = [this](TBrindo *, TModule *, bool) {
        RequestRepaintViews();
        RequestUpdateActions();
    };
    m_projectLink->OnBusStatusChanged = [this](TBrindo *, bool busActive, bool bufferFull) {
        BusStatusChanged(busActive, bufferFull);
    };
    m_projectLink->OnModuleRemoved = [this](TBrindo *, TModule *module) {
        // The selection holds plain pointers, so the module and the channels whose parent it is
        // must leave it before anything is repainted. The channels are asked for their parent
        // here, which needs them to be still alive during this call.
        m_selection.Modules.erase(std::remove(m_selection.Modules.begin(), m_selection.Modules.end(), module),
                                  m_selection.Modules.end());
        m_selection.Channels.erase(std::remove_if(m_selection.Channels.begin(), m_selection.Channels.end(),
                                                  [module](const TChannel *c) { return c->GetParent() == module; }),
                                   m_selection.Channels.end());
        RepaintViews();
        RequestUpdateActions();
    };
    m_project->AddProjectLink(m_projectLink.get());

    m_busLink = std::make_unique<TBusLink>();
    // A link that goes (asked for, closed by the far end or failed) shows
    // at once in the status bar, before any box about it.
    m_busLink->OnDisconnected = [this](TCustomBus *) {
        UpdateOnlineState();
        UpdateActions();
    };
    m_busLink->OnError = [this](TCustomBus *, std::uint8_t) {
        UpdateOnlineState();
        UpdateActions();
    };
    m_busLink->OnReady = [this](TCustomBus *) { BusReady(); };
    m_project->BusWrapper().AddLink(m_busLink.get());
}

// Serves module and channel changes alike. During a status refresh every change restarts the
// period of silence that tmrStatusTimeoutTimer measures, so the status dialog stays up while
// answers keep coming in.
void TMainForm::ModuleChanged()
{
    if (m_statusRefreshActive)
        m_lastStatusChange = Clock();
    RequestRepaintViews();
}

// The notice shows when the bus is inactive or its buffer is full, and is hidden only when the bus
// is active and the buffer is not full. Hiding goes through Built() and does nothing when that
// gives null.
void TMainForm::BusStatusChanged(bool busActive, bool bufferFull)
{
    RequestUpdateActions();
    if (!BusErrorForm)
        return;
    if (!busActive || bufferFull)
        BusErrorForm->show();
    else if (QWidget *notice = BusErrorForm.Built())
        notice->hide();
}

// Asks every module for its status once the bus is ready. With no modules it stops after updating
// the online state: no dialog opens and no timer starts.
void TMainForm::BusReady()
{
    UpdateOnlineState();
    TModules &modules = m_project->Modules();
    if (modules.GetCount() == 0)
        return;
    // Set before the first request, so that an answer arriving while the loop still runs already
    // counts as a change.
    m_statusRefreshActive = true;
    if (StatusDialog)
        StatusDialog->show();
    for (int i = 0; i < modules.GetCount(); ++i) {
        TModule *module = modules.GetItem(i);
        module->RequestStatus();
        for (int c = 0; c < module->Channels().GetCount(); ++c) {
            TChannel *channel = module->Channels().GetItem(c);
            if (dynamic_cast<IAutoSendInterval *>(channel))
                channel->RequestStatus();
        }
    }
    // Taken after the loop, so the silence is counted from the last request and the time spent
    // sending does not use it up.
    m_lastStatusChange = Clock();
    m_tmrStatusTimeout->start();
}

// Closes the status dialog after a full second without changes. With 999 ms of silence the
// division gives 0 and the timer goes on; with 1000 ms it gives 1. As the timer ticks every 500
// ms, the dialog normally closes between 1 and 1.5 seconds after the last change.
void TMainForm::tmrStatusTimeoutTimer()
{
    if (!m_statusRefreshActive)
        return;
    // Whole seconds of silence, counted by truncation.
    if ((Clock() - m_lastStatusChange) / 1000 >= 1) {
        m_tmrStatusTimeout->stop();
        if (StatusDialog)
            StatusDialog->close();
    }
}

void TMainForm::tmrRefreshTrafficTimer()
{
    m_trafficChart->Tick(m_project->PacketLog());
}

void TMainForm::tmrLiveUpdateTimer()
{
    if (!m_project->GetOnline() || !ExpandedModules)
        return;
    for (TModule *module : ExpandedModules())
        RefreshModuleStatus(module);
}

// Refreshes a module as soon as it is expanded, so its values need not wait up to 10 seconds for
// the next live update.
void TMainForm::VTExpanded(TModule *module)
{
    if (m_project->GetOnline() && module)
        RefreshModuleStatus(module);
}

// Works in two passes: first each temperature sensor channel with an address of its own, then the
// module as a whole. The caller checks that the project is online; this method does not.
void TMainForm::RefreshModuleStatus(TModule *module)
{
    for (int c = 0; c < module->Channels().GetCount(); ++c) {
        auto *sensor = dynamic_cast<TTemperatureSensorWithOutputs *>(module->Channels().GetItem(c));
        if (sensor && sensor->GetAddress() != NoAddress) {
            sensor->RequestStatus();
            sensor->SendAutoSendInterval();
        }
    }
    // Collected in a flag so that the module is asked once, however many slots qualify. A module
    // whose only sensor slot holds 0xFF is still asked if its type is listed in
    // ReportsSensorValues and its main address is set.
    bool ask = false;
    const TBusAddresses &addresses = module->Addresses();
    for (int i = 0; i < addresses.GetCount(); ++i)
        if (addresses.GetAddressType(i) == SensorAddressType && addresses.GetAddress(i) != NoAddress)
            ask = true;
    if (ReportsSensorValues(module->GetTypeId()) && module->GetMainAddress() != NoAddress)
        ask = true;
    // The analog module (asked when one of its inputs is configured) has no
    // model class yet.
    if (ask) {
        module->RequestStatus();
        module->RequestSensorStatus();
    }
}

void TMainForm::tmrCheckForChangesTimer()
{
    UpdateCaption();
    UpdateSynchronizeImage();
}

// Polled every 2 seconds by the change timer, so the command's picture may lag a change by that
// long. The image number is stored in the field and the property as well as drawn as the icon; the
// three must stay in step.
void TMainForm::UpdateSynchronizeImage()
{
    m_synchronizeImage = m_project->HasUnsynchronizedChanges() ? SynchronizeChangedImage : SynchronizeCleanImage;
    QAction *synchronize = Action(QStringLiteral("actSynchronize"));
    synchronize->setProperty("imageIndex", m_synchronizeImage);
    synchronize->setIcon(RibbonImageIcon(m_synchronizeImage));
}
