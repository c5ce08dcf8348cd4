/*
 * Tells a user's change from a value a control merely clipped, by setting the control, reading
 * back what it really shows into a map keyed by its address, and later comparing a second reading
 * with that entry.
 */
#include "panel-editors/ShownValues.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <limits>

double TShownValues::ValueOf(const QWidget *control)
{
    if (const auto *box = qobject_cast<const QDoubleSpinBox *>(control))
        return box->value();
    if (const auto *box = qobject_cast<const QSpinBox *>(control))
        return box->value();
    if (const auto *slider = qobject_cast<const QAbstractSlider *>(control))
        return slider->value();
    if (const auto *list = qobject_cast<const QComboBox *>(control))
        return list->currentIndex();
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->isChecked() ? 1 : 0;
    // NaN differs even from itself, so a control of another kind counts as moved although it was
    // recorded.
    return std::numeric_limits<double>::quiet_NaN();
}

void TShownValues::Show(QDoubleSpinBox *box, double value)
{
    box->setValue(value);
    // Read back after setting: 35 in a box that ends at 30 records 30, so an untouched box is not
    // moved.
    Record(box);
}

void TShownValues::Show(QSpinBox *box, int value)
{
    box->setValue(value);
    Record(box);
}

void TShownValues::Show(QAbstractSlider *slider, int value)
{
    slider->setValue(value);
    Record(slider);
}

void TShownValues::Show(QComboBox *list, int index)
{
    list->setCurrentIndex(index);
    Record(list);
}

void TShownValues::Record(QWidget *control)
{
    m_shown[control] = ValueOf(control);
}

bool TShownValues::Moved(const QWidget *control) const
{
    const auto shown = m_shown.find(control);
    return shown == m_shown.end() || ValueOf(control) != shown->second;
}
