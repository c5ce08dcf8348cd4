// The gateway editor (master clock, and the time zone and daylight saving
// from build 6472 on) and the relay-with-input editor: what each control
// loads and the bytes the module holds after closing.

#include "app/DialogTesting.h"
#include "ModelKit.h"

#include "editors/ConfigFormXGW2.h"
#include "editors/ConfigFormXRL1D.h"
#include "models/Gateways.h"
#include "models/Relay.h"
#include "models/XRL_V2.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporarySettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace gateway_and_relay_editors_test {

// Checks that the gateway and relay editors carry values from model to controls on opening and
// back to the model on closing. Each test adds a module to the kit engine, sets its fields, opens
// the real form on it, changes controls, closes with mrOk and then reads the model again, in
// several tests the memory image too. The fixture's constructor starts the settings store, so it
// runs before any form exists. Model values have to be set before Open, since the tests expect the
// controls to show them as soon as it returns.
class GatewayAndRelayEditorsTest : public ::testing::Test
{
protected:
    GatewayAndRelayEditorsTest() { store.Start(); }

    // The form gets no parent widget, so the returned pointer is its sole owner. As a local of the
    // test it is destroyed before the fixture's engine.
    template <typename Form>
    std::unique_ptr<Form> Open(TModule *module)
    {
        auto form = std::make_unique<Form>(nullptr, module);
        // An EXPECT, because a fatal ASSERT returns without a value and won't compile in a
        // function that returns one.
        EXPECT_TRUE(form->FormCreate());
        form->show();
        return form;
    }

    // Members are destroyed in reverse order: the engine goes first, while the scripted services
    // and the settings store still exist.
    TTemporarySettings store;
    TScriptedUiServices ui;
    kit::TKitEngine engine;
};

TEST_F(GatewayAndRelayEditorsTest, GatewayBeforeTimeZonesKeepsTheirValues)
{
    auto *gateway = dynamic_cast<TXGW2Base *>(engine.AddModel(XGW2, 0x30, 6471));
    ASSERT_TRUE(gateway);
    // The numbers all differ, so a field loaded from or saved to the wrong place would show.
    gateway->TimeZoneHours = -3;
    gateway->TimeZoneMinutes = 45;
    gateway->DSTOffsetHours = 2;
    gateway->DSTOffsetMinutes = 15;
    gateway->UseDST = false;
    gateway->MasterClockHour = 4;
    gateway->MasterClockMinute = 20;
    auto form = Open<TConfigFormXGW2>(gateway);
    // The list type is spelled out because spin boxes and a check box have no common pointer type
    // to deduce.
    for (QWidget *w : std::initializer_list<QWidget *>{form->txtTimezoneHour, form->txtTimezoneMinute,
                                                        form->txtDSTOffsetHour, form->txtDSTOffsetMinute, form->chkUseDST})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(form->txtHour->value(), 4);
    EXPECT_EQ(form->txtMinute->value(), 20);
    EXPECT_EQ(form->imgTimezoneHint->toolTip(), QStringLiteral("Le décalage du UTC sans prendre en compte l'heure d'été"));
    EXPECT_EQ(form->imgDSTHint->toolTip(), QStringLiteral("Le décalage de l'heure d'été de votre fuseau d'horaire"));
    // Disabling a widget stops the user, not setValue or setChecked. The controls now disagree
    // with the model, so the old values after closing show that the editor doesn't store them for
    // this build.
    form->txtTimezoneHour->setValue(7);
    form->chkUseDST->setChecked(true);
    SaveScreenshot(*form, "xgw2_6471");
    ASSERT_TRUE(form->CloseWith(mrOk));
    EXPECT_EQ(gateway->TimeZoneHours, -3);
    EXPECT_EQ(gateway->TimeZoneMinutes, 45);
    EXPECT_EQ(gateway->DSTOffsetHours, 2);
    EXPECT_EQ(gateway->DSTOffsetMinutes, 15);
    EXPECT_FALSE(gateway->UseDST);
}

TEST_F(GatewayAndRelayEditorsTest, GatewayTimeZoneIsASignedByte)
{
    auto *gateway = dynamic_cast<TXGW2Base *>(engine.AddModel(XGW2, 0x30, 6472));
    ASSERT_TRUE(gateway);
    gateway->TimeZoneHours = 1;
    gateway->UseDST = false;
    auto form = Open<TConfigFormXGW2>(gateway);
    EXPECT_TRUE(form->txtTimezoneHour->isEnabled());
    EXPECT_FALSE(form->txtDSTOffsetHour->isEnabled()) << "daylight saving off";
    // click() acts as a user's press and also emits clicked, which setChecked would not.
    form->chkUseDST->click();
    EXPECT_TRUE(form->txtDSTOffsetHour->isEnabled());
    EXPECT_TRUE(form->txtDSTOffsetMinute->isEnabled());
    form->chkUseDST->click();
    EXPECT_FALSE(form->txtDSTOffsetMinute->isEnabled());
    form->txtTimezoneHour->setValue(-5);
    form->txtTimezoneMinute->setValue(30);
    form->txtModuleName->setText(QStringLiteral("Passerelle"));
    SaveScreenshot(*form, "xgw2_6472");
    ASSERT_TRUE(form->CloseWith(mrOk));
    EXPECT_EQ(gateway->TimeZoneHours, -5);
    EXPECT_EQ(gateway->GetCaption(), QStringLiteral("Passerelle"));
    // Hours then minutes, one byte each: -5 is stored as 256 - 5 = 251 = FB, and 30 is 1E.
    EXPECT_TRUE(kit::ImageHas(gateway->Memory(), {{66, "FB 1E"}}));
}

// The module name field takes no more characters than the gateway keeps of
// its name, so that what is typed is what is stored; a gateway without an
// image keeps its name in the project only, and whole.
TEST_F(GatewayAndRelayEditorsTest, GatewayNameFieldTakesNoMoreThanTheNameHolds)
{
    // Must be longer than GatewayCaptionSize, or the cut would not show.
    const QString longName =
        QStringLiteral("Passerelle du tableau electrique principal au sous-sol, cote garage nord");
    const struct
    {
        int Build;
        // Both gateways live in the same engine, so each has an address of its own.
        std::uint8_t Address;
        int Kept; // -1: the whole name
    } cases[] = {
        {TXGW2Base::FirstBuildWithImage, 0x30, TXGW2Base::GatewayCaptionSize},
        {TXGW2Base::FirstBuildWithImage - 1, 0x31, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Build);
        auto *gateway = dynamic_cast<TXGW2Base *>(engine.AddModel(XGW2, c.Address, c.Build));
        ASSERT_TRUE(gateway);
        auto form = Open<TConfigFormXGW2>(gateway);
        // The mouse and key events below are sent to a window that is already on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QTest::mouseClick(form->txtModuleName, Qt::LeftButton);
        // Selects the name already in the field, so the typing replaces it instead of adding to
        // it.
        QTest::keyClick(form->txtModuleName, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form->txtModuleName, longName);
        const QString held = form->txtModuleName->text();
        // left() with a negative count returns the whole string, so -1 needs no separate case.
        EXPECT_EQ(held, longName.left(c.Kept));
        ASSERT_TRUE(form->CloseWith(mrOk));
        EXPECT_EQ(gateway->GetCaption(), held);
        if (c.Kept >= 0) {
            EXPECT_EQ(gateway->Memory().ReadString(0, TXGW2Base::GatewayCaptionSize), held) << "the image's name";
        }
    }
}

TEST_F(GatewayAndRelayEditorsTest, GatewayMasterClockOffKeepsTheTime)
{
    auto *gateway = dynamic_cast<TXGW2Base *>(engine.AddModel(XGW2, 0x30, 6472));
    ASSERT_TRUE(gateway);
    gateway->MasterClockEnabled = true;
    auto form = Open<TConfigFormXGW2>(gateway);
    EXPECT_TRUE(form->txtHour->isEnabled());
    form->chkMasterClockEnabled->click();
    for (QWidget *w : std::initializer_list<QWidget *>{form->lblUpdateTime, form->txtHour, form->lblHour,
                                                        form->txtMinute, form->lblMinute})
        EXPECT_FALSE(w->isEnabled());
    // Unlike the time zone fields of an older build, these disabled fields are still stored on
    // closing.
    form->txtHour->setValue(22);
    form->txtMinute->setValue(5);
    ASSERT_TRUE(form->CloseWith(mrOk));
    EXPECT_FALSE(gateway->MasterClockEnabled);
    EXPECT_EQ(gateway->MasterClockHour, 22);
    EXPECT_EQ(gateway->MasterClockMinute, 5);
    // 22 is 16 in hexadecimal, followed by the minute, 05.
    EXPECT_TRUE(kit::ImageHas(gateway->Memory(), {{64, "16 05"}}));

    // A second form has to load from the gateway, so it shows that the hour survives with the
    // clock off.
    auto again = Open<TConfigFormXGW2>(gateway);
    EXPECT_FALSE(again->txtHour->isEnabled()) << "the clock is off";
    EXPECT_EQ(again->txtHour->value(), 22);
    ASSERT_TRUE(again->CloseWith(mrOk));
}

TEST_F(GatewayAndRelayEditorsTest, RelayInputResponseDelayAndName)
{
    auto *relay = dynamic_cast<TXRL1D *>(engine.AddModel(XRL1D, 0x30));
    ASSERT_TRUE(relay);
    // The stored value doubles as the list index: 4 selects the last of the five entries, the
    // disabled one.
    relay->Input().SetResponseTime(4);
    relay->SetModuleLongPressedDelay(0);
    relay->Input().SetCaption(QStringLiteral("Sonnette"));
    // Taken before the edit, to compare with the caption once the field has been emptied.
    const QString defaultCaption = relay->Input().GetDefaultCaption();
    auto form = Open<TConfigFormXRL1D>(relay);
    EXPECT_EQ(form->txtButton->maxLength(), 16) << "the input's name holds 16 characters";
    EXPECT_EQ(form->txtButton->text(), QStringLiteral("Sonnette"));
    ASSERT_EQ(form->cbResponseTime->count(), 5);
    EXPECT_EQ(form->cbResponseTime->itemText(4), QStringLiteral("Désactivé"));
    EXPECT_EQ(form->cbResponseTime->currentIndex(), 4);
    EXPECT_EQ(form->cbLongPressedDelay->currentIndex(), 0);
    EXPECT_EQ(form->cbLongPressedDelay->toolTip(),
              QStringLiteral("Temps durant lequel il faut appuyer sur un bouton pour qu'une 'pression longue' sera "
                             "activée."));
    form->cbLongPressedDelay->setCurrentIndex(1);
    // An empty field does not leave the input nameless: after closing, GetCaption gives the
    // default caption.
    form->txtButton->clear();
    SaveScreenshot(*form, "xrl1d");
    ASSERT_TRUE(form->CloseWith(mrOk));
    EXPECT_EQ(relay->Input().GetResponseTime(), 4);
    EXPECT_EQ(relay->GetModuleLongPressedDelay(), 1);
    EXPECT_EQ(relay->Input().GetCaption(), defaultCaption);
    EXPECT_TRUE(kit::ImageHas(relay->Memory(), {{750, "FF 80"}}));
}

} // namespace gateway_and_relay_editors_test
