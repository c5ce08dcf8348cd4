/*
 * Builds the in-cell editor for one parameter row and moves the row's byte between the row and the
 * widget. CreateParamEditLink picks the link class by the row's type; PrepareEdit then creates the
 * widget, places it in the cell and loads the byte, and EndEdit writes it back. The combo box
 * links differ in their item texts and in the pair IndexOfByte and ByteOfIndex, which translate
 * between byte and list position and must stay each other's inverse. Links that edit one field of
 * a byte start from the row's current byte and put their field into it.
 */
#include "tools/PropertyEditorLink.h"

#include "app/project/Formatting.h"
#include "app/shell/ArrowPainting.h"
#include "bus/Exception.h"
#include "bus/Utils.h"
#include "catalogue/BrindoActions.h"
#include "catalogue/ParameterTexts.h"
#include "core/Module.h"
#include "models/EdgeLit.h"
#include "models/XEG4D.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QAbstractItemView>
#include <algorithm>
#include <array>
#include <functional>

namespace {

const char *const Context = "TPropertyEditorLink";

QString Tr(const char *text)
{
    return QCoreApplication::translate(Context, text);
}

// The list of Count texts Text(first) .. Text(first + count - 1).
QStringList TextsOf(int first, int count, const std::function<QString(int)> &text)
{
    QStringList items;
    items.reserve(count);
    for (int value = first; value < first + count; ++value)
        items << text(value);
    return items;
}

// The colour palettes of a module that has them, else null.
const TColorPalettes *PalettesOf(const TModule *module)
{
    // The cast gives null both for a null module and for a module of another type. The result
    // points into the module, so it may be used only while the module lives.
    const auto *panel = dynamic_cast<const TEdgeLit *>(module);
    return panel ? &panel->ColorPalettes() : nullptr;
}

// The bytes the alarm/sunrise items stand for.
constexpr std::array<std::uint8_t, 4> AlarmSourceBytes{1, 4, 16, 32};

// One stretch of the sleep-time scale: bytes First..Last stand for
// Start + (byte - First) * Step minutes.
struct TSleepTimeStep
{
    int First;
    int Last;
    int Start;
    int Step;
};

constexpr int MinutesPerHour = 60;
constexpr int MinutesPerDay = 24 * MinutesPerHour;

// A quarter of an hour up to 7 hours, half hours up to 12 hours, hours up
// to a day, then days up to 45.
constexpr std::array<TSleepTimeStep, 4> SleepTimeScale{{
    {3, 30, 15, 15},
    {31, 40, 7 * MinutesPerHour + 30, 30},
    {41, 52, 13 * MinutesPerHour, MinutesPerHour},
    {53, 96, 2 * MinutesPerDay, MinutesPerDay},
}};

// Expects a value from the scale. 45 gives "45 min.", 420 gives "7 hours" and 450 gives "7 hours
// 30 min.".
QString SleepDurationText(int minutes)
{
    // Dividing to whole days loses nothing for the scale, whose entries from 1440 minutes up are
    // all multiples of a day.
    if (minutes >= MinutesPerDay)
        return Tr("%1 days").arg(minutes / MinutesPerDay);
    const int hours = minutes / MinutesPerHour;
    const int rest = minutes % MinutesPerHour;
    if (hours == 0)
        return Tr("%1 min.").arg(rest);
    const QString hourText = hours == 1 ? Tr("1 hour") : Tr("%1 hours").arg(hours);
    return rest == 0 ? hourText : Tr("%1 %2 min.").arg(hourText).arg(rest);
}

// A list whose items (and current item) are painted by PaintItem.
class TPaintedComboBox : public QComboBox
{
public:
    using TPaint = std::function<void(QPainter &painter, const QRect &rect, int item)>;

    TPaintedComboBox(QWidget *parent, TPaint paint) : QComboBox(parent), m_paint(std::move(paint))
    {
        // The box is the delegate's parent, so the delegate is deleted with it and needs no
        // cleanup of its own.
        setItemDelegate(new TDelegate(this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // Text and icon are emptied so that the style draws just the frame and the arrow; the item
        // itself is painted by m_paint below.
        option.currentText.clear();
        option.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        // With nothing selected the field stays blank, and m_paint is not called with a negative
        // item.
        if (currentIndex() < 0)
            return;
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        painter.setPen(palette().color(QPalette::ButtonText));
        m_paint(painter, field, currentIndex());
    }

private:
    class TDelegate : public QStyledItemDelegate
    {
    public:
        explicit TDelegate(TPaintedComboBox *box) : QStyledItemDelegate(box), m_box(box) {}
        void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
        {
            // The view uses one painter for many items, so the pen set here has to be undone
            // afterwards.
            painter->save();
            const bool selected = option.state & QStyle::State_Selected;
            // The base class's paint is not called, so the background and the selection colour
            // have to be drawn here.
            painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
            painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
            m_box->m_paint(*painter, option.rect, index.row());
            painter->restore();
        }
        QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
        {
            // Rows get at least 18 pixels of height; the 0 leaves the width as the base class
            // computed it.
            return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, 18));
        }

    private:
        TPaintedComboBox *m_box;
    };

    TPaint m_paint;
};

} // namespace

// The sleep-time list uses the default mapping, where list position equals byte. The scale starts
// at byte 3, so SleepTimeNames must supply exactly three texts for the bytes 0 to 2. Byte 35 then
// reads 450 + 4 * 30 = 570 minutes, "9 hours 30 min.".
const QStringList &SleepTimeItemTexts()
{
    // Built on the first call and kept, so the texts stay in the language installed at that
    // moment.
    static const QStringList texts = [] {
        QStringList list = SleepTimeNames();
        for (const TSleepTimeStep &step : SleepTimeScale)
            for (int value = step.First; value <= step.Last; ++value)
                list << SleepDurationText(step.Start + (value - step.First) * step.Step);
        // The scale ends at byte 96, which makes this last item byte 97.
        list << Tr("Ignorer toutes les étapes de programmes");
        return list;
    }();
    return texts;
}

// TBasePropertyEditLink

TBasePropertyEditLink::TBasePropertyEditLink(TParameterRow &row, TModule *module) : m_row(row), m_module(module) {}

TBasePropertyEditLink::~TBasePropertyEditLink()
{
    // The link deletes its widget, so it has to be kept for as long as the editor is in use.
    delete m_control.data();
}

void TBasePropertyEditLink::CreateEditControl(QWidget *) {}

int TBasePropertyEditLink::GetValue() const
{
    // This 0 does not reach the row of a link that is not editable, since EndEdit checks that
    // first.
    return 0;
}

void TBasePropertyEditLink::SetValue(std::uint8_t) {}

std::uint8_t TBasePropertyEditLink::CurrentByte() const
{
    // A row without a value counts as 0. Only the low eight bits are used, so 0x1FF reads as 0xFF.
    return m_row.Value ? static_cast<std::uint8_t>(*m_row.Value & 0xFF) : 0;
}

// Replaces and deletes the previous widget. The editable flag decides whether PrepareEdit,
// BeginEdit and EndEdit move the byte at all; a link that merely displays text passes false.
void TBasePropertyEditLink::SetControl(QWidget *control, bool editable)
{
    delete m_control.data();
    m_control = control;
    m_editable = editable;
    if (control && !m_row.Hint.isEmpty())
        control->setToolTip(m_row.Hint);
}

bool TBasePropertyEditLink::PrepareEdit(QAbstractItemView *tree, const QModelIndex &node, int column)
{
    // Tree and cell are remembered for EndEdit, which repaints the cell.
    m_tree = tree;
    m_cell = node.siblingAtColumn(column);
    // Without a tree the widget gets no parent and is not placed in a cell, but it is still
    // created and loaded.
    CreateEditControl(tree ? tree->viewport() : nullptr);
    if (tree && m_cell.isValid() && m_control)
        tree->setIndexWidget(m_cell, m_control);
    // Comes after the creation, because SetValue acts on the widget and does nothing without one.
    if (m_editable)
        SetValue(CurrentByte());
    return true;
}

bool TBasePropertyEditLink::BeginEdit()
{
    // Loads the row's byte again, which drops a choice in the widget that EndEdit has not stored.
    if (m_editable)
        SetValue(CurrentByte());
    return true;
}

bool TBasePropertyEditLink::CancelEdit()
{
    // Nothing to undo: the row's byte changes only in EndEdit. The widget keeps showing the
    // dropped choice until the byte is loaded again.
    return true;
}

bool TBasePropertyEditLink::EndEdit()
{
    // Links that edit one field build their result on the row's byte as it is now, not as it was
    // when the editor opened.
    if (m_editable && m_row.Value)
        *m_row.Value = GetValue() & 0xFF;
    if (m_tree && m_cell.isValid())
        m_tree->update(m_cell);
    return true;
}

QRect TBasePropertyEditLink::GetBounds() const
{
    return m_control ? m_control->geometry() : QRect();
}

void TBasePropertyEditLink::SetBounds(const QRect &bounds)
{
    if (m_control)
        m_control->setGeometry(bounds);
}

// TComboBoxEditLink

QComboBox *TComboBoxEditLink::MakeComboBox(QWidget *parent) const
{
    // The colour link replaces this to get a box that paints its items.
    return new QComboBox(parent);
}

void TComboBoxEditLink::CreateEditControl(QWidget *parent)
{
    QComboBox *box = MakeComboBox(parent);
    box->setEditable(false);
    box->setFixedHeight(ControlHeight);
    box->addItems(Items());
    // Filling an empty combo box selects its first item. Clearing the selection keeps a byte
    // without an item from looking like item 0.
    box->setCurrentIndex(-1);
    SetControl(box, true);
}

QComboBox *TComboBoxEditLink::ComboBox() const
{
    return qobject_cast<QComboBox *>(Control());
}

// By default the list position is the byte itself. A byte past the end has no item: with the 101
// percentages, 100 gives position 100 and 150 gives -1.
int TComboBoxEditLink::IndexOfByte(std::uint8_t value) const
{
    const QComboBox *box = ComboBox();
    return box && value < box->count() ? value : -1;
}

std::uint8_t TComboBoxEditLink::ByteOfIndex(int index, std::uint8_t) const
{
    return static_cast<std::uint8_t>(index);
}

int TComboBoxEditLink::GetValue() const
{
    const QComboBox *box = ComboBox();
    const std::uint8_t current = CurrentByte();
    // A byte the list cannot show survives editing: 150 in a percentage list shows as an empty
    // box, and EndEdit writes 150 back unless the user picks an item. It also means that
    // ByteOfIndex is not called from here with a negative index.
    if (!box || box->currentIndex() < 0)
        return current;
    return ByteOfIndex(box->currentIndex(), current);
}

void TComboBoxEditLink::SetValue(std::uint8_t value)
{
    if (QComboBox *box = ComboBox())
        box->setCurrentIndex(IndexOfByte(value));
}

// TCheckboxEditLink

void TCheckboxEditLink::CreateEditControl(QWidget *parent)
{
    auto *box = new QCheckBox(parent);
    box->setFixedHeight(ControlHeight);
    SetControl(box, true);
}

QCheckBox *TCheckboxEditLink::CheckBox() const
{
    return qobject_cast<QCheckBox *>(Control());
}

bool TCheckboxEditLink::IsChecked() const
{
    return CheckBox() && CheckBox()->isChecked();
}

void TCheckboxEditLink::SetChecked(bool checked)
{
    if (QCheckBox *box = CheckBox())
        box->setChecked(checked);
}

int TCheckboxEditLink::GetValue() const
{
    // Loading treats any byte but 0 as checked, while storing writes 0xFF, so a byte of 1 becomes
    // 0xFF after EndEdit even if the box was not touched.
    return IsChecked() ? 0xFF : 0;
}

void TCheckboxEditLink::SetValue(std::uint8_t value)
{
    SetChecked(value != 0);
}

// TStringEditLink

void TStringEditLink::CreateEditControl(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedHeight(ControlHeight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Not editable, so EndEdit leaves the row's byte alone.
    SetControl(label, false);
}

QLabel *TStringEditLink::Label() const
{
    return qobject_cast<QLabel *>(Control());
}

void TStringEditLink::SetText(const QString &text)
{
    if (QLabel *label = Label())
        label->setText(text);
}

// The lists

QStringList TDelayTimeComboboxEditLink::Items() const
{
    // 256 items, so every byte has one and the box is never left empty by a loaded value.
    return TextsOf(0, 256, FormatDelayCode);
}

QStringList TPercentageComboboxEditLink::Items() const
{
    return TextsOf(0, 101, FormatPercentage);
}

QStringList TShutterComboboxEditLink::Items() const
{
    return TextsOf(0, 101, FormatShutterPosition);
}

QStringList TAtmosphericDimTimeComboboxEditLink::Items() const
{
    return TextsOf(0, 256, FormatDimTime);
}

QStringList TAlarmSunriseSunsetComboboxEditLink::Items() const
{
    return AlarmSourceNames();
}

int TAlarmSunriseSunsetComboboxEditLink::IndexOfByte(std::uint8_t value) const
{
    // The bytes have gaps, so the position is searched: 16 gives 2, while 3 is not in the table
    // and gives -1.
    const auto it = std::find(AlarmSourceBytes.begin(), AlarmSourceBytes.end(), value);
    return it == AlarmSourceBytes.end() ? -1 : static_cast<int>(it - AlarmSourceBytes.begin());
}

std::uint8_t TAlarmSunriseSunsetComboboxEditLink::ByteOfIndex(int index, std::uint8_t) const
{
    // AlarmSourceNames must list its names in the order of AlarmSourceBytes and have no more of
    // them; at() throws for a position past the fourth.
    return AlarmSourceBytes.at(static_cast<std::size_t>(index));
}

QStringList TSleepTimeComboboxEditLink::Items() const
{
    return SleepTimeItemTexts();
}

// TColorComboboxEditLink

constexpr int ColourItems = 31;
// Lies just past the ordinary colours 0 to 30, so it cannot be mistaken for one of them.
constexpr int NoFeedbackColour = 31;

int TColorComboboxEditLink::ColourOfIndex(int index) const
{
    // In a feedback list the first position stands for 31 instead of colour 0; the other positions
    // equal their colour in both kinds of list.
    return IsFeedback() && index == 0 ? NoFeedbackColour : index;
}

// In a feedback list colour 31 gives position 0 and colour 0 gives -1, because its place is taken.
// In an ordinary list it is the reverse: 0 gives 0 and 31 gives -1. Colour 7 gives 7 in both.
int TColorComboboxEditLink::IndexOfByte(std::uint8_t value) const
{
    const int colour = GetColorNumber(value);
    if (IsFeedback()) {
        if (colour == NoFeedbackColour)
            return 0;
        if (colour == 0)
            return -1;
    }
    return colour < ColourItems ? colour : -1;
}

std::uint8_t TColorComboboxEditLink::ByteOfIndex(int index, std::uint8_t current) const
{
    // The current byte is passed along because the colour number is only one field of it.
    return SetColorNumber(current, static_cast<std::uint8_t>(ColourOfIndex(index)));
}

QStringList TColorComboboxEditLink::Items() const
{
    const TColorPalettes *palettes = PalettesOf(Module());
    // In a feedback list the palettes are also asked for item 31, through the first position, so
    // GetItem has to accept that number.
    return TextsOf(0, ColourItems, [this, palettes](int item) {
        const int colour = ColourOfIndex(item);
        return palettes ? ColorPaletteItemText(palettes->GetItem(colour), colour) : FormatColourNumber(colour);
    });
}

QComboBox *TColorComboboxEditLink::MakeComboBox(QWidget *parent) const
{
    const TColorPalettes *palettes = PalettesOf(Module());
    // Without palettes there are no colours to paint, and the plain box shows the numbers as text.
    if (!palettes)
        return TComboBoxEditLink::MakeComboBox(parent);
    // The box keeps this link and a pointer into the module, so both must outlive it. The link
    // sees to its own part by deleting the box in its destructor.
    return new TPaintedComboBox(parent, [this, palettes](QPainter &painter, const QRect &rect, int item) {
        const int colour = ColourOfIndex(item);
        DrawColorPaletteItem(painter, rect, palettes->GetItem(colour), colour);
    });
}

// TEdgeLitPriorityEditLink

QStringList TEdgeLitPriorityEditLink::Items() const
{
    return TextsOf(1, 3, FormatPriority);
}

int TEdgeLitPriorityEditLink::IndexOfByte(std::uint8_t value) const
{
    const int priority = GetColorPriority(value);
    // Priorities 1 to 3 sit at positions 0 to 2. A priority of 0 is shown as priority 1, and
    // EndEdit then stores 1.
    return priority == 0 ? 0 : priority - 1;
}

std::uint8_t TEdgeLitPriorityEditLink::ByteOfIndex(int index, std::uint8_t current) const
{
    return SetColorPriority(current, static_cast<std::uint8_t>(index + 1));
}

// The bit editors

int TEdgeLitBlinkEditLink::GetValue() const
{
    return SetColorBlink(CurrentByte(), IsChecked());
}

void TEdgeLitBlinkEditLink::SetValue(std::uint8_t value)
{
    SetChecked(GetColorBlink(value));
}

int TEdgeLitEdgeEditLink::GetValue() const
{
    const std::uint8_t current = CurrentByte();
    const bool on = IsChecked();
    // One class serves all four edges, and the row's type picks the bit. The default case is the
    // left edge, the one remaining type that EditorTable gives to this class.
    switch (Row().Type) {
    case vtTopEdge:
        return SetTopEdge(current, on);
    case vtRightEdge:
        return SetRightEdge(current, on);
    case vtBottomEdge:
        return SetBottomEdge(current, on);
    default:
        return SetLeftEdge(current, on);
    }
}

void TEdgeLitEdgeEditLink::SetValue(std::uint8_t value)
{
    // Must choose the same edge for a type as GetValue does, or the box would show one edge and
    // store another.
    switch (Row().Type) {
    case vtTopEdge:
        SetChecked(GetTopEdge(value));
        break;
    case vtRightEdge:
        SetChecked(GetRightEdge(value));
        break;
    case vtBottomEdge:
        SetChecked(GetBottomEdge(value));
        break;
    default:
        SetChecked(GetLeftEdge(value));
        break;
    }
}

int TEdgeLitUnlockKeyPressPage_KeyPressEditLink::GetValue() const
{
    // The same byte also holds the page code that the page link edits, so the flag is set in the
    // current byte.
    return SetUnlockOnKeyPress(CurrentByte(), IsChecked());
}

void TEdgeLitUnlockKeyPressPage_KeyPressEditLink::SetValue(std::uint8_t value)
{
    SetChecked(GetUnlockOnKeyPress(value));
}

// TColorTimerEditLink

void TColorTimerEditLink::CreateEditControl(QWidget *parent)
{
    // The label has to exist first, since SetText does nothing without one.
    TStringEditLink::CreateEditControl(parent);
    const auto *panel = dynamic_cast<const TEdgeLit *>(Module());
    // Read once, when the label is created; a later change of ColorTimer shows only in a new
    // editor. Without a panel the duration is left empty.
    const QString duration = panel ? FormatDuration(static_cast<int>(panel->ColorTimer)) : QString();
    SetText(Tr("%s (réglé dans la configuration du module objet)").replace(QLatin1String("%s"), duration));
}

// TEdgeLitPageEditLink

constexpr int PageItems = 9;

QStringList TEdgeLitPageEditLink::Items() const
{
    // Field k of the byte (bits 4-7) reads "Page k + 1", field 8 "Tout".
    return TextsOf(0, PageItems, [](int field) { return FormatPage(field << 4); });
}

int TEdgeLitPageEditLink::IndexOfByte(std::uint8_t value) const
{
    // The four bits can hold values up to 15, but only 0 to 8 have an item. A byte of 0x30 gives
    // position 3, "Page 4", and 0x90 gives -1.
    const int field = GetEdgePage(value);
    return field < PageItems ? field : -1;
}

std::uint8_t TEdgeLitPageEditLink::ByteOfIndex(int index, std::uint8_t current) const
{
    return SetEdgePage(current, static_cast<std::uint8_t>(index));
}

// TEdgeLitUnlockKeyPressPage_PageEditLink

TEdgeLitUnlockKeyPressPage_PageEditLink::TEdgeLitUnlockKeyPressPage_PageEditLink(TParameterRow &row, TModule *module)
    : TComboBoxEditLink(row, module)
{
    // Without a display panel the helper lists every page code but 30,
    // by their plain names.
    const TEdgeLitScreensaverStartupPageHelper helper(dynamic_cast<TXEG4D *>(module));
    // Codes and names are added in pairs, so a position in the list shown is also the position of
    // its code in m_codes.
    for (const TEdgeLitPage code : helper.Pages) {
        m_codes.push_back(code);
        m_names << helper.GetPageName(code);
    }
}

QStringList TEdgeLitUnlockKeyPressPage_PageEditLink::Items() const
{
    return m_names;
}

int TEdgeLitUnlockKeyPressPage_PageEditLink::IndexOfByte(std::uint8_t value) const
{
    // Which codes are listed depends on the module, so the position is searched for; a code that
    // is not listed leaves the box empty.
    const auto it = std::find(m_codes.begin(), m_codes.end(), GetUnlockPage(value));
    return it == m_codes.end() ? -1 : static_cast<int>(it - m_codes.begin());
}

std::uint8_t TEdgeLitUnlockKeyPressPage_PageEditLink::ByteOfIndex(int index, std::uint8_t current) const
{
    return SetUnlockPage(current, static_cast<std::uint8_t>(m_codes.at(static_cast<std::size_t>(index))));
}

// TDelayTimeMSComboboxEditLink

QStringList TDelayTimeMSComboboxEditLink::Items() const
{
    // The list starts at 1, so byte and position differ by one: byte 1 is position 0 and byte 255
    // is position 254.
    return TextsOf(1, 255, FormatDelay10ms);
}

int TDelayTimeMSComboboxEditLink::IndexOfByte(std::uint8_t value) const
{
    // Byte 0 has no item and becomes -1, which is just the value for no selection.
    return value - 1;
}

std::uint8_t TDelayTimeMSComboboxEditLink::ByteOfIndex(int index, std::uint8_t) const
{
    return static_cast<std::uint8_t>(index + 1);
}

// TDelayTimeBlindComboboxEditLink

int TDelayTimeBlindComboboxEditLink::MaxDelay() const
{
    // Without a module the older, MaxOldBlindDelay limit applies, as it does for builds up to and
    // including LastBuildWithShortBlindDelays.
    return Module() && Module()->GetBuild() > LastBuildWithShortBlindDelays ? 150 : MaxOldBlindDelay;
}

QStringList TDelayTimeBlindComboboxEditLink::Items() const
{
    // One more than the limit because 0 is an item too: a limit of 150 gives 151 items. A stored
    // byte above the limit shows as an empty box and is kept.
    return TextsOf(0, MaxDelay() + 1, FormatBlindDelay);
}

// TPropertyEditorLink

namespace {

// Gives each link class a plain function of the same signature, so that EditorTable can hold
// pointers to them as constants.
template <typename T>
std::unique_ptr<TBasePropertyEditLink> Make(TParameterRow &row, TModule *module)
{
    return std::make_unique<T>(row, module);
}

using TEditorMaker = std::unique_ptr<TBasePropertyEditLink> (*)(TParameterRow &, TModule *);

struct TEditorEntry
{
    TBrindoActionParameterType Type;
    TEditorMaker Maker;
};

// Maps each parameter type to its editor. Types may share a class, as the two colour types and the
// four edges do. A new type needs an entry here, or CreateParamEditLink throws for it.
constexpr TEditorEntry EditorTable[] = {
    {vtDelayTime, &Make<TDelayTimeComboboxEditLink>},
    {vtPercentage, &Make<TPercentageComboboxEditLink>},
    {vtShutterPercentage, &Make<TShutterComboboxEditLink>},
    {vtAtmosphericDimTime, &Make<TAtmosphericDimTimeComboboxEditLink>},
    {vtAlarmSunriseSunset, &Make<TAlarmSunriseSunsetComboboxEditLink>},
    {vtSleepTime, &Make<TSleepTimeComboboxEditLink>},
    {vtBPCColorNumber, &Make<TColorComboboxEditLink>},
    {vtBPCColorNumberFeedback, &Make<TColorComboboxEditLink>},
    {vtBPCPriority, &Make<TEdgeLitPriorityEditLink>},
    {vtBPCBlink, &Make<TEdgeLitBlinkEditLink>},
    {vtTopEdge, &Make<TEdgeLitEdgeEditLink>},
    {vtRightEdge, &Make<TEdgeLitEdgeEditLink>},
    {vtBottomEdge, &Make<TEdgeLitEdgeEditLink>},
    {vtLeftEdge, &Make<TEdgeLitEdgeEditLink>},
    {vtColorTimer, &Make<TColorTimerEditLink>},
    {vtPage, &Make<TEdgeLitPageEditLink>},
    {vtUnlockKeyPressPage_Page, &Make<TEdgeLitUnlockKeyPressPage_PageEditLink>},
    {vtUnlockKeyPressPage_KeyPress, &Make<TEdgeLitUnlockKeyPressPage_KeyPressEditLink>},
    {vtDelayTimeMS, &Make<TDelayTimeMSComboboxEditLink>},
    {vtDelayTimeBlind, &Make<TDelayTimeBlindComboboxEditLink>},
};

} // namespace

std::unique_ptr<TBasePropertyEditLink> TPropertyEditorLink::CreateParamEditLink(TParameterRow &row, TModule *module)
{
    for (const TEditorEntry &entry : EditorTable)
        if (entry.Type == row.Type)
            return entry.Maker(row, module);
    // An unlisted type raises an exception instead of returning null, so a caller that gets a
    // result always has a link.
    throw Exception(QStringLiteral("No editor for ParamType %1").arg(static_cast<int>(row.Type)));
}
