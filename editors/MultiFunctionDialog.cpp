/*
 * Builds the dialog from a button's module, loads the button's stored mode into the controls and
 * writes the choice back on confirmation. The constructor checks the needed interfaces first, then
 * creates the widgets, collects candidate channels and fills the combos before loading values.
 * Each channel combo mirrors one candidate vector row for row, so a combo index serves directly as
 * a vector index. The end list depends on the chosen start and has to be rebuilt after it. On
 * closing, done() runs Validate before Save, which relies on the indexes having been checked.
 */
#include "editors/MultiFunctionDialog.h"

#include "app/dialogs/DialogParts.h"
#include "app/project/ProjectQueries.h"
#include "app/services/ImageLookups.h"
#include "app/services/UiServices.h"
#include "bus/Exception.h"
#include "core/Module.h"
#include "core/ModuleInterfaces.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Capability bits, not mode numbers: the bit for a mode is 1 shifted left by its TMode value. For
// bmMulti (2) that is 4, so testing a capability against bmMulti would hit the mbDual bit instead.
enum TModeBit { mbSingle = 1, mbDual = 2, mbMulti = 4 };
// These values are also the page indexes of pnlModes, so the order here must match the order of
// the NewPanel calls in the constructor.
enum TMode { bmSingle, bmDual, bmMulti };
constexpr int DisabledResponse = 4;

// The reference cast throws std::bad_cast on a channel without the interface. Callers pass
// m_button, checked by the constructor, or entries of m_modeButtons, filtered by the same cast.
IButtonMode &ModeOf(TChannel *channel)
{
    return dynamic_cast<IButtonMode &>(*channel);
}

// Turns a stored channel index into a position in the list, which is also the combo row. With
// channel indexes 3, 5 and 8, looking for 5 gives 1; an index that is not in the list gives -1.
int IndexOfChannelIdx(const std::vector<TChannel *> &channels, int channelIdx)
{
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i]->GetChannelIdx() == channelIdx)
            return static_cast<int>(i);
    return -1;
}

// Adds the entries in vector order, which keeps row i and channels[i] the same channel. The first
// entry ends up selected, or none (-1) when the list is empty, so readers of the current index
// must allow for -1.
void FillChannels(QComboBox *combo, const std::vector<TChannel *> &channels, bool withPictures)
{
    combo->clear();
    for (TChannel *channel : channels) {
        if (withPictures)
            combo->addItem(GetChannelImage(ikNormal, *channel), channel->GetFullCaption());
        else
            combo->addItem(channel->GetFullCaption());
    }
    combo->setCurrentIndex(channels.empty() ? -1 : 0);
}

// The delay is stored on the module, hence the warning on both panels. The texts are looked up in
// the context "TPushButtonConfigForm", not in this dialog's own.
QString LongPressWarning()
{
    return QCoreApplication::translate("TPushButtonConfigForm", "ATTENTION: le délai 'pression longue' est le même") +
           QLatin1Char('\n') +
           QCoreApplication::translate("TPushButtonConfigForm", "pour tous les boutons-poussoirs sur ce module");
}

} // namespace

// A null button gives a null module, and the first cast below then fails and raises before either
// pointer is used.
TMultiFunctionDialog::TMultiFunctionDialog(QWidget *owner, TChannel *button)
    : QDialog(owner), m_button(button), m_module(button ? button->GetParent() : nullptr)
{
    if (!dynamic_cast<IButtonMode *>(button))
        throw Exception(QStringLiteral("Channel does not support ButtonMode"));
    if (!dynamic_cast<IResponseTime *>(button))
        throw Exception(QStringLiteral("Channel does not support IResponseTime"));
    if (!dynamic_cast<IDualModeLongPressedTime *>(m_module))
        throw Exception(QStringLiteral("Channel parent does not support IDualModeLongPressedTime"));

    setObjectName(QStringLiteral("MultiFunctionDialog"));
    setWindowTitle(tr("Configuration du mode"));
    auto *layout = new QVBoxLayout(this);
    auto *radios = new QHBoxLayout;
    chkModeSingle = new QRadioButton(tr("Normal"), this);
    chkModeSingle->setObjectName(QStringLiteral("chkModeSingle"));
    chkModeDual = new QRadioButton(tr("Double"), this);
    chkModeDual->setObjectName(QStringLiteral("chkModeDual"));
    chkModeMulti = new QRadioButton(tr("Multiple"), this);
    chkModeMulti->setObjectName(QStringLiteral("chkModeMulti"));
    for (QRadioButton *radio : {chkModeSingle, chkModeDual, chkModeMulti}) {
        radios->addWidget(radio);
        // A change of mode emits toggled for the radio that goes off as well as the one that goes
        // on. ShowCheckedPanel only reads the current state, so the repeated call does no harm.
        connect(radio, &QRadioButton::toggled, this, [this] { ShowCheckedPanel(); });
    }
    radios->addStretch();
    layout->addLayout(radios);

    // Must exist before the first NewPanel call, which adds its page to this stack.
    pnlModes = new QStackedWidget(this);
    layout->addWidget(pnlModes);

    QWidget *single = NewPanel(tr("Mode normal"), tr("En mode Normal, chaque bouton fonctionne comme un bouton standard."));
    single->layout()->addWidget(new QLabel(LongPressWarning()));
    static_cast<QVBoxLayout *>(single->layout())->addStretch();

    QWidget *dual = NewPanel(tr("Mode double"),
                             tr("En mode Double, une pression courte a une fonction normale, et vous pouvez choisir un "
                                "autre bouton (sur le même module) qui sera activé lors d'une pression longue."));
    dual->layout()->addWidget(new QLabel(LongPressWarning()));
    dual->layout()->addWidget(new QLabel(tr("Eviter l'usage simultané de mode double et des actions") + QLatin1Char('\n') +
                                         QStringLiteral("\"") + tr("pression longue") + QStringLiteral("\" ") +
                                         tr("(comme varier, commander des volets, etc.)") + QLatin1Char('\n') +
                                         tr("sur le même bouton.")));
    auto *dualForm = new QFormLayout;
    cbLongPressedTime = new QComboBox(this);
    cbLongPressedTime->setObjectName(QStringLiteral("cbLongPressedTime"));
    cbLongPressedTime->addItems({QStringLiteral("1s"), QStringLiteral("2s"), QStringLiteral("3s")});
    cbLongPressedTime->setCurrentIndex(0);
    cbLongPressedButton = new QComboBox(this);
    cbLongPressedButton->setObjectName(QStringLiteral("cbLongPressedButton"));
    dualForm->addRow(tr("Délai pression longue:"), cbLongPressedTime);
    dualForm->addRow(tr("Bouton pression longue:"), cbLongPressedButton);
    static_cast<QVBoxLayout *>(dual->layout())->addLayout(dualForm);
    static_cast<QVBoxLayout *>(dual->layout())->addStretch();

    QWidget *multi = NewPanel(tr("Mode Multiple"),
                              tr("En mode Multiple, vous pouvez faire défiler une séquence de plusieurs boutons du module "
                                 "concerné. Chaque pression fait avancer la séquence et active un autre bouton."));
    chkAutoReset = new QCheckBox(tr("Retour vers le début de la séquence après 5 secondes d'inactivé."), this);
    chkAutoReset->setObjectName(QStringLiteral("chkAutoReset"));
    multi->layout()->addWidget(chkAutoReset);
    auto *multiForm = new QFormLayout;
    cbStartButton = new QComboBox(this);
    cbStartButton->setObjectName(QStringLiteral("cbStartButton"));
    cbEndButton = new QComboBox(this);
    cbEndButton->setObjectName(QStringLiteral("cbEndButton"));
    multiForm->addRow(tr("Premier bouton:"), cbStartButton);
    multiForm->addRow(tr("Dernier bouton:"), cbEndButton);
    static_cast<QVBoxLayout *>(multi->layout())->addLayout(multiForm);
    static_cast<QVBoxLayout *>(multi->layout())->addStretch();
    // The activated signal comes from a choice by the user, not from setCurrentIndex. Code that
    // sets the start itself has to rebuild the end list, as LoadValues does.
    connect(cbStartButton, &QComboBox::activated, this, [this] { cbStartButtonChange(); });

    const TOkCancelRow okCancel = NewOkCancelRow(this, mrOk, mrCancel);
    btnOK = okCancel.Ok;
    btnCancel = okCancel.Cancel;
    layout->addLayout(okCancel.Row);

    // The candidates.
    const int own = m_button->GetChannelIdx();
    // Sorts the module's channels into lists. m_modeButtons takes each channel with the interface,
    // even with capability 0, because Save checks their response times; the other lists need a
    // nonzero capability. Starts begin at this button's own index. For button 2 of four capable
    // channels 1 to 4, the long-press list is 1, 3, 4 and the start list is 2, 3, 4 before its
    // last entry is dropped.
    for (int i = 0; i < m_module->Channels().GetCount(); ++i) {
        TChannel *channel = m_module->Channels().GetItem(i);
        auto *mode = dynamic_cast<IButtonMode *>(channel);
        if (!mode)
            continue;
        m_modeButtons.push_back(channel);
        if (mode->GetButtonModeCapability() == 0)
            continue;
        if (channel != m_button)
            m_longPressCandidates.push_back(channel);
        if (channel->GetChannelIdx() >= own)
            m_startCandidates.push_back(channel);
    }
    // A sequence always needs a later end.
    if (!m_startCandidates.empty())
        m_startCandidates.pop_back();

    FillChannels(cbLongPressedButton, m_longPressCandidates, true);
    FillChannels(cbStartButton, m_startCandidates, false);
    // Needs the start combo filled, since the selected row decides where the ends begin. Without a
    // start the end list stays empty and its combo shows no selection.
    if (!m_startCandidates.empty())
        BuildEndCandidates();
    FillEndButtons();
    LoadValues();
    // Covers a stored mode that checks no radio: no toggled signal arrives then, and this call
    // selects the normal page.
    ShowCheckedPanel();
}

// The panel is created without a parent and becomes owned by the stack. Its layout is a
// QVBoxLayout, which the constructor's static_casts depend on.
QWidget *TMultiFunctionDialog::NewPanel(const QString &title, const QString &text)
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    auto *caption = new QLabel(title);
    QFont font = caption->font();
    font.setBold(true);
    caption->setFont(font);
    layout->addWidget(caption);
    auto *body = new QLabel(text);
    body->setWordWrap(true);
    layout->addWidget(body);
    pnlModes->addWidget(panel);
    return panel;
}

// Collects the capable channels whose index lies above the selected start. With capable channels 1
// to 4 and start 2, the ends are 3 and 4. The list is cleared before the range check, so an
// unselected start leaves it empty rather than stale.
void TMultiFunctionDialog::BuildEndCandidates()
{
    m_endCandidates.clear();
    const int start = cbStartButton->currentIndex();
    if (start < 0 || start >= static_cast<int>(m_startCandidates.size()))
        return;
    const int first = m_startCandidates[static_cast<size_t>(start)]->GetChannelIdx();
    for (TChannel *channel : m_modeButtons)
        if (ModeOf(channel).GetButtonModeCapability() != 0 && channel->GetChannelIdx() > first)
            m_endCandidates.push_back(channel);
}

void TMultiFunctionDialog::FillEndButtons()
{
    FillChannels(cbEndButton, m_endCandidates, false);
}

// Refilling puts the end back on its first entry, the nearest channel after the new start; an
// earlier choice of end is not kept.
void TMultiFunctionDialog::cbStartButtonChange()
{
    BuildEndCandidates();
    FillEndButtons();
}

// Expects the combos to be filled already, because it selects rows by looking up stored channel
// indexes in the candidate lists.
void TMultiFunctionDialog::LoadValues()
{
    IButtonMode &mode = ModeOf(m_button);
    const int capability = mode.GetButtonModeCapability();
    // A capability of 3 (1 + 2) offers normal and double but hides multiple.
    chkModeSingle->setVisible(capability & mbSingle);
    // A double mode needs another button for the long press, a multiple one
    // a range of at least two buttons.
    chkModeDual->setVisible((capability & mbDual) && !m_longPressCandidates.empty());
    chkModeMulti->setVisible((capability & mbMulti) && !m_startCandidates.empty());

    // Checking a radio emits toggled and so switches the page. An unknown mode checks none, and
    // Save would then store the normal mode.
    switch (mode.GetButtonMode()) {
    case bmSingle: chkModeSingle->setChecked(true); break;
    case bmDual: chkModeDual->setChecked(true); break;
    case bmMulti: chkModeMulti->setChecked(true); break;
    default: break;
    }

    if (capability & mbDual) {
        // The stored value is the combo row: 0 for 1s, 1 for 2s, 2 for 3s. Larger values are
        // capped, so a stored 7 shows as 3s.
        cbLongPressedTime->setCurrentIndex(
            std::min<int>(dynamic_cast<IDualModeLongPressedTime &>(*m_module).GetDualModeLongPressedTime(), 2));
        chkAutoReset->setChecked(mode.GetAutoReset());
        // The second channel is the long-press target only in double mode; in multiple mode the
        // same field holds the end of the range. A target missing from the list leaves the first
        // entry selected.
        if (mode.GetButtonMode() == bmDual) {
            const int index = IndexOfChannelIdx(m_longPressCandidates, mode.GetSecondChannelId());
            if (index >= 0)
                cbLongPressedButton->setCurrentIndex(index);
        }
    }
    if ((capability & mbMulti) && mode.GetButtonMode() == bmMulti) {
        const int start = IndexOfChannelIdx(m_startCandidates, mode.GetFirstChannelId());
        if (start >= 0)
            cbStartButton->setCurrentIndex(start);
        // The start must be set before this rebuild and the end looked up after it, since the
        // default end list belongs to the first start candidate.
        BuildEndCandidates();
        FillEndButtons();
        const int end = IndexOfChannelIdx(m_endCandidates, mode.GetSecondChannelId());
        if (end >= 0)
            cbEndButton->setCurrentIndex(end);
    }
}

void TMultiFunctionDialog::ShowCheckedPanel()
{
    if (chkModeDual->isChecked())
        pnlModes->setCurrentIndex(bmDual);
    else if (chkModeMulti->isChecked())
        pnlModes->setCurrentIndex(bmMulti);
    else
        pnlModes->setCurrentIndex(bmSingle);
}

// Refuses a choice that Save could not turn into channels: its vector accesses assume that no
// needed index is -1.
bool TMultiFunctionDialog::Validate()
{
    if (chkModeMulti->isChecked()) {
        const int start = cbStartButton->currentIndex();
        const int end = cbEndButton->currentIndex();
        // Channel index 0 stands in for a missing selection, so that the message still has a
        // number to show.
        const int startIdx = start >= 0 ? m_startCandidates[static_cast<size_t>(start)]->GetChannelIdx() : 0;
        const int endIdx = end >= 0 ? m_endCandidates[static_cast<size_t>(end)]->GetChannelIdx() : 0;
        // The end list normally holds only later channels. The comparison also covers a start set
        // by code without a rebuild: start 3 with a list built for start 1 could still offer end
        // 2, and 3 >= 2 is refused.
        if (start < 0 || end < 0 || startIdx >= endIdx) {
            ShowErrorMessage(tr("L'index du premier bouton (CH%1) doit être inférieur à celui du dernier bouton (CH%2)")
                                 .arg(startIdx)
                                 .arg(endIdx));
            cbEndButton->setFocus();
            return false;
        }
    }
    if (chkModeDual->isChecked()) {
        const int index = cbLongPressedButton->currentIndex();
        // The list was built without m_button, so an empty list, giving index -1, is the case that
        // normally leads here.
        if (index < 0 || m_longPressCandidates[static_cast<size_t>(index)] == m_button) {
            ShowErrorMessage(tr("Le bouton de pression longue pour '%1' doit être différent du bouton même.")
                                 .arg(m_button->GetCaption()));
            return false;
        }
    }
    return true;
}

// Call only after Validate has returned true. The two channel ids mean own button and long-press
// target in double mode, first and last of the range in multiple mode, and the button itself twice
// in normal mode.
void TMultiFunctionDialog::Save()
{
    IButtonMode &mode = ModeOf(m_button);
    const int own = m_button->GetChannelIdx();
    if (chkModeDual->isChecked()) {
        mode.SetButtonMode(bmDual);
        mode.SetFirstChannelId(own);
        mode.SetSecondChannelId(
            m_longPressCandidates[static_cast<size_t>(cbLongPressedButton->currentIndex())]->GetChannelIdx());
        // This changes the delay for the whole module, not just this button. The other two modes
        // leave it as it was.
        dynamic_cast<IDualModeLongPressedTime &>(*m_module)
            .SetDualModeLongPressedTime(static_cast<std::uint8_t>(std::max(cbLongPressedTime->currentIndex(), 0)));
    } else if (chkModeMulti->isChecked()) {
        mode.SetButtonMode(bmMulti);
        mode.SetFirstChannelId(m_startCandidates[static_cast<size_t>(cbStartButton->currentIndex())]->GetChannelIdx());
        mode.SetSecondChannelId(m_endCandidates[static_cast<size_t>(cbEndButton->currentIndex())]->GetChannelIdx());
        mode.SetAutoReset(chkAutoReset->isChecked());
    } else {
        mode.SetButtonMode(bmSingle);
        mode.SetFirstChannelId(own);
        mode.SetSecondChannelId(own);
    }
    // A button that takes part in a double or multiple mode must not be off.
    for (TChannel *channel : m_modeButtons) {
        // Runs after the mode has been written, so the queries work on the new assignment. It goes
        // through the module's mode buttons because channels other than this one can be drawn in
        // as target or sequence member.
        if (!IsDualOrMultiModeButton(*channel) && !IsButtonClaimedByOtherMode(*m_module, *channel))
            continue;
        // Only the disabled value is replaced, by 0; a response time the user picked stays.
        // Channels without the interface are passed over.
        if (auto *response = dynamic_cast<IResponseTime *>(channel))
            if (response->GetResponseTime() == DisabledResponse)
                response->SetResponseTime(0);
    }
}

// A failed validation returns without closing, which leaves the dialog open for correction. Saving
// comes before QDialog::done, so the button already holds its new mode when the caller gets the
// result.
void TMultiFunctionDialog::done(int result)
{
    if (result == mrOk) {
        if (!Validate())
            return;
        Save();
    }
    QDialog::done(result);
}

// QDialog's own reject would finish with its Rejected code; this one reports mrCancel and skips
// Validate and Save.
void TMultiFunctionDialog::reject()
{
    done(mrCancel);
}
