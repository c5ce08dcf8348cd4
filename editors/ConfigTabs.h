#pragma once

// Shared editors on tab sheets of a dialog's page control. A tab routine
// creates a sheet owned by the page control, puts it on the page control,
// creates the editor (with the page control as owner) on that sheet, clears
// the editor's object name so that several can sit on one dialog, and shows
// it. The routines of the shared editors (program steps, clock alarms,
// sunrise/sunset, analog sensor and alarms, meteo alarms, blinds) are built
// on AddEditorTab:
//
//     TProgramStepFrame *AddProgramStepsTab(QTabWidget *pages, TModule *module, const QString &caption)
//     {
//         return AddEditorTab(pages, caption, tr("Etapes de programme"),
//                             [module](QWidget *sheet) { return new TProgramStepFrame(sheet, module); }).Editor;
//     }

#include "editors/ConfigForm.h"

#include <QString>
#include <type_traits>

class QTabWidget;
class QVBoxLayout;
class TConfigFormClockAlarms;
class TProgramStepFrame;
class TSunriseSunsetForm;

template <typename T>
struct TEditorTab
{
    QWidget *Sheet = nullptr;
    T *Editor = nullptr;
};

// A new sheet owned by PageControl, on it under Caption.
QWidget *NewTabSheet(QTabWidget *pageControl, const QString &caption);
// A page control named Name filling Sheet (a sheet of NewTabSheet): the
// sub-pages of a tab.
QTabWidget *NewPages(QWidget *sheet, const char *name);
// Sheet's layout (a sheet of NewTabSheet), with the margins of a settings page.
QVBoxLayout *SheetLayout(QWidget *sheet);

// Widget, given the object name Name.
template <typename T>
T *Named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Editor (created on Sheet) becomes PageControl's, loses its object name,
// fills Sheet and shows.
void PlaceTabEditor(QTabWidget *pageControl, QWidget *sheet, QWidget *editor);

// A sheet captioned Caption (DefaultCaption when empty) with the editor that
// Make (QWidget *sheet) creates on it.
template <typename Make>
auto AddEditorTab(QTabWidget *pageControl, const QString &caption, const QString &defaultCaption, Make &&make)
{
    QWidget *sheet = NewTabSheet(pageControl, caption.isEmpty() ? defaultCaption : caption);
    decltype(make(sheet)) editor = nullptr;
    try {
        editor = make(sheet);
    } catch (...) {
        // An editor the module does not support leaves no empty tab behind.
        delete sheet;
        throw;
    }
    PlaceTabEditor(pageControl, sheet, editor);
    return TEditorTab<std::remove_pointer_t<decltype(editor)>>{sheet, editor};
}

// The program steps, the clock alarms and the sunrise/sunset calendar of a
// module with programs on a new tab of PageControl; an empty Caption gives
// the editor's default caption. They raise what the editor raises for a
// module without programs (the sheet is then gone again).
TProgramStepFrame *AddProgramStepsTab(QTabWidget *pageControl, TModule *module, const QString &caption = QString());
TConfigFormClockAlarms *AddClockAlarmsTab(QTabWidget *pageControl, TModule *module, const QString &caption = QString());
TSunriseSunsetForm *AddSunriseSunsetTab(QTabWidget *pageControl, TModule *module, const QString &caption = QString());
