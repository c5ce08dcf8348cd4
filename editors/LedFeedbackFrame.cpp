/*
 * Lists the module channels that have a feedback LED in a grid and edits their mode, their
 * three-bit blink mask and the module's LED intensity. ModuleAssigned collects the keys, starts
 * watching them and calls Repaint, which builds one row per key in the same order. The toolbar
 * actions find their key by row number, write to the channel through ILedFeedback and call Repaint
 * to show the result. Editing runs through a modal dialog that holds its own copy of the values
 * until it is accepted. A timer separately steps a counter that picks the lit or unlit picture for
 * each speed column's header.
 */
#include "editors/LedFeedbackFrame.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ModalRun.h"
#include "app/services/UiServices.h"
#include "catalogue/BrindoActions.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"
#include "editors/DisplayTexts.h"
#include "editors/PartGrids.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QColor ModeColour(0x52, 0x81, 0xA7);
const QColor SpeedColour(0xE6, 0xEE, 0xF5);
// Bits 0 to 2 all set (1 + 2 + 4): a reset key blinks at each of the three speeds.
constexpr int FactoryBlinkMask = 7;
// The action a monitoring LED is linked with.
constexpr int MonitoringAction = 135;

// The two pictures of the header animation: the LED off and lit.
QPixmap LedPicture(bool lit)
{
    QPixmap picture(12, 12);
    // A new QPixmap has undefined pixels, so it is cleared before the circle is drawn. The
    // 10-pixel circle leaves a one-pixel margin for its smoothed outline.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.setBrush(lit ? QColor(0x30, 0xE0, 0x30) : QColor(0x50, 0x60, 0x50));
    painter.drawEllipse(1, 1, 10, 10);
    return picture;
}

// Gives an empty name when there is no loader or the loader has no map for the action; the
// dialog's hint then ends after the number.
QString MonitoringActionName()
{
    if (ActionsLoader)
        if (const TBrindoActionMap *map = ActionsLoader->GetActionMap(MonitoringAction))
            return map->Name;
    return QString();
}

} // namespace

TLedFeedbackDialog::TLedFeedbackDialog(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("LedFeedbackDialog"));
    setWindowTitle(tr("Témoin LED"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Mode LED:")));
    optFeedback = new QRadioButton(tr("Comportement LED:"), this);
    optFeedback->setObjectName(QStringLiteral("optFeedback"));
    optFeedback->setChecked(true);
    layout->addWidget(optFeedback);
    auto *boxes = new QVBoxLayout;
    boxes->setContentsMargins(24, 0, 0, 0);
    chkSlowBlinking = new QCheckBox(tr("Activer clignotement lent"), this);
    chkSlowBlinking->setObjectName(QStringLiteral("chkSlowBlinking"));
    chkFastBlinking = new QCheckBox(tr("Activer clignotement rapide"), this);
    chkFastBlinking->setObjectName(QStringLiteral("chkFastBlinking"));
    chkVeryFastBlinking = new QCheckBox(tr("Activer clignotement très rapide"), this);
    chkVeryFastBlinking->setObjectName(QStringLiteral("chkVeryFastBlinking"));
    for (QCheckBox *box : {chkSlowBlinking, chkFastBlinking, chkVeryFastBlinking})
        boxes->addWidget(box);
    layout->addLayout(boxes);
    // Both radio buttons have the dialog as parent, which makes Qt treat them as one exclusive
    // pair without a button group. Moving one into another parent widget would let both be
    // checked.
    optMonitoring = new QRadioButton(tr("Surveillance"), this);
    optMonitoring->setObjectName(QStringLiteral("optMonitoring"));
    layout->addWidget(optMonitoring);
    lblMonitoring = new QLabel(this);
    lblMonitoring->setObjectName(QStringLiteral("lblMonitoring"));
    lblMonitoring->setWordWrap(true);
    // The number is written out here as text and has to be kept in step with MonitoringAction,
    // which only supplies the name.
    lblMonitoring->setText(tr("N'oubliez pas de lier une entrée ou une sortie au LED, avec l'action \"%1\".")
                               .arg(QStringLiteral("0135. ") + MonitoringActionName()));
    layout->addWidget(lblMonitoring);
    const TOkCancelRow okCancel = NewOkCancelRow(this, mrOk, mrCancel);
    btnOK = okCancel.Ok;
    btnCancel = okCancel.Cancel;
    layout->addLayout(okCancel.Row);
    // One connection covers both directions, since choosing optMonitoring unchecks optFeedback and
    // so toggles it too. It is made after the check boxes exist because UpdateActions dereferences
    // them; the initial setChecked came earlier, hence the direct call below.
    connect(optFeedback, &QRadioButton::toggled, this, [this] { UpdateActions(); });
    UpdateActions();
}

bool TLedFeedbackDialog::GetMonitoring() const
{
    return !optFeedback->isChecked();
}

// Checks the button of the wanted mode instead of unchecking the other, since Qt does not let the
// checked button of an exclusive pair be unchecked directly.
void TLedFeedbackDialog::SetMonitoring(bool value)
{
    (value ? optMonitoring : optFeedback)->setChecked(true);
    // When the wanted button was already checked, toggled is not emitted, so the boxes are brought
    // in line here.
    UpdateActions();
}

// Slow and very fast checked give 1 | 4 = 5. The boxes are read even while disabled, so a key
// switched to monitoring keeps its mask for a later return to feedback.
std::uint8_t TLedFeedbackDialog::GetBlinkMask() const
{
    return static_cast<std::uint8_t>((chkSlowBlinking->isChecked() ? 1 : 0) | (chkFastBlinking->isChecked() ? 2 : 0) |
                                     (chkVeryFastBlinking->isChecked() ? 4 : 0));
}

// A mask of 6 clears slow and checks the other two. Bits above bit 2 have no box and are dropped,
// so GetBlinkMask returns 0 to 7 whatever was set.
void TLedFeedbackDialog::SetBlinkMask(std::uint8_t value)
{
    chkSlowBlinking->setChecked(value & 1);
    chkFastBlinking->setChecked(value & 2);
    chkVeryFastBlinking->setChecked(value & 4);
}

void TLedFeedbackDialog::UpdateActions()
{
    for (QCheckBox *box : {chkSlowBlinking, chkFastBlinking, chkVeryFastBlinking})
        box->setEnabled(optFeedback->isChecked());
}

TLedFeedbackFrame::TLedFeedbackFrame(QWidget *parent) : TConfigPart(parent)
{
    setObjectName(QStringLiteral("LedFeedbackFrame"));
    m_watch = std::make_unique<TChannelWatch>([this] { Repaint(); });
    // Index 0 is the lit picture and index 1 the unlit one; HeaderPicture returns its numbers in
    // this order.
    m_leds[0] = LedPicture(true);
    m_leds[1] = LedPicture(false);
    auto *layout = new QVBoxLayout(this);
    tbQuick = new QToolBar(this);
    tbQuick->setObjectName(QStringLiteral("tbQuick"));
    tbQuick->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    actEdit = NewQuickAction(tbQuick, "actEdit", tr("&Modifier"), 1);
    actApplyToAll = NewQuickAction(tbQuick, "actApplyToAll", tr("&Appliquer à tous"), 4);
    actResetAll = NewQuickAction(tbQuick, "actResetAll", tr("Tout réinitialiser"), 3);
    actReset = NewQuickAction(tbQuick, "actReset", tr("Réinitialiser"), 2);
    layout->addWidget(tbQuick);
    VT = NewPartGrid(this, {tr("Bouton"), tr("Fonctionnement LED"), tr("Lent"), tr("Rapide"), tr("Très rapide")}, false);
    // The connection belongs to the current selection model. Giving VT another model would replace
    // that selection model and silently end these updates.
    connect(VT->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    VT->header()->resizeSection(0, 170);
    VT->header()->resizeSection(1, 130);
    layout->addWidget(VT, 1);

    // The intensity, for every key.
    pnlIntensity = new QWidget(this);
    pnlIntensity->setObjectName(QStringLiteral("pnlIntensity"));
    auto *intensity = new QGridLayout(pnlIntensity);
    intensity->setContentsMargins(0, 0, 0, 0);
    auto *intensityCaption = new QLabel(tr("Intensité"), pnlIntensity);
    trackbarIntensity = new QSlider(Qt::Horizontal, pnlIntensity);
    trackbarIntensity->setObjectName(QStringLiteral("trackbarIntensity"));
    // Provisional limits; ModuleAssigned replaces them when the module offers IFeedbackIntensity.
    trackbarIntensity->setRange(1, 40);
    trackbarIntensity->setValue(40);
    imgLedFeedback = new QLabel(pnlIntensity);
    imgLedFeedback->setObjectName(QStringLiteral("imgLedFeedback"));
    imgLedFeedback->setPixmap(LedPicture(true));
    intensity->addWidget(intensityCaption, 0, 0);
    intensity->addWidget(new QLabel(tr("Minimum"), pnlIntensity), 0, 1);
    intensity->addWidget(trackbarIntensity, 0, 2);
    intensity->addWidget(new QLabel(tr("Maximum"), pnlIntensity), 0, 3);
    intensity->addWidget(imgLedFeedback, 0, 4);
    intensity->addWidget(new QLabel(tr("(vaut pour chaque canal)"), pnlIntensity), 1, 2);
    layout->addWidget(pnlIntensity);

    // The legend.
    auto *legend = new QGridLayout;
    const std::pair<QString, QString> entries[] = {
        {tr("Témoin"), tr("Témoin du canal de sortie lié")},
        {tr("Surveillance"), tr("Etat d'un ou plusieurs canaux au choix.")},
        {tr("Normal"), tr("Clignotement normal")},
        {tr("Continu"), tr("Allumé en continu (pas de clignotement)")},
    };
    int row = 0;
    for (const auto &[word, meaning] : entries) {
        auto *key = new QLabel(word, this);
        QFont font = key->font();
        font.setBold(true);
        key->setFont(font);
        legend->addWidget(key, row / 2, (row % 2) * 2);
        legend->addWidget(new QLabel(meaning, this), row / 2, (row % 2) * 2 + 1);
        ++row;
    }
    layout->addLayout(legend);

    tmrBlinkPreview = new QTimer(this);
    tmrBlinkPreview->setObjectName(QStringLiteral("tmrBlinkPreview"));
    tmrBlinkPreview->setInterval(100);
    connect(tmrBlinkPreview, &QTimer::timeout, this, [this] { BlinkTick(); });
    tmrBlinkPreview->start();

    connect(actEdit, &QAction::triggered, this, [this] { RunShowingErrors([this] { actEditExecute(); }); });
    connect(actApplyToAll, &QAction::triggered, this, [this] { RunShowingErrors([this] { actApplyToAllExecute(); }); });
    connect(actReset, &QAction::triggered, this, [this] { RunShowingErrors([this] { actResetExecute(); }); });
    connect(actResetAll, &QAction::triggered, this, [this] { RunShowingErrors([this] { actResetAllExecute(); }); });
    // Goes through the action, so a double-click obeys the same enabled state and error handling
    // as the toolbar button.
    connect(VT, &QTreeView::doubleClicked, this, [this] {
        if (actEdit->isEnabled())
            actEdit->trigger();
    });
    // Sets the icons for counter 0 at once, without waiting for the first timer tick.
    ShowHeaderPictures();
    if (parent && parent->layout())
        parent->layout()->addWidget(this);
}

// Defaulted here because the header only forward-declares TChannelWatch, and unique_ptr needs the
// complete type to delete it.
TLedFeedbackFrame::~TLedFeedbackFrame() = default;

// Rebuilds m_keys from scratch. The pointers are borrowed from the module's channel list and never
// deleted here. Only channels that implement ILedFeedback get in, which is what lets the other
// methods cast by reference without a std::bad_cast.
void TLedFeedbackFrame::ModuleAssigned()
{
    m_keys.clear();
    for (int i = 0; i < Module()->Channels().GetCount(); ++i) {
        TChannel *channel = Module()->Channels().GetItem(i);
        auto *led = dynamic_cast<ILedFeedback *>(channel);
        if (led && led->GetHasFeedback())
            m_keys.push_back(channel);
    }
    m_watch->Watch(m_keys);
    Repaint();
    auto *intensity = dynamic_cast<IFeedbackIntensity *>(Module());
    if (intensity) {
        // Has to precede the setValue in LoadFromModule, because a slider clamps its value to the
        // range in force at that moment.
        trackbarIntensity->setRange(intensity->GetFeedbackIntensityLow(), intensity->GetMaxFeedbackIntensity());
    }
    // The comparison is strict: build 4611 hides the panel, 4612 shows it. A module without
    // IFeedbackIntensity hides it whatever its build.
    pnlIntensity->setVisible(intensity && Module()->GetBuild() > LastBuildWithoutIntensity);
}

void TLedFeedbackFrame::LoadFromModule()
{
    if (auto *intensity = dynamic_cast<IFeedbackIntensity *>(Module()))
        trackbarIntensity->setValue(intensity->GetFeedbackIntensity());
    // Read back from the slider, not from the module, so that clamping does not count as an edit.
    // With a range of 1 to 40 and a stored 60, both the bar and this field hold 40.
    m_loadedIntensity = trackbarIntensity->value();
    imgLedFeedback->setToolTip(
        tr("Pour désactiver complètement la rétroaction, réglez le mode du LED du bouton correspondant sur "
           "\"Surveillance\" dans l'onglet \"Rétroaction LED\"."));
}

// Compares with the value shown after loading. In the example of a stored 60 shown as 40, an
// untouched bar leaves 60 in the module, and so does one moved away and back to 40.
void TLedFeedbackFrame::SaveToModule()
{
    if (auto *intensity = dynamic_cast<IFeedbackIntensity *>(Module()); intensity && trackbarIntensity->value() != m_loadedIntensity)
        intensity->SetFeedbackIntensity(static_cast<std::uint8_t>(trackbarIntensity->value()));
}

// Row i shows m_keys[i], and SelectedKey relies on that, so rows must not be sorted or filtered
// without changing it too. The selection is kept as row numbers, as removing the rows loses it.
void TLedFeedbackFrame::Repaint()
{
    const std::vector<int> selected = SelectedGridRows(VT);
    QStandardItemModel *model = GridModel(VT);
    // Removes only the rows; clear() on the model would also drop the header items that carry the
    // column titles and blink icons.
    model->removeRows(0, model->rowCount());
    for (TChannel *key : m_keys) {
        auto &led = dynamic_cast<ILedFeedback &>(*key);
        const bool monitoring = led.GetFeedbackDisabled();
        QList<QStandardItem *> cells;
        cells << NewChannelCell(*key);
        cells << NewGridCell(TableText(DisplayTexts().LedFeedbackModeNames, monitoring ? 1 : 0), ModeColour, true);
        for (int bit = 0; bit < 3; ++bit) {
            // A mask of 5 (binary 101) gives Normal, Continu, Normal for slow, fast and very fast.
            // A monitoring key shows dashes although its mask is still stored.
            const QString text = monitoring                           ? QStringLiteral("-")
                                 : (led.GetFeedbackEvents() >> bit) & 1 ? tr("Normal")
                                                                        : tr("Continu");
            QStandardItem *cell = NewGridCell(text, SpeedColour);
            cell->setTextAlignment(Qt::AlignCenter);
            cells << cell;
        }
        model->appendRow(cells);
    }
    SelectGridRows(VT, selected);
    ShowHeaderPictures();
    UpdateActions();
}

// actResetAll is left alone because it needs no selection; the other three work on exactly one
// key.
void TLedFeedbackFrame::UpdateActions()
{
    const bool one = SelectedGridRows(VT).size() == 1;
    actEdit->setEnabled(one);
    actApplyToAll->setEnabled(one);
    actReset->setEnabled(one);
}

// Returns null unless exactly one row is selected and its number lies within m_keys. The actions
// check for this themselves and do not depend on their buttons being disabled.
TChannel *TLedFeedbackFrame::SelectedKey() const
{
    const std::vector<int> rows = SelectedGridRows(VT);
    if (rows.size() != 1 || rows.front() >= static_cast<int>(m_keys.size()))
        return nullptr;
    return m_keys[static_cast<size_t>(rows.front())];
}

void TLedFeedbackFrame::actEditExecute()
{
    TChannel *key = SelectedKey();
    if (!key)
        return;
    auto &led = dynamic_cast<ILedFeedback &>(*key);
    TLedFeedbackDialog dialog(this);
    dialog.SetMonitoring(led.GetFeedbackDisabled());
    dialog.SetBlinkMask(led.GetFeedbackEvents());
    // Nothing is written to the key before the dialog is accepted, so cancelling leaves both its
    // mode and its mask as they were.
    if (IsPositiveResult(ExecModal(dialog))) {
        led.SetFeedbackDisabled(dialog.GetMonitoring());
        led.SetFeedbackEvents(dialog.GetBlinkMask());
        Repaint();
    }
}

void TLedFeedbackFrame::actApplyToAllExecute()
{
    TChannel *key = SelectedKey();
    if (!key)
        return;
    if (IsPositiveResult(AskConfirmation(tr("Appliquer re retour de LED de ce bouton à tous les boutons?")))) {
        const auto &source = dynamic_cast<ILedFeedback &>(*key);
        // Both values are copied out before the loop, which also writes to the source key itself.
        const std::uint8_t mask = source.GetFeedbackEvents();
        const bool monitoring = source.GetFeedbackDisabled();
        for (TChannel *other : m_keys) {
            auto &led = dynamic_cast<ILedFeedback &>(*other);
            led.SetFeedbackEvents(mask);
            led.SetFeedbackDisabled(monitoring);
        }
    }
    Repaint();
}

void TLedFeedbackFrame::actResetExecute()
{
    TChannel *key = SelectedKey();
    if (!key)
        return;
    if (IsPositiveResult(AskConfirmation(tr("Réinitialiser le retour de LED de ce bouton aux réglages d'usine?")))) {
        auto &led = dynamic_cast<ILedFeedback &>(*key);
        // Sets the mode as well as the mask: a monitoring key goes back to feedback and shows
        // Normal in all three speed columns.
        led.SetFeedbackEvents(FactoryBlinkMask);
        led.SetFeedbackDisabled(false);
    }
    Repaint();
}

void TLedFeedbackFrame::actResetAllExecute()
{
    if (IsPositiveResult(
            AskConfirmation(tr("Réinitialiser tous les retours de LED des boutons aux réglages d'usine?")))) {
        for (TChannel *key : m_keys) {
            auto &led = dynamic_cast<ILedFeedback &>(*key);
            led.SetFeedbackEvents(FactoryBlinkMask);
            led.SetFeedbackDisabled(false);
        }
    }
    Repaint();
}

// Returns 0 for lit and 1 for unlit. Over counters 0 to 11, slow is lit once, at 0, while very
// fast is lit at each even value. The -1 for other columns is no valid index into m_leds.
int TLedFeedbackFrame::HeaderPicture(int column, int counter)
{
    switch (column) {
    case SlowColumn: return counter % 12 == 0 ? 0 : 1;
    case FastColumn: return counter % 8 == 0 ? 0 : 1;
    case VeryFastColumn: return counter % 2 == 0 ? 0 : 1;
    default: return -1;
    }
}

// m_shownPicture is indexed by the grid column itself, so its entries 0 and 1 stay unused; the
// range check keeps other columns from reading outside it.
int TLedFeedbackFrame::HeaderPictureShown(int column) const
{
    return column >= SlowColumn && column <= VeryFastColumn ? m_shownPicture[column] : -1;
}

void TLedFeedbackFrame::BlinkTick()
{
    // Runs through 12 values, 11 being followed by 0. At the initial 100 ms per tick a full cycle
    // takes 1.2 seconds.
    m_blinkCounter = m_blinkCounter >= 11 ? 0 : m_blinkCounter + 1;
    ShowHeaderPictures();
}

// Also takes effect while the timer is running. An interval of 50 ms shortens the 12-step cycle to
// 0.6 seconds.
void TLedFeedbackFrame::SetBlinkInterval(int milliseconds)
{
    tmrBlinkPreview->setInterval(milliseconds);
}

void TLedFeedbackFrame::ShowHeaderPictures()
{
    QStandardItemModel *model = GridModel(VT);
    // The bounds matter: each of these columns gets 0 or 1 from HeaderPicture, so the lookup in
    // m_leds stays in range. The picture number is recorded even when the column has no header
    // item to put the icon on.
    for (int column = SlowColumn; column <= VeryFastColumn; ++column) {
        const int picture = HeaderPicture(column, m_blinkCounter);
        m_shownPicture[column] = picture;
        if (QStandardItem *header = model->horizontalHeaderItem(column))
            header->setIcon(QIcon(m_leds[picture]));
    }
}
