#pragma once

// The names and response times of up to eight push-button inputs of a
// module, with the module's long-press delay. Row N (1-based) holds
// txtButtonN (the name), cbResponseTimeN (tag N - 1) and imgResponseTimeN
// (a lock picture whose hint says why the list is restricted).
//
// Combo index and response time: on a normal channel the index is the
// value (0 "Immédiat" .. 3 "3s", 4 "Désactivé"); on a virtual channel the
// list holds "Immédiat" (0) and, where allowed, "Désactivé" (4). A stored
// value the list cannot show leaves the combo without a choice, and such a
// combo saves the stored value back unchanged.

#include "editors/ConfigForm.h"

#include <functional>
#include <vector>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class TChannel;

class TPushButtonConfigForm : public TConfigPart
{
    Q_OBJECT

public:
    static constexpr int MaxRows = 8;

    explicit TPushButtonConfigForm(QWidget *parent = nullptr);

    void ModuleAssigned() override;
    void LoadFromModule() override;
    void SaveToModule() override;

    void LoadButtonNames();
    void LoadResponseTimes();

    // Row Index (0-based) controls; null outside 0..7.
    QComboBox *GetResponseTimeCombo(int index) const;
    QLineEdit *GetNameEdit(int index) const;
    QLabel *GetResponseTimeImage(int index) const;
    // The picture number of the row's lock (-1: none).
    int ResponseTimeImageIndex(int index) const;

    const std::vector<TChannel *> &Buttons() const { return m_buttons; }

    void cbResponseTimeChange(int row);
    // A name typed on row Row: the channel takes it at once.
    void txtNameChange(int row);

    // Fired after the user changed a response time.
    std::function<void()> OnChange;

    QComboBox *cbLongPressedDelay = nullptr;
    QLabel *lblLongPressedDelay = nullptr;
    QLabel *lblWarningLongPressedDelay = nullptr;
    QLabel *imgButton = nullptr;
    QLabel *lblNameInfo = nullptr;
    // The picture of imgButton (list and number; -1 when there is none).
    int ButtonImageList = -1;
    int ButtonImageIndex = -1;

private:
    void SetRowImage(int row, int picture, const QString &hint);
    bool AllowsDisabled(const TChannel &button) const;
    int ComboIndexOf(const TChannel &button, int value) const;
    int ValueOfIndex(const TChannel &button, int index) const;

    std::vector<TChannel *> m_buttons;
    QLineEdit *m_names[MaxRows] = {};
    QComboBox *m_combos[MaxRows] = {};
    QLabel *m_images[MaxRows] = {};
    int m_imageIndex[MaxRows] = {-1, -1, -1, -1, -1, -1, -1, -1};
    QGridLayout *m_grid = nullptr;
    QString m_nameInfo;
    bool m_loading = false;
};
