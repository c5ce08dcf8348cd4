/*
 * Restores a module's programs; alarm 2 gets its own times after its reset.
 */
#include "core/ProgramCollection.h"

void TProgramCollection::Reset()
{
    m_calendar.SetDefaults();
    ActiveProgram = 1;
    m_alarm1.Reset();
    m_alarm2.Reset();
    m_alarm2.WakeUpTime.SetTime(8, 0);
    m_alarm2.BedTime.SetTime(23, 0);
    m_group.ClearSteps();
}
