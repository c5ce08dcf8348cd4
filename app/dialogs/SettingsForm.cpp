/*
 * Shows the application settings on two tabs and writes changes back as they are made. The
 * constructor builds the controls, fills them from m_settings and connects them last, so filling
 * them stores nothing. From then on the two backup controls and the firmware switch call their
 * setters directly. The backup line is enabled or greyed from the stored setting, not from the
 * check box.
 */
#include "app/dialogs/SettingsForm.h"

#include "app/dialogs/ControlUtils.h"
#include "app/services/Settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <limits>

// The settings are held by reference and used by the signal handlers, so they must outlive the
// form.
TSettingsForm::TSettingsForm(QWidget *owner, TApplicationSettings &settings)
    : QDialog(owner, FixedDialogFlags),
      m_settings(settings)
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(tr("Réglages"));

    pageControl = new QTabWidget(this);
    pageControl->setObjectName(QStringLiteral("pageControl"));

    // The pages are created without a parent; addTab hands them to the tab widget, which then owns
    // them.
    tabGeneral = new QWidget;
    tabGeneral->setObjectName(QStringLiteral("tabGeneral"));
    chkAutoBackup = new QCheckBox(tabGeneral);
    chkAutoBackup->setObjectName(QStringLiteral("chkAutoBackup"));
    // A check box does not wrap its text: a label next to it does.
    auto *autoBackupText = new QLabel(
        tr("Lors de l'enregistrement d'un projet, enregistrer automatiquement une copie en back-up"), tabGeneral);
    autoBackupText->setWordWrap(true);
    autoBackupText->setBuddy(chkAutoBackup);
    lblBackupKeep = new QLabel(tr("garder"), tabGeneral);
    lblBackupKeep->setObjectName(QStringLiteral("lblBackupKeep"));
    txtRevisionNum = new QSpinBox(tabGeneral);
    txtRevisionNum->setObjectName(QStringLiteral("txtRevisionNum"));
    // The range has to be set before a value is loaded: a spin box starts with 0 to 99 and would
    // cut a stored 150 to 99. The lower end of 1 means that a stored 0 shows as 1, while the
    // setting itself keeps its 0 until the user changes the box.
    txtRevisionNum->setRange(1, std::numeric_limits<int>::max());
    txtRevisionNum->setSingleStep(1);
    // A first value, replaced further down by the stored number.
    txtRevisionNum->setValue(5);
    lblBackupRevisions = new QLabel(tr("révisions"), tabGeneral);
    lblBackupRevisions->setObjectName(QStringLiteral("lblBackupRevisions"));

    auto *general = new QVBoxLayout(tabGeneral);
    auto *check = new QHBoxLayout;
    check->addWidget(chkAutoBackup, 0, Qt::AlignTop);
    check->addWidget(autoBackupText, 1);
    general->addLayout(check);
    auto *line = new QHBoxLayout;
    line->addSpacing(24);
    line->addWidget(lblBackupKeep);
    line->addWidget(txtRevisionNum);
    line->addWidget(lblBackupRevisions);
    line->addStretch(1);
    general->addLayout(line);
    general->addStretch(1);
    pageControl->addTab(tabGeneral, tr("Général"));

    tabAdvanced = new QWidget;
    tabAdvanced->setObjectName(QStringLiteral("tabAdvanced"));
    chkFlashXGL4 = new QCheckBox(tabAdvanced);
    chkFlashXGL4->setObjectName(QStringLiteral("chkFlashXGL4"));
    auto *flashText = new QLabel(tr("Ecrire micrologiciel XGL4 vers XGL4M (cette session uniquement)"), tabAdvanced);
    flashText->setWordWrap(true);
    flashText->setBuddy(chkFlashXGL4);
    auto *advanced = new QVBoxLayout(tabAdvanced);
    auto *flash = new QHBoxLayout;
    flash->addWidget(chkFlashXGL4, 0, Qt::AlignTop);
    flash->addWidget(flashText, 1);
    advanced->addLayout(flash);
    advanced->addStretch(1);
    pageControl->addTab(tabAdvanced, tr("Avancé"));

    btnClose = new QPushButton(tr("Fermer"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pageControl, 1);
    layout->addWidget(btnClose, 0, Qt::AlignRight);
    setFixedSize(420, 220);

    SetCheckedSilently(chkAutoBackup, m_settings.GetAutoBackup());
    // Needed here because the toggled signal is not connected yet, so nothing else would set the
    // first state of the line.
    EnableBackupLine();
    {
        const QSignalBlocker blocker(txtRevisionNum);
        txtRevisionNum->setValue(m_settings.GetMaxNumberBackupRevisions());
    }
    SetCheckedSilently(chkFlashXGL4, m_settings.GetFlashXGL4Firmware());
    // Hiding the tab leaves its page and check box in place; they are filled and connected in
    // either mode.
    pageControl->setTabVisible(pageControl->indexOf(tabAdvanced), m_settings.GetAdvancedMode());

    // Connected after the loading above; from here on a toggle reaches the settings.
    connect(chkAutoBackup, &QCheckBox::toggled, this, &TSettingsForm::chkAutoBackupClick);
    connect(txtRevisionNum, &QSpinBox::valueChanged, this,
            [this](int value) { m_settings.SetMaxNumberBackupRevisions(value); });
    connect(chkFlashXGL4, &QCheckBox::toggled, this, [this](bool checked) { m_settings.SetFlashXGL4Firmware(checked); });
}

// The order matters: EnableBackupLine reads the setting back, so it has to be stored first or the
// line would show the previous state.
void TSettingsForm::chkAutoBackupClick()
{
    m_settings.SetAutoBackup(chkAutoBackup->isChecked());
    EnableBackupLine();
}

// Greys the number and its two labels together when automatic backup is off. The number keeps its
// value, so switching backup on again brings the same count back.
void TSettingsForm::EnableBackupLine()
{
    const bool enabled = m_settings.GetAutoBackup();
    lblBackupKeep->setEnabled(enabled);
    txtRevisionNum->setEnabled(enabled);
    lblBackupRevisions->setEnabled(enabled);
}
