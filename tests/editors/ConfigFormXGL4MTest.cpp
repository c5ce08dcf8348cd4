// The editor of the glass panel with motion detector: the twilight levels
// by the output's direction, the level check on closing and the label swap.

#include "ConfigFormTesting.h"

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "core/PirParams.h"
#include "models/XGL4M.h"
#include "panel-editors/ConfigFormXGL4M.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace config_form_xgl4m_test {

TEST(ConfigFormXGL4M, TwilightLevelsAreCheckedAndStoredByTheOutputsDirection)
{
    TTemporarySettings store;
    store.Start();
    TScriptedUiServices ui;
    kit::TKitEngine engine;
    for (TModuleType type : {XGL4M, XGL4M_2}) {
        SCOPED_TRACE(type == XGL4M ? "XGL4M" : "XGL4M_2");
        auto *panel = dynamic_cast<TXGL4M *>(engine.AddModel(type, type == XGL4M ? 0x44 : 0x48, 0x0102));
        ASSERT_TRUE(panel);
        panel->LightOutput = false;
        TConfigFormXGL4M form(nullptr, panel);
        ASSERT_TRUE(form.FormCreate());
        form.show();
        EXPECT_EQ(form.lblDarkLightValue1->text(), QStringLiteral("la valeur est supérieure à"));
        EXPECT_EQ(form.lblDarkLightValue2->text(), QStringLiteral("la valeur est inférieure à"));
        form.txtDarkLightValue1->setValue(400);
        form.txtDarkLightValue2->setValue(600);
        form.pctrlConfiguration->setCurrentIndex(0);
        ui.Acknowledge(QStringLiteral("Le niveau d'activation doit être supérieur au niveau de désactivation"));
        EXPECT_FALSE(form.CloseWith(mrOk));
        EXPECT_EQ(form.pctrlConfiguration->currentWidget(), form.tsPir);
        EXPECT_EQ(form.pctrlPir->currentWidget(), form.tsDarkLight);
        SaveScreenshot(form, type == XGL4M ? "xgl4m_twilight" : "xgl4m2_twilight");

        // High light swaps the labels, not the values.
        form.chkLightOutput->setChecked(true);
        EXPECT_EQ(form.lblDarkLightValue1->text(), QStringLiteral("la valeur est inférieure à"));
        EXPECT_EQ(form.txtDarkLightValue1->value(), 400);
        form.txtDarkLightValue1->setValue(600);
        form.txtDarkLightValue2->setValue(400);
        ui.Acknowledge(QStringLiteral("Le niveau de désactivation doit être supérieur au niveau d'activation"));
        EXPECT_FALSE(form.CloseWith(mrOk));

        form.chkDarkOutput->setChecked(true);
        ASSERT_TRUE(form.CloseWith(mrOk));
        TPirParams &twilight = panel->GetPirParams(0);
        EXPECT_EQ(twilight.GetParamSet(true).Value, 600);
        EXPECT_EQ(twilight.GetParamSet(false).Value, 400);
        EXPECT_FALSE(panel->LightOutput);
    }
}

} // namespace config_form_xgl4m_test
