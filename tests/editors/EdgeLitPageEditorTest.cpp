// The page editor of the edge-lit panel with display: texts typed into the
// line edits land where their line and position put them, icons come from
// the icon dialog, the font size and bold flag redraw the page, and the
// caller's picture stays as it was until it copies the working copy back.

#include "app/DialogTesting.h"

#include "editors/EdgeLitBitmapEditorDialog.h"
#include "editors/LcdIconDialog.h"
#include "models/EdgeLitOledDrawer.h"
#include "models/EdgeLitOledPicture.h"
#include "support/ScriptedUiServices.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace edge_lit_page_editor_test {



// Gives the smallest rectangle around all pure white pixels, or a null rectangle if there are
// none, which the tests use to recognise an empty page. Grey pixels, such as smoothed edges, do
// not count. The union starts from a null rectangle, which adds nothing to the first pixel.
QRect InkBox(const QImage &bitmap)
{
    const QImage image = bitmap.convertToFormat(QImage::Format_RGB32);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

// One fixed format lets pages be compared with == whatever format the picture stores. QImage
// shares its data until one side is written to, so a page kept by a test does not change with
// later redraws.
QImage Page(const TEdgeLitBitmapEditorDialog &dialog) { return dialog.OledPicture().GetBitmap().convertToFormat(QImage::Format_RGB32); }

TEST(EdgeLitPageEditor, TwentySevenEditsAndTwentyOneIconButtonsByTag)
{
    TEdgeLitBitmapEditorDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edge Lit OLED éditeur d'image"));
    std::vector<int> iconTags;
    for (int line = 0; line < 9; ++line)
        for (int position = 0; position < 3; ++position) {
            QLineEdit *edit = dialog.TextEdit(line, position);
            ASSERT_TRUE(edit);
            EXPECT_EQ(edit->objectName(), QStringLiteral("l%1_%2").arg(line).arg(QLatin1Char("lmr"[position])));
            EXPECT_EQ(edit->property("tag").toInt(), 3 * line + position);
            // Not every slot has an icon button, so a null pointer is an expected answer here.
            if (QToolButton *button = dialog.IconButton(line, position)) {
                iconTags.push_back(button->property("tag").toInt());
                EXPECT_EQ(button->toolTip(), QStringLiteral("Changer icône"));
            }
        }
    EXPECT_EQ(iconTags, (std::vector<int>{500, 501, 502, 503, 505, 506, 508, 509, 511, 512, 513, 514, 515, 517, 518,
                                          520, 521, 523, 524, 525, 526}));

    // Never given a picture: a new empty one.
    EXPECT_EQ(dialog.OledPicture().GetFontSize(), 12);
    EXPECT_FALSE(dialog.OledPicture().Bold);
    EXPECT_EQ(dialog.txtFontSize->value(), 12);
    EXPECT_EQ(dialog.txtFontSize->minimum(), 1);
    EXPECT_TRUE(InkBox(Page(dialog)).isNull());
}

TEST(EdgeLitPageEditor, TypedTextsLandByLineAndPosition)
{
    TEdgeLitBitmapEditorDialog dialog;
    dialog.show();
    QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("l4_m")), QStringLiteral("Salon"));
    QRect ink = InkBox(Page(dialog));
    // The limits below mean nothing for a null rectangle, so an empty page ends the test here.
    ASSERT_FALSE(ink.isNull());
    // left + right is twice the middle of the ink, so this allows 1.5 pixels either side of x =
    // 64. Ink from 40 to 88 would fit exactly.
    EXPECT_LE(std::abs(ink.left() + ink.right() - 128), 3) << ink.left() << ".." << ink.right();
    EXPECT_LE(ink.top(), 64);
    EXPECT_GE(ink.bottom(), 64);
    EXPECT_EQ(dialog.OledPicture().Lines().GetLine(4).TextCenter, QStringLiteral("Salon"));

    // The first text has to go before the second is typed, because InkBox would otherwise enclose
    // both.
    dialog.findChild<QLineEdit *>(QStringLiteral("l4_m"))->clear();
    EXPECT_TRUE(InkBox(Page(dialog)).isNull());
    QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("l0_l")), QStringLiteral("Haut"));
    ink = InkBox(Page(dialog));
    ASSERT_FALSE(ink.isNull());
    EXPECT_LT(ink.left(), 8);
    EXPECT_LT(ink.top(), 8);
    EXPECT_LT(ink.right(), 64);
    EXPECT_LT(ink.bottom(), 20);
    SaveScreenshot(dialog, "edge_lit_page_editor");
}

TEST(EdgeLitPageEditor, FontSizeAndBoldRedrawAndThirtyThenTwelveGivesTheSamePage)
{
    TEdgeLitBitmapEditorDialog dialog;
    dialog.show();
    QTest::keyClicks(dialog.TextEdit(2, 1), QStringLiteral("Cuisine"));
    const QImage twelve = Page(dialog);
    dialog.txtFontSize->setValue(30);
    EXPECT_EQ(dialog.OledPicture().GetFontSize(), 30);
    const QImage thirty = Page(dialog);
    EXPECT_NE(thirty, twelve);
    EXPECT_GT(InkBox(thirty).height(), InkBox(twelve).height());
    // Going back to 12 must give the very same pixels, so a redraw may not leave traces of the
    // larger text or carry over its layout.
    dialog.txtFontSize->setValue(12);
    EXPECT_EQ(Page(dialog), twelve);

    QTest::mouseClick(dialog.chkBold, Qt::LeftButton);
    EXPECT_TRUE(dialog.OledPicture().Bold);
    EXPECT_NE(Page(dialog), twelve);
    QTest::mouseClick(dialog.chkBold, Qt::LeftButton);
    EXPECT_EQ(Page(dialog), twelve);
}

TEST(EdgeLitPageEditor, IconsComeFromTheIconDialogAndCancelKeepsTheCallersPage)
{
    TScriptedUiServices ui;
    QTemporaryDir program;
    // QImage::save does not create folders, so the icon folder has to exist before the file is
    // written.
    QDir(program.path()).mkpath(QStringLiteral("LCD Icons"));
    QImage icon(12, 12, QImage::Format_RGB32);
    // White counts as ink, so the box InkBox finds later is exactly the 12 x 12 icon.
    icon.fill(Qt::white);
    const QString iconFile = QDir(program.path()).filePath(QStringLiteral("LCD Icons/fan.bmp"));
    ASSERT_TRUE(icon.save(iconFile, "BMP"));

    TEdgeLitOledPicture page;
    page.Lines().GetLine(8).TextRight = QStringLiteral("Bas");
    page.SetFontSize(14);
    page.Bold = true;
    { TEdgeLitOledDrawer drawer(page); }
    // A deep copy, taken once the drawer has rendered the page. It is the reference for both the
    // dialog's first view and the untouched page at the end.
    const QImage before = page.GetBitmap().copy();

    TEdgeLitBitmapEditorDialog dialog;
    dialog.SetProgramFolder(program.path());
    dialog.SetOledPicture(page);
    dialog.show();
    EXPECT_EQ(dialog.TextEdit(8, 2)->text(), QStringLiteral("Bas"));
    EXPECT_EQ(dialog.txtFontSize->value(), 14);
    EXPECT_TRUE(dialog.chkBold->isChecked());
    EXPECT_EQ(Page(dialog), before.convertToFormat(QImage::Format_RGB32));

    bool seen = false;
    // The handler has to be registered before the click, because the click does not return until
    // the modal dialog is closed, and the handler is what closes it.
    OnNextModal<TLcdIconDialog>([&](TLcdIconDialog &icons) {
        seen = true;
        EXPECT_TRUE(icons.Picture().isNull());
        // The answer is queued first, since the load button asks for the file during the click.
        ui.AnswerFile(iconFile);
        QTest::mouseClick(icons.btnLoadIcon, Qt::LeftButton);
        QTest::mouseClick(icons.btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(dialog.IconButton(0, 0), Qt::LeftButton);
    // Without this check a button that opened nothing would skip every expectation inside the
    // handler unnoticed.
    ASSERT_TRUE(seen);
    EXPECT_EQ(ui.Questions().back().File.Folder, QDir(program.path()).filePath(QStringLiteral("LCD Icons")));
    EXPECT_EQ(dialog.OledPicture().Lines().GetLine(0).IconLeft.size(), QSize(12, 12));
    // The left icon of the first line, drawn as it is near the top-left corner.
    const QRect ink = InkBox(Page(dialog).copy(0, 0, 64, 32));
    // The crop to the top-left 64 x 32 pixels leaves out "Bas" at the bottom right, so the box
    // measures the icon alone.
    EXPECT_EQ(ink.size(), QSize(12, 12));
    EXPECT_EQ(ink.left(), 2);
    EXPECT_LT(ink.top(), 8);

    // Cancel in the icon dialog keeps the icon.
    OnNextModal<TLcdIconDialog>([&](TLcdIconDialog &icons) {
        // The dialog now starts with the icon chosen before. Clearing it there and then cancelling
        // must not reach the page.
        EXPECT_EQ(icons.Picture().size(), QSize(12, 12));
        QTest::mouseClick(icons.btnClearIcon, Qt::LeftButton);
        QTest::mouseClick(icons.btnCancel, Qt::LeftButton);
    });
    QTest::mouseClick(dialog.IconButton(0, 0), Qt::LeftButton);
    EXPECT_EQ(dialog.OledPicture().Lines().GetLine(0).IconLeft.size(), QSize(12, 12));

    QTest::keyClicks(dialog.TextEdit(4, 1), QStringLiteral("Nouveau"));
    dialog.txtFontSize->setValue(20);
    // Cancel closes the editor but does not empty its working copy, which the steps after this
    // still read and change. It is the caller that decides whether to copy anything back.
    QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
    // The caller's page never saw any of it.
    EXPECT_EQ(page.GetBitmap(), before);
    EXPECT_TRUE(page.Lines().GetLine(0).IconLeft.isNull());
    EXPECT_TRUE(page.Lines().GetLine(4).TextCenter.isEmpty());
    EXPECT_EQ(page.GetFontSize(), 14);

    // Every text and icon cleared: an all-black page.
    OnNextModal<TLcdIconDialog>([&](TLcdIconDialog &icons) {
        QTest::mouseClick(icons.btnClearIcon, Qt::LeftButton);
        QTest::mouseClick(icons.btnOK, Qt::LeftButton);
    });
    // The icon goes through its dialog, this time confirmed with OK, and the texts through their
    // edits. If either kind were missed, white pixels would remain for InkBox.
    QTest::mouseClick(dialog.IconButton(0, 0), Qt::LeftButton);
    for (int line = 0; line < 9; ++line)
        for (int position = 0; position < 3; ++position)
            dialog.TextEdit(line, position)->clear();
    EXPECT_TRUE(InkBox(Page(dialog)).isNull());
}

} // namespace edge_lit_page_editor_test
