// The palette tab of the edge-lit editors, through its widgets: the rows
// and columns, the actions' enabled states, the colour picker on an entry,
// in-place name and remark edits, double-clicks by column, and a palette
// file read (a bad one changes nothing).

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "editors/ColorPaletteFile.h"
#include "editors/ColorPaletteFrame.h"
#include "editors/LedColorDialog.h"
#include "models/EdgeLit.h"
#include "support/ScriptedUiServices.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace color_palette_frame_test {

// Drives the palette frame through its real widgets and compares what the tree shows, what the
// panel's entries hold and how often a change is reported. The constructor gives each test its own
// engine, XEG4 panel and shown frame, so edits do not carry over between tests. A test selects or
// clicks a row, starts an action and answers what opens: a dialog or file prompt through answers
// set up beforehand, an in-place editor by typing. A model row and its palette entry share one
// index, while the first column shows that index plus one.
class ColorPaletteFrameTest : public ::testing::Test
{
protected:
    ColorPaletteFrameTest()
    {
        panel = dynamic_cast<TEdgeLit *>(engine.AddModel(XEG4, 0x44));
        // At this width the fixed columns take 35 + 100 + 80 + 213 = 428 pixels and the stretching
        // name column gets the rest.
        frame.resize(700, 700);
        frame.SetEdgeLit(panel);
        // Set after SetEdgeLit, so nothing reported while the frame takes the panel is counted.
        frame.OnColorChanged = [this] { ++changes; };
        frame.show();
        // Cell rectangles, grabs and mouse clicks need a window that is laid out. EXPECT is used
        // because a gtest ASSERT cannot return from a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }

    QAbstractItemModel *Model() const { return frame.vstColors->model(); }
    QString Cell(int row, int column) const { return Model()->index(row, column).data().toString(); }

    // Replaces the selection with one whole row, then refreshes the actions directly, so a test
    // can read their enabled states straight away.
    void SelectRow(int row)
    {
        frame.vstColors->selectionModel()->select(Model()->index(row, 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        frame.UpdateActions();
    }

    // Types Text into the open in-place editor and accepts it.
    void TypeIntoEditor(const QString &text)
    {
        QApplication::processEvents();
        QLineEdit *editor = nullptr;
        // Item editors are children of the viewport. A closed one can linger there hidden until
        // its deferred deletion, so only a visible one counts.
        for (QLineEdit *edit : frame.vstColors->viewport()->findChildren<QLineEdit *>())
            if (edit->isVisible())
                editor = edit;

        // A failure here leaves only this helper; the calling test goes on.
        ASSERT_NE(editor, nullptr) << "no in-place editor";
        // With the old text selected, the first key replaces it instead of adding to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes the text on its next pass.
        QApplication::processEvents();
    }

    // Declared before the frame and so destroyed after it: the panel's engine outlives the frame
    // that shows the panel.
    kit::TKitEngine engine;
    TEdgeLit *panel = nullptr;
    TColorPaletteFrame frame;
    // Counts the OnColorChanged calls since the fixture was built.
    int changes = 0;
};

TEST_F(ColorPaletteFrameTest, ListsEntriesOneToThirtyWithRowZeroFixed)
{
    // Stops the test on a wrong count, since later checks read rows up to 30.
    ASSERT_EQ(Model()->rowCount(), 31);
    EXPECT_EQ(Model()->columnCount(), 5);
    EXPECT_EQ(Model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Couleur"));
    EXPECT_EQ(Model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Luminosité"));
    EXPECT_EQ(Model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Nom"));
    EXPECT_EQ(Model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Commentaire"));
    const QHeaderView *header = frame.vstColors->header();
    EXPECT_EQ(header->sectionSize(0), 35);
    EXPECT_EQ(header->sectionSize(1), 100);
    EXPECT_EQ(header->sectionSize(2), 80);
    EXPECT_EQ(header->sectionSize(4), 213);
    EXPECT_EQ(header->sectionResizeMode(3), QHeaderView::Stretch);

    // Row 0 is listed but disabled; the last row stands for the editable ones.
    EXPECT_FALSE(Model()->flags(Model()->index(0, 3)) & Qt::ItemIsEnabled);
    EXPECT_TRUE(Model()->flags(Model()->index(30, 3)) & Qt::ItemIsEnabled);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(Cell(30, 0), QStringLiteral("31"));
    EXPECT_EQ(Cell(30, 3), QStringLiteral("Yellow 3"));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("100%"));
    EXPECT_EQ(Cell(2, 2), QStringLiteral("25%"));
    EXPECT_EQ(Cell(3, 2), QStringLiteral("10%"));
    EXPECT_EQ(Cell(4, 2), QStringLiteral("1%"));

    // Swatches: the entry's colour, black as a pattern.
    const QImage shot = frame.vstColors->viewport()->grab().toImage();
    // visualRect uses viewport coordinates and the grab is of the viewport, so both share one
    // origin.
    const QRect green = frame.vstColors->visualRect(Model()->index(5, 1));
    EXPECT_EQ(shot.pixel(green.center()), qRgb(0, 255, 0));
    const QRect off = frame.vstColors->visualRect(Model()->index(0, 1));
    const QPoint p = off.center();
    // Two vertically adjacent pixels must differ, which a plain black fill would fail; the next
    // check limits the sampled pixel to pure black or white.
    EXPECT_NE(shot.pixel(p), shot.pixel(p + QPoint(0, 1)));
    EXPECT_TRUE(shot.pixel(p) == qRgb(0, 0, 0) || shot.pixel(p) == qRgb(255, 255, 255));
}

TEST_F(ColorPaletteFrameTest, EditActionsNeedExactlyOneSelectedRow)
{
    EXPECT_FALSE(frame.actEditColor->isEnabled());
    EXPECT_TRUE(frame.actOpen->isEnabled());
    EXPECT_TRUE(frame.actSave->isEnabled());
    SelectRow(4);
    EXPECT_TRUE(frame.actEditColor->isEnabled());
    EXPECT_TRUE(frame.actEditName->isEnabled());
    EXPECT_TRUE(frame.actEditRemark->isEnabled());
    // Select without Clear adds row 6 to row 4, which makes two selected rows and turns the edit
    // actions off again.
    frame.vstColors->selectionModel()->select(Model()->index(6, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    frame.UpdateActions();
    EXPECT_FALSE(frame.actEditColor->isEnabled());
    EXPECT_FALSE(frame.actEditName->isEnabled());
    EXPECT_FALSE(frame.actEditRemark->isEnabled());
}

TEST_F(ColorPaletteFrameTest, ThePickerSetsTheEntryOnOkOnly)
{
    SelectRow(6);
    // The handler is set up before the action is triggered, because the modal dialog holds up
    // trigger() until it closes. Both rounds enter the same values, so only the button explains
    // the different outcome.
    OnNextModal<TLedColorDialog>([](TLedColorDialog &dialog) {
        // The dialog gets the model row, 6, not the "7" shown in the first column.
        EXPECT_EQ(dialog.Index(), 6);
        dialog.sEditHex->setText(QStringLiteral("FF0000"));
        dialog.trackbarBrightness->setValue(50);
        dialog.txtName->setText(QStringLiteral("Rouge vif"));
        dialog.txtRemark->setText(QStringLiteral("salon"));
        dialog.btnCancel->click();
    });
    frame.actEditColor->trigger();
    EXPECT_EQ(panel->ColorPalettes().GetItem(6).Name, QStringLiteral("Green-blue 1"));
    EXPECT_EQ(changes, 0);

    OnNextModal<TLedColorDialog>([](TLedColorDialog &dialog) {
        dialog.sEditHex->setText(QStringLiteral("FF0000"));
        dialog.trackbarBrightness->setValue(50);
        dialog.txtName->setText(QStringLiteral("Rouge vif"));
        dialog.txtRemark->setText(QStringLiteral("salon"));
        dialog.btnOk->click();
    });
    frame.actEditColor->trigger();
    const TColorPalette &entry = panel->ColorPalettes().GetItem(6);
    EXPECT_EQ(entry.Red, 255);
    EXPECT_EQ(entry.Green, 0);
    EXPECT_EQ(entry.Blue, 0);
    // The slider works in percent but the entry has its own scale: 50 is stored as 64, and the
    // list shows it as 50% again.
    EXPECT_EQ(entry.Brightness, 64);
    EXPECT_EQ(entry.Name, QStringLiteral("Rouge vif"));
    EXPECT_EQ(entry.Remark, QStringLiteral("salon"));
    // Colour, brightness, name and remark changed together, yet OK reports a single change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Cell(6, 2), QStringLiteral("50%"));
}

// Both name editors of an entry, in place ("Modifier nom") and in the colour
// picker ("Modifier couleur"), take no more characters than the module keeps
// of a name, so that what is typed is what is stored. The remark, kept in
// the project only, takes any length.
TEST_F(ColorPaletteFrameTest, NameEditorsTakeNoMoreThanTheNameHolds)
{
    // Twenty characters, of which the first sixteen are expected to remain.
    const QString longName = QStringLiteral("Vingt caracteres ici");
    const QString kept = QStringLiteral("Vingt caracteres");
    const struct
    {
        const char *What;
        QAction *TColorPaletteFrame::*Action;
        int Row;
        // Both offsets fit 200 + 20 * Row: row 8 gives 360 and row 5 gives 300.
        int NameAt; // the entry's name in the image
        bool InPicker;
    } cases[] = {
        {"in place", &TColorPaletteFrame::actEditName, 8, 360, false},
        {"in the colour picker", &TColorPaletteFrame::actEditColor, 5, 300, true},
    };
    // The order matters: the picker case comes last and leaves row 5 selected for the remark edit
    // after the loop.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // The counter runs on across the cases, so each one checks for an increase of one.
        const int before = changes;
        // Click the entry, then the action's button; type the long name.
        const QRect cell = frame.vstColors->visualRect(Model()->index(c.Row, TColorPaletteFrame::colName));
        QTest::mouseClick(frame.vstColors->viewport(), Qt::LeftButton, {}, cell.center());
        QWidget *button = frame.tbQuick->widgetForAction(frame.*c.Action);
        // widgetForAction gives null for an action that is not on the toolbar.
        ASSERT_NE(button, nullptr);
        // Stays empty when no editor opens, which sets that failure apart from an editor holding
        // empty text.
        std::optional<QString> held;
        if (c.InPicker) {
            // Capturing by reference works because the handler runs inside the button click below,
            // while these locals are still alive.
            OnNextModal<TLedColorDialog>([&](TLedColorDialog &dialog) {
                dialog.txtName->selectAll();
                QTest::keyClicks(dialog.txtName, longName);
                held = dialog.txtName->text();
                QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
            });
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            QTest::mouseClick(button, Qt::LeftButton);
            // In place, the click returns with the editor open, so the typing comes after it
            // rather than in a handler.
            held = TypeOverItemEditor(*frame.vstColors, longName);
        }
        ASSERT_TRUE(held) << "an editor opens";
        // The shortened name is followed all the way: editor text, palette entry, list cell, then
        // memory image.
        EXPECT_EQ(*held, kept);
        EXPECT_EQ(panel->ColorPalettes().GetItem(c.Row).Name, kept);
        EXPECT_EQ(Cell(c.Row, TColorPaletteFrame::colName), kept);
        EXPECT_EQ(changes, before + 1);
        // Encodes the entries into the image; without it the next check would read the image from
        // before this edit.
        panel->SaveToMemory();
        EXPECT_TRUE(kit::ImageHas(panel->Memory(), {{c.NameAt, "56 69 6E 67 74 20 63 61 72 61 63 74 65 72 65 73"}}));
    }
    // Acts on row 5, still selected from the last case. The remark has 39 characters and must come
    // back whole.
    frame.actEditRemark->trigger();
    TypeIntoEditor(QStringLiteral("une remarque bien plus longue que seize"));
    EXPECT_EQ(panel->ColorPalettes().GetItem(5).Remark, QStringLiteral("une remarque bien plus longue que seize"));
}

TEST_F(ColorPaletteFrameTest, DoubleClickActsByColumn)
{
    // The single click first makes the cell current, as the first press of a person's double-click
    // would.
    auto doubleClick = [&](int row, int column) {
        const QRect cell = frame.vstColors->visualRect(Model()->index(row, column));
        QTest::mouseClick(frame.vstColors->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(frame.vstColors->viewport(), Qt::LeftButton, {}, cell.center());
    };
    for (int column : {1, 2}) {
        // Declared inside the loop, so each column must open the picker exactly once by itself.
        int opened = 0;
        OnNextModal<TLedColorDialog>([&opened](TLedColorDialog &dialog) {
            ++opened;
            dialog.btnCancel->click();
        });
        doubleClick(3, column);
        // Runs the event loop, so a picker opened late or a second time would still be seen.
        QTest::qWait(50);
        EXPECT_EQ(opened, 1) << column;
    }
    doubleClick(3, 3);
    EXPECT_EQ(frame.vstColors->currentIndex().column(), 3);
    TypeIntoEditor(QStringLiteral("Nouveau"));
    EXPECT_EQ(panel->ColorPalettes().GetItem(3).Name, QStringLiteral("Nouveau"));
    doubleClick(3, 4);
    EXPECT_EQ(frame.vstColors->currentIndex().column(), 4);
    TypeIntoEditor(QStringLiteral("Note"));
    EXPECT_EQ(panel->ColorPalettes().GetItem(3).Remark, QStringLiteral("Note"));
}

TEST_F(ColorPaletteFrameTest, OpeningAPaletteFileSetsTheListWithoutAChangeEvent)
{
    QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("good.tcc"));
    const QString bad = folder.filePath(QStringLiteral("bad.tcc"));
    {
        // The inner scope closes the file, so its content is on disk before the frame reads it.
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A data row starts with the entry index and ends with the name and the remark.
        file.write("[Info]\r\nVersion=1\r\n[Data]\r\n12;1;2;3;4;Douze;note\r\n31;255;0;0;20;Rouge;x\r\n");
    }
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Info]\r\nVersion=1\r\n[Data]\r\n14;1;2;3;4;Quatorze;\r\n15;1;2;3;x;Q;\r\n");
    }
    {
        TScriptedUiServices ui;
        ui.AnswerFile(bad).Acknowledge(QStringLiteral("ligne 5"));
        frame.actOpen->trigger();
    }
    EXPECT_EQ(panel->ColorPalettes().GetItem(14).Name, QStringLiteral("Blue-green 4"));
    {
        TScriptedUiServices ui;
        ui.AnswerFile(good);
        frame.actOpen->trigger();
    }
    EXPECT_EQ(Cell(12, 3), QStringLiteral("Douze"));
    EXPECT_EQ(Cell(12, 4), QStringLiteral("note"));
    // Entry 31 lies past the last row, 30, so it is read from the palette and not from a cell.
    EXPECT_EQ(panel->ColorPalettes().GetItem(31).Name, QStringLiteral("Rouge"));
    EXPECT_EQ(changes, 0);
}

TEST_F(ColorPaletteFrameTest, Screenshot)
{
    SaveScreenshot(frame, "color_palette_frame");
}

} // namespace color_palette_frame_test
