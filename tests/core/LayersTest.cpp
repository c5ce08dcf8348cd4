/*
 * Counts the OnChange calls of a layer list through one run of edits, so each expected count
 * builds on the steps before it. Edits to a layer reach the list's handler through its owner, and
 * an edit that keeps the old value stays silent. Nested updates hold the calls back until the
 * outermost EndUpdate, which makes a single one.
 */
#include "bus/Exception.h"
#include "core/Layers.h"

#include <gtest/gtest.h>

namespace layers_test {
namespace {

namespace {

TEST(Layers, ChangesFireUnlessAnUpdateIsRunning)
{
    TLayers layers;
    int changes = 0;
    layers.OnChange = [&](TLayers *sender) {
        EXPECT_EQ(sender, &layers);
        ++changes;
    };
    TLayer *ground = layers.Add(QStringLiteral("Rez"));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(ground->GetVisible());
    EXPECT_EQ(ground->GetOwner(), &layers);

    ground->SetName(QStringLiteral("Rez"));
    ground->SetVisible(true);
    EXPECT_EQ(changes, 1) << "same values change nothing";
    ground->SetName(QStringLiteral("Rez-de-chaussée"));
    ground->SetVisible(false);
    EXPECT_EQ(changes, 3);

    layers.BeginUpdate();
    layers.BeginUpdate();
    layers.Add(QStringLiteral("Étage"));
    layers.EndUpdate();
    EXPECT_EQ(changes, 3);
    layers.EndUpdate();
    EXPECT_EQ(changes, 4);
    // An unbalanced EndUpdate does not silence the list for good.
    layers.EndUpdate();
    EXPECT_EQ(layers.GetUpdateCount(), 0);
    layers.Remove(ground);
    // Two more than before: the surplus EndUpdate and the Remove together take the count from 4 to
    // 6.
    EXPECT_EQ(changes, 6);
    ASSERT_EQ(layers.GetCount(), 1);
    EXPECT_EQ(layers.GetItem(0)->GetName(), QStringLiteral("Étage"));
    EXPECT_THROW(layers.GetItem(1), Exception);
    layers.Clear();
    EXPECT_EQ(changes, 7);
    EXPECT_EQ(layers.GetCount(), 0);
}

} // namespace

} // namespace
} // namespace layers_test
