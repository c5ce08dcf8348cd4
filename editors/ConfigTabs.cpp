#include "editors/ConfigTabs.h"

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

void PlaceTabEditor(QTabWidget *pageControl, QWidget *sheet, QWidget *editor)
{
    OwnComponent(pageControl, editor);
    editor->setObjectName(QString());
    if (editor->parentWidget() != sheet)
        editor->setParent(sheet);
    if (sheet->layout()->indexOf(editor) < 0)
        sheet->layout()->addWidget(editor);
    editor->show();
}
