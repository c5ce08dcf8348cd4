#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TApplicationSettings;
class TModule;
class TProject;

// "DebugDialog": the developer page. It dumps the action catalogue as text
// and as four CSV files (in the working directory), fills the project with
// test modules, checks the catalogue and the models for inconsistencies,
// switches the hidden developer settings and tries the picture coder.
class TDebugDialog : public QDialog
{
    Q_OBJECT
public:
    TDebugDialog(QWidget *owner, TProject &project, TApplicationSettings &settings);
    ~TDebugDialog() override;

    // The button captioned Caption, or null.
    QPushButton *Button(const QString &caption) const;
    // The switch check box captioned Caption, or null.
    QCheckBox *Switch(const QString &caption) const;
    // The output, one line per entry.
    QString MemoText() const;

    // "Closing" copies the unreleased-modules switch into the type filter.
    void done(int result) override;

    // Shows the edge-lit picture editor ("EL Oled "); nothing while empty.
    std::function<void(QWidget *owner)> ShowPictureEditor;

    QComboBox *cbModules = nullptr;
    QComboBox *cbModule = nullptr;
    QPlainTextEdit *Memo = nullptr;
    QTabWidget *Tabs = nullptr;
    QListWidget *listRLE = nullptr;
    QPlainTextEdit *editRLE = nullptr;
    QPlainTextEdit *txtCompressed = nullptr;

private:
    struct TSegmentSpan
    {
        int Start;
        int End; // exclusive; equal to Start when nothing is covered
    };

    QWidget *NewButtonPage(const std::vector<std::pair<QString, std::function<void()>>> &buttons);
    void Out(const QString &line = {});
    // The selected module type, or -1.
    int SelectedType() const;
    TModule *SelectedModule() const;
    void FormCreate();
    void PrintActionsOfType(int type);
    void WriteCsvFiles();
    void CreateUnassignedModules();
    void CreateAssignedModules();
    void CreateAllModuleTypes();
    void CheckDuplicateActions();
    void btnRLEClick();
    void listRLEClick(int row);

    TProject &m_project;
    TApplicationSettings &m_settings;
    std::vector<std::pair<QString, QPushButton *>> m_buttons;
    std::vector<std::pair<QString, QCheckBox *>> m_switches;
    std::vector<TSegmentSpan> m_segments;
};
