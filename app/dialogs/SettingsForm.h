#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TApplicationSettings;

// "Réglages": the automatic backup and the number of backups kept, and in
// advanced mode the switch that lasts for this run only. Every change is
// stored at once; closing stores nothing more.
class TSettingsForm : public QDialog
{
    Q_OBJECT
public:
    TSettingsForm(QWidget *owner, TApplicationSettings &settings);

    QPushButton *btnClose = nullptr;
    QTabWidget *pageControl = nullptr;
    QWidget *tabGeneral = nullptr;
    QWidget *tabAdvanced = nullptr;
    QCheckBox *chkAutoBackup = nullptr;
    QLabel *lblBackupKeep = nullptr;
    QSpinBox *txtRevisionNum = nullptr;
    QLabel *lblBackupRevisions = nullptr;
    QCheckBox *chkFlashXGL4 = nullptr;

private:
    void chkAutoBackupClick();
    void EnableBackupLine();

    TApplicationSettings &m_settings;
};
