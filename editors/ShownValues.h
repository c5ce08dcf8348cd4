#pragma once

// What an editor's controls showed right after it loaded the module.
//
// A spin box, slider or list cannot show every value a module may hold: a
// value beyond its range is clamped, one that is not in a list shows as
// another item. Saving such a control's value would rewrite what the user
// never touched. So an editor remembers what each control showed once
// loaded, and saves a control's value only when the user moved it since:
//
//     void LoadFromModule()  { txtHysteresis->setValue(s.Hysteresis); m_shown.Remember(txtHysteresis); }
//     void SaveToModule()    { if (m_shown.Moved(txtHysteresis)) s.Hysteresis = txtHysteresis->value(); }

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVariant>

#include <initializer_list>
#include <map>

#include "core/Channel.h"

// A name edit takes as many characters as the channel's name holds, so that
// showing a stored name never cuts it.
inline void SizeNameEdit(QLineEdit *edit, const TChannel &channel)
{
    edit->setMaxLength(channel.GetCaptionSize() > 0 ? channel.GetCaptionSize() : 32767);
}

class TShownValues
{
public:
    void Remember(const QSpinBox *box) { m_values[box] = box->value(); }
    void Remember(const QDoubleSpinBox *box) { m_values[box] = box->value(); }
    void Remember(const QAbstractSlider *slider) { m_values[slider] = slider->value(); }
    void Remember(const QComboBox *list) { m_values[list] = list->currentIndex(); }
    void Remember(const QCheckBox *box) { m_values[box] = box->checkState(); }
    void Remember(const QLineEdit *edit) { m_values[edit] = edit->text(); }
    void Remember(const QDateTimeEdit *edit) { m_values[edit] = edit->dateTime(); }

    // Whether the control shows something else than once loaded (true for
    // a control never remembered).
    bool Moved(const QSpinBox *box) const { return Differs(box, box->value()); }
    bool Moved(const QDoubleSpinBox *box) const { return Differs(box, box->value()); }
    bool Moved(const QAbstractSlider *slider) const { return Differs(slider, slider->value()); }
    bool Moved(const QComboBox *list) const { return Differs(list, list->currentIndex()); }
    bool Moved(const QCheckBox *box) const { return Differs(box, box->checkState()); }
    bool Moved(const QLineEdit *edit) const { return Differs(edit, edit->text()); }
    bool Moved(const QDateTimeEdit *edit) const { return Differs(edit, edit->dateTime()); }

    // Whether any of several controls that show one value together moved.
    template <typename T>
    bool AnyMoved(std::initializer_list<const T *> controls) const
    {
        for (const T *control : controls)
            if (Moved(control))
                return true;
        return false;
    }

    void Clear() { m_values.clear(); }

private:
    bool Differs(const QObject *control, const QVariant &now) const
    {
        auto it = m_values.find(control);
        return it == m_values.end() || it->second != now;
    }

    std::map<const QObject *, QVariant> m_values;
};
