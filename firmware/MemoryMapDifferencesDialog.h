#pragma once

// "En train de synchroniser les modifications": a notice that some modules
// may be written although nobody changed their configuration (their image is
// encoded anew by this version of the program). "Ok" stores the state of
// "Ne plus afficher cet avertissement" into the setting
// HasShownMemoryMapDifferencesPopup, which keeps the notice away for good.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class TApplicationSettings;

class TMemoryMapDifferencesDialog : public QDialog
{
    Q_OBJECT
public:
    TMemoryMapDifferencesDialog(TApplicationSettings &settings, QWidget *owner = nullptr);

    void btnOkClick();

    QLabel *lblText = nullptr;
    QCheckBox *chkDontShowAgain = nullptr;
    QPushButton *btnOk = nullptr;

private:
    TApplicationSettings &m_settings;
};
