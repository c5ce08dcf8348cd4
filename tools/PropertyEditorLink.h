#pragma once

// The in-place editors of action parameter bytes. An action carries up to
// three parameter bytes (P1..P3); the parameter grid of the action dialogs
// shows one row per parameter (or per bit group of a composite parameter)
// and keeps one stock widget over the row's value cell for good. Each
// editor works on the integer its row refers to: BeginEdit shows the byte,
// EndEdit writes the control's state back, and several editors may share
// one byte, each owning one group of its bits. Editors never touch module
// memory.
//
// A byte that an editor's list cannot show selects no item and is left as
// it was when the editor is ended, unless the user picks an item.

#include "core/Enums.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QAbstractItemView;
class QModelIndex;
class QWidget;
class TModule;

// One row of the parameter grid: owned by the grid's owner, at a stable
// address for as long as its editor lives.
struct TParameterRow
{
    TBrindoActionParameterType Type = vtNone;
    QString Name;
    // The integer that holds the parameter byte (P1, P2 or P3 of the
    // owner); null for a display-only row.
    int *Value = nullptr;
    QString Hint;
};

class TBasePropertyEditLink
{
public:
    // Module: the subject's module, null without a subject channel (the
    // editors then fall back to their generic lists).
    TBasePropertyEditLink(TParameterRow &row, TModule *module);
    virtual ~TBasePropertyEditLink();
    TBasePropertyEditLink(const TBasePropertyEditLink &) = delete;
    TBasePropertyEditLink &operator=(const TBasePropertyEditLink &) = delete;

    // Creates the control with Parent as its parent (nothing here).
    virtual void CreateEditControl(QWidget *parent);
    // The byte the control stands for (0 here).
    virtual int GetValue() const;
    // Shows a byte in the control (nothing here).
    virtual void SetValue(std::uint8_t value);

    // Remembers the place (the view, the row of Node, the column), creates
    // the control, puts it over that cell for good and, unless it is a
    // label, shows the current byte.
    bool PrepareEdit(QAbstractItemView *tree, const QModelIndex &node, int column);
    // Shows the current byte again (editable controls).
    bool BeginEdit();
    // Changes nothing.
    bool CancelEdit();
    // Stores the control's byte into the row's integer (editable controls
    // of a row with an integer), then repaints the row.
    bool EndEdit();
    QRect GetBounds() const;
    void SetBounds(const QRect &bounds);

    QWidget *Control() const { return m_control; }
    const TParameterRow &Row() const { return m_row; }
    TModule *Module() const { return m_module; }
    bool IsEditable() const { return m_editable; }

protected:
    // The byte the row's integer holds now (0 for a display-only row).
    std::uint8_t CurrentByte() const;
    // Takes ownership of Control; Editable is false for a label.
    void SetControl(QWidget *control, bool editable);

private:
    TParameterRow &m_row;
    TModule *m_module;
    // The view takes the widget in; it is freed here or with the view.
    QPointer<QWidget> m_control;
    QAbstractItemView *m_tree = nullptr;
    QPersistentModelIndex m_cell;
    bool m_editable = true;
};

// A drop-down list without typing, 21 pixels high. The value is the item
// index unless a descendant maps items and bytes otherwise.
class TComboBoxEditLink : public TBasePropertyEditLink
{
public:
    static constexpr int ControlHeight = 21;
    using TBasePropertyEditLink::TBasePropertyEditLink;

    void CreateEditControl(QWidget *parent) override;
    // The byte of the selected item; with no item selected the current byte
    // as it is.
    int GetValue() const override;
    // Selects the item of the byte, or none when the list cannot show it.
    void SetValue(std::uint8_t value) override;

    QComboBox *ComboBox() const;
    // The item that stands for Value, -1 when none does.
    virtual int IndexOfByte(std::uint8_t value) const;
    // The byte item Index makes of the current byte Current.
    virtual std::uint8_t ByteOfIndex(int index, std::uint8_t current) const;

protected:
    // The texts of the list, in item order.
    virtual QStringList Items() const { return {}; }
    // Makes the control (a plain list here); descendants may paint their own.
    virtual QComboBox *MakeComboBox(QWidget *parent) const;
};

// A check box 17 pixels high: 0xFF when checked, 0 otherwise; any non-zero
// byte checks it. The bit editors below replace both rules.
class TCheckboxEditLink : public TBasePropertyEditLink
{
public:
    static constexpr int ControlHeight = 17;
    using TBasePropertyEditLink::TBasePropertyEditLink;

    void CreateEditControl(QWidget *parent) override;
    int GetValue() const override;
    void SetValue(std::uint8_t value) override;

    QCheckBox *CheckBox() const;

protected:
    bool IsChecked() const;
    void SetChecked(bool checked);
};

// A label 21 pixels high, its text centred vertically; shows what its owner
// sets and edits nothing.
class TStringEditLink : public TBasePropertyEditLink
{
public:
    static constexpr int ControlHeight = 21;
    using TBasePropertyEditLink::TBasePropertyEditLink;

    void CreateEditControl(QWidget *parent) override;
    void SetText(const QString &text);
    QLabel *Label() const;
};

// The editors of the factory.

class TDelayTimeComboboxEditLink : public TComboBoxEditLink
{
public:
    using TComboBoxEditLink::TComboBoxEditLink;

protected:
    QStringList Items() const override;
};

class TPercentageComboboxEditLink : public TComboBoxEditLink
{
public:
    using TComboBoxEditLink::TComboBoxEditLink;

protected:
    QStringList Items() const override;
};

class TShutterComboboxEditLink : public TComboBoxEditLink
{
public:
    using TComboBoxEditLink::TComboBoxEditLink;

protected:
    QStringList Items() const override;
};

class TAtmosphericDimTimeComboboxEditLink : public TComboBoxEditLink
{
public:
    using TComboBoxEditLink::TComboBoxEditLink;

protected:
    QStringList Items() const override;
};

// "Alerte 1", "Alerte 2", "Lever du soleil", "Coucher du soleil" for the
// bytes 1, 4, 16, 32.
class TAlarmSunriseSunsetComboboxEditLink : public TComboBoxEditLink
{
public:
    using TComboBoxEditLink::TComboBoxEditLink;
    int IndexOfByte(std::uint8_t value) const override;
    std::uint8_t ByteOfIndex(int index, std::uint8_t current) const override;

protected:
    QStringList Items() const override;
};

// The 98 sleep-time texts, byte = item.
class TSleepTimeComboboxEditLink : public TComboBoxEditLink
{
public:
    using TComboBoxEditLink::TComboBoxEditLink;

protected:
    QStringList Items() const override;
};

// The colour number (bits 0-4): 31 items, item k colour k. The feedback
// kind shows colour 31 ("no feedback") as item 0 instead of colour 0. With
// a subject module that has colour palettes, each item is painted as the
// palette entry it stands for.
class TColorComboboxEditLink : public TComboBoxEditLink
{
public:
    using TComboBoxEditLink::TComboBoxEditLink;
    int IndexOfByte(std::uint8_t value) const override;
    std::uint8_t ByteOfIndex(int index, std::uint8_t current) const override;
    // The colour number item Index stands for.
    int ColourOfIndex(int index) const;

protected:
    QStringList Items() const override;
    QComboBox *MakeComboBox(QWidget *parent) const override;

private:
    bool IsFeedback() const { return Row().Type == vtBPCColorNumberFeedback; }
};

// The colour priority (bits 5-6): item k priority k + 1; priority 0 shows
// as item 0.
class TEdgeLitPriorityEditLink : public TComboBoxEditLink
{
public:
    using TComboBoxEditLink::TComboBoxEditLink;
    int IndexOfByte(std::uint8_t value) const override;
    std::uint8_t ByteOfIndex(int index, std::uint8_t current) const override;

protected:
    QStringList Items() const override;
};

// The blink bit (bit 7).
class TEdgeLitBlinkEditLink : public TCheckboxEditLink
{
public:
    using TCheckboxEditLink::TCheckboxEditLink;
    int GetValue() const override;
    void SetValue(std::uint8_t value) override;
};

// The bit of the row's edge: left 0, top 1, right 2, bottom 3.
class TEdgeLitEdgeEditLink : public TCheckboxEditLink
{
public:
    using TCheckboxEditLink::TCheckboxEditLink;
    int GetValue() const override;
    void SetValue(std::uint8_t value) override;
};

// "%s (réglé dans la configuration du module objet)" with the subject
// module's colour timer; reads and writes no byte.
class TColorTimerEditLink : public TStringEditLink
{
public:
    using TStringEditLink::TStringEditLink;
    void CreateEditControl(QWidget *parent) override;
};

// The edge-lit page field (bits 4-7): "Page 1" .. "Page 8", "Tout".
class TEdgeLitPageEditLink : public TComboBoxEditLink
{
public:
    using TComboBoxEditLink::TComboBoxEditLink;
    int IndexOfByte(std::uint8_t value) const override;
    std::uint8_t ByteOfIndex(int index, std::uint8_t current) const override;

protected:
    QStringList Items() const override;
};

// The unlock page (bits 0-4): the pages the subject panel can show, or,
// without one, every page code but 30.
class TEdgeLitUnlockKeyPressPage_PageEditLink : public TComboBoxEditLink
{
public:
    TEdgeLitUnlockKeyPressPage_PageEditLink(TParameterRow &row, TModule *module);
    int IndexOfByte(std::uint8_t value) const override;
    std::uint8_t ByteOfIndex(int index, std::uint8_t current) const override;

protected:
    QStringList Items() const override;

private:
    std::vector<int> m_codes;
    QStringList m_names;
};

// The unlock-on-key-press bit (bit 7).
class TEdgeLitUnlockKeyPressPage_KeyPressEditLink : public TCheckboxEditLink
{
public:
    using TCheckboxEditLink::TCheckboxEditLink;
    int GetValue() const override;
    void SetValue(std::uint8_t value) override;
};

// Bytes 1..255 as ten-millisecond steps; item = byte - 1.
class TDelayTimeMSComboboxEditLink : public TComboBoxEditLink
{
public:
    using TComboBoxEditLink::TComboBoxEditLink;
    int IndexOfByte(std::uint8_t value) const override;
    std::uint8_t ByteOfIndex(int index, std::uint8_t current) const override;

protected:
    QStringList Items() const override;
};

// Blind delays 0..150 for a subject module above the last build with short
// blind delays, else 0..120.
class TDelayTimeBlindComboboxEditLink : public TComboBoxEditLink
{
public:
    using TComboBoxEditLink::TComboBoxEditLink;
    // The highest delay the list offers.
    int MaxDelay() const;

protected:
    QStringList Items() const override;
};

class TPropertyEditorLink
{
public:
    // The editor of the row's parameter type, on the row and the subject's
    // module (null allowed). Raises "No editor for ParamType " and the
    // type's ordinal for a type without one (the composite types among
    // them: the grid splits those into rows of their parts).
    static std::unique_ptr<TBasePropertyEditLink> CreateParamEditLink(TParameterRow &row, TModule *module);
};

// The 98 texts of a sleep-time byte: the three named choices, durations
// from 15 minutes to 45 days (bytes 3..96) and "Ignorer toutes les étapes
// de programmes" (97).
const QStringList &SleepTimeItemTexts();
