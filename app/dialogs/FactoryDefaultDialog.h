#pragma once

// "Défauts d'usine": confirms the reset of the selected modules and asks
// whether they are then written and restarted. Offline both options are off.

#include <QDialog>

class QCheckBox;
class QPushButton;
class TBrindo;

class TFactoryDefaultDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFactoryDefaultDialog(const TBrindo &engine, QWidget *owner = nullptr);

    // Read after a positive result.
    bool Synchronize() const;
    bool Restart() const;

    QCheckBox *chkSync = nullptr;
    QCheckBox *chkRestartModule = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    const TBrindo &m_engine;
};
