/*
 * Edits a single picture held in m_picture and previews it on a black square. Loading and clearing
 * both go through SetPicture, which stores the image and redraws the preview, so the two stay in
 * step. The buttons only trigger the matching actions, and a label acts as a link through the
 * dialog's event filter. Cancelling does not bring back the earlier picture, so a caller should
 * take Picture() only after the dialog was accepted.
 */
#include "editors/LcdIconDialog.h"

#include "app/dialogs/DialogParts.h"
#include "app/services/UiServices.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The link colours: sky blue under the mouse, the hot-light blue otherwise.
const QColor LinkHotColor(0xA6, 0xCA, 0xF0);
const QColor LinkColor(0x00, 0x66, 0xCC);

// Replaces the label's whole style sheet, which is why the underline is repeated each time. The
// colour is written as a hex name: LinkColor becomes "#0066cc".
void SetLinkColor(QLabel &label, const QColor &color)
{
    label.setStyleSheet(QStringLiteral("color: %1; text-decoration: underline;").arg(color.name()));
}

} // namespace

TLcdIconDialog::TLcdIconDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("LcdIconDialog"));
    setWindowTitle(tr("Icône LCD"));

    // The actions come before the buttons, which copy their texts once and pass clicks on to them.
    actLoadIcon = new QAction(tr("&Charger..."), this);
    actLoadIcon->setObjectName(QStringLiteral("actLoadIcon"));
    connect(actLoadIcon, &QAction::triggered, this, &TLcdIconDialog::actLoadIconExecute);
    actClearIcon = new QAction(tr("Tout &effacer"), this);
    actClearIcon->setObjectName(QStringLiteral("actClearIcon"));
    connect(actClearIcon, &QAction::triggered, this, &TLcdIconDialog::actClearIconExecute);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setFixedSize(96, 96);
    // Stretches any image to the square, whatever its proportions; m_picture keeps its own size.
    imgIcon->setScaledContents(true);
    imgIcon->setFrameShape(QFrame::Box);
    imgIcon->setStyleSheet(QStringLiteral("background: black;"));

    btnLoadIcon = new QPushButton(actLoadIcon->text(), this);
    btnLoadIcon->setObjectName(QStringLiteral("btnLoadIcon"));
    connect(btnLoadIcon, &QPushButton::clicked, actLoadIcon, &QAction::trigger);
    btnClearIcon = new QPushButton(actClearIcon->text(), this);
    btnClearIcon->setObjectName(QStringLiteral("btnClearIcon"));
    connect(btnClearIcon, &QPushButton::clicked, actClearIcon, &QAction::trigger);

    lblList = new QLabel(tr("Afficher la liste"), this);
    lblList->setObjectName(QStringLiteral("lblList"));
    SetLinkColor(*lblList, LinkColor);
    // QLabel has no clicked signal, so eventFilter picks up its mouse events.
    lblList->installEventFilter(this);

    const TOkCancelRow okCancel = NewOkCancelRow(this, QDialog::Accepted, QDialog::Rejected);
    btnOK = okCancel.Ok;
    btnCancel = okCancel.Cancel;

    auto *commands = new QVBoxLayout;
    commands->addWidget(btnLoadIcon);
    commands->addWidget(btnClearIcon);
    commands->addStretch();
    commands->addWidget(lblList);
    auto *top = new QHBoxLayout;
    top->addWidget(imgIcon);
    top->addLayout(commands);
    QHBoxLayout *buttons = okCancel.Row;
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // Must follow the layouts, since the size hint is worked out from them; the dialog cannot be
    // resized afterwards.
    setFixedSize(sizeHint());
    ShowPicture();
}

void TLcdIconDialog::SetPicture(const QImage &picture)
{
    m_picture = picture;
    ShowPicture();
}

// An empty m_programFolder means the application's own folder. The icon and guide paths are worked
// out on each call, so a new folder counts at once.
QString TLcdIconDialog::ProgramFolder() const
{
    return m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_programFolder;
}

QString TLcdIconDialog::IconFolder() const { return QDir(ProgramFolder()).filePath(QLatin1String(IconFolderName)); }

QString TLcdIconDialog::GuidePath() const { return QDir(IconFolder()).filePath(QLatin1String(GuideFileName)); }

void TLcdIconDialog::actLoadIconExecute()
{
    TFileDialogRequest request;
    request.Kind = TFileDialogKind::Open;
    // The filter only narrows the names on offer; whether the file really is an image is settled
    // by load below.
    request.Filter = QStringLiteral("Windows Bitmap (*.bmp)|*.bmp");
    request.DefaultSuffix = QStringLiteral("bmp");
    request.Folder = IconFolder();
    request.FileMustExist = true;
    const QString fileName = UiServices().ChooseFile(request);
    // An empty name means that no file was chosen, and the current picture stays.
    if (fileName.isEmpty())
        return;
    // Loads into a local image, so a failed load cannot touch m_picture.
    QImage icon;
    if (!icon.load(fileName)) {
        ShowErrorMessage(tr("Le fichier \"%1\" n'est pas une image lisible.").arg(QDir::toNativeSeparators(fileName)));
        return;
    }
    SetPicture(icon);
}

void TLcdIconDialog::actClearIconExecute() { SetPicture(QImage()); }

void TLcdIconDialog::lblListClick()
{
    const QString guide = GuidePath();
    // Without the guide file the click does nothing and shows no message.
    if (!QFileInfo(guide).isFile())
        return;
    UiServices().OpenUrl(QUrl::fromLocalFile(QFileInfo(guide).absoluteFilePath()));
}

// Paired with lblListMouseLeave, which undoes both the colour and the cursor.
void TLcdIconDialog::lblListMouseEnter()
{
    SetLinkColor(*lblList, LinkHotColor);
    lblList->setCursor(Qt::PointingHandCursor);
}

void TLcdIconDialog::lblListMouseLeave()
{
    SetLinkColor(*lblList, LinkColor);
    lblList->unsetCursor();
}

// Enter and Leave still go on to the base class, while a mouse release on the link is used up here
// by returning true.
bool TLcdIconDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblList) {
        switch (event->type()) {
        case QEvent::Enter: lblListMouseEnter(); break;
        case QEvent::Leave: lblListMouseLeave(); break;
        case QEvent::MouseButtonRelease: lblListClick(); return true;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A null image clears the label, leaving just the black square.
void TLcdIconDialog::ShowPicture()
{
    if (m_picture.isNull())
        imgIcon->clear();
    else
        imgIcon->setPixmap(QPixmap::fromImage(m_picture));
}
