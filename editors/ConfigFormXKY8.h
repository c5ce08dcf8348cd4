#pragma once

// The editor of the keypad XKY8. The keypad reports through push-button
// channels (user group 1, user group 2, the tamper alarm); the editor names
// them, sets their NO/NF and holds the program steps. The keypad's users,
// cards and master code are programmed on the keypad itself by typing key
// sequences: the generator tab computes those sequences and sends nothing.

#include "editors/ConfigForm.h"

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QWidget;
class TInvertedFrame;
class TProgramStepFrame;
class TPushButtonConfigForm;

// The four sequences the generator offers (the items of cbCode).
enum TKeypadCodeKind { kcEnterProgramming, kcExitProgramming, kcChangeMasterCode, kcUserCodeGroup };

// The media of a user-code sequence (the items of cbUserCodeMedia).
enum TKeypadMedia { kmCardsOnly, kmUserCodesOnly, kmCardAndOwnCode, kmCardAndSharedCode, kmDelete, kmDeleteAll };

struct TKeypadCodeRequest
{
    TKeypadCodeKind Kind = kcEnterProgramming;
    QString MasterCode;
    QString NewMasterCode;
    int Group = 1; // 1 or 2
    TKeypadMedia Media = kmCardsOnly;
    int Id = 0;
    QString UserCode;
};

// The key sequence to type on the keypad; empty while the request is not
// complete (a new master code or a user code too short).
QString KeypadProgrammingCode(const TKeypadCodeRequest &request);

class TConfigFormXKY8 : public TConfigForm
{
    Q_OBJECT

public:
    TConfigFormXKY8(QWidget *owner, TModule *module);

    void cbCodeChange();
    void cbUserCodeGroupChange();
    void cbUserCodeMediaChange();
    void RebuildUserCode();

    QTabWidget *pageControl = nullptr;
    TPushButtonConfigForm *PushButtons = nullptr;
    TInvertedFrame *Inverted = nullptr;
    TProgramStepFrame *ProgramSteps = nullptr;

    QComboBox *cbCode = nullptr;
    QWidget *pnlEnterProgrammingMode = nullptr;
    QWidget *pnlExitProgrammingMode = nullptr;
    QWidget *pnlChangeMasterCode = nullptr;
    QWidget *pnlUserCodeGroup = nullptr;
    QLabel *lblEnterInfo = nullptr;
    QLineEdit *txtMasterCode = nullptr;
    QLineEdit *txtCodeEnter = nullptr;
    QLineEdit *txtCodeExit = nullptr;
    QLineEdit *txtWantedMasterCode = nullptr;
    QLineEdit *txtCodeNewMasterCode = nullptr;
    QComboBox *cbUserCodeMedia = nullptr;
    QComboBox *cbUserCodeGroup = nullptr;
    QLabel *lblUserCodeGroupID = nullptr;
    QSpinBox *txtUserCodeGroupID = nullptr;
    QLabel *lblUserCodeUserCode = nullptr;
    QLineEdit *txtUserCodeUserCode = nullptr;
    QLineEdit *txtCodeUserCode = nullptr;

protected:
    void LoadFromModule() override;

private:
    QWidget *BuildGenerator();
};
