#pragma once

// The programs holder: adds the "Programmes" tab to a dialog's page control,
// with the program-step editor and, on an inner "Advanced" tab, the clock
// alarms and the sunrise/sunset calendar. The dialog finds it through
// TConfigForm::FindProgramsHeadForm and passes its advanced state on: the
// "Advanced" tab shows only in advanced mode.
//
// It holds no widgets of its own and is never shown: the sheets and page
// controls it creates live on the dialog's page control, which owns the
// holder.

#include <QObject>
#include <QString>

class QTabWidget;
class QWidget;
class TModule;

class TProgramsHeadForm : public QObject
{
    Q_OBJECT

public:
    // Called from a dialog's constructor with its main page control.
    TProgramsHeadForm(QTabWidget *pageControl, TModule *module);

    // Shows or hides the "Advanced" tab (the tab, not only its contents).
    void SetAdvancedMode(bool value);

    TModule *Module() const { return m_module; }
    QWidget *ProgramsSheet() const { return m_programsSheet; }
    QWidget *AdvancedSheet() const { return m_advancedSheet; }
    QTabWidget *ProgramsPages() const { return m_programsPages; }
    QTabWidget *AdvancedPages() const { return m_advancedPages; }

private:
    TModule *m_module;
    QWidget *m_programsSheet = nullptr;
    QWidget *m_advancedSheet = nullptr;
    QTabWidget *m_programsPages = nullptr;
    QTabWidget *m_advancedPages = nullptr;
};
