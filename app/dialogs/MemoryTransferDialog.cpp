/*
 * Runs a queue of module transfers driven by events. StartTask sums the sizes and hooks up the bus
 * listener, then RunTask attaches the one module listener to the current module and starts its
 * transfer. The events of that listener move the gauges and lead to NextModule, which starts the
 * next module or closes the dialog; a failure asks the user first. Bus faults arrive through the
 * second listener and end the run by way of LinkLost. m_task names the current module throughout,
 * so the modules must be added before the dialog is executed.
 */
#include "app/dialogs/MemoryTransferDialog.h"

#include "app/dialogs/BusTasks.h"
#include "app/services/UiServices.h"
#include "bus/BusWrapper.h"
#include "bus/Utils.h"
#include "core/Brindo.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/Modules.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The rate window closes once it has lasted this long.
constexpr qint64 RateWindowMs = 1000;

// Appends below the rows the grid already has, so the order of the calls is the order on screen.
// The value label is returned for RunTask to fill in.
QLabel *AddSummaryRow(QGridLayout &grid, const QString &caption, const QString &value, const char *name)
{
    const int row = grid.rowCount();
    grid.addWidget(new QLabel(caption), row, 0);
    auto *label = new QLabel(value);
    label->setObjectName(QLatin1String(name));
    grid.addWidget(label, row, 1);
    return label;
}

QProgressBar *MakeGauge(const char *name)
{
    auto *gauge = new QProgressBar;
    gauge->setObjectName(QLatin1String(name));
    gauge->setTextVisible(false);
    gauge->setRange(0, 100);
    gauge->setValue(0);
    return gauge;
}

// Starts hidden: both pictures share one grid cell, and StartTask shows the one that fits the
// mode.
QLabel *MakePicture(QStyle::StandardPixmap pixmap, const char *name, const QWidget &owner)
{
    auto *picture = new QLabel;
    picture->setObjectName(QLatin1String(name));
    picture->setPixmap(owner.style()->standardIcon(pixmap).pixmap(32, 32));
    picture->setVisible(false);
    return picture;
}

} // namespace

TMemoryTransferDialog::TMemoryTransferDialog(QWidget *owner)
    : TTaskDialog(owner), m_modules(std::make_unique<TModules>(nullptr, false)),
      m_moduleLink(std::make_unique<TModuleLink>())
{
    // The lambda holds its own copy of the started timer, so the clock goes on counting from this
    // moment after the constructor has returned.
    QElapsedTimer monotonic;
    monotonic.start();
    m_clock = [monotonic] { return monotonic.elapsed(); };

    // A start moves no gauge, but it counts as an answer, which keeps RunTask from passing the
    // module over.
    m_moduleLink->OnTransferStarted = [this](TModule *module, const TTransfer &) { NoteEvent(module); };
    m_moduleLink->OnTransferProgress = [this](TModule *module, TTransferMode mode, int position) {
        TransferProgress(module, mode, position);
    };
    m_moduleLink->OnTransferFailed = [this](TModule *module) { TransferFailed(module); };
    m_moduleLink->OnTransferFinished = [this](TModule *module) { TransferFinished(module); };

    // Dialog border, no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    lblMessage = new QLabel(tr("Veuillez patienter..."));
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);

    imgRead = MakePicture(QStyle::SP_ArrowDown, "imgRead", *this);
    imgWrite = MakePicture(QStyle::SP_ArrowUp, "imgWrite", *this);
    pbCurrent = MakeGauge("pbCurrent");
    pbTotal = MakeGauge("pbTotal");
    auto *gauges = new QGridLayout;
    gauges->addWidget(imgRead, 0, 0, 2, 1, Qt::AlignCenter);
    gauges->addWidget(imgWrite, 0, 0, 2, 1, Qt::AlignCenter);
    auto *sLabel1 = new QLabel(tr("Ce module"));
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    auto *sLabel2 = new QLabel(tr("Sync. total"));
    sLabel2->setObjectName(QStringLiteral("sLabel2"));
    gauges->addWidget(sLabel1, 0, 1);
    gauges->addWidget(pbCurrent, 0, 2);
    gauges->addWidget(sLabel2, 1, 1);
    gauges->addWidget(pbTotal, 1, 2);
    gauges->setColumnMinimumWidth(0, 40);
    gauges->setColumnStretch(2, 1);

    auto *summary = new QFrame;
    summary->setObjectName(QStringLiteral("pnlSummary"));
    summary->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlSummary = summary;
    auto *grid = new QGridLayout(summary);
    grid->setColumnStretch(1, 1);
    lblName = AddSummaryRow(*grid, tr("Module:"), tr("n/a"), "lblName");
    lblType = AddSummaryRow(*grid, tr("Type:"), QString(), "lblType");
    lblAddress = AddSummaryRow(*grid, tr("Adresse:"), QString(), "lblAddress");
    lblBuild = AddSummaryRow(*grid, tr("Version:"), QString(), "lblBuild");
    lblTotal = AddSummaryRow(*grid, tr("Taille de la mémoire:"), QString(), "lblTotal");
    lblTransferSpeed = AddSummaryRow(*grid, tr("Vitesse:"), tr("-"), "lblTransferSpeed");

    btnCancel = new QPushButton(tr("&Annuler"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Without this, Enter would press the button, since push buttons in a dialog are auto-default.
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addLayout(gauges);
    layout->addWidget(summary);
    layout->addLayout(buttons);
    setMinimumWidth(380);
}

TMemoryTransferDialog::~TMemoryTransferDialog()
{
    // The pointer turns null by itself when the wrapper is destroyed first, and there is then
    // nothing to unregister from. The listener must be unregistered before it is freed.
    if (m_busWrapper && m_busLink)
        m_busWrapper->RemoveLink(m_busLink.get());
    m_busLink.reset();
    // No module keeps a link to a freed dialog, whichever state it ended in.
    for (TModule *module : *m_modules)
        module->RemoveLink(m_moduleLink.get());
    m_modules.reset();
    m_moduleLink.reset();
}

TModule *TMemoryTransferDialog::Current() const
{
    // NextModule leaves m_task equal to the count after the last module; the answer is then null
    // and FormClose has nothing to detach.
    return m_task >= 0 && m_task < m_modules->GetCount() ? m_modules->GetItem(m_task) : nullptr;
}

void TMemoryTransferDialog::StartTask()
{
    if (m_modules->GetCount() == 0) {
        // Nothing to do, and no way out otherwise.
        SetModalResult(mrOk);
        return;
    }
    // The total gauge runs over the memory sizes added up, one progress event per step: modules of
    // 256 and 512 bytes give 768 steps.
    m_task = 0;
    m_doneCount = 0;
    m_totalSize = 0;
    for (const TModule *module : *m_modules)
        m_totalSize += module->Memory().GetSize();

    setWindowTitle(m_mode == tmRead ? tr("Lecture des paramètres du module...")
                                    : tr("Ecriture des paramètres vers le module..."));
    imgRead->setVisible(m_mode == tmRead);
    imgWrite->setVisible(m_mode == tmWrite);
    SetGauge(*pbTotal, m_totalSize, 0);

    // The engine of the first module stands for the whole list. The listener is registered once,
    // even if StartTask runs again; without an engine m_busWrapper stays null and LinkUp holds
    // true.
    if (TBrindo *engine = m_modules->GetItem(0)->GetBrindo(); engine && !m_busLink) {
        m_busLink = std::make_unique<TBusLink>();
        m_busLink->OnError = [this](TCustomBus *sender, std::uint8_t code) { BusError(sender, code); };
        m_busLink->OnDisconnected = [this](TCustomBus *sender) { BusDisconnected(sender); };
        m_busWrapper = &engine->BusWrapper();
        m_busWrapper->AddLink(m_busLink.get());
    }
    RunTask();
}

void TMemoryTransferDialog::RunTask()
{
    TModule *module = Current();
    if (!module)
        return;
    // Attached before the transfer starts, so that events raised inside ReadMemory or WriteMemory
    // are heard. A retry comes through here too, after TransferFailed has detached the listener.
    module->AddLink(m_moduleLink.get());
    lblMessage->setText(tr("Exécution de la tâche %1/%2").arg(m_task + 1).arg(m_modules->GetCount()));

    const int size = module->Memory().GetSize();
    lblName->setText(module->GetFullCaption());
    lblTotal->setText(QString::number(size) + tr(" bytes"));
    lblType->setText(GetModuleInfo(module->GetTypeId()).GetName());
    lblBuild->setText(BuildToStr(module->GetBuild()));
    lblAddress->setText(AddressToStr(module->GetMainAddress()));
    // Positions count from 0, so a memory of 256 bytes ends at 255.
    SetGauge(*pbCurrent, size - 1, 0);
    // Painted at once, so the new module's details show before its transfer begins.
    pnlSummary->repaint();
    lblMessage->repaint();

    m_rateStart = m_clock();
    m_rateCount = 0;
    m_movedSeen = 0;
    module->SetOnlyWriteChanges(m_onlyWriteChanges);
    // Clears the outcome of an earlier run or of the attempt being retried.
    module->SetSyncState(0);

    // Tells this call from a nested one. If the module finishes inside ReadMemory and NextModule
    // calls RunTask again, m_runCount goes from 1 to 2 while run stays 1, and the check below then
    // keeps this outer call from skipping a module.
    const int run = ++m_runCount;
    m_runAnswered = false;
    if (m_mode == tmWrite) {
        // The image has to be filled before WriteMemory sends it.
        module->SaveToMemory();
        module->WriteMemory();
    } else {
        module->ReadMemory();
    }
    // A module that starts no transfer (a locked module asked to read)
    // raises no event at all: pass it over instead of waiting for ever.
    if (run == m_runCount && !m_runAnswered && !IsClosed()) {
        // Detached first, because NextModule may attach the same listener to the next module.
        module->RemoveLink(m_moduleLink.get());
        NextModule();
    }
}

// An event from another module does not count as an answer for the current one.
void TMemoryTransferDialog::NoteEvent(TModule *module)
{
    if (module == Current())
        m_runAnswered = true;
}

void TMemoryTransferDialog::TransferProgress(TModule *module, TTransferMode, int position)
{
    NoteEvent(module);
    ++m_doneCount;
    SetGauge(*pbTotal, m_totalSize, m_doneCount);
    // Clamped because a progress bar ignores a value outside its range and would stand still.
    pbCurrent->setValue(std::clamp(position, pbCurrent->minimum(), pbCurrent->maximum()));

    // The speed counts the bytes that went over the bus, not the steps: a
    // hole of a dump or a byte left unchanged by a write is passed over
    // without moving anything.
    const int moved = module->Transfer().Moved;
    // Adds the growth since the last event: 40 seen and 52 now gives 12. A counter that has
    // dropped, as when a new transfer starts from zero, adds nothing and becomes the new base.
    m_rateCount += std::max(0, moved - m_movedSeen);
    m_movedSeen = moved;
    const qint64 now = m_clock();
    const qint64 elapsed = now - m_rateStart;
    // With 300 bytes in 1200 ms the rate is 1000 * 300 / 1200 = 250. Multiplying first keeps the
    // precision, and the test rules out a division by zero. The label changes only on a progress
    // event, so a stalled transfer keeps its last figure.
    if (elapsed >= RateWindowMs) {
        const qint64 rate = RateWindowMs * m_rateCount / elapsed;
        lblTransferSpeed->setText(tr("%1 bytes/sec.").arg(rate));
        m_rateStart = now;
        m_rateCount = 0;
    }
}

void TMemoryTransferDialog::TransferFinished(TModule *module)
{
    NoteEvent(module);
    RunStep([this, module] {
        module->Memory().TakeSnapshot();
        module->SetSyncState(1);
        if (m_mode == tmWrite)
            module->AfterLoad();
        // Detached before moving on, so the listener sits on one module at a time.
        module->RemoveLink(m_moduleLink.get());
        NextModule();
    });
}

void TMemoryTransferDialog::NextModule()
{
    // Advances before the abort test. With three modules and Cancel pressed during the second,
    // m_task goes from 1 to 2 and the run ends with mrOk, the third untouched. The abort comes
    // before the link test, so a cancelled run gives mrOk even when the link is gone.
    ++m_task;
    if (m_task >= m_modules->GetCount() || m_abort)
        SetModalResult(mrOk);
    else if (!LinkUp())
        SetModalResult(mrCancel); // every module left would wait in vain
    else
        RunTask();
}

bool TMemoryTransferDialog::LinkUp() const
{
    // Without an engine (modules of no project) there is no link to lose.
    return !m_busWrapper || m_busWrapper->Connected();
}

int TMemoryTransferDialog::exec()
{
    // Keeps a second run from telling the fault of the first.
    m_busErrorReport.clear();
    int result = mrCancel;
    {
        // Lives for the inner block only, so it is gone before the report is shown below.
        const TBusErrorsToldByTask told;
        result = TTaskDialog::exec();
    }
    if (!m_busErrorReport.isEmpty())
        ShowErrorMessage(m_busErrorReport);
    return result;
}

QString TMemoryTransferDialog::FailureMessage(const TModule &module)
{
    // The three values go in through one arg call, so a caption that itself contains "%2" is left
    // as it is.
    return tr("Synchronisation échouée pour module %1.\r\n\r\nAdresse: %2\r\nType: %3\r\n\r\n"
              "Le module n'a pas répondu à temps.")
        .arg(module.GetCaption(), AddressToStr(module.GetMainAddress()),
             GetModuleInfo(module.GetTypeId()).GetName());
}

void TMemoryTransferDialog::TransferFailed(TModule *module)
{
    NoteEvent(module);
    RunStep([this, module] {
        // Late events of this module must not advance the queue while the prompt is open. RunTask
        // attaches the listener again on a retry.
        module->RemoveLink(m_moduleLink.get());
        if (TModule *current = Current())
            current->SetSyncState(2);
        // While this is set, LinkLost records a fault instead of closing the dialog beneath the
        // prompt.
        m_asking = true;
        m_busErrorWhileAsking = false;
        int answer = mrCancel;
        try {
            answer = ::AskRetrySkipCancel(FailureMessage(*module));
        } catch (...) {
            // Left set, the flag would make LinkLost go on waiting for an answer, and a later bus
            // fault would not close the dialog.
            m_asking = false;
            throw;
        }
        m_asking = false;
        if (m_busErrorWhileAsking || IsClosed() || !LinkUp()) {
            // The bus went away meanwhile: nothing can go on.
            SetModalResult(mrCancel);
            return;
        }
        // Yes runs the same module again, as m_task has not moved. No goes on to the next and
        // leaves this one at state 2. Any other answer ends the run.
        switch (answer) {
        case mrYes:
            RunTask();
            break;
        case mrNo:
            NextModule();
            break;
        default:
            SetModalResult(mrCancel);
            break;
        }
    });
}

void TMemoryTransferDialog::btnCancelClick()
{
    lblMessage->setText(tr("En train de terminer..."));
    // Nothing is interrupted: the current transfer runs to its end, and NextModule then sees the
    // flag.
    m_abort = true;
}

void TMemoryTransferDialog::reject()
{
    // The base class is not called, so Escape leaves the dialog open until the current module is
    // through.
    if (!IsClosed())
        btnCancelClick();
}

void TMemoryTransferDialog::BusError(TCustomBus *sender, std::uint8_t code)
{
    LinkLost(BusErrorReport(sender, code));
}

void TMemoryTransferDialog::BusDisconnected(TCustomBus *sender)
{
    // A close asked for by this program (the wrapper closing) is no fault;
    // one after an error was told already.
    if (!sender || (m_busWrapper && m_busWrapper->IsClosing()) || sender->ShouldStopImmediately())
        return;
    LinkLost(BusErrorReport(sender, beConnectionLost));
}

void TMemoryTransferDialog::LinkLost(const QString &report)
{
    // A fault after the end of the run is dropped, but one that comes while the prompt is open is
    // still kept, even if the dialog counts as closed.
    if (IsClosed() && !m_asking)
        return;
    // The first report wins: an error followed by the loss of the connection is told as the error.
    if (m_busErrorReport.isEmpty())
        m_busErrorReport = report;
    if (m_asking) {
        // TransferFailed reads this once the prompt is answered and then cancels the run, whatever
        // the answer was.
        m_busErrorWhileAsking = true;
        return;
    }
    SetModalResult(mrCancel);
}

void TMemoryTransferDialog::done(int result)
{
    // Detached before the dialog closes, since a later finish event would otherwise start the next
    // module from a closed dialog.
    FormClose();
    TTaskDialog::done(result);
}

void TMemoryTransferDialog::FormClose()
{
    // The transfer under way is left to run out in the module, unheard.
    if (TModule *module = Current())
        module->RemoveLink(m_moduleLink.get());
}
