#pragma once

// The mode of one button: normal, double (a long press activates another
// button of the module) or multiple (each press advances through a range of
// buttons). Confirming writes the mode to the button at once and gives the
// buttons that now take part in a double or multiple mode a working
// response time. Cancelling changes nothing.

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TChannel;
class TModule;

class TMultiFunctionDialog : public QDialog
{
    Q_OBJECT

public:
    // Raises when Button lacks the button-mode or response-time interface,
    // or its module lacks the long-press time.
    TMultiFunctionDialog(QWidget *owner, TChannel *button);

    // The candidate lists, in channel order.
    const std::vector<TChannel *> &ModeButtons() const { return m_modeButtons; }
    const std::vector<TChannel *> &LongPressCandidates() const { return m_longPressCandidates; }
    const std::vector<TChannel *> &StartCandidates() const { return m_startCandidates; }
    const std::vector<TChannel *> &EndCandidates() const { return m_endCandidates; }

    void cbStartButtonChange();

    void done(int result) override;
    // Escape: "&Annuler".
    void reject() override;

    QRadioButton *chkModeSingle = nullptr;
    QRadioButton *chkModeDual = nullptr;
    QRadioButton *chkModeMulti = nullptr;
    QComboBox *cbLongPressedTime = nullptr;
    QComboBox *cbLongPressedButton = nullptr;
    QCheckBox *chkAutoReset = nullptr;
    QComboBox *cbStartButton = nullptr;
    QComboBox *cbEndButton = nullptr;
    QStackedWidget *pnlModes = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void BuildEndCandidates();
    void FillEndButtons();
    void LoadValues();
    void ShowCheckedPanel();
    bool Validate();
    void Save();
    QWidget *NewPanel(const QString &title, const QString &text);

    TChannel *m_button;
    TModule *m_module;
    std::vector<TChannel *> m_modeButtons;
    std::vector<TChannel *> m_longPressCandidates;
    std::vector<TChannel *> m_startCandidates;
    std::vector<TChannel *> m_endCandidates;
};
