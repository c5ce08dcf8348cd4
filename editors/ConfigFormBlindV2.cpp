/*
 * Builds and runs the settings form of one blind: name, total travel time, two calibration delays
 * and the slats mode. LoadFromModule fills the fields and then records what they show in m_shown;
 * GetIsValid and SaveToModule compare against that record, so a value the user left alone is
 * neither checked nor written back. Loading therefore has to come before either of them. Ticking
 * the slats mode may ask about go-to-position actions, but those are only deleted on save.
 * AddBlindTab puts such a form on a tab page.
 */
#include "editors/ConfigFormBlindV2.h"

#include "editors/ConfigTabs.h"
#include "editors/ShownValues.h"

#include "app/services/UiServices.h"
#include "bus/CommandNames.h"
#include "catalogue/BrindoActions.h"
#include "core/ChannelActions.h"
#include "models/Blind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// One combo row per timeout code, 0 to 255, so the row index is the stored code itself.
constexpr int TimeoutCodes = 256;
// The long-press list shows 1 to 10; row 0 stands for the stored value 1, because a stored 0 means
// the slats mode is off.
constexpr int SlatsTimes = 10;
// Catalogue full numbers of the go-to-position actions.
constexpr int GoToPositionNumbers[] = {115, 116};

// The owner only lends its style for the icon. The label is created without a parent and gets one
// from the layout it is added to.
QLabel *InfoIcon(QWidget *owner, const QString &hint, const char *name)
{
    auto *icon = new QLabel;
    icon->setObjectName(QLatin1String(name));
    icon->setPixmap(owner->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    icon->setToolTip(hint);
    return icon;
}

// Makes a new label on each call, since a widget can sit in only one place. As a free function it
// has no tr() of the form, so it names the translation context itself.
QLabel *Sec()
{
    return new QLabel(QCoreApplication::translate("TConfigFormBlindV2", "sec."));
}

} // namespace

// Converts a timeout code to whole seconds, rounded to the nearest. One step is more than a
// second, so some values can't be chosen: code 1 gives 1 s, code 2 gives 3 s (2.62), and code 255
// gives 334 s.
int BlindTimeoutSeconds(int index)
{
    return static_cast<int>(std::nearbyint(index * 1.31072));
}

// Code 0 is the only one that rounds to 0 s and reads as continuous. Code 45 gives 59 and shows as
// "59s"; code 46 gives 60 and goes through DurationToStr.
QString BlindTimeoutText(int index)
{
    const int seconds = BlindTimeoutSeconds(index);
    if (seconds == 0)
        return QCoreApplication::translate("TConfigFormBlindV2", "Continu");
    if (seconds < 60)
        return QStringLiteral("%1s").arg(seconds);
    return DurationToStr(seconds);
}

TConfigFormBlindV2::TConfigFormBlindV2(QWidget *owner, TBlind_V2 &blind) : TConfigPart(owner), m_blind(blind)
{
    setObjectName(QStringLiteral("ConfigFormBlindV2"));
    txtName = new QLineEdit;
    txtName->setObjectName(QStringLiteral("txtName"));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(tr("Volet:")));
    nameRow->addWidget(txtName, 1);

    const QString timeoutHint = tr("Le temps dont le volet a besoin pour monter ou descendre complètement.");
    const QString calibrationHint =
        tr("Si le volet n'est pas exactement à mi-course lorsque sa position est fixée à 50%, ces paramètres vous "
           "permettent d'affiner la position.Le \"délai d'ouverture\" se réfère au temps que le volet nécessite pour "
           "émerger du caisson.Le \"délai de fermeture\" désigne le temps qui passe entre le moment que le volet "
           "touche le seuil de la fenêtre et le moment où il est totalement fermé.");
    const QString slatsHint =
        tr("Mode Lamelles:\n\n - lorsque le bouton est pressé brièvement, le moteur s'arrêtera dès que le bouton est "
           "relâché. Cela permet un positionnement exact des lamelles.\n - si le bouton est pressé plus longtemps (voir "
           "\"temps pression longue), le moteur continuera à fonctionner jusqu'à la fin de la course après avoir relâché "
           "le bouton.");

    txtTimeout = new QComboBox;
    txtTimeout->setObjectName(QStringLiteral("txtTimeout"));
    imgTimeoutHint = InfoIcon(this, timeoutHint, "imgTimeoutHint");
    auto *timeoutGroup = new QGroupBox(tr("Délai total"));
    auto *timeoutLayout = new QHBoxLayout(timeoutGroup);
    timeoutLayout->addWidget(txtTimeout);
    timeoutLayout->addWidget(imgTimeoutHint);
    timeoutLayout->addStretch();

    // Both delays are whole seconds from 0 to 255; the spin box pulls a value outside that range
    // to the nearest end.
    auto delay = [](const char *name) {
        auto *edit = new QSpinBox;
        edit->setObjectName(QLatin1String(name));
        edit->setRange(0, 255);
        return edit;
    };
    txtUnwindDelay = delay("txtUnwindDelay");
    txtCollapseDelay = delay("txtCollapseDelay");
    imgCalibrationHint = InfoIcon(this, calibrationHint, "imgCalibrationHint");
    auto *calibration = new QGroupBox(tr("Etallonage"));
    auto *calibrationLayout = new QGridLayout(calibration);
    calibrationLayout->addWidget(new QLabel(tr("Délai de déroulement (sec.)")), 0, 0);
    calibrationLayout->addWidget(txtUnwindDelay, 0, 1);
    calibrationLayout->addWidget(Sec(), 0, 2);
    calibrationLayout->addWidget(imgCalibrationHint, 0, 3);
    calibrationLayout->addWidget(new QLabel(tr("Délai d'obturation (sec.)")), 1, 0);
    calibrationLayout->addWidget(txtCollapseDelay, 1, 1);
    calibrationLayout->addWidget(Sec(), 1, 2);
    calibrationLayout->setColumnStretch(4, 1);

    chkSlatsRotateEnabled = new QCheckBox(tr("Activé"));
    chkSlatsRotateEnabled->setObjectName(QStringLiteral("chkSlatsRotateEnabled"));
    // Uses clicked, not toggled: only a user's click raises the question about the actions, while
    // setChecked during loading does not. Code that sets the box must call EnableSlatsControls
    // itself.
    connect(chkSlatsRotateEnabled, &QCheckBox::clicked, this, &TConfigFormBlindV2::chkSlatsRotateEnabledClick);
    cbSlatsRotateTime = new QComboBox;
    cbSlatsRotateTime->setObjectName(QStringLiteral("cbSlatsRotateTime"));
    for (int i = 1; i <= SlatsTimes; ++i)
        cbSlatsRotateTime->addItem(QString::number(i));
    lblSlatsRotateTime = new QLabel(tr("Temps pression longue"));
    lblSlatsRotateUnit = Sec();
    imgSlatsHint = InfoIcon(this, slatsHint, "imgSlatsHint");
    lblSlatsNote = new QLabel(tr("Le mode lamelles est seulement disponible dans le micrologiel version 1809 et "
                                 "supérieur.")
                              + QStringLiteral("\n\n") + tr("Pour mettre à jour le micrologiciel, mettez Tarnwell en mode Avancé ")
                              + QStringLiteral("\n")
                              + tr("(menu Outils > Mode avancé); faites clic droite et choisissez l'option Avancé > ")
                              + QStringLiteral("\n") + tr("Mettre à jour le microprogramme."));
    lblSlatsNote->setObjectName(QStringLiteral("lblSlatsNote"));
    lblSlatsNote->setWordWrap(true);
    lblSlatsNote->hide();
    // Holds the slats controls in one widget, so that LoadFromModule can swap them for the
    // firmware note with a single call.
    pnlSlats = new QWidget;
    auto *slatsLayout = new QGridLayout(pnlSlats);
    slatsLayout->setContentsMargins(0, 0, 0, 0);
    slatsLayout->addWidget(chkSlatsRotateEnabled, 0, 0, 1, 3);
    slatsLayout->addWidget(imgSlatsHint, 0, 3);
    slatsLayout->addWidget(lblSlatsRotateTime, 1, 0);
    slatsLayout->addWidget(cbSlatsRotateTime, 1, 1);
    slatsLayout->addWidget(lblSlatsRotateUnit, 1, 2);
    slatsLayout->setColumnStretch(4, 1);
    auto *slats = new QGroupBox(tr("Mode lamelles"));
    auto *slatsGroupLayout = new QVBoxLayout(slats);
    slatsGroupLayout->addWidget(pnlSlats);
    slatsGroupLayout->addWidget(lblSlatsNote);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(timeoutGroup);
    layout->addWidget(calibration);
    layout->addWidget(slats);
    layout->addStretch();
    EnableSlatsControls();
}

void TConfigFormBlindV2::EnableSlatsControls()
{
    const bool on = chkSlatsRotateEnabled->isChecked();
    cbSlatsRotateTime->setEnabled(on);
    lblSlatsRotateTime->setEnabled(on);
    lblSlatsRotateUnit->setEnabled(on);
}

void TConfigFormBlindV2::LoadFromModule()
{
    // Emptied first, because a second load would otherwise append another 256 rows and break the
    // match between row and code.
    txtTimeout->clear();
    for (int i = 0; i < TimeoutCodes; ++i)
        txtTimeout->addItem(BlindTimeoutText(i));

    // A build below SlatsModeBuild gets the note in place of the controls. With no module set, the
    // controls are shown.
    const bool note = Module() && Module()->GetBuild() < SlatsModeBuild;
    lblSlatsNote->setVisible(note);
    pnlSlats->setVisible(!note);

    SizeNameEdit(txtName, m_blind);
    txtName->setText(m_blind.GetCaption());
    // A timeout outside 0 to 255 selects no row, and SaveToModule never writes an empty selection.
    txtTimeout->setCurrentIndex(m_blind.GetTimeout() >= 0 && m_blind.GetTimeout() < TimeoutCodes ? m_blind.GetTimeout()
                                                                                                  : -1);
    txtUnwindDelay->setValue(m_blind.GetUnwind());
    txtCollapseDelay->setValue(m_blind.GetCollapse());
    const int slats = m_blind.GetSlatsRotateTime();
    {
        const QSignalBlocker blocker(chkSlatsRotateEnabled);
        chkSlatsRotateEnabled->setChecked(slats != 0);
    }
    // Keeps the row within the list: a stored 12 selects "10" (row 9). With the mode off, the time
    // list keeps its current row.
    if (slats != 0)
        cbSlatsRotateTime->setCurrentIndex(std::clamp(slats, 1, SlatsTimes) - 1);
    EnableSlatsControls();
    // Must stay after all the setters above, so that the record holds what the fields really show,
    // including values limited by a field's range.
    m_shown.Clear();
    m_shown.Remember(txtName);
    m_shown.Remember(txtTimeout);
    m_shown.Remember(txtUnwindDelay);
    m_shown.Remember(txtCollapseDelay);
    m_shown.Remember(chkSlatsRotateEnabled);
    m_shown.Remember(cbSlatsRotateTime);
}

// Finds this blind's go-to-position actions, in channel order. Catalogue numbers are first turned
// into the action codes for this module type and build; a negative code is dropped. The result is
// empty without a parent module or a loaded action catalogue. The pointers refer to entries of the
// channel's own list, so use them before that list changes.
std::vector<TChannelAction *> TConfigFormBlindV2::GoToPositionActions() const
{
    std::vector<TChannelAction *> found;
    const TModule *module = m_blind.GetParent();
    if (!module || !ActionsLoader)
        return found;
    std::vector<int> codes;
    for (int fullNumber : GoToPositionNumbers) {
        const int code = ActionsLoader->GetActionCode(module->GetTypeId(), module->GetBuild(), fullNumber);
        if (code >= 0)
            codes.push_back(code);
    }
    const TChannelActions &actions = m_blind.Actions();
    for (int i = 0; i < actions.GetCount(); ++i) {
        TChannelAction *action = actions.GetItem(i);
        if (std::find(codes.begin(), codes.end(), action->GetActionCode()) != codes.end())
            found.push_back(action);
    }
    return found;
}

// Asks only when the mode is being switched on and such actions exist. Any answer but Yes unticks
// the box again; Yes deletes nothing yet, as SaveToModule does that.
void TConfigFormBlindV2::chkSlatsRotateEnabledClick()
{
    if (chkSlatsRotateEnabled->isChecked() && !GoToPositionActions().empty()) {
        const QString question =
            tr("Des actions \"aller vers position\" sont actuellement liées à ce volet. Ces actions sont incompatibles "
               "avec le mode lamelles.")
            + QStringLiteral("\n\n") + tr("Êtes-vous sûr de vouloir activer le mode lamelles?") + QStringLiteral("\n")
            + tr("Appuyez sur \"Oui\" pour activer le mode lamelles et effacer automatiquement les actions \"aller vers "
                 "position\".")
            + QStringLiteral("\n") + tr("Appuyez sur \"Non\" pour rester dans le mode volet normal.");
        if (AskWarningConfirmation(question) != mrYes) {
            const QSignalBlocker blocker(chkSlatsRotateEnabled);
            chkSlatsRotateEnabled->setChecked(false);
        }
    }
    // Comes after the question, so the time controls follow the final state of the box.
    EnableSlatsControls();
}

// Although const, a failed check acts on the screen: it brings the blind's tab to the front, shows
// the error and puts the focus on the timeout.
bool TConfigFormBlindV2::GetIsValid() const
{
    // Delays read from the module are kept as they are; the check is about
    // what the user sets.
    if (!m_shown.Moved(txtTimeout) && !m_shown.Moved(txtUnwindDelay) && !m_shown.Moved(txtCollapseDelay))
        return true;
    // No selected row (-1) counts as code 0, which is continuous and passes with any delays.
    const int seconds = BlindTimeoutSeconds(std::max(0, txtTimeout->currentIndex()));
    // The total must exceed the two delays by at least one second. With delays of 10 and 5 it
    // needs 16 s: code 12 (15.73, rounded to 16) passes, code 11 (14) fails.
    if (seconds == 0 || seconds >= txtUnwindDelay->value() + txtCollapseDelay->value() + 1)
        return true;
    // The dialog may hold several blinds: show this one and say which it is.
    QString where = m_blind.GetCaption();
    // Climbs from the form until a widget turns out to be a tab page. The tab widget is looked up
    // two levels above, because Qt keeps pages in an inner stack that is itself a child of the
    // QTabWidget. If there is none, the message carries the caption alone.
    for (QWidget *w = const_cast<TConfigFormBlindV2 *>(this); w && w->parentWidget(); w = w->parentWidget()) {
        auto *pages = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget());
        const int at = pages ? pages->indexOf(w) : -1;
        if (at >= 0) {
            pages->setCurrentIndex(at);
            where = pages->tabText(at).remove(QLatin1Char('&')) + QStringLiteral(" (") + where + QStringLiteral(")");
            break;
        }
    }
    ShowErrorMessage(where + QStringLiteral(": ") +
                     tr("Le délai d'attente total du volet ne peut pas être inférieur à la somme du délai de "
                        "déroulement et d'obturation."));
    txtTimeout->setFocus();
    return false;
}

// Writes only the fields that moved since loading, so a stored value that a field could not show
// exactly survives a save.
void TConfigFormBlindV2::SaveToModule()
{
    TConfigPart::SaveToModule();
    if (m_shown.Moved(txtName))
        m_blind.SetCaption(txtName->text().left(m_blind.GetCaptionSize()));
    if (txtTimeout->currentIndex() >= 0 && m_shown.Moved(txtTimeout))
        m_blind.SetTimeout(txtTimeout->currentIndex());
    if (m_shown.Moved(txtUnwindDelay))
        m_blind.SetUnwind(txtUnwindDelay->value());
    if (m_shown.Moved(txtCollapseDelay))
        m_blind.SetCollapse(txtCollapseDelay->value());
    // The box and the time share one stored value, so a change to either writes it again; if
    // neither moved, the actions stay untouched as well.
    if (!m_shown.Moved(chkSlatsRotateEnabled) && !m_shown.Moved(cbSlatsRotateTime))
        return;
    const bool slats = chkSlatsRotateEnabled->isChecked();
    if (slats) {
        std::vector<TChannelAction *> actions = GoToPositionActions();
        // The matches were collected beforehand and are removed from last to first, so no deletion
        // happens while the channel's list is being walked.
        for (auto it = actions.rbegin(); it != actions.rend(); ++it)
            m_blind.Actions().Delete(*it);
    }
    // Row 0 is stored as 1 and row 9 as 10; an unticked box stores 0, whatever the list shows.
    m_blind.SetSlatsRotateTime(static_cast<std::uint8_t>(slats ? cbSlatsRotateTime->currentIndex() + 1 : 0));
}

// Sets the module but loads nothing; SetModule has to precede LoadFromModule, which reads the
// build to choose between the slats controls and the note. The sheet and its editor are returned
// together.
TConfigTab AddBlindTab(QTabWidget *pageControl, TModule *module, TBlind_V2 &blind)
{
    auto *part = new TConfigFormBlindV2(nullptr, blind);
    part->SetModule(module);
    QWidget *sheet = NewTabSheet(pageControl, QStringLiteral("Blind"));
    PlaceTabEditor(pageControl, sheet, part);
    return TConfigTab{sheet, part};
}
