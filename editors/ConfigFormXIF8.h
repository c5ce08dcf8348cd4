#pragma once

// The editor of the infrared receiver XIF8: its forty remote-control entries
// (the first eight fixed to the receiver's own sensors, the others linked to
// any input channel of the project) and the LED feedback of its sensors.
// Every change is made on the models when the user confirms a small dialog;
// the dialog itself loads and saves nothing. A linked channel may belong to
// another module: changing its name or response time marks that module so
// that closing the dialog encodes it too.

#include "editors/ConfigForm.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TIrButton;
class TIrSensor;
class TPushButton;
class TXIF8;

// Picture 0: an assignable entry or a sensor; picture 1: a fixed entry.
QIcon IrListImage(int index);

class TIrButtonPropertyDialog : public QDialog
{
    Q_OBJECT

public:
    TIrButtonPropertyDialog(QWidget *owner, TIrButton &entry);

    // The response-time code each list item shows.
    const std::vector<int> &OfferedCodes() const { return m_codes; }
    void done(int result) override;

    QLineEdit *txtName = nullptr;
    QComboBox *cbResponseTime = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    // With "&OK": the chosen response time (a stored code the list does not
    // offer stays) and the name go to the linked channel.
    void FormClose(int result);

    TIrButton &m_entry;
    std::vector<int> m_codes;
};

class TIrSensorDialog : public QDialog
{
    Q_OBJECT

public:
    TIrSensorDialog(QWidget *owner, TIrSensor &sensor);

    void UpdateActions();
    void done(int result) override;

    QCheckBox *chkNormal = nullptr;
    QCheckBox *chkSlow = nullptr;
    QCheckBox *chkFast = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void FormClose(int result);

    TIrSensor &m_sensor;
};

class TConfigFormXIF8 : public TConfigForm
{
    Q_OBJECT

public:
    TConfigFormXIF8(QWidget *owner, TModule *module);

    void UpdateActions() override;

    // The entry of the selected VTI row; null without a selection.
    TIrButton *SelectedEntry() const;
    TIrSensor *SelectedSensor() const;
    // The three texts of an entry's row, as VTI shows them.
    QStringList EntryTexts(const TIrButton &entry) const;

    void actEditPresetExecute();
    void actClearPresetsExecute();
    void actEditPropertiesExecute();
    void btnEditFeedbackClick();
    void chkHideModuleNamesClick();
    void chkHideUnassignedChannelsClick();

    QTabWidget *pcMain = nullptr;
    QTreeWidget *VTI = nullptr;
    QTreeWidget *VTF = nullptr;
    QCheckBox *chkHideModuleNames = nullptr;
    QCheckBox *chkHideUnassignedChannels = nullptr;
    QAction *actEditPreset = nullptr;
    QAction *actClearPresets = nullptr;
    QAction *actEditProperties = nullptr;
    QPushButton *btnEditPreset = nullptr;
    QPushButton *btnClearPresets = nullptr;
    QPushButton *btnEditProperties = nullptr;
    QPushButton *btnEditFeedback = nullptr;

private:
    TXIF8 &Receiver() const;
    // Repaints the entry list: texts, colours, pictures and the filter.
    void RepaintVTI();
    void RepaintVTF();
    // The linked channel's module is told apart from the receiver: closing
    // encodes it as well.
    void ChannelEdited(const TPushButton &channel);
};
