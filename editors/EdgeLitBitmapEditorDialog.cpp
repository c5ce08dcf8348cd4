/*
 * Edits a working copy of an OLED picture through a grid of text fields and icon buttons, with a
 * preview beside it. Each field and button carries a tag that encodes its line and position, and
 * the handlers decode it to find the part of the picture to change. Every accepted edit is written
 * straight to the working copy, after which RenderPreview redraws it. SetOledPicture replaces that
 * copy and reloads the controls, with m_loading set so that the controls' own signals are not
 * taken for edits.
 */
#include "editors/EdgeLitBitmapEditorDialog.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ModalRun.h"
#include "app/services/UiServices.h"
#include "editors/LcdIconDialog.h"
#include "models/EdgeLitOledDrawer.h"
#include "models/EdgeLitOledPicture.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Screen pixels per OLED pixel, in each direction.
constexpr int PreviewScale = 2;
constexpr int MaximumFontSize = 72;
const char *const TagProperty = "tag";

// The positions whose texts and icons the lines hold.
QString &TextOf(TEdgeLitOledLine &line, int position)
{
    // Returns a reference into the line, so the same routine serves for loading a control and for
    // storing an edit. Any position other than 0 or 1 means the right one.
    switch (position) {
    case 0: return line.TextLeft;
    case 1: return line.TextCenter;
    default: return line.TextRight;
    }
}

QImage &IconOf(TEdgeLitOledLine &line, int position)
{
    switch (position) {
    case 0: return line.IconLeft;
    case 1: return line.IconCenter;
    default: return line.IconRight;
    }
}

// Only the first, middle and last lines have a centre icon.
bool HasCentreIcon(int line) { return line == 0 || line == 4 || line == 8; }

// A missing property would read as 0, the tag of the first line's left text, so every control
// using the handlers must have its tag set.
int TagOf(const QObject *object) { return object->property(TagProperty).toInt(); }

} // namespace

// The picture exists before any control is built, because the RenderPreview call at the end
// already draws it. That call also needs imgLcd, so it has to stay last.
TEdgeLitBitmapEditorDialog::TEdgeLitBitmapEditorDialog(QWidget *owner)
    : QDialog(owner), m_picture(std::make_unique<TEdgeLitOledPicture>())
{
    setObjectName(QStringLiteral("EdgeLitBitmapEditorDialog"));
    setWindowTitle(tr("Edge Lit OLED éditeur d'image"));

    static const char suffixes[3] = {'l', 'm', 'r'};
    auto *lines = new QGridLayout;
    lines->setHorizontalSpacing(2);
    for (int i = 0; i < LineCount; ++i) {
        for (int position = 0; position < 3; ++position) {
            const int tag = 3 * i + position;
            auto *edit = new QLineEdit(this);
            edit->setObjectName(QStringLiteral("l%1_%2").arg(i).arg(QLatin1Char(suffixes[position])));
            edit->setProperty(TagProperty, tag);
            edit->setMaximumWidth(110);
            connect(edit, &QLineEdit::textChanged, this, [this, edit] { TextChange(edit); });
            m_edits[static_cast<size_t>(tag)] = edit;
            // Texts occupy columns 1, 3 and 5; icons occupy 0, 4 and 6. Column 2 stays empty.
            lines->addWidget(edit, i, 2 * position + 1);
            // The skipped entry of m_iconButtons stays null, so users of IconButton must allow for
            // that.
            if (position == 1 && !HasCentreIcon(i))
                continue;
            auto *button = new QToolButton(this);
            button->setObjectName(QStringLiteral("btnIcon%1").arg(IconTagBase + tag));
            button->setProperty(TagProperty, IconTagBase + tag);
            button->setToolTip(tr("Changer icône"));
            button->setText(QStringLiteral("…"));
            button->setAutoRaise(true);
            connect(button, &QToolButton::clicked, this, [this, button] { IconButtonClick(button); });
            m_iconButtons[static_cast<size_t>(tag)] = button;
            // Left icons before the left text, the others after their text.
            lines->addWidget(button, i, position == 0 ? 0 : 2 * position + 2);
        }
    }

    imgLcd = new QLabel(this);
    imgLcd->setObjectName(QStringLiteral("imgLcd"));
    imgLcd->setFixedSize(OledPictureSize * PreviewScale, OledPictureSize * PreviewScale);
    // The pixmap is set at its own size and the label stretches it to the enlarged fixed size.
    imgLcd->setScaledContents(true);
    // The glass round the display.
    imgGlassPanel = new QFrame(this);
    imgGlassPanel->setObjectName(QStringLiteral("imgGlassPanel"));
    imgGlassPanel->setStyleSheet(
        QStringLiteral("#imgGlassPanel { background: #2b2d31; border: 1px solid #8a8d93; border-radius: 10px; }"));
    auto *glass = new QVBoxLayout(imgGlassPanel);
    glass->setContentsMargins(24, 40, 24, 80);
    glass->addWidget(imgLcd);
    // The added sizes are the sums of the margins above, 24 + 24 across and 40 + 80 down; they
    // must change together or the display no longer fits its frame.
    imgGlassPanel->setFixedSize(imgLcd->width() + 48, imgLcd->height() + 120);

    auto *fontSizeLabel = new QLabel(tr("Taille de police"), this);
    txtFontSize = new QSpinBox(this);
    txtFontSize->setObjectName(QStringLiteral("txtFontSize"));
    txtFontSize->setRange(1, MaximumFontSize);
    txtFontSize->setSingleStep(1);
    // Set before the signal is connected, so the initial value does not reach txtFontSizeChange
    // while the dialog is half built.
    txtFontSize->setValue(DefaultOledFontSize);
    fontSizeLabel->setBuddy(txtFontSize);
    connect(txtFontSize, &QSpinBox::valueChanged, this, &TEdgeLitBitmapEditorDialog::txtFontSizeChange);
    chkBold = new QCheckBox(tr("Texte en gras"), this);
    chkBold->setObjectName(QStringLiteral("chkBold"));
    // Uses clicked rather than toggled, because setChecked in LoadControls does not emit it;
    // chkBoldClick therefore needs no m_loading test.
    connect(chkBold, &QCheckBox::clicked, this, &TEdgeLitBitmapEditorDialog::chkBoldClick);

    const TOkCancelRow okCancel = NewOkCancelRow(this, QDialog::Accepted, QDialog::Rejected);
    btnOK = okCancel.Ok;
    btnCancel = okCancel.Cancel;

    auto *top = new QHBoxLayout;
    top->addLayout(lines);
    top->addWidget(imgGlassPanel);
    QHBoxLayout *bottom = okCancel.Row;
    // Inserted at the front of the row, so the font controls stand before whatever it already
    // holds.
    bottom->insertWidget(0, fontSizeLabel);
    bottom->insertWidget(1, txtFontSize);
    bottom->insertWidget(2, chkBold);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bottom);
    RenderPreview();
}

// Defined here because the unique_ptr needs the full picture type to delete it, and the header has
// just a forward declaration.
TEdgeLitBitmapEditorDialog::~TEdgeLitBitmapEditorDialog() = default;

QLineEdit *TEdgeLitBitmapEditorDialog::TextEdit(int line, int position) const
{
    return m_edits.at(static_cast<size_t>(3 * line + position));
}

QToolButton *TEdgeLitBitmapEditorDialog::IconButton(int line, int position) const
{
    return m_iconButtons.at(static_cast<size_t>(3 * line + position));
}

// The former working copy is destroyed, so a reference taken earlier from OledPicture() must not
// be used after this call.
void TEdgeLitBitmapEditorDialog::SetOledPicture(const TEdgeLitOledPicture &picture)
{
    m_picture = picture.Clone();
    LoadControls();
    RenderPreview();
}

void TEdgeLitBitmapEditorDialog::LoadControls()
{
    // setText and setValue emit their change signals at once. Without the flag, each filled field
    // would trigger a redraw, and a font size the spin box had limited to its range would be
    // written back to the picture.
    m_loading = true;
    for (int i = 0; i < LineCount; ++i) {
        TEdgeLitOledLine &line = m_picture->Lines().GetLine(i);
        for (int position = 0; position < 3; ++position)
            TextEdit(i, position)->setText(TextOf(line, position));
    }
    chkBold->setChecked(m_picture->Bold);
    txtFontSize->setValue(m_picture->GetFontSize());
    m_loading = false;
}

void TEdgeLitBitmapEditorDialog::TextChange(QLineEdit *edit)
{
    if (m_loading)
        return;
    const int tag = TagOf(edit);
    TextOf(m_picture->Lines().GetLine(tag / 3), tag % 3) = edit->text();
    RenderPreview();
}

void TEdgeLitBitmapEditorDialog::IconButtonClick(QAbstractButton *button)
{
    const int tag = TagOf(button) - IconTagBase;
    TEdgeLitOledLine &line = m_picture->Lines().GetLine(tag / 3);
    // The icon dialog receives a deep copy and its result is copied again, so the two never share
    // pixels. On cancel the line keeps its icon.
    TLcdIconDialog dialog(this);
    dialog.SetProgramFolder(m_programFolder);
    dialog.SetPicture(IconOf(line, tag % 3).copy());
    if (!IsPositiveResult(ExecModal(dialog)))
        return;
    IconOf(line, tag % 3) = dialog.Picture().copy();
    RenderPreview();
}

void TEdgeLitBitmapEditorDialog::txtFontSizeChange()
{
    if (m_loading || txtFontSize->value() < 1)
        return;
    m_picture->SetFontSize(txtFontSize->value());
    RenderPreview();
}

void TEdgeLitBitmapEditorDialog::chkBoldClick()
{
    m_picture->Bold = chkBold->isChecked();
    RenderPreview();
}

void TEdgeLitBitmapEditorDialog::RenderPreview()
{
    {
        // The inner block ends the drawer's life before the bitmap is read below, so the work of
        // its constructor and destructor is complete by then.
        TEdgeLitOledDrawer drawer(*m_picture);
    }
    imgLcd->setPixmap(QPixmap::fromImage(m_picture->GetBitmap()));
}
