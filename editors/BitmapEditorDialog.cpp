/*
 * Composes an OLED page from edits, check boxes and icons and previews the result. BitmapChanged
 * is the centre: it copies the controls into m_elements, renders that into m_canvas and shows the
 * canvas in the label. Icons have no control of their own and live in m_elements alone, where
 * EditIcon replaces them. SetOledPicture fills everything from a picture with rendering held back
 * by m_loading, and OledPicture hands out a separate copy of the current state.
 */
#include "editors/BitmapEditorDialog.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ModalRun.h"
#include "app/services/UiServices.h"
#include "editors/LcdIconDialog.h"
#include "editors/OledPageRenderer.h"
#include "models/OledPicture.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The preview shows each page pixel as a 3 x 3 square.
constexpr int PreviewScale = 3;

QLineEdit *NewEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QPushButton *NewIconButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedWidth(28);
    return button;
}

} // namespace

TBitmapEditorDialog::TBitmapEditorDialog(QWidget *owner)
    : QDialog(owner), m_elements(std::make_unique<TOledPicture>()), m_fontName(OledGlassFontName())
{
    setObjectName(QStringLiteral("BitmapEditorDialog"));
    setWindowTitle(tr("Éditeur d'image OLED"));

    imgLcd = new QLabel(this);
    imgLcd->setObjectName(QStringLiteral("imgLcd"));
    // The label is fixed at the scaled size and stretches its pixmap to fit, so m_canvas itself
    // can stay at page resolution.
    imgLcd->setFixedSize(TOledPicture::Width * PreviewScale, TOledPicture::Height * PreviewScale);
    imgLcd->setScaledContents(true);

    txtTopLeft = NewEdit(this, "txtTopLeft");
    txtTopCenter = NewEdit(this, "txtTopCenter");
    txtTopRight = NewEdit(this, "txtTopRight");
    txtCenterLeft = NewEdit(this, "txtCenterLeft");
    txtCenter = NewEdit(this, "txtCenter");
    txtCenterRight = NewEdit(this, "txtCenterRight");
    txtBottomLeft = NewEdit(this, "txtBottomLeft");
    txtBottomCenter = NewEdit(this, "txtBottomCenter");
    txtBottomRight = NewEdit(this, "txtBottomRight");
    // The signal textChanged also fires when code calls setText, which is why SetOledPicture needs
    // the m_loading flag.
    for (QLineEdit *edit : TextEdits())
        connect(edit, &QLineEdit::textChanged, this, &TBitmapEditorDialog::BitmapChanged);

    btnTopLeft = NewIconButton(this, "btnTopLeft");
    btnTopRight = NewIconButton(this, "btnTopRight");
    btnBottomLeft = NewIconButton(this, "btnBottomLeft");
    btnBottomRight = NewIconButton(this, "btnBottomRight");
    connect(btnTopLeft, &QPushButton::clicked, this, &TBitmapEditorDialog::btnTopLeftClick);
    connect(btnTopRight, &QPushButton::clicked, this, &TBitmapEditorDialog::btnTopRightClick);
    connect(btnBottomLeft, &QPushButton::clicked, this, &TBitmapEditorDialog::btnBottomLeftClick);
    connect(btnBottomRight, &QPushButton::clicked, this, &TBitmapEditorDialog::btnBottomRightClick);

    chkBold = new QCheckBox(tr("Texte en gras"), this);
    chkBold->setObjectName(QStringLiteral("chkBold"));
    chkHorizontalDiv = new QCheckBox(tr("Diviseur horizontal"), this);
    chkHorizontalDiv->setObjectName(QStringLiteral("chkHorizontalDiv"));
    chkVerticalDiv = new QCheckBox(tr("Diviseur vertical"), this);
    chkVerticalDiv->setObjectName(QStringLiteral("chkVerticalDiv"));
    // Unlike toggled, clicked does not fire on setChecked, so loading a picture causes no
    // rendering through the boxes.
    for (QCheckBox *box : {chkBold, chkHorizontalDiv, chkVerticalDiv})
        connect(box, &QCheckBox::clicked, this, &TBitmapEditorDialog::BitmapChanged);

    const TOkCancelRow okCancel = NewOkCancelRow(this, QDialog::Accepted, QDialog::Rejected);
    btnOK = okCancel.Ok;
    btnCancel = okCancel.Cancel;

    // The edits sit round the preview where their texts go.
    auto *grid = new QGridLayout;
    // Puts the given widgets side by side and skips null ones. The order of the arguments places
    // each icon button on the outer side of its edit.
    auto row = [](QWidget *a, QWidget *b, QWidget *c) {
        auto *line = new QHBoxLayout;
        for (QWidget *w : {a, b, c})
            if (w)
                line->addWidget(w);
        return line;
    };
    grid->addLayout(row(btnTopLeft, txtTopLeft, nullptr), 0, 0);
    grid->addWidget(txtTopCenter, 0, 1);
    grid->addLayout(row(txtTopRight, btnTopRight, nullptr), 0, 2);
    grid->addWidget(txtCenterLeft, 1, 0);
    grid->addWidget(imgLcd, 1, 1);
    grid->addWidget(txtCenterRight, 1, 2);
    grid->addLayout(row(btnBottomLeft, txtBottomLeft, nullptr), 2, 0);
    grid->addWidget(txtBottomCenter, 2, 1);
    grid->addLayout(row(txtBottomRight, btnBottomRight, nullptr), 2, 2);
    // The preview takes the middle cell of the grid, so the edit for the centre text goes into an
    // extra row beneath it.
    auto *centre = new QHBoxLayout;
    centre->addStretch();
    centre->addWidget(txtCenter);
    centre->addStretch();
    grid->addLayout(centre, 3, 1);

    // The check boxes share the row of OK and Cancel. Inserting at 0, 1 and 2 puts them ahead of
    // what the row already holds.
    QHBoxLayout *options = okCancel.Row;
    options->insertWidget(0, chkBold);
    options->insertWidget(1, chkHorizontalDiv);
    options->insertWidget(2, chkVerticalDiv);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(options);
    // The first rendering reads every edit and check box, so it must stay after their creation.
    BitmapChanged();
}

// The unique_ptr to TOledPicture needs the complete type here, which the header only
// forward-declares.
TBitmapEditorDialog::~TBitmapEditorDialog() = default;

// The order is the text slot numbering of TOledPicture, not the order on screen: slot 0 is centre
// left and slot 6 is top left. Loading and BitmapChanged both index through it, so a swap here
// would send texts to the wrong place on the page.
std::array<QLineEdit *, 9> TBitmapEditorDialog::TextEdits() const
{
    return {txtCenterLeft, txtCenter,  txtCenterRight, txtBottomLeft, txtBottomCenter,
            txtBottomRight, txtTopLeft, txtTopCenter,   txtTopRight};
}

void TBitmapEditorDialog::SetFontName(const QString &family)
{
    m_fontName = family;
    BitmapChanged();
}

void TBitmapEditorDialog::SetOledPicture(const TOledPicture &picture)
{
    // Without the flag each setText that changes a text would render the page, with some edits
    // already new and others still old.
    m_loading = true;
    // Icon slots are counted from 1, as in the button handlers. Slot 0 is carried over neither
    // here nor in OledPicture.
    for (int slot = 1; slot < TOledPicture::IconCount; ++slot)
        m_elements->GetIcon(slot) = picture.GetIcon(slot);
    const auto edits = TextEdits();
    for (int slot = 0; slot < TOledPicture::TextCount; ++slot)
        edits[static_cast<size_t>(slot)]->setText(picture.GetText(slot));
    chkBold->setChecked(picture.Bold);
    chkHorizontalDiv->setChecked(picture.HorizontalDivider);
    chkVerticalDiv->setChecked(picture.VerticalDivider);
    m_loading = false;
    // Only now do the loaded texts and flags reach m_elements, followed by a single rendering.
    BitmapChanged();
}

std::unique_ptr<TOledPicture> TBitmapEditorDialog::OledPicture() const
{
    auto picture = std::make_unique<TOledPicture>();
    // The deep copy keeps the returned picture independent of later renderings in this dialog.
    picture->Bitmap() = m_canvas.copy();
    for (int slot = 1; slot < TOledPicture::IconCount; ++slot)
        picture->GetIcon(slot) = m_elements->GetIcon(slot);
    for (int slot = 0; slot < TOledPicture::TextCount; ++slot)
        picture->SetText(slot, m_elements->GetText(slot));
    picture->Bold = m_elements->Bold;
    picture->HorizontalDivider = m_elements->HorizontalDivider;
    picture->VerticalDivider = m_elements->VerticalDivider;
    return picture;
}

void TBitmapEditorDialog::BitmapChanged()
{
    if (m_loading)
        return;
    const auto edits = TextEdits();
    for (int slot = 0; slot < TOledPicture::TextCount; ++slot)
        m_elements->SetText(slot, edits[static_cast<size_t>(slot)]->text());
    m_elements->Bold = chkBold->isChecked();
    m_elements->HorizontalDivider = chkHorizontalDiv->isChecked();
    m_elements->VerticalDivider = chkVerticalDiv->isChecked();
    // The renderer sees only m_elements, so the controls must have been copied into it first.
    m_canvas = RenderOledPage(*m_elements, m_fontName);
    imgLcd->setPixmap(QPixmap::fromImage(m_canvas));
}

void TBitmapEditorDialog::EditIcon(int slot)
{
    TLcdIconDialog dialog(this);
    dialog.SetProgramFolder(m_programFolder);
    // The icon dialog works on a copy, so cancelling it leaves the page's icon as it was.
    dialog.SetPicture(m_elements->GetIcon(slot).copy());
    if (!IsPositiveResult(ExecModal(dialog)))
        return;
    // BitmapChanged never touches the icons, so the new one is stored directly and then merely
    // rendered.
    m_elements->GetIcon(slot) = dialog.Picture().copy();
    BitmapChanged();
}
