/*
 * Moves three settings between an XRL1D module and a one-tab form. The constructor builds the
 * controls and fills both combo boxes, whose item index is the stored code; LoadFromModule selects
 * by that code and SaveToModule writes the index back. All access to the module passes through
 * Relay().
 */
#include "editors/ConfigFormXRL1D.h"

#include "app/project/ChannelTexts.h"
#include "editors/ConfigTabs.h"
#include "editors/ShownValues.h"
#include "models/Relay.h"
#include "models/XRL_V2.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>


TConfigFormXRL1D::TConfigFormXRL1D(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    setObjectName(QStringLiteral("ConfigFormXRL1D"));
    pageControl = Own(new QTabWidget(Client()));
    pageControl->setObjectName(QStringLiteral("pageControl"));
    ClientLayout()->addWidget(pageControl);
    QWidget *sheet = NewTabSheet(pageControl, tr("Bouton"));

    // The widgets start without a parent; they get the sheet as owner once their layouts are added
    // to its layout below.
    txtButton = new QLineEdit(tr("Bouton-poussoir"));
    txtButton->setObjectName(QStringLiteral("txtButton"));
    cbResponseTime = new QComboBox;
    cbResponseTime->setObjectName(QStringLiteral("cbResponseTime"));
    cbLongPressedDelay = new QComboBox;
    cbLongPressedDelay->setObjectName(QStringLiteral("cbLongPressedDelay"));
    // The position is the stored delay code, 0 or 1, so new entries belong at the end.
    cbLongPressedDelay->addItems({tr("1s"), tr("2s")});
    cbLongPressedDelay->setToolTip(
        tr("Temps durant lequel il faut appuyer sur un bouton pour qu'une 'pression longue' sera activée."));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Temps de réaction")), 0, 2);
    grid->addWidget(new QLabel(tr("Bouton 1")), 1, 0);
    grid->addWidget(txtButton, 1, 1);
    grid->addWidget(cbResponseTime, 1, 2);
    grid->setColumnStretch(1, 1);
    auto *delayRow = new QHBoxLayout;
    auto *delayLabel = new QLabel(tr("Délai pression longue:"));
    delayLabel->setBuddy(cbLongPressedDelay);
    delayRow->addWidget(delayLabel);
    delayRow->addWidget(cbLongPressedDelay);
    delayRow->addStretch();
    auto *layout = static_cast<QVBoxLayout *>(sheet->layout());
    layout->setContentsMargins(9, 9, 9, 9);
    layout->addLayout(grid);
    layout->addSpacing(12);
    layout->addLayout(delayRow);
    layout->addStretch();

    QStringList items;
    // Uses Relay() during construction, which works because the base class has already received
    // the module.
    FillResponseTimeItems(&Relay().Input(), items, true);
    cbResponseTime->addItems(items);
    resize(460, 240);
}

// Throws std::bad_cast if the form was opened on another kind of module.
TXRL1D &TConfigFormXRL1D::Relay() const
{
    return dynamic_cast<TXRL1D &>(*Module());
}

void TConfigFormXRL1D::LoadFromModule()
{
    TXRL1D &relay = Relay();
    SizeNameEdit(txtButton, relay.Input());
    txtButton->setText(relay.Input().GetCaption());
    // No range check is needed: QComboBox answers an index past its list with no selection, -1,
    // which SaveToModule then skips.
    cbResponseTime->setCurrentIndex(relay.Input().GetResponseTime());
    cbLongPressedDelay->setCurrentIndex(relay.GetModuleLongPressedDelay());
}

// The name is written even when unchanged. A combo box without a selection leaves its setting
// alone, as the cast would turn -1 into 255.
void TConfigFormXRL1D::SaveToModule()
{
    TXRL1D &relay = Relay();
    relay.Input().SetCaption(txtButton->text());
    if (cbResponseTime->currentIndex() >= 0)
        relay.Input().SetResponseTime(static_cast<std::uint8_t>(cbResponseTime->currentIndex()));
    if (cbLongPressedDelay->currentIndex() >= 0)
        relay.SetModuleLongPressedDelay(static_cast<std::uint8_t>(cbLongPressedDelay->currentIndex()));
}
