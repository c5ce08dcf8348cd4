// The edge-lit panel with display in a project file, with its real model
// class: the page texts, icons, font sizes and bold flags and the palette
// remarks live only in the file; the page pictures come back from the image.

#include "ProjectTesting.h"

#include "models/ModelClasses.h"
#include "models/RLEncoder.h"
#include "models/XEG4D.h"
#include "support/OledStripes.h"

namespace xeg4d_project_test {
namespace {

namespace {

// The project fixture with the real model classes in place of the stand-ins
// (the registration puts the real ones back at the end as well).
class XEG4DProjectTest : public ProjectTest
{
public:
    XEG4DProjectTest() { RegisterModelClasses(); }
};

} // namespace

TEST_F(XEG4DProjectTest, PagesAndRemarksComeBackFromTheFile)
{
    TProject project;
    project.SetFileName(Path(QStringLiteral("panel.tnp")));
    auto *panel = AddModule<TXEG4D>(project, XEG4D, "40,41,42,43,44", 0x4D4D, 6480);
    ASSERT_NE(panel, nullptr);
    TEdgeLitOledPicture &picture = panel->Pages().GetItem(2).Picture();
    picture.Bold = true;
    picture.SetFontSize(10);
    picture.Lines().GetLine(1).TextRight = QStringLiteral("Cuisine");
    picture.Lines().GetLine(1).SetIconLeft(Icon(qRgb(255, 255, 255)));
    picture.SetBitmap(OledStripes(3));
    panel->SetPaletteRemark(12, QStringLiteral("plafond"));
    ASSERT_TRUE(project.SaveToFile());
    EXPECT_TRUE(ReadFile(project.GetFileName()).contains("<Page Num=\"2\" Bold=\"1\" Size=\"10\">"));

    TProject loaded;
    loaded.SetFileName(project.GetFileName());
    ASSERT_TRUE(loaded.LoadFromFile());
    const auto *read = dynamic_cast<const TXEG4D *>(loaded.Modules().FindByAddress(0x40));
    ASSERT_NE(read, nullptr);
    const TEdgeLitOledPicture &back = read->Pages().GetItem(2).Picture();
    EXPECT_TRUE(back.Bold);
    EXPECT_EQ(back.GetFontSize(), 10);
    EXPECT_EQ(back.Lines().GetLine(1).TextRight, QStringLiteral("Cuisine"));
    EXPECT_EQ(back.Lines().GetLine(1).IconLeft.size(), QSize(8, 6));
    EXPECT_TRUE(back.Lines().GetLine(1).IconRight.isNull());
    EXPECT_EQ(back.Lines().GetLine(4).TextLeft, QStringLiteral("Ch. 9"));
    EXPECT_EQ(PackPicture(back.GetBitmap()), PackPicture(OledStripes(3)));
    EXPECT_EQ(read->GetPaletteRemark(12), QStringLiteral("plafond"));
    EXPECT_FALSE(loaded.IsModified());
}

} // namespace
} // namespace xeg4d_project_test
