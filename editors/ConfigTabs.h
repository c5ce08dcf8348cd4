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

template <typename T>
struct TEditorTab
{
    QWidget *Sheet = nullptr;
    T *Editor = nullptr;
};

// A new sheet owned by PageControl, on it under Caption.
QWidget *NewTabSheet(QTabWidget *pageControl, const QString &caption);
// Editor (created on Sheet) becomes PageControl's, loses its object name,
// fills Sheet and shows.
void PlaceTabEditor(QTabWidget *pageControl, QWidget *sheet, QWidget *editor);

// A sheet captioned Caption (DefaultCaption when empty) with the editor that
// Make (QWidget *sheet) creates on it.
template <typename Make>
auto AddEditorTab(QTabWidget *pageControl, const QString &caption, const QString &defaultCaption, Make &&make)
{
    QWidget *sheet = NewTabSheet(pageControl, caption.isEmpty() ? defaultCaption : caption);
    auto *editor = make(sheet);
    PlaceTabEditor(pageControl, sheet, editor);
    return TEditorTab<std::remove_pointer_t<decltype(editor)>>{sheet, editor};
}
