#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

// "Modifier n° de série": the new 16-bit serial number of a module, typed as
// four hexadecimal digits or generated. The main window's serial command
// asks its questions around it and sends the number.
class TSerialDialog : public QDialog
{
    Q_OBJECT
public:
    // Where proposals come from: a number 0..Highest, both included.
    using TRandomSource = std::function<int(int highest)>;
    // Installs Source for the dialogs made from now on and returns the one
    // it replaces; an empty source restores the system's generator.
    static TRandomSource SetRandomSource(TRandomSource source);

    explicit TSerialDialog(QWidget *owner = nullptr);

    // The typed text read as a hexadecimal number; text that is not one
    // raises an Exception.
    int GetSerial() const;

    // "&Générer": a new proposal, 0000..FFFE (FFFF means "no serial").
    void btnGenerateClick();

    QLineEdit *txtSerial = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnGenerate = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class TModule;
// The serial command's dialog over Owner: the number entered, or nothing
// when cancelled.
std::optional<int> AskSerialNumber(QWidget *owner, TModule &module);
