#include "editors/ProgramsHeadForm.h"

#include "editors/ConfigForm.h"
#include "editors/ConfigTabs.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A page control owned by Sheet and filling it.
QTabWidget *NewInnerPageControl(QWidget *sheet)
{
    auto *pages = new QTabWidget(sheet);
    OwnComponent(sheet, pages);
    sheet->layout()->addWidget(pages);
    return pages;
}

} // namespace

TProgramsHeadForm::TProgramsHeadForm(QTabWidget *pageControl, TModule *module) : QObject(pageControl), m_module(module)
{
    OwnComponent(pageControl, this);
    m_programsSheet = NewTabSheet(pageControl, tr("Programmes"));
    m_programsPages = NewInnerPageControl(m_programsSheet);
    // The program-step editor comes here as the first tab of the inner page
    // control (AddProgramStepsTab), once it exists.

    // The sheet belongs to the outer page control but sits on the inner one,
    // after the program steps. Its caption is English in every language.
    m_advancedSheet = new QWidget;
    auto *layout = new QVBoxLayout(m_advancedSheet);
    layout->setContentsMargins(0, 0, 0, 0);
    OwnComponent(pageControl, m_advancedSheet);
    m_programsPages->addTab(m_advancedSheet, QStringLiteral("Advanced"));
    m_advancedPages = NewInnerPageControl(m_advancedSheet);
    // The clock alarms (AddClockAlarmsTab) and the sunrise/sunset calendar
    // (AddSunriseSunsetTab) come here, once they exist.
}

void TProgramsHeadForm::SetAdvancedMode(bool value)
{
    m_programsPages->setTabVisible(m_programsPages->indexOf(m_advancedSheet), value);
}
