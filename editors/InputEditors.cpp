/*
 * Builds tabbed configuration windows by creating a page control in the form's client area, adding
 * sheets to it and setting a part on each sheet. The constructors fix both the tab order and the
 * links between parts, which are plain callbacks that reload one tab after a change on another.
 * Only the form with the virtual buttons moves values itself: LoadFromModule fills its fields from
 * the module's channels and SaveToModule writes them back. Forms that need a particular module
 * type test it in the constructor and throw before adding any page.
 */
#include "editors/InputEditors.h"

#include "bus/Exception.h"
#include "editors/AnalogAlarmConditionForm.h"
#include "editors/ButtonModeFrame.h"
#include "editors/ConfigFormAnalogSensor.h"
#include "editors/ConfigTabs.h"
#include "editors/InvertedFrame.h"
#include "editors/PowerSettingsFrame.h"
#include "editors/ProgramsHeadForm.h"
#include "editors/PushButtonConfigForm.h"
#include "models/MotionDetector.h"
#include "models/SensorInput.h"
#include "models/XAI4.h"
#include "panel-editors/PirParts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Makes the outermost page control and passes it through the form's Own, which NewInnerPages does
// not do for nested ones.
QTabWidget *NewPageControl(TConfigForm &form, QWidget *parent, QVBoxLayout *layout, const char *name)
{
    auto *pages = form.Own(new QTabWidget(parent));
    pages->setObjectName(QLatin1String(name));
    layout->addWidget(pages);
    return pages;
}

// The sheet must already have a layout, because the pointer is used without a check; the sheets
// passed here come from NewTabSheet.
QTabWidget *NewInnerPages(QWidget *sheet, const char *name)
{
    auto *pages = new QTabWidget(sheet);
    pages->setObjectName(QLatin1String(name));
    sheet->layout()->addWidget(pages);
    return pages;
}

// The macro only marks the text for translation; the lookup happens at tr(AlarmHelpText) in the
// constructor. The context named here must stay equal to the class name, or that lookup finds
// nothing and the French text is shown.
const char *const AlarmHelpText = QT_TRANSLATE_NOOP(
    "TConfigFormXAI4",
    "Chaque alarme se compose de conditions, chaque condition contenant des paramètres de seuil pour un capteur "
    "particulier.\r\nEn combinant différentes conditions dans une alarme, il est possible de créer une combinaison "
    "qui doit être remplie pour que \r\nle canal d'alarme se ferme.\r\n\r\nLes différentes conditions peuvent toutes "
    "se rapporter au même capteur, ou à n'importe quelle combinaison de différents capteurs.\r\n\r\nDès que "
    "l'alarme est constituée de deux conditions ou plus, il est possible de choisir si celles-ci doivent être "
    "traitées comme une fonction\r\nlogique AND, ou comme une fonction logique OR.\r\n\r\nLe canal d'alarme sera "
    "fermé lorsque la combinaison de conditions AND ou OR est VRAIE et sera ouverte lorsque cette combinaison "
    "\r\nest FAUX.\r\n\r\nPour combiner deux AND ou plus dans une fonction OR, faites une alarme pour chaque "
    "combinaison AND et connectez \r\nces alarmes avec le canal de sortie en utilisant l'action \"104. Temporaire "
    "(suivre)\", qui agit comme un OR logique.\r\n\r\nChaque module peut contenir jusqu'à 38 conditions maximum.");

} // namespace

// TConfigFormXDI_V2

TConfigFormXDI_V2::TConfigFormXDI_V2(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    setObjectName(QStringLiteral("ConfigFormXDI_V2"));
    resize(760, 520);
    pctrlConfiguration = NewPageControl(*this, Client(), ClientLayout(), "pctrlConfiguration");
    // The part gets only its sheet here, not the module; the same goes for the other parts passed
    // through Own.
    PushButtons = Own(new TPushButtonConfigForm(NewTabSheet(pctrlConfiguration, tr("&Général"))));
    ButtonModes = Own(new TButtonModeFrame(NewTabSheet(pctrlConfiguration, tr("Fonctionnement des &boutons"))));
    tsCounters = NewTabSheet(pctrlConfiguration, tr("&Compteurs"));
    tsCounters->setObjectName(QStringLiteral("tsCounters"));
    PowerSettings = Own(new TPowerSettingsFrame(tsCounters));
    // Must exist before an input changes on the first tab, since the PushButtons callback below
    // uses this pointer without a check.
    Inverted = Own(new TInvertedFrame(NewTabSheet(pctrlConfiguration, tr("&NO/NF"))));
    new TProgramsHeadForm(pctrlConfiguration, module);
    // A new button mode changes which response times a key may take.
    ButtonModes->OnChange = [this] { PushButtons->LoadResponseTimes(); };
    // An input switched off ("Désactivé") cannot be inverted.
    PushButtons->OnChange = [this] { Inverted->RebuildList(); };
    // A counting input renamed on "&Compteurs" keeps its new name on "&Général".
    PowerSettings->BindModule(module);
    // The argument is ignored: whichever object changed, the button names are loaded again.
    PowerSettings->OnChange = [this](QObject *) { PushButtons->LoadButtonNames(); };
    // The counters read the inputs' live state too.
    module->RequestStatus();
}

// TConfigFormXDI6

TConfigFormXDI6::TConfigFormXDI6(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    setObjectName(QStringLiteral("ConfigFormXDI6"));
    // Window flags belong here, before the form is shown: Qt hides a visible window when its flags
    // change.
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    setWindowFlag(Qt::WindowSystemMenuHint, true);
    // A dynamic property can be read by name through a plain QObject pointer, without knowing this
    // class.
    setProperty("HelpContext", HelpContext);
    pageControl = NewPageControl(*this, Client(), ClientLayout(), "pageControl");
    PushButtons = Own(new TPushButtonConfigForm(NewTabSheet(pageControl, tr("&Général"))));
}

// TConfigFormXAI4

TConfigFormXAI4::TConfigFormXAI4(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    auto *analog = dynamic_cast<TXAI4 *>(module);
    // The cast gives null for a module of another type and for a null module alike, so both end
    // here.
    if (!analog)
        throw Exception(QStringLiteral("TConfigFormXAI4 needs an analog input module"));
    setObjectName(QStringLiteral("ConfigFormXAI4"));
    setProperty("HelpContext", HelpContext);
    resize(900, 640);
    pgctrlMain = NewPageControl(*this, Client(), ClientLayout(), "pgctrlMain");
    pgctrlSensors = NewInnerPages(NewTabSheet(pgctrlMain, tr("Capteurs")), "pgctrlSensors");
    pgctrlAlarm = NewInnerPages(NewTabSheet(pgctrlMain, tr("Alertes")), "pgctrlAlarm");

    // Added before the alarm tabs, so it starts at index 0 and is moved further down. With four
    // alarm outputs there are five tabs and min(8, 4) puts it at index 4, the last; with more than
    // eight outputs it stays at index 8.
    tsAlarmHelp = NewTabSheet(pgctrlAlarm, QStringLiteral("?"));
    tsAlarmHelp->setObjectName(QStringLiteral("tsAlarmHelp"));
    auto *heading = new QLabel(tr("Explication générale concernant les canaux d'alarme"), tsAlarmHelp);
    // The label's font is read-only, so a copy is made bold and set back.
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    lblAlarmHelp = new QLabel(tr(AlarmHelpText), tsAlarmHelp);
    lblAlarmHelp->setObjectName(QStringLiteral("lblAlarmHelp"));
    // The text carries its own line breaks; wrapping would break the lines a second time.
    lblAlarmHelp->setWordWrap(false);
    // The cast is unchecked and relies on NewTabSheet giving each sheet a QVBoxLayout; addStretch
    // is not available on plain QLayout.
    auto *help = static_cast<QVBoxLayout *>(tsAlarmHelp->layout());
    help->setContentsMargins(9, 9, 9, 9);
    help->addWidget(heading);
    help->addWidget(lblAlarmHelp);
    help->addStretch(1);

    // The number of sensors is fixed at SensorCount, so the module must offer inputs 0 to 3; the
    // alarm outputs below are counted instead.
    for (int i = 0; i < SensorCount; ++i)
        Sensors[static_cast<size_t>(i)] = AddAnalogSensorTab(pgctrlSensors, analog->AnalogInputs().GetItem(i));
    // Without alarm outputs only the help tab remains: the count is 1 and the move below goes to
    // index 0.
    for (int i = 0; i < analog->AlarmOutputs().GetCount(); ++i)
        AddAnalogAlarmTab(pgctrlAlarm, analog, analog->AlarmOutputs().GetItem(i));
    // The explanation behind the alarm tabs.
    pgctrlAlarm->tabBar()->moveTab(pgctrlAlarm->indexOf(tsAlarmHelp), std::min(8, pgctrlAlarm->count() - 1));
    // The help page was the first one added and so became current, and moving a tab keeps it
    // current. Without this line the alarm pages would open on the help.
    pgctrlAlarm->setCurrentIndex(0);
    new TProgramsHeadForm(pgctrlMain, module);
}

// TConfigFormXSI1

TConfigFormXSI1::TConfigFormXSI1(QWidget *owner, TModule *module)
    : TConfigForm(owner, module), m_sensor(dynamic_cast<TXSI1 *>(module))
{
    // Sensor(), LoadFromModule and SaveToModule use m_sensor without a check and rely on this
    // test.
    if (!m_sensor)
        throw Exception(QStringLiteral("TConfigFormXSI1 needs a generic input module"));
    setObjectName(QStringLiteral("ConfigFormXSI1"));
    resize(760, 560);
    SettingsPages = NewPageControl(*this, Client(), ClientLayout(), "SettingsPages");

    QWidget *buttons = NewTabSheet(SettingsPages, tr("Boutons virtuels"));
    buttons->setObjectName(QStringLiteral("tsVirtualButtons"));
    // Has no parent yet; addLayout below hands it to the sheet's layout. Row 0 holds the headings
    // and column 0 the captions.
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Nom"), buttons), 0, 1);
    grid->addWidget(new QLabel(tr("Temps de réaction"), buttons), 0, 2);
    // The index counts from 1 and serves as number, name suffix and grid row: index 2 gives
    // txtButton2 and cbResponseTime2 in row 2. The pointers come in by reference, so the call
    // fills the form's own fields.
    auto row = [&](int index, QLineEdit *&edit, QComboBox *&list) {
        const QString number = QString::number(index);
        edit = new QLineEdit(tr("Bouton virtuel %1").arg(index), buttons);
        edit->setObjectName(QStringLiteral("txtButton") + number);
        // QLineEdit applies this limit to text set by code too, so LoadFromModule shows at most 16
        // characters of a caption.
        edit->setMaxLength(16);
        list = new QComboBox(buttons);
        list->setObjectName(QStringLiteral("cbResponseTime") + number);
        // The order must match riImmediate and riDisabled, since loading and saving use the list
        // index as that enum.
        list->addItems({tr("Immédiat"), tr("Désactivé")});
        auto *caption = new QLabel(tr("Bouton %1").arg(index), buttons);
        caption->setBuddy(edit);
        grid->addWidget(caption, index, 0);
        grid->addWidget(edit, index, 1);
        grid->addWidget(list, index, 2);
    };
    row(1, txtButton1, cbResponseTime1);
    row(2, txtButton2, cbResponseTime2);
    auto *sheet = static_cast<QVBoxLayout *>(buttons->layout());
    sheet->setContentsMargins(9, 9, 9, 9);
    sheet->addLayout(grid);
    sheet->addWidget(new QLabel(tr("Délai avant que le bouton est considéré pressé."), buttons));
    sheet->addStretch(1);

    Motion1 = Own(new TPirMotionFrame(NewTabSheet(SettingsPages, tr("Sortie mouvement 1"))));
    Motion2 = Own(new TPirMotionFrame(NewTabSheet(SettingsPages, tr("Sortie mouvement 2"))));
    // Tabs count from 1 and channels from 0: the first motion tab gets the parameters of channel
    // 0.
    Motion1->SetParams(m_sensor->PirChannels().GetItem(0)->PirParams());
    Motion2->SetParams(m_sensor->PirChannels().GetItem(1)->PirParams());
    new TProgramsHeadForm(SettingsPages, module);
}

// Shows any reaction time other than 0 as "Désactivé", so the list alone cannot tell which value
// is stored; m_shown covers that for saving.
void TConfigFormXSI1::LoadFromModule()
{
    const std::array<std::pair<QLineEdit *, QComboBox *>, 2> rows = {{{txtButton1, cbResponseTime1},
                                                                      {txtButton2, cbResponseTime2}}};
    for (int i = 0; i < 2; ++i) {
        TXSIGenericChannel *button = m_sensor->VirtualChannels().GetItem(i);
        rows[static_cast<size_t>(i)].first->setText(button->GetCaption());
        rows[static_cast<size_t>(i)].second->setCurrentIndex(button->ReactionTime != 0 ? riDisabled : riImmediate);
        // Remember must follow setCurrentIndex, so that the loaded item is the one a later change
        // is measured against.
        m_shown.Remember(rows[static_cast<size_t>(i)].second);
    }
}

// Writes both names every time, but a reaction time only when its list was moved. A stored 7, say,
// is shown as "Désactivé" and stays 7 if the list is left alone.
void TConfigFormXSI1::SaveToModule()
{
    // Same order as in LoadFromModule: position 0 is button 1 and virtual channel 0. Both tables
    // must change together.
    const std::array<std::pair<QLineEdit *, QComboBox *>, 2> rows = {{{txtButton1, cbResponseTime1},
                                                                      {txtButton2, cbResponseTime2}}};
    for (int i = 0; i < 2; ++i) {
        TXSIGenericChannel *button = m_sensor->VirtualChannels().GetItem(i);
        button->SetCaption(rows[static_cast<size_t>(i)].first->text());
        if (m_shown.Moved(rows[static_cast<size_t>(i)].second))
            button->ReactionTime = rows[static_cast<size_t>(i)].second->currentIndex() == riDisabled
                                   ? TXSIGenericChannel::DisabledReactionTime
                                   : 0;
    }
}
