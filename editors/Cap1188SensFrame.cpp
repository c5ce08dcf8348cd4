/*
 * Lets the user pick one of three touch presets and sends it to the module. The base part builds
 * the widgets and shows either the controls or the offline note, while the derived part supplies
 * the preset handling through the virtual click handler. The interface pointer must be found when
 * the module is assigned, before loading or applying uses it. On a click the slider position
 * selects a preset, the module encodes it into its image, and the write sequence transfers the
 * image and then decides from the module's sync state whether to restart.
 */
#include "editors/Cap1188SensFrame.h"

#include "app/dialogs/MemoryTransferDialog.h"
#include "app/dialogs/ModalRun.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "core/Brindo.h"
#include "core/CapParameters.h"
#include "core/Module.h"
#include "core/Modules.h"
#include "core/ModuleInterfaces.h"
#include "editors/RestartingModuleDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// SyncState of a module whose transfer went through.
constexpr std::uint8_t SyncFinished = 1;

} // namespace

void RunTouchWriteSequence(QWidget *owner, TModule &module)
{
    {
        // The inner block destroys the transfer dialog before the restart dialog can open.
        TMemoryTransferDialog transfer(owner);
        transfer.Modules().Add(&module);
        transfer.SetMode(tmWrite);
        transfer.SetOnlyWriteChanges(true);
        // Clears the result of an earlier transfer. Otherwise a cancelled dialog could leave the
        // old finished state of 1 in place and the check below would restart the module.
        module.SetSyncState(0);
        ExecModal(transfer);
    }
    // A module restarted on settings it never received would only come up
    // with the old ones, and a silent one keeps the wait window open for
    // the whole fall-back time.
    if (module.GetSyncState() != SyncFinished)
        return;
    ShowRestartingModule(owner, module);
}

// TTouchSensitivityPart

TTouchSensitivityPart::TTouchSensitivityPart(QWidget *parent) : TConfigPart(parent)
{
    auto *layout = new QVBoxLayout(this);
    lblTitle = new QLabel(tr("Sensibilité au toucher"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblExplanation = new QLabel(tr("Réglez la sensibilité des touches du panneau. Une sensibilité plus élevée "
                                   "réagit à un toucher plus léger."),
                                this);
    lblExplanation->setObjectName(QStringLiteral("lblExplanation"));
    lblExplanation->setWordWrap(true);
    trackbarPresets = new QSlider(Qt::Horizontal, this);
    trackbarPresets->setObjectName(QStringLiteral("trackbarPresets"));
    // The range 0 to 2 matches the preset enum, so each slider position is one preset. The page
    // step of 1 keeps a click in the groove from jumping past the middle.
    trackbarPresets->setRange(tsMinimum, tsMaximum);
    trackbarPresets->setPageStep(1);
    trackbarPresets->setTickPosition(QSlider::TicksBelow);
    trackbarPresets->setValue(tsMedium);
    lblMinimum = new QLabel(tr("Minimum"), this);
    lblMedium = new QLabel(tr("Moyen (défaut)"), this);
    lblMedium->setAlignment(Qt::AlignHCenter);
    lblMaximum = new QLabel(tr("Maximum"), this);
    lblMaximum->setAlignment(Qt::AlignRight);
    auto *bar = new QGridLayout;
    bar->addWidget(trackbarPresets, 0, 0, 1, 3);
    bar->addWidget(lblMinimum, 1, 0);
    bar->addWidget(lblMedium, 1, 1);
    bar->addWidget(lblMaximum, 1, 2);
    btnApply = new QPushButton(tr("Appliquer"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    lblOffline = new QLabel(tr("Veuillez connecter avec le bus afin d'adapter la sensibilité"), this);
    lblOffline->setObjectName(QStringLiteral("lblOffline"));
    layout->addWidget(lblTitle);
    layout->addWidget(lblExplanation);
    layout->addLayout(bar);
    layout->addWidget(btnApply, 0, Qt::AlignLeft);
    layout->addWidget(lblOffline);
    layout->addStretch(1);
    // The handler is virtual, so the click reaches the derived part. Exceptions are reported here
    // because they must not travel through Qt's event loop.
    connect(btnApply, &QPushButton::clicked, this, [this] { ReportExceptions([this] { btnApplyClick(); }); });
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
}

void TTouchSensitivityPart::UpdateActions()
{
    // A missing module or a module without a project counts as offline. The two sets of widgets
    // are exact opposites, so one of them is shown at a time.
    TModule *module = TouchModule();
    const bool online = module && module->GetBrindo() && module->GetBrindo()->GetOnline();
    for (QWidget *control : std::initializer_list<QWidget *>{lblTitle, lblExplanation, lblMinimum, lblMedium,
                                                              lblMaximum, trackbarPresets, btnApply})
        control->setVisible(online);
    lblOffline->setVisible(!online);
}

// TCap1188SensFrame

TCap1188SensFrame::TCap1188SensFrame(QWidget *parent) : TTouchSensitivityPart(parent)
{
    setObjectName(QStringLiteral("Cap1188SensFrame"));
}

void TCap1188SensFrame::ModuleAssigned()
{
    m_parameters = dynamic_cast<ICapParameters *>(Module());
    if (!m_parameters)
        throw Exception(QStringLiteral("Module does not support CapParameters"));
}

void TCap1188SensFrame::LoadFromModule()
{
    // Compares by value with the presets. Medium needs no branch because the constructor already
    // put the bar there, but settings that match no preset leave the bar unmoved as well.
    const TCapParameters &current = m_parameters->GetCapParameters();
    if (current == *m_parameters->GetPresetMinimum())
        trackbarPresets->setValue(tsMinimum);
    else if (current == *m_parameters->GetPresetMaximum())
        trackbarPresets->setValue(tsMaximum);
}

void TCap1188SensFrame::btnApplyClick()
{
    switch (trackbarPresets->value()) {
    case tsMinimum:
        m_parameters->SetCapParameters(m_parameters->GetPresetMinimum());
        break;
    case tsMaximum:
        m_parameters->SetCapParameters(m_parameters->GetPresetMaximum());
        break;
    // Covers tsMedium, the one position left in the slider's range.
    default:
        m_parameters->SetCapParameters(m_parameters->GetPresetMedium());
        break;
    }
    // The transfer writes only what changed in the image, so the new parameters must be encoded
    // into it first.
    Module()->SaveToMemory();
    RunTouchWriteSequence(window(), *Module());
}
