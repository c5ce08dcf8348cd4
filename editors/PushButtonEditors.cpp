/*
 * Assembles four tabbed configuration windows from reusable parts: each constructor makes a tab
 * control in the form's client area, puts the parts on its sheets and hands them to the form
 * through Own. Where button modes and NO/NF both exist, WireParts links them to the response
 * times. Only the LED connection type is read and written here, through ILedConnectionType, which
 * a dynamic_cast looks up on the module. Loading ends with a snapshot of the two radio choices,
 * and saving compares against it, so LoadFromModule has to run before SaveToModule.
 */
#include "editors/PushButtonEditors.h"

#include "app/dialogs/ControlUtils.h"
#include "bus/InstallationSettings.h"
#include "core/ModuleInterfaces.h"
#include "editors/BacklightFrame.h"
#include "editors/ButtonModeFrame.h"
#include "editors/ConfigTabs.h"
#include "editors/InvertedFrame.h"
#include "editors/LedFeedbackFrame.h"
#include "editors/ProgramsHeadForm.h"
#include "editors/PushButtonConfigForm.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// LED connection types.
enum TLedConnection { lcCommonAnode, lcCommonCathode, lcOutputs };

// The client's own layout has to be passed in, since the tab control is both a child of the client
// and an item of that layout.
QTabWidget *NewPageControl(TConfigForm &form, QWidget *client, QVBoxLayout *layout, const char *name)
{
    auto *pages = form.Own(new QTabWidget(client));
    pages->setObjectName(QLatin1String(name));
    layout->addWidget(pages);
    return pages;
}

// A changed response time rebuilds the NO/NF list (an input just switched
// off is greyed there); a changed button mode reloads the response times
// (their locks and lists follow the modes).
void WireParts(TPushButtonConfigForm *buttons, TButtonModeFrame *modes, TInvertedFrame *inverted)
{
    // Each lambda holds a bare pointer to the other part, so neither part may go away while the
    // other can still report a change. OnChange of the push-button part holds a single handler:
    // assigning another one later would cut this link.
    buttons->OnChange = [inverted] { inverted->RebuildList(); };
    modes->OnChange = [buttons] { buttons->LoadResponseTimes(); };
}

} // namespace

// PushButtons->OnChange stays empty here: this window has no NO/NF list to rebuild.
TConfigFormXBT::TConfigFormXBT(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    pageControl = NewPageControl(*this, Client(), ClientLayout(), "pageControl");
    QWidget *general = NewTabSheet(pageControl, tr("&Général"));
    PushButtons = Own(new TPushButtonConfigForm(general));
}

TConfigFormXDI::TConfigFormXDI(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    pageControl = NewPageControl(*this, Client(), ClientLayout(), "pageControl");
    PushButtons = Own(new TPushButtonConfigForm(NewTabSheet(pageControl, tr("Général"))));
    ButtonModes = Own(new TButtonModeFrame(NewTabSheet(pageControl, tr("Fonctionnement des boutons"))));
    Inverted = Own(new TInvertedFrame(NewTabSheet(pageControl, tr("NO/NF"))));
    // This one gets the tab control itself and the module, not a sheet made by NewTabSheet.
    new TProgramsHeadForm(pageControl, module);
    // Has to follow the creation of all three parts: the lambdas copy the pointers as they are
    // now, so an earlier call would capture null.
    WireParts(PushButtons, ButtonModes, Inverted);
}

TConfigFormXBT_V2::TConfigFormXBT_V2(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    pctrlConfiguration = NewPageControl(*this, Client(), ClientLayout(), "pctrlConfiguration");
    resize(820, 520); // room for the six tabs
    PushButtons = Own(new TPushButtonConfigForm(NewTabSheet(pctrlConfiguration, tr("Général"))));
    ButtonModes = Own(new TButtonModeFrame(NewTabSheet(pctrlConfiguration, tr("Fonctionnement des boutons"))));
    LedFeedback = Own(new TLedFeedbackFrame(NewTabSheet(pctrlConfiguration, tr("Fonctionnement de la rétroaction"))));
    Backlight = Own(new TBacklightFrame(NewTabSheet(pctrlConfiguration, tr("Rétroéclairage"))));
    Inverted = Own(new TInvertedFrame(NewTabSheet(pctrlConfiguration, tr("NO/NF"))));

    tsAdvanced = NewTabSheet(pctrlConfiguration, tr("Avancé"));
    tsAdvanced->setObjectName(QStringLiteral("tsAdvanced"));
    // The cast is unchecked and relies on NewTabSheet giving its sheets a QVBoxLayout.
    auto *advanced = static_cast<QVBoxLayout *>(tsAdvanced->layout());
    advanced->setContentsMargins(9, 9, 9, 9);
    advanced->addWidget(new QLabel(tr("Utiliser XBT4 comme"), tsAdvanced));
    radioLedAsInput = new QRadioButton(tr("module d'entrée (défaut)"), tsAdvanced);
    radioLedAsInput->setObjectName(QStringLiteral("radioLedAsInput"));
    // Checked before the toggled signal is connected, so the handler does not run during
    // construction. LoadFromModule counts on this default and on the common anode one below.
    radioLedAsInput->setChecked(true);
    radioLedAsOutput = new QRadioButton(tr("module de sortie"), tsAdvanced);
    radioLedAsOutput->setObjectName(QStringLiteral("radioLedAsOutput"));
    advanced->addWidget(radioLedAsInput);
    advanced->addWidget(radioLedAsOutput);
    grpLedConfig = new QGroupBox(tr("Configuration du type de LED"), tsAdvanced);
    grpLedConfig->setObjectName(QStringLiteral("grpLedConfig"));
    auto *group = new QVBoxLayout(grpLedConfig);
    group->addWidget(new QLabel(tr("Ici, vous pouvez ajuster la configuration du driver de LED.") + QLatin1Char('\n') +
                                    tr("Si les voyants ne s'allument pas, essayez de modifier la valeur."),
                                grpLedConfig));
    radioCommonAnode = new QRadioButton(tr("Anode commune (défaut)"), grpLedConfig);
    radioCommonAnode->setObjectName(QStringLiteral("radioCommonAnode"));
    radioCommonAnode->setChecked(true);
    radioCommonCathode = new QRadioButton(tr("Cathode commune"), grpLedConfig);
    radioCommonCathode->setObjectName(QStringLiteral("radioCommonCathode"));
    group->addWidget(radioCommonAnode);
    group->addWidget(radioCommonCathode);
    advanced->addWidget(grpLedConfig);
    lblInfoOutput = new QLabel(InfoOutputText(InstallationSettings().ProductPageUrl), tsAdvanced);
    lblInfoOutput->setObjectName(QStringLiteral("lblInfoOutput"));
    lblInfoOutput->setWordWrap(true);
    advanced->addWidget(lblInfoOutput);
    advanced->addStretch();
    // The two radio pairs are separate groups: the group box holds its own.
    connect(radioLedAsInput, &QRadioButton::toggled, this, [this] { radioLedAsInputValueChanged(); });

    new TProgramsHeadForm(pctrlConfiguration, module);
    WireParts(PushButtons, ButtonModes, Inverted);
    // The tab is hidden, not left out: tsAdvanced and its radio buttons exist for modules without
    // a connection type too, so their pointers are valid either way.
    if (!dynamic_cast<ILedConnectionType *>(module))
        pctrlConfiguration->setTabVisible(pctrlConfiguration->indexOf(tsAdvanced), false);
}

QString TConfigFormXBT_V2::InfoOutputText(const QString &productPage)
{
    QString text = tr("* Utilisez cette option uniquement si vous souhaitez utiliser les sorties à collecteur ouvert "
                      "XBT4 pour contrôler un périphérique d'E / S.") +
                   QStringLiteral("\n\n") +
                   tr("Cela rendra les 4 sorties LED disponibles dans le volet de navigation comme canaux de sorties") +
                   QLatin1Char('\n') +
                   tr("(courant de sortie de 10 mA au maximum, tension du périphérique connecté de 15 V DC au "
                      "maximum)");
    // The page is put in after translation, so a translated sentence has to keep its %1.
    if (!productPage.isEmpty())
        text += QLatin1Char('\n') + tr("Plus d'informations sur la page du produit: %1").arg(productPage);
    return text;
}

// One connection covers both directions: the two buttons exclude each other, so choosing the
// output unchecks radioLedAsInput, which toggles it as well. The LED type can be edited only while
// the module serves as input.
void TConfigFormXBT_V2::radioLedAsInputValueChanged()
{
    SetControlTreeEnabled(grpLedConfig, radioLedAsInput->isChecked());
}

void TConfigFormXBT_V2::LoadFromModule()
{
    auto *connection = dynamic_cast<ILedConnectionType *>(Module());
    if (!connection)
        return;
    const int value = connection->GetLedConnectionType();
    // Common anode (0) has no branch, because the constructor already checked it. With lcOutputs
    // (2) the lower pair also stays on anode; if the user then goes back to input without touching
    // that pair, saving writes 0.
    if (value == lcOutputs)
        radioLedAsOutput->setChecked(true);
    else if (value == lcCommonCathode)
        radioCommonCathode->setChecked(true);
    // Taken from the buttons, not from the value, and only after they are set. An unknown value
    // such as 7 leaves input and anode checked, so both flags are false and an untouched form
    // writes nothing.
    m_loadedAsOutput = radioLedAsOutput->isChecked();
    m_loadedCathode = radioCommonCathode->isChecked();
    // Needed because toggled fires only on a change: when the module is an input, radioLedAsInput
    // was already checked and no signal came.
    radioLedAsInputValueChanged();
}

void TConfigFormXBT_V2::SaveToModule()
{
    auto *connection = dynamic_cast<ILedConnectionType *>(Module());
    if (!connection)
        return;
    // Two flags are enough to detect a change, as each pair is exclusive and the other button
    // follows from the one compared.
    if (radioLedAsOutput->isChecked() == m_loadedAsOutput && radioCommonCathode->isChecked() == m_loadedCathode)
        return;
    // One stored value carries both choices, so the output wins over the LED type. A module loaded
    // as common cathode (1) and switched to output is saved as 2, and the cathode choice is not
    // kept.
    if (radioLedAsOutput->isChecked())
        connection->SetLedConnectionType(lcOutputs);
    else if (radioCommonAnode->isChecked())
        connection->SetLedConnectionType(lcCommonAnode);
    else
        connection->SetLedConnectionType(lcCommonCathode);
}

// With the NO/NF part alone there is nothing to wire.
TConfigFormXRL_V2::TConfigFormXRL_V2(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    pageControl = NewPageControl(*this, Client(), ClientLayout(), "pageControl");
    Inverted = Own(new TInvertedFrame(NewTabSheet(pageControl, tr("&Général"))));
}
