#pragma once

// What the motion editors share: the motion-sensitivity radios and the
// help button that shows the "Glossaire PIR".

#include <QString>

#include <cstdint>

class QGroupBox;
class QRadioButton;
class QWidget;

struct TSensitivityRadios
{
    QGroupBox *Group;
    QRadioButton *High;
    QRadioButton *Medium;
    QRadioButton *Low;

    // 2 high, 1 medium, 0 low.
    void Load(std::uint8_t sensitivity) const;
    // The checked radio's value; unchanged when none is checked.
    void Save(std::uint8_t &sensitivity) const;
};
TSensitivityRadios NewSensitivityRadios(QWidget *parent);

// The program's legend, modally; a legend of its own when the program made
// none (an editor opened outside the program).
void ShowPirLegend(QWidget *owner);
