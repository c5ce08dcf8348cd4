#pragma once

// What a part's controls showed right after it loaded them. A control that
// still shows that value at save leaves the stored value alone: a value the
// control cannot show (beyond a spin box's range, not in a list, past a
// slider's end) is kept until the user moves the control.
//
//     m_shown.Show(txtHysteresis, channel.Hysteresis);     // in LoadFromModule
//     m_shown.Take(txtHysteresis, channel.Hysteresis);     // in SaveToModule
//     if (m_shown.Moved(txtDay)) set.SetTemperature(smDay, txtDay->value());

#include <QWidget>

#include <map>

class QAbstractSlider;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

class TShownValues
{
public:
    // Sets the control to Value (a list to index Value) and records what it shows.
    void Show(QDoubleSpinBox *box, double value);
    void Show(QSpinBox *box, int value);
    void Show(QAbstractSlider *slider, int value);
    void Show(QComboBox *list, int index);
    // Records what the control shows now (set by its owner's own code).
    void Record(QWidget *control);

    // True when the control shows something else than it did when shown, or
    // was never shown.
    bool Moved(const QWidget *control) const;

    // Target takes the control's value only when it was moved.
    template <typename Box, typename T>
    void Take(const Box *box, T &target) const
    {
        if (Moved(box))
            target = static_cast<T>(box->value());
    }

    // The value a control shows now: a spin box's or slider's value, a list's
    // index, a check box's or radio button's state.
    static double ValueOf(const QWidget *control);

private:
    std::map<const QWidget *, double> m_shown;
};
