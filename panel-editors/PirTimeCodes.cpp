/*
 * Turns time codes into seconds and text through a table of linear stretches, and fills, selects
 * and reads the drop-down lists made from those texts. A list is addressed by position, so after
 * CutPirListHead drops items the caller must pass the raised first code to both SelectPirCode and
 * SelectedPirCode, or the codes shift.
 */
#include "panel-editors/PirTimeCodes.h"

#include <QComboBox>
#include <QCoreApplication>

#include <algorithm>
#include <iterator>

namespace {

// One stretch of the scale: codes from First on, Step seconds apart,
// starting at Seconds.
struct TTimeStretch
{
    int First;
    int Seconds;
    int Step;
};

// Must stay sorted by First and start at 0 for the search in PirTimeCodeSeconds. A stretch begins
// where the one before ends: 12 steps of 15 s from 120 s reach 300 s at code 132.
constexpr TTimeStretch Stretches[] = {
    {0, 0, 1},         {120, 120, 15},     {132, 300, 30},     {182, 1800, 60},
    {212, 3600, 900},  {228, 18000, 1800}, {239, 39600, 3600},
};

void FillCodeList(QComboBox *list, int first, int last, const QString &zeroText)
{
    list->clear();
    list->setEditable(false);
    list->setMaxVisibleItems(20);
    for (int code = first; code <= last; ++code)
        list->addItem(code == 0 && !zeroText.isEmpty() ? zeroText : PirTimeCodeText(code));
}

} // namespace

int PirTimeCodeSeconds(int code)
{
    code = std::clamp(code, 0, pir::LastAbsenceCode);
    // upper_bound finds the first stretch beyond the code, so the one before it holds the code;
    // the clamp to 0 keeps that step back inside the table. Code 130 gives 120 + 10 * 15 = 270 s.
    auto stretch = std::prev(std::upper_bound(std::begin(Stretches), std::end(Stretches), code,
                                              [](int c, const TTimeStretch &s) { return c < s.First; }));
    return stretch->Seconds + (code - stretch->First) * stretch->Step;
}

QString PirTimeCodeText(int code)
{
    const int seconds = PirTimeCodeSeconds(code);
    // Zero would skip the three parts below and leave the text empty.
    if (seconds == 0)
        return QStringLiteral("0s");
    const int hours = seconds / 3600;
    const int minutes = seconds % 3600 / 60;
    const int rest = seconds % 60;
    QString text;
    if (hours)
        text += QString::number(hours) + QStringLiteral("h");
    if (minutes)
        text += QString::number(minutes) + QStringLiteral("min");
    if (rest)
        text += QString::number(rest) + QStringLiteral("s");
    return text;
}

void FillPirTimeoutList(QComboBox *list)
{
    FillCodeList(list, 0, pir::LastTimeoutCode, QCoreApplication::translate("TPirParts", "Temporaire (suivre)"));
    list->setToolTip(QCoreApplication::translate("TPirParts", "Délai d'expiration"));
}

void FillPirReactionList(QComboBox *list)
{
    FillCodeList(list, 0, pir::LastReactionCode, QString());
    list->setToolTip(QCoreApplication::translate("TPirParts", "Temps de réaction"));
}

void FillPirAbsenceList(QComboBox *list)
{
    FillCodeList(list, pir::FirstAbsenceCode, pir::LastAbsenceCode, QString());
    list->setToolTip(QCoreApplication::translate("TPirParts", "Temps de réaction"));
}

void CutPirListHead(QComboBox *list, int count)
{
    for (int i = 0; i < count && list->count() > 0; ++i)
        list->removeItem(0);
}

void SelectPirCode(QComboBox *list, int code, int firstCode)
{
    const int index = code - firstCode;
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

int SelectedPirCode(const QComboBox *list, int firstCode, int stored)
{
    const int index = list->currentIndex();
    return index < 0 ? stored : index + firstCode;
}
