#pragma once

// The time scale of the motion outputs. A time code is one byte; the codes
// get coarser as they grow:
//
//   0         "Temporaire (suivre)" as a hold time, "0s" as a reaction time
//   1-119     1 s .. 1 min 59 s, by 1 s       182-211   30 min .. 59 min, by 1 min
//   120-131   2 min .. 4 min 45 s, by 15 s    212-227   1 h .. 4 h 45 min, by 15 min
//   132-181   5 min .. 29 min 30 s, by 30 s   228-238   5 h .. 10 h, by 30 min
//                                             239-251   11 h .. 23 h, by 1 h
//
// Three drop-down lists are built from it: hold times (codes 0-238),
// reaction times (0-212) and absence times (60-251). A list that starts
// above its first code (an output whose hold time has a lower bound, the
// absence list) maps item i to code i + its first code.

#include <QString>

class QComboBox;

namespace pir {
constexpr int LastTimeoutCode = 238;
constexpr int LastReactionCode = 212;
constexpr int FirstAbsenceCode = 60;
constexpr int LastAbsenceCode = 251;
} // namespace pir

// The seconds of a time code (codes past 251 count as 251).
int PirTimeCodeSeconds(int code);
// The code as "1min1s", "2min15s", "1h15min", "10h"; code 0 is "0s".
QString PirTimeCodeText(int code);

// Fill a list (cleared first) that takes no typing.
void FillPirTimeoutList(QComboBox *list);
void FillPirReactionList(QComboBox *list);
void FillPirAbsenceList(QComboBox *list);
// Drop the first Count items (the codes below an output's lowest hold time).
void CutPirListHead(QComboBox *list, int count);

// Select the item of Code in a list whose item 0 is FirstCode; a code the
// list does not hold selects nothing.
void SelectPirCode(QComboBox *list, int code, int firstCode);
// The code of the selected item; with nothing selected the stored code,
// which so goes back unchanged.
int SelectedPirCode(const QComboBox *list, int firstCode, int stored);
