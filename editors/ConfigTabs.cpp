/*
 * Builds tab pages for a dialog's page control and puts shared editors on them. NewTabSheet gives
 * its sheet a vertical layout before an editor is made, and NewPages, SheetLayout and
 * PlaceTabEditor rely on that layout being there. The three routines at the end only hand
 * AddEditorTab a default caption and a constructor call.
 */
#include "editors/ConfigTabs.h"

#include "editors/ClockAlarmEditors.h"
#include "editors/ProgramStepEditors.h"

#include <QTabWidget>
#include <QVBoxLayout>

QWidget *NewTabSheet(QTabWidget *pageControl, const QString &caption)
{
    auto *sheet = new QWidget;
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    OwnComponent(pageControl, sheet);
    pageControl->addTab(sheet, caption);
    return sheet;
}

QTabWidget *NewPages(QWidget *sheet, const char *name)
{
    auto *pages = new QTabWidget(sheet);
    pages->setObjectName(QLatin1String(name));
    sheet->layout()->addWidget(pages);
    return pages;
}

QVBoxLayout *SheetLayout(QWidget *sheet)
{
    // The cast holds only for a sheet whose layout is a QVBoxLayout, as NewTabSheet makes it.
    auto *layout = static_cast<QVBoxLayout *>(sheet->layout());
    layout->setContentsMargins(9, 9, 9, 9);
    return layout;
}

void PlaceTabEditor(QTabWidget *pageControl, QWidget *sheet, QWidget *editor)
{
    OwnComponent(pageControl, editor);
    editor->setObjectName(QString());
    if (editor->parentWidget() != sheet)
        editor->setParent(sheet);
    // An editor may already have put itself into the sheet's layout in its constructor, so it is
    // added only when absent.
    if (sheet->layout()->indexOf(editor) < 0)
        sheet->layout()->addWidget(editor);
    // QWidget::setParent hides the widget, so a reparented editor needs an explicit show.
    editor->show();
}

TProgramStepFrame *AddProgramStepsTab(QTabWidget *pageControl, TModule *module, const QString &caption)
{
    return AddEditorTab(pageControl, caption, QObject::tr("Etapes de programme"),
                        [module](QWidget *sheet) { return new TProgramStepFrame(sheet, module); })
        .Editor;
}

TConfigFormClockAlarms *AddClockAlarmsTab(QTabWidget *pageControl, TModule *module, const QString &caption)
{
    return AddEditorTab(pageControl, caption, QObject::tr("Alertes d'horloge"),
                        [module](QWidget *sheet) { return new TConfigFormClockAlarms(sheet, module); })
        .Editor;
}

TSunriseSunsetForm *AddSunriseSunsetTab(QTabWidget *pageControl, TModule *module, const QString &caption)
{
    return AddEditorTab(pageControl, caption, QObject::tr("Lever/coucher du soleil"),
                        [module](QWidget *sheet) { return new TSunriseSunsetForm(sheet, module); })
        .Editor;
}
