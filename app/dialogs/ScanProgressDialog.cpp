/*
 * Shows the progress of a module scan and closes when the scan finishes, the user stops it or the
 * bus reports an error. Scan events arrive through a link registered in the constructor, bus
 * errors through one added by the first StartTask. These endings meet in Stop and give the same
 * modal result, so it is m_completed that tells a full scan from a stopped one.
 */
#include "app/dialogs/ScanProgressDialog.h"

#include "bus/BusWrapper.h"
#include "core/Brindo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TScanProgressDialog::TScanProgressDialog(QWidget *owner, TBrindo &project)
    : TTaskDialog(owner), m_project(project), m_projectLink(std::make_unique<TProjectLink>())
{
    // The project is handed a plain pointer to this link while the dialog keeps ownership, so the
    // destructor must unregister it before freeing it.
    m_projectLink->OnScanStarted = [this](TBrindo *) { ScanStarted(); };
    m_projectLink->OnScanProgress = [this](TBrindo *, std::uint8_t address, int index, int count) {
        ScanProgress(address, index, count);
    };
    m_projectLink->OnScanFinished = [this](TBrindo *) { ScanFinished(); };
    m_project.AddProjectLink(m_projectLink.get());

    setWindowTitle(tr("Détection"));
    // Single border with a close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);

    auto *picture = new QLabel;
    picture->setObjectName(QStringLiteral("imgScan"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    lblTask = new QLabel(tr("En train de rechercher des modules..."));
    lblTask->setObjectName(QStringLiteral("lblTask"));
    ProgressBar = new QProgressBar;
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, 255);
    ProgressBar->setValue(0);
    lblInfo = new QLabel(tr("Veuillez patienter pendant que le système recherche les modules installés..."));
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    btnAbort = new QPushButton(tr("&Arrêter"));
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    btnAbort->setDefault(true);
    connect(btnAbort, &QPushButton::clicked, this, [this] { btnAbortClick(); });

    auto *top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->addWidget(lblTask);
    texts->addWidget(ProgressBar);
    texts->addWidget(lblInfo);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAbort);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setMinimumWidth(400);
}

TScanProgressDialog::~TScanProgressDialog()
{
    // Set before AbortScan, whose finished event comes back into ScanFinished: the flag keeps that
    // call from marking the scan completed or setting a modal result.
    m_destroying = true;
    // Raises the scan-finished event once more while the scan still runs;
    // it finds this dialog closed and changes nothing.
    m_project.AbortScan();
    // Null when StartTask was never called.
    if (m_busLink)
        m_project.BusWrapper().RemoveLink(m_busLink.get());
    m_busLink.reset();
    m_project.RemoveProjectLink(m_projectLink.get());
    m_projectLink.reset();
}

void TScanProgressDialog::StartTask()
{
    m_completed = false;
    // Must precede Scan, because ScanFinished counts the scan as completed only while the dialog
    // is running.
    SetRunning(true);
    // A repeated start reuses the link, so one bus error is not delivered twice.
    if (!m_busLink) {
        m_busLink = std::make_unique<TBusLink>();
        m_busLink->OnError = [this](TCustomBus *sender, std::uint8_t code) { BusError(sender, code); };
        m_project.BusWrapper().AddLink(m_busLink.get());
    }
    m_project.Scan(m_fromAddress, m_toAddress);
}

void TScanProgressDialog::ScanStarted()
{
    if (!IsClosed())
        ProgressBar->setValue(0);
}

void TScanProgressDialog::ScanProgress(std::uint8_t, int index, int count)
{
    // A closed dialog's gauge stays where it stopped.
    if (!IsClosed())
        SetGauge(*ProgressBar, count - 1, index);
}

void TScanProgressDialog::ScanFinished()
{
    // Decided before Stop clears the running state. After an abort or a bus error that state is
    // already cleared, so a late finished event leaves m_completed false.
    if (!IsClosed() && !m_destroying && GetRunning())
        m_completed = true;
    Stop();
}

void TScanProgressDialog::btnAbortClick()
{
    Stop();
}

// Escape and the close box arrive here and act like the abort button.
void TScanProgressDialog::reject()
{
    btnAbortClick();
}

void TScanProgressDialog::BusError(TCustomBus *, std::uint8_t)
{
    Stop();
}

// Can run more than once, for example on an abort and again on the finished event that follows. It
// leaves the project's scan alone; the destructor aborts that.
void TScanProgressDialog::Stop()
{
    SetRunning(false);
    if (!m_destroying)
        SetModalResult(mrCancel);
}
