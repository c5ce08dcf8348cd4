/*
 * Builds a window that operates the channels of one module live: tiles on the left pick channels,
 * and the panels on the right act on the picked ones. Tile ticks change a shared selection, kept
 * in the order of picking; RebuildOperations turns it into operation keys and keeps one panel per
 * key. A panel that the window operates comes back through Operate, which hands it the selected
 * channels it supports. Links to the module and the project keep the title current and close the
 * window when its module is removed. The selection should be set before the first show, since that
 * is when the tiles take their ticks from it.
 */
#include "tools/NewControlDialog.h"

#include "app/dialogs/LiveControlHook.h"
#include "bus/Diagnostics.h"
#include "bus/Utils.h"
#include "core/Brindo.h"
#include "core/Module.h"
#include "core/ModuleInfo.h"
#include "core/ModuleInterfaces.h"
#include "models/AnalogChannels.h"
#include "models/MotionDetector.h"
#include "models/TemperatureSensor.h"
#include "models/Thermostat.h"
#include "tools/ActiveProgramOperationDialog.h"
#include "tools/AnalogSensorModeFrame.h"
#include "tools/BlindModeOperationDialog.h"
#include "tools/BlindOperationDialog.h"
#include "tools/BlindPositionOperationDialog.h"
#include "tools/ClockAlarmOperationDialog.h"
#include "tools/ControlDialogChannel.h"
#include "tools/DimmerOperationDialog.h"
#include "tools/ForceBlindOperationDialog.h"
#include "tools/ForceOperationDialog.h"
#include "tools/GlassSensorOperationDialog.h"
#include "tools/InhibitBlindOperationDialog.h"
#include "tools/InhibitOperationDialog.h"
#include "tools/LockOperationDialog.h"
#include "tools/PressOperationDialog.h"
#include "tools/ProgramStepsActiveOperationDialog.h"
#include "tools/RelaySimulationOperationDialog.h"
#include "tools/SensorOperationDialog.h"
#include "tools/SunriseSunsetOperationDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The texts passed here are wrapped in QT_TRANSLATE_NOOP where they are written, because the
// extraction tool cannot see a literal through this pointer. The context must stay the same in
// both places or the lookup falls back to the French source text.
QString Tr(const char *text)
{
    return QCoreApplication::translate("TNewControlDialog", text);
}

// The operation interfaces in the order a channel is asked for them, with
// the operation keys each one gives. A hub channel stands for its module,
// so each test looks at the channel or, for a hub, at the module.
struct TOperationInterface
{
    const char *Name;
    // Called with either the channel or, for a hub, the module; the other pointer is null.
    bool (*OfferedBy)(const TChannel *channel, const TModule *module);
    // Usually the interface's own name, but one interface can give several keys: IPrograms gives
    // three.
    std::vector<const char *> Keys;
};

// A null channel means that the module is asked instead. If both are null the cast of a null
// pointer gives null, so the answer is false.
template <typename I> bool Offers(const TChannel *channel, const TModule *module)
{
    return channel ? dynamic_cast<const I *>(channel) != nullptr : dynamic_cast<const I *>(module) != nullptr;
}

// Having the interface is not enough here: the object must also say that it supports program
// steps. That is why this row of the table does not use Offers.
bool OffersSwitchableProgramSteps(const TChannel *channel, const TModule *module)
{
    const auto *steps = channel ? dynamic_cast<const IChannelProgramSteps *>(channel)
                                : dynamic_cast<const IChannelProgramSteps *>(module);
    return steps && steps->SupportsProgramSteps();
}

const std::vector<TOperationInterface> &OperationInterfaces()
{
    // The order of the rows decides the order in which new panels are stacked. A channel with both
    // IPrograms and IClockAlarms gives the key "IClockAlarms" twice; RebuildOperations drops the
    // second one.
    static const std::vector<TOperationInterface> table = {
        {"ISimulatableInput", Offers<ISimulatableInput>, {"ISimulatableInput"}},
        {"ISimulatableRelay", Offers<ISimulatableRelay>, {"ISimulatableRelay"}},
        {"ILockable", Offers<ILockable>, {"ILockable"}},
        {"IDimable", Offers<IDimable>, {"IDimable"}},
        {"IBlindOperation", Offers<IBlindOperation>, {"IBlindOperation"}},
        {"IBlindMode", Offers<IBlindMode>, {"IBlindMode"}},
        {"IPrograms", Offers<IPrograms>, {"IProgramSteps", "IClockAlarms", "ISunriseSunset"}},
        {"IInhibitable", Offers<IInhibitable>, {"IInhibitable"}},
        {"IChannelProgramSteps", OffersSwitchableProgramSteps, {"IChannelProgramSteps"}},
        {"IClockAlarms", Offers<IClockAlarms>, {"IClockAlarms"}},
        {"ISunriseSunset", Offers<ISunriseSunset>, {"ISunriseSunset"}},
        {"IForceable", Offers<IForceable>, {"IForceable"}},
        {"IForceableBlind", Offers<IForceableBlind>, {"IForceableBlind"}},
        {"IInhibitableBlind", Offers<IInhibitableBlind>, {"IInhibitableBlind"}},
        {"IBlindPosition", Offers<IBlindPosition>, {"IBlindPosition"}},
    };
    return table;
}

// The keys that come from the channel's class rather than an interface.
const char *ClassKey(const TChannel &channel)
{
    // The first match wins, so a channel gets at most one class key even if it fits several of
    // these classes.
    if (dynamic_cast<const TTemperatureSensorWithOutputs *>(&channel))
        return "TGlassSensor";
    if (dynamic_cast<const TSensor *>(&channel))
        return "TSensor";
    if (dynamic_cast<const TAnalogInChannel *>(&channel))
        return "TAnalogSensor";
    return nullptr;
}

// The interface keys of Channel, in table order.
QStringList InterfaceKeys(const TChannel &channel)
{
    // A hub is never asked for its own interfaces: the channel pointer is left null so that each
    // test falls through to the module. A hub without a module has nothing to ask and gives no
    // keys.
    const bool hub = channel.GetTypeId() == chHub;
    const TChannel *asked = hub ? nullptr : &channel;
    const TModule *module = hub ? channel.GetParent() : nullptr;
    QStringList keys;
    if (hub && !module)
        return keys;
    for (const TOperationInterface &operation : OperationInterfaces())
        if (operation.OfferedBy(asked, module))
            for (const char *key : operation.Keys)
                keys.append(QLatin1String(key));
    return keys;
}

// Each key's panel: how it starts and whether the window operates it.
struct TPanelKind
{
    const char *Key;
    // Whether the panel starts open when it is added to the stack; a panel that stays through a
    // rebuild is not reset to this.
    bool Expanded;
    // True when the panel's OnOperated leads to Operate. The panels with false are those that
    // CreatePanel builds on the module or on a given sensor, so they do not receive the selected
    // channels through Execute.
    bool Operated;
};

// Each key for which CreatePanel can build a panel needs a row here, because RebuildOperations
// reads the row without testing for null. A new operation therefore needs its key in three places:
// the interface table or ClassKey, this table and CreatePanel.
const TPanelKind PanelKinds[] = {
    {"ISimulatableInput", true, true}, {"ISimulatableRelay", true, true},  {"ILockable", false, true},
    {"IForceable", false, true},       {"IForceableBlind", false, true},   {"IDimable", true, true},
    {"IBlindOperation", true, true},   {"IBlindMode", true, true},         {"IBlindPosition", false, true},
    {"IProgramSteps", false, false},   {"IClockAlarms", false, false},     {"ISunriseSunset", false, false},
    {"IInhibitable", false, true},     {"IInhibitableBlind", false, true}, {"IChannelProgramSteps", false, true},
    {"TGlassSensor", true, false},     {"TSensor", true, false},           {"TAnalogSensor", false, true},
};

const TPanelKind *FindPanelKind(const QString &key)
{
    for (const TPanelKind &kind : PanelKinds)
        if (key == QLatin1String(kind.Key))
            return &kind;
    return nullptr;
}

// A check box whose text wraps within the width its column gives it, so
// that a long text does not widen the column. A click anywhere on it
// toggles it, as on the text of a plain check box.
class TWrappingCheckBox : public QCheckBox
{
public:
    explicit TWrappingCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
    {
        // As tall as its lines: a plain check box keeps to one line's height.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The box and the longest word.
    QSize minimumSizeHint() const override
    {
        // Text wraps only between words, so the widest single word sets the minimum. With text
        // starting at 20 pixels and words 40 and 60 pixels wide, the minimum width is 80.
        int longest = 0;
        for (const QString &word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            longest = std::max(longest, fontMetrics().horizontalAdvance(word));
        const int width = TextLeft() + longest;
        return QSize(width, heightForWidth(width));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The text is measured in the width left beside the box, kept at 1 or more so that a very
        // narrow widget still gives a valid rectangle. The large height lets the text run to as
        // many lines as it needs. The flags match those in paintEvent; if they differed, the
        // measured height would not fit what is drawn.
        const QRect lines = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - TextLeft()), 0xFFFF),
                                                       Qt::TextWordWrap | Qt::TextShowMnemonic, text());
        // Never lower than a plain check box, so a one-line text still leaves room for the box
        // itself.
        return std::max(QCheckBox::sizeHint().height(), lines.height() + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The caption is taken out of the option so that the style draws only the box; the text is
        // then drawn separately, because the style would put it on one line.
        const QString caption = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_CheckBox, option);
        painter.drawItemText(rect().adjusted(TextLeft(), 0, 0, 0),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, palette(),
                             isEnabled(), caption, QPalette::WindowText);
    }
    // Without this, clicks on the wrapped lines could miss, since a plain check box reacts only
    // within the area its style computes for a single line.
    bool hitButton(const QPoint &at) const override { return rect().contains(at); }

private:
    // Where the text starts, right of the box.
    int TextLeft() const
    {
        // The style is asked because the size of the box and the gap after it differ from one
        // style to another. Measuring and painting both use this value and so stay in step.
        QStyleOptionButton option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this).left();
    }
};

// "First" means first in the order of the given array; for the selection that is the order in
// which the channels were picked. Gives null when none is of the class.
template <typename T> T *FirstOfClass(const TChannelArray &channels)
{
    for (TChannel *channel : channels)
        if (auto *typed = dynamic_cast<T *>(channel))
            return typed;
    return nullptr;
}

} // namespace

// Class rules

QStringList TNewControlDialog::OperationKeys(const TChannel &channel)
{
    // Interface keys come first, in table order, then the class key. The list may hold duplicates
    // and is empty for a channel with nothing to operate.
    QStringList keys = InterfaceKeys(channel);
    if (const char *key = ClassKey(channel))
        keys.append(QLatin1String(key));
    return keys;
}

// The order of the tests matters: the early ones overrule the later ones, and the interfaces are
// asked only for channels that no earlier rule has settled. The constructor makes tiles only for
// channels accepted here, so this also limits what can be selected.
bool TNewControlDialog::CanOperateChannel(const TChannel &channel)
{
    if (channel.GetAddress() == 0xFF)
        return false;
    const TModule *module = channel.GetParent();
    const int type = module ? module->GetTypeId() : -1;
    const int index = channel.GetChannelIdx();
    if (type == XMS3 && index > 6)
        return false;
    // Sensors are accepted here even without any operation interface, because their class key
    // gives them a panel. Only the address and XMS3 rules above can still refuse them; the index
    // limits below do not reach them.
    if (dynamic_cast<const TTemperatureSensorWithOutputs *>(&channel) || dynamic_cast<const TSensor *>(&channel))
        return true;
    // Refused whatever interfaces the channel offers, so this must stay ahead of the final test.
    if (dynamic_cast<const TPirChannel *>(&channel))
        return false;
    // Index 10 is still accepted here, 11 is not.
    if ((type == XGL1 || type == XGL2 || type == XGL4) && index > 10)
        return false;
    // Accepts indexes 1 to 4 and 9; 0, 5 and 8, for instance, are refused.
    if (type == XGL4M && !((index >= 1 && index <= 4) || index == 9))
        return false;
    if (type == XGL4E && index > 34)
        return false;
    if (type == XTM1 && index > 0)
        return false;
    // Only interface keys count. A TAnalogInChannel without any operation interface is refused,
    // although OperationKeys would give it a class key.
    return !InterfaceKeys(channel).isEmpty();
}

bool TNewControlDialog::CanOperateModule(const TModule &module)
{
    const TChannels &channels = module.Channels();
    if (channels.GetCount() == 0)
        return false;
    // The hub is asked first because it answers for the whole module; otherwise one operable
    // channel is enough.
    if (const TChannel *hub = channels.FindByType(chHub); hub && CanOperateChannel(*hub))
        return true;
    return std::any_of(channels.begin(), channels.end(),
                       [](const TChannel *channel) { return CanOperateChannel(*channel); });
}

// The window

TNewControlDialog::TNewControlDialog(QWidget *owner, TModule &module)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_module(&module),
      m_engine(module.GetBrindo())
{
    setObjectName(QStringLiteral("TNewControlDialog"));
    resize(640, 520);
    auto *layout = new QHBoxLayout(this);

    // Left: the module and its channels, in a column as wide as the tiles,
    // so that the operations keep the rest of the window.
    auto *leftColumn = new QWidget(this);
    auto *left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    lblModuleName = new QLabel(this);
    QFont bold = lblModuleName->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    lblModuleName->setFont(bold);
    // A long module name wraps within the left side instead of widening it
    // and pushing the operations out of the window.
    lblModuleName->setWordWrap(true);
    lblModuleName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    left->addWidget(lblModuleName);
    lblModuleType = new QLabel(this);
    lblModuleType->setWordWrap(true);
    left->addWidget(lblModuleType);
    frameBarChannels = new QScrollArea(this);
    frameBarChannels->setObjectName(QStringLiteral("frameBarChannels"));
    // Room for a wide tile plus the frame on both sides. The whole left column takes this same
    // width further down, so the tiles decide how much is left for the operations.
    frameBarChannels->setFixedWidth(WideTileWidth + 2 * frameBarChannels->frameWidth());
    frameBarChannels->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frameBarChannels->setWidgetResizable(true);
    auto *channelStack = new QWidget(frameBarChannels);
    m_channelStack = new QVBoxLayout(channelStack);
    m_channelStack->setContentsMargins(0, 0, 0, 0);
    // The gap makes each tile take up exactly TileStep, the figure SetTileWidths uses to tell
    // whether the tiles fit.
    m_channelStack->setSpacing(TileStep - TileHeight);
    m_channelStack->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    frameBarChannels->setWidget(channelStack);
    // The filter sees the resizing of the scroll area itself, which is when a scroll bar may
    // appear or go and the tile widths must follow.
    frameBarChannels->installEventFilter(this);
    left->addWidget(frameBarChannels, 1);
    pnlNumChannelsSelected = new QLabel(this);
    pnlNumChannelsSelected->setWordWrap(true);
    left->addWidget(pnlNumChannelsSelected);
    chkShowOnlySelectedChannels = new TWrappingCheckBox(
        Tr(QT_TRANSLATE_NOOP("TNewControlDialog", "Montrer seulement les canaux sélectionnés")), this);
    chkShowOnlySelectedChannels->setVisible(false);
    left->addWidget(chkShowOnlySelectedChannels);
    // One above the other: side by side they would not fit the column.
    btnSelectAll = new QPushButton(Tr(QT_TRANSLATE_NOOP("TNewControlDialog", "Tout sélectionner")), this);
    btnDeselectAll = new QPushButton(Tr(QT_TRANSLATE_NOOP("TNewControlDialog", "Tout désélectionner")), this);
    left->addWidget(btnSelectAll);
    left->addWidget(btnDeselectAll);
    leftColumn->setFixedWidth(frameBarChannels->minimumWidth());
    layout->addWidget(leftColumn);

    // Right: the operations, or the invitation to pick a channel.
    auto *right = new QVBoxLayout;
    pnlHasChannels = new QWidget(this);
    pnlHasChannels->setObjectName(QStringLiteral("pnlHasChannels"));
    auto *has = new QVBoxLayout(pnlHasChannels);
    has->setContentsMargins(0, 0, 0, 0);
    frameBarOperations = new QScrollArea(pnlHasChannels);
    frameBarOperations->setObjectName(QStringLiteral("frameBarOperations"));
    frameBarOperations->setWidgetResizable(true);
    // The panels fit the window's default size; one that needs more room
    // (a larger font, a longer translation) scrolls rather than being cut.
    frameBarOperations->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *operationStack = new QWidget(frameBarOperations);
    m_operationStack = new QVBoxLayout(operationStack);
    m_operationStack->setContentsMargins(2, 2, 2, 2);
    m_operationStack->setSpacing(4);
    // This stretch must stay the last item: it pushes the panels to the top, and RebuildOperations
    // inserts each new panel just before it.
    m_operationStack->addStretch(1);
    frameBarOperations->setWidget(operationStack);
    has->addWidget(frameBarOperations);
    right->addWidget(pnlHasChannels, 1);
    pnlNoChannels =
        new QLabel(Tr(QT_TRANSLATE_NOOP("TNewControlDialog", "Sélectionnez un canal pour commencer à piloter")), this);
    pnlNoChannels->setObjectName(QStringLiteral("pnlNoChannels"));
    pnlNoChannels->setAlignment(Qt::AlignCenter);
    pnlNoChannels->setWordWrap(true);
    right->addWidget(pnlNoChannels, 1);
    pnlHasChannels->setVisible(false);
    layout->addLayout(right, 1);

    // The clicked signal comes only from the user, not from setChecked, so code that changes the
    // box must call ApplyFilter itself. ReportExceptions stands between the handlers and Qt, whose
    // event loop is not made for exceptions passing through it.
    connect(chkShowOnlySelectedChannels, &QCheckBox::clicked, this,
            [this] { ReportExceptions([this] { ApplyFilter(); }); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { ReportExceptions([this] { btnSelectAllClick(); }); });
    connect(btnDeselectAll, &QPushButton::clicked, this,
            [this] { ReportExceptions([this] { btnDeselectAllClick(); }); });

    // 1. The module. Its name and address, in the title and above the
    // tiles, follow its changes: a rename notifies the module.
    lblModuleType->setText(GetModuleInfo(module.GetTypeId()).GetName());
    pnlNumChannelsSelected->setText(Tr(QT_TRANSLATE_NOOP("TNewControlDialog", "aucun canal sélectionné")));
    ShowModule();
    // The window owns the link while the module refers to it by pointer, so it has to be taken off
    // the module before it is destroyed. The destructor does that, or ModuleRemoved if the module
    // goes first.
    m_moduleLink = std::make_unique<TModuleLink>();
    m_moduleLink->OnChange = [this](TModule *) { ShowModule(); };
    m_moduleLink->OnAddressesChanged = [this](TModule *) { ShowModule(); };
    module.AddLink(m_moduleLink.get());

    // 2. A tile per operable channel, in module order.
    for (TChannel *channel : module.Channels()) {
        if (!CanOperateChannel(*channel))
            continue;
        auto *tile = new TControlDialogChannel(channelStack, *channel);
        tile->setFixedHeight(TileHeight);
        // Set on each tile so that a tick by the user reaches ChannelChange, which keeps the
        // selection in step with the tiles.
        tile->OnChange = [this](TControlDialogChannel *sender) { ChannelChange(sender); };
        m_channelStack->addWidget(tile);
        m_tiles.push_back(tile);
    }
    // 3.
    SetTileWidths();

    // The window goes with its module.
    if (m_engine) {
        // Without an engine there is no such link, and the window then gets no notice of the
        // module's removal.
        m_projectLink = std::make_unique<TProjectLink>();
        m_projectLink->OnModuleRemoved = [this](TBrindo *, TModule *removed) {
            if (removed && removed == m_module)
                ModuleRemoved();
        };
        m_engine->AddProjectLink(m_projectLink.get());
    }
}

// Links are taken off first, while the objects they point to still exist. The child widgets are
// deleted by the QWidget destructor, after this body and after the members are gone; OnOperated is
// cleared here so that a panel cannot call into a half-destroyed window.
TNewControlDialog::~TNewControlDialog()
{
    if (m_engine && m_projectLink)
        m_engine->RemoveProjectLink(m_projectLink.get());
    // After ModuleRemoved the module pointer is null and its link is already off, so this step is
    // skipped.
    if (m_module && m_moduleLink)
        m_module->RemoveLink(m_moduleLink.get());
    // The panels and tiles unregister their links as they go.
    for (TBaseOperationDialog *panel : m_panels)
        panel->OnOperated = nullptr;
    // Whoever is told must only forget the pointer: the window is already being taken apart.
    if (OnDestroyed)
        OnDestroyed(this);
}

// m_keys and m_panels run in parallel, the key at an index belonging to the panel at the same
// index. A key without a panel gives null.
TBaseOperationDialog *TNewControlDialog::Panel(const QString &key) const
{
    const qsizetype index = m_keys.indexOf(key);
    return index < 0 ? nullptr : m_panels[static_cast<size_t>(index)];
}

// Null for a channel that has no tile, which covers channels of other modules and those
// CanOperateChannel refused. SetSelectedChannels relies on this to sort them out.
TControlDialogChannel *TNewControlDialog::Tile(const TChannel *channel) const
{
    const auto it = std::find_if(m_tiles.begin(), m_tiles.end(),
                                 [channel](const TControlDialogChannel *tile) { return tile->Channel() == channel; });
    return it == m_tiles.end() ? nullptr : *it;
}

// Replaces the selection, dropping nulls, duplicates and channels without a tile, and keeps the
// given order. It does not tick the tiles or build panels; FormShow does both at the first show,
// so this belongs before it.
void TNewControlDialog::SetSelectedChannels(const std::vector<TChannel *> &channels)
{
    m_selection.Clear();
    for (TChannel *channel : channels)
        if (channel && Tile(channel) && !m_selection.Contains(channel))
            m_selection.Add(channel);
    const bool any = m_selection.GetCount() > 0;
    // With a preset selection the window opens showing only the chosen channels. With an empty one
    // the box is cleared and hidden, and all tiles show.
    chkShowOnlySelectedChannels->setChecked(any);
    chkShowOnlySelectedChannels->setVisible(any);
    ApplyFilter();
}

void TNewControlDialog::ShowModule()
{
    if (!m_module)
        return;
    // Gives the address, a point and the caption, as in "12. Cuisine" if the address is written
    // "12".
    const QString name = AddressToStr(m_module->GetMainAddress()) + QStringLiteral(". ") + m_module->GetCaption();
    lblModuleName->setText(name);
    setWindowTitle(Tr(QT_TRANSLATE_NOOP("TNewControlDialog", "Piloter")) + QLatin1Char(' ') + name);
}

void TNewControlDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Centring and FormShow happen once. A window hidden and shown again keeps the place the user
    // gave it, its ticks and its panels.
    if (m_shown)
        return;
    m_shown = true;
    // Moves the corner so that the two centres meet. On an available area of 1920 by 1080 starting
    // at 0,0, the centre is 959,539; that of a 640 by 520 window is 319,259, so the corner goes to
    // 640,280.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    ReportExceptions([this] { FormShow(); });
}

bool TNewControlDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The tiles' widths follow the height of their stack, which the window's
    // size and the rows below the stack decide.
    if (watched == frameBarChannels && event->type() == QEvent::Resize)
        SetTileWidths();
    // The resize is only observed: the base class's answer is passed on so that the scroll area
    // still handles the event.
    return QWidget::eventFilter(watched, event);
}

void TNewControlDialog::FormShow()
{
    // Silent, so that the ticks do not come back through ChannelChange one by one; the count and
    // the panels are brought up to date once, after the loop.
    for (TControlDialogChannel *tile : m_tiles)
        tile->SetCheckedSilently(tile->Channel() && m_selection.Contains(tile->Channel()));
    ShowCount();
    RebuildOperations();
}

void TNewControlDialog::ShowCount()
{
    const int count = m_selection.GetCount();
    if (count == 0)
        pnlNumChannelsSelected->setText(Tr(QT_TRANSLATE_NOOP("TNewControlDialog", "aucun canal sélectionné")));
    else if (count == 1)
        pnlNumChannelsSelected->setText(Tr(QT_TRANSLATE_NOOP("TNewControlDialog", "1 canal sélectionné")));
    else
        pnlNumChannelsSelected->setText(Tr(QT_TRANSLATE_NOOP("TNewControlDialog", "%d canaux sélectionnés"))
                                            .replace(QStringLiteral("%d"), QString::number(count)));
}

void TNewControlDialog::ChannelChange(TControlDialogChannel *tile)
{
    TChannel *channel = tile->Channel();
    if (!channel)
        return;
    // A newly ticked channel goes to the end of the selection, so its new panels come below the
    // existing ones. No filtering is needed here because its tile was already showing.
    if (tile->IsChecked()) {
        if (!m_selection.Contains(channel))
            m_selection.Add(channel);
    } else {
        // While only selected channels are shown, the tile just unticked has to disappear, hence
        // the filter at once.
        m_selection.Remove(channel);
        ApplyFilter();
    }
    ShowCount();
    // When the last channel goes, the box is cleared as well; otherwise the filter would leave no
    // tile to tick. With A and B selected and the filter on, unticking A hides A, and unticking B
    // brings all tiles back.
    if (m_selection.GetCount() == 0) {
        chkShowOnlySelectedChannels->setChecked(false);
        ApplyFilter();
    }
    RebuildOperations();
    chkShowOnlySelectedChannels->setVisible(m_selection.GetCount() > 0);
}

void TNewControlDialog::btnSelectAllClick()
{
    // Starting from empty puts the selection in module order, whatever order the channels were
    // picked in before.
    m_selection.Clear();
    for (TControlDialogChannel *tile : m_tiles) {
        if (!tile->Channel())
            continue;
        m_selection.Add(tile->Channel());
        // Silent for the sake of the rebuild below: going through ChannelChange would rebuild the
        // panels once per tile.
        tile->SetCheckedSilently(true);
    }
    ShowCount();
    RebuildOperations();
    ApplyFilter();
}

void TNewControlDialog::btnDeselectAllClick()
{
    m_selection.Clear();
    for (TControlDialogChannel *tile : m_tiles)
        tile->SetCheckedSilently(false);
    ShowCount();
    RebuildOperations();
    ApplyFilter();
}

void TNewControlDialog::ApplyFilter()
{
    const bool only = chkShowOnlySelectedChannels->isChecked();
    for (TControlDialogChannel *tile : m_tiles) {
        const bool shown = !only || (tile->Channel() && m_selection.Contains(tile->Channel()));
        // Height and visibility are changed together, as SetTileWidths counts a tile only when it
        // has its full height and is not hidden.
        tile->setFixedHeight(shown ? TileHeight : 0);
        tile->setVisible(shown);
    }
    // Fewer or more tiles may now fit without a scroll bar, so the widths are worked out again.
    SetTileWidths();
}

void TNewControlDialog::SetTileWidths()
{
    const int shown =
        static_cast<int>(std::count_if(m_tiles.begin(), m_tiles.end(), [](const TControlDialogChannel *tile) {
            // Asks isHidden rather than isVisible: before the window is first shown, no child is
            // visible yet, and the count would be 0.
            return tile->height() == TileHeight && !tile->isHidden();
        }));
    // An exact fit does not scroll. If TileStep were 50 and the area 300 high, six tiles would
    // need 300 and stay wide, while seven would need 350 and turn narrow to leave room for the
    // scroll bar.
    const bool scrolls = frameBarChannels->height() < TileStep * shown;
    for (TControlDialogChannel *tile : m_tiles) {
        tile->setFixedWidth(scrolls ? NarrowTileWidth : WideTileWidth);
        tile->pnlInner->setFixedWidth(scrolls ? NarrowInnerWidth : WideInnerWidth);
    }
}

// The operation stack

void TNewControlDialog::RebuildOperations()
{
    // 1. Nothing selected: no panel at all.
    if (m_selection.GetCount() == 0) {
        for (TBaseOperationDialog *panel : m_panels)
            delete panel;
        // Keys and panels are always cleared, removed and added together; Panel depends on their
        // indexes matching.
        m_panels.clear();
        m_keys.clear();
        pnlHasChannels->setVisible(false);
        pnlNoChannels->setVisible(true);
        return;
    }
    pnlHasChannels->setVisible(true);
    pnlNoChannels->setVisible(false);

    // 2. The keys the selection wants, channel by channel in selection order.
    QStringList wanted;
    // The first channel to want a key fixes its place; later channels with the same key add
    // nothing, so several dimmers share one panel.
    for (const TChannel *channel : m_selection)
        for (const QString &key : OperationKeys(*channel))
            if (!wanted.contains(key))
                wanted.append(key);

    // 3. Current keys, last to first: a key no longer wanted loses its
    // panel; one still wanted keeps its panel and place.
    for (qsizetype i = m_keys.size() - 1; i >= 0; --i) {
        // Going from the last key to the first keeps the indexes still to be visited valid when an
        // entry is removed.
        const qsizetype at = wanted.indexOf(m_keys[i]);
        if (at < 0) {
            delete m_panels[static_cast<size_t>(i)];
            m_panels.erase(m_panels.begin() + i);
            m_keys.removeAt(i);
        } else {
            // Striking out the keys already served leaves in wanted just those that need a new
            // panel. With panels for ISimulatableInput and ILockable and a selection now wanting
            // ILockable and IDimable, the first is deleted, the second stays untouched and only
            // IDimable is left to create.
            wanted.removeAt(at);
        }
    }

    // 4. New panels for the keys left, in order, below the others.
    for (const QString &key : wanted) {
        TBaseOperationDialog *panel = nullptr;
        // A panel that fails to build is reported and left out, and the others still appear. Its
        // key is not recorded, so the next rebuild tries again.
        try {
            panel = CreatePanel(key);
        } catch (const std::exception &e) {
            ReportException(e);
        }
        if (!panel)
            continue;
        const TPanelKind *kind = FindPanelKind(key);
        // Set before SetExpanded below, so that a height the panel reports while opening or
        // closing is already applied.
        panel->OnHeightChange = [](TBaseOperationDialog *sender, int height) { sender->setFixedHeight(height); };
        if (kind->Operated)
            panel->OnOperated = [this](TBaseOperationDialog *sender) { Operate(sender); };
        // The last item of the layout is the stretch, so the panel goes just above it and below
        // the panels already there.
        m_operationStack->insertWidget(m_operationStack->count() - 1, panel);
        panel->SetExpanded(kind->Expanded);
        m_keys.append(key);
        m_panels.push_back(panel);
    }
}

// Each panel becomes a child of the stack inside the scroll area. Gives null for an unknown key or
// when what the panel needs is not there, and the caller then skips the key.
TBaseOperationDialog *TNewControlDialog::CreatePanel(const QString &key)
{
    QWidget *parent = frameBarOperations->widget();
    const std::string k = key.toStdString();
    if (k == "ISimulatableInput")
        return new TPressOperationDialog(parent);
    if (k == "ISimulatableRelay")
        return new TRelaySimulationOperationDialog(parent);
    if (k == "ILockable")
        return new TLockOperationDialog(parent);
    if (k == "IForceable")
        return new TForceOperationDialog(parent);
    if (k == "IForceableBlind")
        return new TForceBlindOperationDialog(parent);
    if (k == "IDimable")
        return new TDimmerOperationDialog(parent);
    if (k == "IBlindOperation")
        return new TBlindOperationDialog(parent);
    if (k == "IBlindMode")
        return new TBlindModeOperationDialog(parent);
    if (k == "IBlindPosition")
        return new TBlindPositionOperationDialog(parent);
    if (k == "IInhibitable")
        return new TInhibitOperationDialog(parent);
    if (k == "IInhibitableBlind")
        return new TInhibitBlindOperationDialog(parent);
    if (k == "IChannelProgramSteps")
        return new TProgramStepsActiveOperationDialog(parent);
    if (k == "TAnalogSensor")
        return new TAnalogSensorModeFrame(parent);
    // The panels below are built on the module or on one of its sensors, so they cannot be made
    // once the module has gone. Those above need only a parent.
    if (!m_module)
        return nullptr;
    if (k == "IProgramSteps")
        return new TActiveProgramOperationDialog(parent, *m_module);
    if (k == "IClockAlarms")
        return new TClockAlarmOperationDialog(parent, *m_module);
    if (k == "ISunriseSunset")
        return new TSunriseSunsetOperationDialog(parent, *m_module);
    // This panel serves a single sensor, the first of its class in the selection, even if several
    // are selected.
    if (k == "TGlassSensor") {
        auto *sensor = FirstOfClass<TTemperatureSensorWithOutputs>(m_selection);
        return sensor ? new TGlassSensorOperationDialog(parent, *sensor) : nullptr;
    }
    if (k == "TSensor") {
        auto *sensor = FirstOfClass<TSensor>(m_selection);
        return sensor ? new TSensorOperationDialog(parent, *sensor) : nullptr;
    }
    return nullptr;
}

void TNewControlDialog::Operate(TBaseOperationDialog *panel)
{
    // Sending never waits for the bus, so nothing reaches the window while
    // it runs; the flag only keeps an operation from starting inside
    // another. The stack is not disabled: that would let go of a button the
    // user holds (the press panel would release the channels at once).
    if (m_operating || !m_module)
        return;
    m_operating = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (auto *press = dynamic_cast<TPressOperationDialog *>(panel)) {
            // Shows on the tiles what the press panel is doing. Any state other than the two named
            // gives an empty text, which replaces the one set by the press.
            const QString extra =
                press->GetState() == bsPressed       ? Tr(QT_TRANSLATE_NOOP("TNewControlDialog", "Pression"))
                : press->GetState() == bsLongPressed ? Tr(QT_TRANSLATE_NOOP("TNewControlDialog", "Pression+"))
                                                     : QString();
            for (TControlDialogChannel *tile : m_tiles)
                if (tile->Channel() && m_selection.Contains(tile->Channel()) &&
                    dynamic_cast<ISimulatableInput *>(tile->Channel()))
                    tile->SetExtraText(extra);
        }
        // The panel exists if just one selected channel wants its key, so the others may not
        // understand the operation. They are left out here, and the rest keep their selection
        // order.
        TChannelArray supported;
        for (TChannel *channel : m_selection)
            if (panel->Supports(*channel))
                supported.Add(channel);
        panel->Execute(supported);
    } catch (const std::exception &e) {
        // Override cursors are stacked, so each path must restore exactly once. This is done, and
        // the flag lowered, before the error is reported, so the user does not meet the report
        // with a waiting cursor and the window can operate again.
        QApplication::restoreOverrideCursor();
        m_operating = false;
        ReportException(e);
        return;
    }
    QApplication::restoreOverrideCursor();
    m_operating = false;
}

// Tiles and panels let go of their links first, then the window takes its own link off, and only
// then is the module pointer cleared. Clearing it earlier would leave RemoveLink without an object
// to work on.
void TNewControlDialog::ModuleRemoved()
{
    for (TControlDialogChannel *tile : m_tiles)
        tile->ReleaseLinks();
    for (TBaseOperationDialog *panel : m_panels)
        panel->ReleaseLinks();
    m_selection.Clear();
    if (m_moduleLink)
        m_module->RemoveLink(m_moduleLink.get());
    // From here on ShowModule, Operate and the destructor see the null pointer and leave the
    // module alone.
    m_module = nullptr;
    setEnabled(false);
    // Queued because this runs inside the project link's own callback. Closing at once might
    // delete the window, and the link with it, before that callback has returned.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Start-up

void InstallLiveControl()
{
    TLiveControlHooks hooks;
    // The window is returned without being shown, with its selection already set, so that its
    // first show ticks the right tiles and builds their panels.
    hooks.CreateWindow = [](QWidget *owner, TModule &module, const std::vector<TChannel *> &channels) -> QWidget * {
        auto *window = new TNewControlDialog(owner, module);
        window->SetSelectedChannels(channels);
        return window;
    };
    // The same rules that decide which tiles the window makes are handed out here, so a caller can
    // ask beforehand whether a window would have anything to operate.
    hooks.CanOperateChannel = [](const TChannel &channel) { return TNewControlDialog::CanOperateChannel(channel); };
    hooks.CanOperateModule = [](const TModule &module) { return TNewControlDialog::CanOperateModule(module); };
    SetLiveControlHooks(std::move(hooks));
}
