// The OLED page of the glass panels: the page drawn from its elements, the
// page editor driven through its edits and boxes, the corner icons chosen
// through the icon dialog, and that dialog's own file, guide and link.

#include "app/DialogTesting.h"

#include "editors/BitmapEditorDialog.h"
#include "editors/LcdIconDialog.h"
#include "editors/OledPageRenderer.h"
#include "models/OledPicture.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace oled_page_editor_test {

// The renderer and the helpers that compute the expected places take the same name, so the
// comparisons hold for whatever metrics this font has on the machine.
const QString Font = QStringLiteral("DejaVu Sans");

// Only pure white counts; a grey pixel from smoothing would be taken as unlit.
bool Lit(const QImage &image, int x, int y) { return image.pixel(x, y) == qRgb(255, 255, 255); }

// The smallest rectangle holding every white pixel (null: none).
QRect InkBox(const QImage &image)
{
    // A default QRect is null, and uniting a null rectangle with another gives the other one. The
    // first white pixel therefore starts the box and later ones widen it; one pixel at (5, 5)
    // gives QRect(5, 5, 1, 1).
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Lit(image, x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Where the ink of Text lies relative to the top-left corner of its line
// box, drawn alone on a large canvas in the page font.
QRect TextInk(const QString &text, bool bold = false)
{
    // The line box is placed at (50, 20) with the baseline one ascent lower, and the result is
    // shifted back by the same amount. The margin keeps ink that reaches left of the origin; ink
    // starting at x = 49 would come out as -1.
    const QFont font = OledGlassFont(Font, bold);
    const QFontMetrics metrics(font);
    QImage canvas(400, 100, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(50, 20 + metrics.ascent(), text);
    painter.end();
    return InkBox(canvas).translated(-50, -20);
}

QSize TextSize(const QString &text, bool bold = false)
{
    // The width is the advance of the text, not the width of its ink. Placement is reckoned from
    // advance and line height, so tests must use this size for the origin and TextInk for the
    // pixels.
    const QFontMetrics metrics(OledGlassFont(Font, bold));
    return {metrics.horizontalAdvance(text), metrics.height()};
}

// A 15 x 15 all-white icon file in Folder.
QString WriteIcon(const QString &folder, const QString &name)
{
    // A failed save is recorded by EXPECT_TRUE and the path is still returned, as a function with
    // a return value cannot use ASSERT_TRUE.
    QImage icon(15, 15, QImage::Format_RGB32);
    icon.fill(Qt::white);
    const QString path = QDir(folder).filePath(name);
    EXPECT_TRUE(icon.save(path, "BMP"));
    return path;
}

TEST(OledPageRenderer, TextsSitWhereTheirSlotAndTheFontMetricsPutThem)
{
    // Slot, text, expected top-left corner of the line box from the text's size.
    struct TCase
    {
        int Slot;
        const char *Text;
        // The expected corner is a function because the text size is known only once the font has
        // been measured.
        std::function<QPoint(QSize)> Origin;
    };
    // Centred texts are set about 64 and 16, the middle of a 128 x 32 page; left ones start at x =
    // 1 and right ones end before x = 127. A text of 30 x 15 would start at (49, 9) in slot 1 and
    // at (97, 17) in slot 5, with halves rounded down.
    const std::vector<TCase> cases = {
        {1, "ABC", [](QSize s) { return QPoint(64 - s.width() / 2, 16 - s.height() / 2); }},
        {0, "Gauche", [](QSize s) { return QPoint(1, 16 - s.height() / 2); }},
        {2, "Droite", [](QSize s) { return QPoint(127 - s.width(), 16 - s.height() / 2); }},
        {3, "Bas", [](QSize s) { return QPoint(1, 32 - s.height()); }},
        {4, "Milieu", [](QSize s) { return QPoint(64 - s.width() / 2, 32 - s.height()); }},
        {5, "Fin", [](QSize s) { return QPoint(127 - s.width(), 32 - s.height()); }},
        {6, "Haut", [](QSize) { return QPoint(1, 0); }},
        {7, "Titre", [](QSize s) { return QPoint(64 - s.width() / 2, 0); }},
        {8, "Coin", [](QSize s) { return QPoint(127 - s.width(), 0); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        TOledPicture picture;
        picture.SetText(c.Slot, QString::fromLatin1(c.Text));
        const QImage page = RenderOledPage(picture, Font);
        ASSERT_EQ(page.size(), QSize(128, 32));
        const QSize size = TextSize(QString::fromLatin1(c.Text));
        // The computed origin and the drawn pixels are checked separately, so a failure tells
        // whether the arithmetic or the drawing is off. The ink box covers the whole page, so a
        // stray white pixel outside the text fails too.
        EXPECT_EQ(OledTextOrigin(c.Slot, size.width(), size.height(), 0), c.Origin(size));
        EXPECT_EQ(InkBox(page), TextInk(QString::fromLatin1(c.Text)).translated(c.Origin(size)));
    }
}

TEST(OledPageRenderer, TheFontIsTenPointsAtNinetyTwoPixelsPerInchWithoutSmoothing)
{
    const QFont font = OledGlassFont(Font, true);
    // 10 points at 92 pixels per inch are 10 * 92 / 72 = 12.8 pixels, rounded to 13.
    EXPECT_EQ(font.pixelSize(), 13);
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
    TOledPicture picture;
    picture.SetText(1, QStringLiteral("Salon 21°"));
    picture.Bold = true;
    const QImage page = RenderOledPage(picture, Font);
    // Smoothed glyphs would leave greys at their edges. ASSERT_TRUE ends the test at the first
    // such pixel instead of reporting up to 4096 of them.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ASSERT_TRUE(page.pixel(x, y) == qRgb(0, 0, 0) || page.pixel(x, y) == qRgb(255, 255, 255))
                << x << "," << y;
}

TEST(OledPageRenderer, TheFontComesFromTheSettings)
{
    // The temporary store starts before the first read, so the first expectation sees the default
    // name with no key written.
    TTemporarySettings store;
    store.Start();
    EXPECT_EQ(OledGlassFontName(), QStringLiteral("DejaVu Sans"));
    ApplicationSettings->WriteString(QLatin1String(OledGlassFontSettingKey), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(OledGlassFontName(), QStringLiteral("Liberation Sans"));
    // The dialog is created after the key is written; the check is that a new dialog starts with
    // the configured font.
    TBitmapEditorDialog dialog;
    EXPECT_EQ(dialog.FontName(), QStringLiteral("Liberation Sans"));
}

TEST(OledPageRenderer, DividersAndClippedLongTexts)
{
    TOledPicture picture;
    picture.HorizontalDivider = true;
    // The horizontal divider is the single row y = 16 across all 128 columns, the vertical one the
    // single column x = 64 over all 32 rows. An exact ink box also shows that an empty composition
    // draws nothing else.
    QImage page = RenderOledPage(picture, Font);
    EXPECT_EQ(InkBox(page), QRect(0, 16, 128, 1));
    picture.HorizontalDivider = false;
    picture.VerticalDivider = true;
    page = RenderOledPage(picture, Font);
    EXPECT_EQ(InkBox(page), QRect(64, 0, 1, 32));

    // Longer than the page: cut at the right edge, never wrapped onto a second line.
    TOledPicture longText;
    longText.SetText(6, QStringLiteral("Une phrase beaucoup trop longue pour la page"));
    page = RenderOledPage(longText, Font);
    // QRect::right() is the last column inside the box, so 127 means the ink runs to the page
    // edge. A second line would push the bottom to at least one line height.
    const QRect ink = InkBox(page);
    EXPECT_EQ(ink.right(), 127);
    EXPECT_LT(ink.bottom(), TextSize(longText.GetText(6)).height());
}

// The page editor on a picture with icons from the icon dialog, as a person drives them.
class TBitmapEditor : public ::testing::Test
{
protected:
    // The icon folder must exist before the icon is written into it, and the dialog gets its
    // folder and font before it is shown. If the temporary directory is invalid, the fatal
    // assertion keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_program.isValid());
        QDir(m_program.path()).mkpath(QLatin1String(TLcdIconDialog::IconFolderName));
        m_iconFolder = QDir(m_program.path()).filePath(QLatin1String(TLcdIconDialog::IconFolderName));
        m_icon = WriteIcon(m_iconFolder, QStringLiteral("lamp.bmp"));
        dialog.SetProgramFolder(m_program.path());
        dialog.SetFontName(Font);
        dialog.show();
    }

    // Clicks Button and, in the icon dialog it opens, runs Choose, then presses OK or Cancel.
    void ChooseIcon(QPushButton *button, const std::function<void(TLcdIconDialog &)> &choose, bool ok = true)
    {
        // The handler is installed before the click, because the click does not return until the
        // modal dialog has closed. For the same reason the locals captured by reference are still
        // alive when it runs. The flag catches a button that opens no dialog, in which case no
        // check in choose would have run.
        bool seen = false;
        OnNextModal<TLcdIconDialog>([&](TLcdIconDialog &icons) {
            seen = true;
            choose(icons);
            QTest::mouseClick(ok ? icons.btnOK : icons.btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(seen);
    }
    void LoadIcon(QPushButton *button)
    {
        // The file answer is queued inside the open icon dialog, just before the button that asks
        // for it. The request itself is examined afterwards from the recorded questions.
        ChooseIcon(button, [&](TLcdIconDialog &icons) {
            ui.AnswerFile(m_icon);
            QTest::mouseClick(icons.btnLoadIcon, Qt::LeftButton);
            EXPECT_EQ(icons.Picture().size(), QSize(15, 15));
        });
        // The kind is asserted first, since the File part of the record only means something for a
        // file question.
        ASSERT_EQ(ui.Questions().back().Kind, TScriptedUiServices::TKind::File);
        const TFileDialogRequest &request = ui.Questions().back().File;
        EXPECT_EQ(request.Folder, m_iconFolder);
        EXPECT_EQ(request.Filter, QStringLiteral("Windows Bitmap (*.bmp)|*.bmp"));
        EXPECT_EQ(request.DefaultSuffix, QStringLiteral("bmp"));
        EXPECT_TRUE(request.FileMustExist);
    }

    // The dialog is declared last, so it is destroyed before the scripted services and the
    // temporary folder it was given.
    TScriptedUiServices ui;
    QTemporaryDir m_program;
    QString m_iconFolder;
    QString m_icon;
    TBitmapEditorDialog dialog;
};

TEST_F(TBitmapEditor, CentreTextTypedIntoItsEditIsDrawnCentredOnBlack)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Éditeur d'image OLED"));
    // An empty composition is all black, which InkBox reports as a null rectangle.
    EXPECT_TRUE(InkBox(dialog.Canvas()).isNull());
    QTest::keyClicks(dialog.txtCenter, QStringLiteral("ABC"));
    const QSize size = TextSize(QStringLiteral("ABC"));
    EXPECT_EQ(InkBox(dialog.Canvas()), TextInk(QStringLiteral("ABC")).translated(64 - size.width() / 2, 16 - size.height() / 2));
    QTest::mouseClick(dialog.chkBold, Qt::LeftButton);
    // Bold glyphs have another advance, so the text is measured again: the centred origin moves as
    // well as the ink.
    const QSize bold = TextSize(QStringLiteral("ABC"), true);
    EXPECT_EQ(InkBox(dialog.Canvas()),
              TextInk(QStringLiteral("ABC"), true).translated(64 - bold.width() / 2, 16 - bold.height() / 2));
    SaveScreenshot(dialog, "oled_page_editor");
}

TEST_F(TBitmapEditor, ACornerIconMovesItsTextInwardsUntilItIsCleared)
{
    QTest::keyClicks(dialog.txtTopLeft, QStringLiteral("Hall"));
    QTest::keyClicks(dialog.txtTopRight, QStringLiteral("Cave"));
    const QRect left = TextInk(QStringLiteral("Hall"));
    const QSize rightSize = TextSize(QStringLiteral("Cave"));
    const QRect right = TextInk(QStringLiteral("Cave"));
    // Looks only at columns from to to - 1 and shifts the box back to page coordinates. Without
    // the cut, one ink box would span both corner texts and hide where either of them lies.
    auto inkLeftOf = [&](int from, int to) { return InkBox(dialog.Canvas().copy(from, 0, to - from, 32)).translated(from, 0); };
    EXPECT_EQ(inkLeftOf(0, 64), left.translated(1, 0));

    LoadIcon(dialog.btnTopLeft);
    // The icon at (1, 0), the text from x = 17.
    EXPECT_TRUE(Lit(dialog.Canvas(), 1, 0));
    // A 15 x 15 icon at (1, 0) covers x 1 to 15 and y 0 to 14, so this is its opposite corner.
    EXPECT_TRUE(Lit(dialog.Canvas(), 15, 14));
    EXPECT_FALSE(Lit(dialog.Canvas(), 0, 0));
    // The copy starts at x = 16, past the icon's last column, so only the text is measured. The
    // text moved by 16, the icon's 15 columns and one free column: its line box starts at 17
    // instead of 1.
    EXPECT_EQ(InkBox(dialog.Canvas().copy(16, 0, 48, 32)).translated(16, 0), left.translated(17, 0));

    LoadIcon(dialog.btnTopRight);
    // The right icon mirrors the left: it starts at 127 - 15 = 112 and ends at 126. The text again
    // gives way by 16, and the 48 columns from 64 to 111 hold it without the icon.
    EXPECT_TRUE(Lit(dialog.Canvas(), 112, 0));
    EXPECT_TRUE(Lit(dialog.Canvas(), 126, 14));
    EXPECT_EQ(InkBox(dialog.Canvas().copy(64, 0, 48, 32)).translated(64, 0),
              right.translated(127 - rightSize.width() - 16, 0));
    SaveScreenshot(dialog, "oled_page_editor_icons");

    // Cancel in the icon dialog keeps the icon, whatever was done there.
    ChooseIcon(dialog.btnTopLeft, [](TLcdIconDialog &icons) { QTest::mouseClick(icons.btnClearIcon, Qt::LeftButton); },
               false);
    EXPECT_TRUE(Lit(dialog.Canvas(), 1, 0));

    // The dialog opens with the icon the page already has, which also shows that the cancelled
    // clearing left it in place.
    ChooseIcon(dialog.btnTopLeft, [](TLcdIconDialog &icons) {
        EXPECT_EQ(icons.Picture().size(), QSize(15, 15));
        QTest::mouseClick(icons.btnClearIcon, Qt::LeftButton);
        EXPECT_TRUE(icons.Picture().isNull());
    });
    // With the icon gone the text returns to x = 1, so the shift depends on the icon being there
    // and is not stored with the text.
    EXPECT_EQ(inkLeftOf(0, 64), left.translated(1, 0));

    // Icons are numbered by corner: 1 is the top left just cleared, 2 the top right that still
    // holds its icon.
    const auto picture = dialog.OledPicture();
    EXPECT_TRUE(picture->GetIcon(1).isNull());
    EXPECT_EQ(picture->GetIcon(2).size(), QSize(15, 15));
}

TEST_F(TBitmapEditor, ThePictureGoesInByItsElementsAndComesOutAsANewComposedPicture)
{
    // The bitmap is deliberately at odds with the elements. Had the editor taken the white bitmap,
    // its canvas would not match the page rendered from the texts, icon and divider.
    TOledPicture page;
    page.Bitmap().fill(Qt::white); // a page loaded from a file: not read by the editor
    page.SetText(7, QStringLiteral("Salon"));
    page.SetText(4, QStringLiteral("21°"));
    page.Bold = true;
    page.VerticalDivider = true;
    // The icon is smaller than the 15 x 15 of the other tests, which matters for the last check on
    // where it is placed.
    QImage icon(8, 8, QImage::Format_RGB32);
    icon.fill(Qt::white);
    page.GetIcon(4) = icon;
    // A deep copy, so that a later write into the page's bitmap could not change the reference
    // too.
    const QImage before = page.Bitmap().copy();

    dialog.SetOledPicture(page);
    EXPECT_EQ(dialog.txtTopCenter->text(), QStringLiteral("Salon"));
    EXPECT_EQ(dialog.txtBottomCenter->text(), QStringLiteral("21°"));
    EXPECT_TRUE(dialog.chkBold->isChecked());
    EXPECT_TRUE(dialog.chkVerticalDiv->isChecked());
    EXPECT_FALSE(dialog.chkHorizontalDiv->isChecked());
    EXPECT_EQ(dialog.Canvas(), RenderOledPage(page, Font));

    QTest::mouseClick(dialog.chkHorizontalDiv, Qt::LeftButton);
    dialog.txtBottomCenter->clear();
    // The caller's picture is untouched until it takes the result.
    EXPECT_EQ(page.Bitmap(), before);
    EXPECT_EQ(page.GetText(4), QStringLiteral("21°"));

    // The result is a separate picture that carries both forms of the page: the bitmap as shown on
    // the canvas and the elements it was composed from, so it can be edited again.
    const auto result = dialog.OledPicture();
    EXPECT_EQ(result->Bitmap(), dialog.Canvas());
    EXPECT_EQ(result->GetText(7), QStringLiteral("Salon"));
    EXPECT_EQ(result->GetText(4), QString());
    EXPECT_TRUE(result->Bold);
    EXPECT_TRUE(result->HorizontalDivider);
    EXPECT_TRUE(result->VerticalDivider);
    EXPECT_EQ(result->GetIcon(4), icon);
    // (112, 17) is the top-left corner of a 15 x 15 cell at the bottom right: 127 - 15 and 32 -
    // 15. The 8 x 8 icon reaches it; set against the page's bottom right edge instead, it would
    // start near (119, 24). Neither divider passes through this point.
    EXPECT_TRUE(Lit(result->Bitmap(), 112, 17));
}

TEST(LcdIconDialog, AFileThatIsNoPictureIsReportedAndKeepsTheIcon)
{
    TScriptedUiServices ui;
    QTemporaryDir program;
    TLcdIconDialog dialog;
    dialog.SetProgramFolder(program.path());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Icône LCD"));
    // A small known icon is in place beforehand, so that "kept" can be told from "cleared" and
    // from "replaced".
    QImage icon(4, 4, QImage::Format_RGB32);
    icon.fill(Qt::white);
    dialog.SetPicture(icon);
    QFile bad(QDir(program.path()).filePath(QStringLiteral("bad.bmp")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a bitmap");
    // The file is closed before the dialog reads it, so its bytes are written out. The suffix is
    // right and only the content is wrong, so the refusal must come from decoding.
    bad.close();
    // Two answers are queued: the file choice and the message that must name the file. The
    // cancelled choice further down queues only one, as no message may follow it.
    ui.AnswerFile(bad.fileName());
    ui.Acknowledge(QStringLiteral("bad.bmp"));
    dialog.actLoadIconExecute();
    EXPECT_EQ(dialog.Picture(), icon);
    ui.CancelFile();
    dialog.actLoadIconExecute();
    EXPECT_EQ(dialog.Picture(), icon);
}

TEST(LcdIconDialog, TheGuideOpensFromTheProgramsFolderOnlyWhenItIsThere)
{
    TScriptedUiServices ui;
    QTemporaryDir program;
    TLcdIconDialog dialog;
    dialog.SetProgramFolder(program.path());
    dialog.show();
    // Beside the current folder, not the program's: nothing opens.
    QTemporaryDir elsewhere;
    // The current folder belongs to the whole process. It is put back right after the click,
    // before any check, so that a failure here cannot leave later tests in a folder that is about
    // to be removed.
    const QString current = QDir::currentPath();
    // The decoy has the same relative path as the real guide, so a lookup relative to the current
    // folder would find it and open it.
    QDir(elsewhere.path()).mkpath(QLatin1String(TLcdIconDialog::IconFolderName));
    QFile other(QDir(elsewhere.path()).filePath(QStringLiteral("LCD Icons/guide_xgl4e_01_lcd_icons.html")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    QDir::setCurrent(elsewhere.path());
    QTest::mouseClick(dialog.lblList, Qt::LeftButton);
    QDir::setCurrent(current);
    EXPECT_TRUE(ui.OpenedUrls().isEmpty());

    // Now the guide exists under the program folder, and the same click opens it: the location is
    // what decides.
    QDir(program.path()).mkpath(QLatin1String(TLcdIconDialog::IconFolderName));
    QFile guide(dialog.GuidePath());
    ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    guide.close();
    QTest::mouseClick(dialog.lblList, Qt::LeftButton);
    ASSERT_EQ(ui.OpenedUrls().size(), 1);
    // The opened address is turned back into a local path before the comparison, so the way it is
    // written as a URL does not matter.
    EXPECT_EQ(QUrl(ui.OpenedUrls()[0]).toLocalFile(), QFileInfo(dialog.GuidePath()).absoluteFilePath());

    // The handlers are called directly, so the result does not depend on where the mouse is.
    // Entering and leaving are checked as a pair, because the highlight colour must also go away
    // again.
    dialog.lblListMouseEnter();
    EXPECT_EQ(dialog.lblList->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(dialog.lblList->styleSheet().contains(QStringLiteral("#a6caf0")));
    dialog.lblListMouseLeave();
    EXPECT_EQ(dialog.lblList->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(dialog.lblList->styleSheet().contains(QStringLiteral("#a6caf0")));
    SaveScreenshot(dialog, "lcd_icon_dialog");
}

} // namespace oled_page_editor_test
