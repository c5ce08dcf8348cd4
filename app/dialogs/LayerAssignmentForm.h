#pragma once

// "Sélection de groupe": picks one of the project's groups.

#include <QDialog>

class QComboBox;
class QPushButton;
class TLayers;

class TLayerAssignmentForm : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int Layer READ GetLayer WRITE SetLayer)
public:
    explicit TLayerAssignmentForm(const TLayers &layers, QWidget *owner = nullptr);

    // The chosen group's index; -1 when none. An index outside the list
    // chooses none.
    int GetLayer() const;
    void SetLayer(int value);

    QComboBox *cbLayer = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
};
