/*
 * Drives a dialog of three pages in one layout: choosing a port, waiting for a transfer, and
 * editing the sounds of a chime. btnNextClick opens the port and starts a read; the transfer
 * callbacks then swap the pages, and the finishing one decodes the memory and fills the list.
 * Adding and removing change only the sounds held by m_chime, until btnSyncClick encodes and
 * writes them. m_chime works on m_device through a raw pointer, so the two are created together
 * and taken apart by FreeChime.
 */
#include "tools/ChimeWizardForm.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ModalRun.h"
#include "app/services/UiServices.h"
#include "bus/ChimeLink.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "models/XChime.h"
#include "tools/ChimeWavFile.h"
#include "tools/MemoryDebugDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QPushButton *NewButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

TChimeWizardForm::TChimeWizardForm(QWidget *owner, TUSBChimeGroup &chimes) : QDialog(owner, CloseBoxOnlyFlags)
{
    setObjectName(QStringLiteral("ChimeWizardForm"));
    setWindowTitle(tr("Configurer le carillon"));

    // The connect page.
    pnlConnect = new QWidget(this);
    pnlConnect->setObjectName(QStringLiteral("pnlConnect"));
    // The label is made without a parent; adding it to the layout of the page gives it one, and
    // with that an owner.
    auto *title = NewTitleLabel(QStringLiteral("Connect your chimeken."));
    cbChimeSelection = new QComboBox(pnlConnect);
    cbChimeSelection->setObjectName(QStringLiteral("cbChimeSelection"));
    btnNext = NewButton(pnlConnect, "btnNext", tr("Suivant >"));
    btnCancel = NewButton(pnlConnect, "btnCancel", tr("Annuler"));
    auto *connectLayout = new QVBoxLayout(pnlConnect);
    connectLayout->addWidget(title);
    connectLayout->addWidget(new QLabel(QStringLiteral("Select your chime from the dropdown box below."), pnlConnect));
    connectLayout->addWidget(cbChimeSelection);
    connectLayout->addStretch();
    connectLayout->addLayout(NewButtonRow({btnNext, btnCancel}));

    // The page shown while a transfer runs.
    pnlTransferData = new QWidget(this);
    pnlTransferData->setObjectName(QStringLiteral("pnlTransferData"));
    auto *transferLayout = new QVBoxLayout(pnlTransferData);
    transferLayout->addStretch();
    transferLayout->addWidget(NewTitleLabel(QStringLiteral("Transfering data")), 0, Qt::AlignCenter);
    transferLayout->addStretch();
    // A hidden widget takes no room in the layout, so the page on show gets the whole dialog.
    pnlTransferData->hide();

    // The sounds.
    pnlChime = new QWidget(this);
    pnlChime->setObjectName(QStringLiteral("pnlChime"));
    lblNumBytesLeft = new QLabel(pnlChime);
    lblNumBytesLeft->setObjectName(QStringLiteral("lblNumBytesLeft"));
    VT = new QTreeWidget(pnlChime);
    VT->setObjectName(QStringLiteral("VT"));
    VT->setRootIsDecorated(false);
    VT->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VT->setSelectionBehavior(QAbstractItemView::SelectRows);
    VT->setAllColumnsShowFocus(true);
    VT->setHeaderLabels({tr("Nom"), QStringLiteral("Length"), QStringLiteral("Sync"), QStringLiteral("StartAddr"),
                         QStringLiteral("EndAddr")});
    VT->setColumnWidth(0, 180);
    btnPlay = NewButton(pnlChime, "btnPlay", QStringLiteral("Play sound"));
    btnAdd = NewButton(pnlChime, "btnAdd", tr("Ajouter"));
    btnRemove = NewButton(pnlChime, "btnRemove", tr("Supprimer"));
    btnGetMemory = NewButton(pnlChime, "btnGetMemory", QStringLiteral("GetMemory"));
    btnClearMemory = NewButton(pnlChime, "btnClearMemory", QStringLiteral("Clear memory"));
    btnSync = NewButton(pnlChime, "btnSync", QStringLiteral("Sync"));
    btnMemoryMap = NewButton(pnlChime, "btnMemoryMap", QStringLiteral("MemoryMap"));
    auto *bytesRow = new QHBoxLayout;
    bytesRow->addWidget(new QLabel(QStringLiteral("Bytes left:"), pnlChime));
    bytesRow->addWidget(lblNumBytesLeft, 1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {btnPlay, btnAdd, btnRemove, btnGetMemory, btnClearMemory, btnSync, btnMemoryMap})
        buttons->addWidget(button);
    buttons->addStretch();
    auto *chimeLayout = new QGridLayout(pnlChime);
    chimeLayout->addLayout(bytesRow, 0, 0, 1, 2);
    chimeLayout->addWidget(VT, 1, 0);
    chimeLayout->addLayout(buttons, 1, 1);
    pnlChime->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnlConnect);
    layout->addWidget(pnlTransferData);
    layout->addWidget(pnlChime);
    resize(620, 420);

    // Exceptions must not travel through Qt's signal delivery, so each handler wrapped here runs
    // inside ReportExceptions. The handler pointer is captured by value because the connection
    // outlives the constructor.
    auto guarded = [this](void (TChimeWizardForm::*handler)()) {
        return [this, handler] { ReportExceptions([this, handler] { (this->*handler)(); }); };
    };
    connect(btnNext, &QPushButton::clicked, this, guarded(&TChimeWizardForm::btnNextClick));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPlay, &QPushButton::clicked, this, guarded(&TChimeWizardForm::btnPlayClick));
    connect(btnAdd, &QPushButton::clicked, this, guarded(&TChimeWizardForm::btnAddClick));
    connect(btnRemove, &QPushButton::clicked, this, guarded(&TChimeWizardForm::btnRemoveClick));
    connect(btnGetMemory, &QPushButton::clicked, this, guarded(&TChimeWizardForm::btnGetMemoryClick));
    connect(btnClearMemory, &QPushButton::clicked, this, guarded(&TChimeWizardForm::btnClearMemoryClick));
    connect(btnSync, &QPushButton::clicked, this, guarded(&TChimeWizardForm::btnSyncClick));
    connect(btnMemoryMap, &QPushButton::clicked, this, guarded(&TChimeWizardForm::btnMemoryMapClick));

    // The ports are listed once, and the group is not kept: a port that appears later is not
    // offered by this form.
    chimes.Refresh();
    cbChimeSelection->addItems(chimes.GetPorts());
    if (cbChimeSelection->count() > 0)
        cbChimeSelection->setCurrentIndex(0);
}

TChimeWizardForm::~TChimeWizardForm()
{
    // The callbacks of m_chime capture this form, so they are cut off while its members and pages
    // still exist.
    FreeChime();
}

// Takes the pair apart in a fixed order: first the callbacks, so that nothing reaches the form any
// more, then the link to the device, so that m_chime holds no pointer to it, then m_chime itself,
// and last the port. Calling it with nothing open, or twice, does no harm, as both pointers are
// tested.
void TChimeWizardForm::FreeChime()
{
    if (m_chime) {
        m_chime->OnTransferStarted = nullptr;
        m_chime->OnTransferFinished = nullptr;
        m_chime->SetDevice(nullptr);
    }
    m_chime.reset();
    if (m_device)
        m_device->Close();
    m_device.reset();
}

void TChimeWizardForm::btnNextClick()
{
    // The index is -1 when no port was found.
    if (cbChimeSelection->currentIndex() < 0)
        return;
    pnlConnect->hide();
    FreeChime();
    m_chime = std::make_unique<TXChime>();
    m_device = std::make_unique<TUSBChime>();
    m_device->SetPort(cbChimeSelection->currentText());
    try {
        m_device->Open();
    } catch (...) {
        // Without a port there is nothing to show but the choice again.
        FreeChime();
        pnlConnect->show();
        // Passes the error on to the guard around this handler.
        throw;
    }
    m_chime->SetDevice(m_device.get());
    // Both callbacks have to be set before ReadMemory: pnlConnect is already hidden, and
    // TransferFinished is what brings up the page with the sounds.
    m_chime->OnTransferStarted = [this](TXChime *) { TransferStarted(); };
    m_chime->OnTransferFinished = [this](TXChime *) { TransferFinished(); };
    m_chime->ReadMemory();
}

// Hiding the page with the sounds also puts its buttons out of reach while the transfer runs.
void TChimeWizardForm::TransferStarted()
{
    pnlTransferData->show();
    pnlChime->hide();
}

void TChimeWizardForm::TransferFinished()
{
    pnlChime->show();
    pnlTransferData->hide();
    // Decoding comes before ShowList, which reads the decoded sounds and not the raw memory.
    m_chime->DecodeSounds();
    ShowList();
}

// Rebuilds the list from nothing, in the order of the sounds. The row number is therefore the
// index of the sound, which btnRemoveClick and btnPlayClick rely on; sorting the tree would break
// that.
void TChimeWizardForm::ShowList()
{
    VT->clear();
    if (!m_chime)
        return;
    const TChimeSounds &sounds = m_chime->Sounds();
    for (int i = 0; i < sounds.GetCount(); ++i) {
        const TChimeSound *sound = sounds.GetItem(i);
        // Passing VT appends the item and makes the tree its owner; the next clear() deletes it.
        new QTreeWidgetItem(VT, {sound->Name, QString::number(sound->GetSize()), QStringLiteral("unused"),
                                 QStringLiteral("unused"), QStringLiteral("unused")});
    }
    lblNumBytesLeft->setText(QString::number(m_chime->GetFreeSpace()));
}

// Gives the topmost selected row, or -1 without a selection. The list allows several rows to be
// selected, and selectedItems() need not follow the row order, so the smallest is searched: rows 4
// and 2 give 2.
int TChimeWizardForm::FirstSelected() const
{
    int first = -1;
    for (QTreeWidgetItem *item : VT->selectedItems()) {
        const int row = VT->indexOfTopLevelItem(item);
        if (first < 0 || row < first)
            first = row;
    }
    return first;
}

void TChimeWizardForm::btnAddClick()
{
    if (!m_chime)
        return;
    TChimeSounds &sounds = m_chime->Sounds();
    // Adding stops one short of Capacity: with Capacity - 1 sounds the test already holds. It
    // comes before the file dialog, so the user does not choose a file in vain.
    if (sounds.GetCount() + 1 >= TChimeSounds::Capacity)
        throw Exception(QStringLiteral("Not enough sounds"));
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Open;
    request.Filter = QStringLiteral("WAV files|*.wav");
    request.FileMustExist = true;
    const QString fileName = UiServices().ChooseFile(request);
    if (fileName.isEmpty())
        return;
    // Each sound but the first costs one byte more where the chime lays it
    // out: what could not be placed is refused here, not at "Sync".
    const qint64 room = std::max<qint64>(0, qint64(m_chime->GetFreeSpace()) - sounds.GetCount());
    // Raises for an unreadable or oversized file before the list is touched, so a failed add
    // changes nothing.
    const QByteArray samples = ReadWavSamplesFromFile(fileName, room);
    auto sound = std::make_unique<TChimeSound>();
    sound->Data.assign(samples.begin(), samples.end());
    sounds.Add(std::move(sound));
    ShowList();
}

void TChimeWizardForm::btnRemoveClick()
{
    const int row = FirstSelected();
    if (!m_chime || row < 0)
        return;
    // Only the topmost selected sound goes, even when several rows are selected.
    m_chime->Sounds().Remove(m_chime->Sounds().GetItem(row));
    ShowList();
}

void TChimeWizardForm::btnPlayClick()
{
    const int row = FirstSelected();
    if (!m_chime || row < 0)
        return;
    m_chime->PlaySound(row, 2);
}

void TChimeWizardForm::btnGetMemoryClick()
{
    // The list is not refilled here but in TransferFinished, once the new contents can be decoded.
    if (m_chime)
        m_chime->ReadMemory();
}

void TChimeWizardForm::btnClearMemoryClick()
{
    if (m_chime)
        m_chime->ClearMemory();
}

void TChimeWizardForm::btnSyncClick()
{
    if (!m_chime)
        return;
    // Encoding has to come first: WriteMemory works on the memory, and the edits made in the list
    // are in the sounds until then.
    m_chime->EncodeSounds();
    m_chime->WriteMemory();
}

void TChimeWizardForm::btnMemoryMapClick()
{
    if (!m_chime)
        return;
    // The form is the parent, but the unique_ptr deletes the viewer when the handler ends; Qt then
    // takes it off the form's children, so it is not deleted twice.
    const std::unique_ptr<TMemoryDebugDialog> viewer = TMemoryDebugDialog::CreateForMemory(this, m_chime->Memory());
    ExecModal(*viewer);
}
