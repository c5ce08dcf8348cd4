/*
 * Offers the groups in a combo box and gives back the index of the chosen one. The list is filled
 * once, in the constructor, so the index is valid for the caller only while the groups keep their
 * order.
 */
#include "app/dialogs/LayerAssignmentForm.h"

#include "app/dialogs/DialogParts.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "core/Layers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TLayerAssignmentForm::TLayerAssignmentForm(const TLayers &layers, QWidget *owner) : QDialog(owner)
{
    setWindowTitle(tr("Sélection de groupe"));
    setWindowFlags(CloseBoxOnlyFlags);
    cbLayer = new QComboBox;
    cbLayer->setObjectName(QStringLiteral("cbLayer"));
    cbLayer->setEditable(false);
    // Entries are added in group order without gaps, which lets GetLayer() return the combo box
    // index as the group index.
    for (int i = 0; i < layers.GetCount(); ++i) {
        const TLayer *layer = layers.GetItem(i);
        cbLayer->addItem(QStringLiteral("%1: %2").arg(i).arg(layer->GetName()),
                         QVariant::fromValue(static_cast<const void *>(layer)));
    }
    // With no groups nothing is chosen, and OK is then refused.
    cbLayer->setCurrentIndex(cbLayer->count() > 0 ? 0 : -1);
    btnOK = NewResultButton(this, tr("&OK"), Accepted, true);
    btnCancel = NewResultButton(this, tr("&Annuler"), Rejected);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cbLayer);
    layout->addLayout(NewButtonRow({btnOK, btnCancel}));
    setMinimumWidth(280);
}

int TLayerAssignmentForm::GetLayer() const
{
    return cbLayer->currentIndex();
}

void TLayerAssignmentForm::SetLayer(int value)
{
    cbLayer->setCurrentIndex(value >= 0 && value < cbLayer->count() ? value : -1);
}

void TLayerAssignmentForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    cbLayer->setFocus();
}

// Both buttons end in done(), so the check is made here; without a group, OK shows the message and
// the dialog stays open, while Cancel passes.
void TLayerAssignmentForm::done(int result)
{
    if (result == QDialog::Accepted && GetLayer() < 0) {
        ReportExceptions([] { ShowErrorMessage(tr("Veuillez sélectionner un groupe")); });
        return;
    }
    QDialog::done(result);
}
