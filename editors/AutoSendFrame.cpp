/*
 * Shows and changes how often a module or channel sends its value by itself, held as one numeric
 * code. The frame is bound to one object at a time and reaches its settings through
 * IAutoSendInterval. Its button opens a modal dialog that turns the code into radio buttons; on
 * acceptance the dialog writes the new code into that same interface object, and the frame then
 * sends it and asks for the state back. The dialog sends nothing itself. The frame has to be bound
 * first: until then its change and click handlers return at once.
 */
#include "editors/AutoSendFrame.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ModalRun.h"
#include "app/project/ChannelTexts.h"
#include "bus/Diagnostics.h"
#include "bus/Exception.h"
#include "core/Brindo.h"
#include "core/Channel.h"
#include "core/ModuleInterfaces.h"
#include "core/ModuleSenders.h"
#include "editors/DisplayTexts.h"
#include "editors/HintImageFrame.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <iterator>
#include <vector>

namespace {

// The codes form ranges: 1 to 4 are read as never, 5 as on change, 6 to 9 as the percentages, and
// from 10 to 255 the code is the number of seconds itself. This is why the seconds cannot start
// below 10.
constexpr int NeverCode = 1;
constexpr int OnChangeCode = 5;
constexpr int FirstPercentCode = 6;
constexpr int FirstSecondsCode = 10;
constexpr int LastSecondsCode = 255;
constexpr int WrapWidth = 60;

// The group caption by the kind of value (parameter 8).
const char *const ValueKindCaptions[] = {
    QT_TRANSLATE_NOOP("TAutoSendFrame", "Envoi automatique de la température"),
    QT_TRANSLATE_NOOP("TAutoSendFrame", "Envoi automatique de la valeur de luminosité"),
    QT_TRANSLATE_NOOP("TAutoSendFrame", "Envoi automatique du compteur de pulsations"),
    QT_TRANSLATE_NOOP("TAutoSendFrame",
                      "Envoi automatique des valeurs de luminosité, température, vitesse de vent et pluie"),
    QT_TRANSLATE_NOOP("TAutoSendFrame", "Envoi automatique de la valeur du capteur"),
};

// The order is tied to the codes: entry i belongs to rbPercent[i] and to code 6 + i, so "12,5%" at
// index 2 goes with code 8. Moving an entry would change what a choice stores.
const char *const PercentCaptions[] = {
    QT_TRANSLATE_NOOP("TPacketAutoSendIntervalDialog", "Après un changement de 3,125%"),
    QT_TRANSLATE_NOOP("TPacketAutoSendIntervalDialog", "Après un changement de 6,25%"),
    QT_TRANSLATE_NOOP("TPacketAutoSendIntervalDialog", "Après un changement de 12,5%"),
    QT_TRANSLATE_NOOP("TPacketAutoSendIntervalDialog", "Après un changement de 25%"),
};

// QT_TRANSLATE_NOOP only marks the texts in the table; the lookup happens here, when the dialog is
// built, and needs the same context name they were marked with.
QString DialogText(const char *text)
{
    return QCoreApplication::translate("TPacketAutoSendIntervalDialog", text);
}

} // namespace

// TPacketAutoSendIntervalDialog

TPacketAutoSendIntervalDialog::TPacketAutoSendIntervalDialog(QWidget *owner, IAutoSendInterval &interval)
    : QDialog(owner, CloseBoxOnlyFlags), m_interval(interval)
{
    setObjectName(QStringLiteral("PacketAutoSendIntervalDialog"));
    setWindowTitle(tr("Transmission automatique"));
    const int flags = interval.GetAutoSendFlags();
    const bool percentages = flags & autosend::Percentages;

    auto *grid = new QGridLayout;
    int row = 0;
    // The buttons all have the dialog as parent, which makes Qt treat them, and "Tous les" below,
    // as one exclusive group.
    auto addChoice = [&](const QString &caption, const char *name) {
        auto *button = new QRadioButton(caption, this);
        button->setObjectName(QLatin1String(name));
        grid->addWidget(button, row++, 0, 1, 3);
        // The handler uses txtSeconds and btnOk, which are created further down, so no button may
        // be checked before both exist.
        connect(button, &QRadioButton::toggled, this, [this] { chkAutoSendTemperatureIntervalValueChanged(); });
        return button;
    };
    rbNever = addChoice(tr("Jamais (défaut)"), "rbNever");
    rbOnChange = addChoice(tr("A chaque modification"), "rbOnChange");
    for (int i = 0; i < 4; ++i) {
        rbPercent[i] = addChoice(DialogText(PercentCaptions[i]), "rbPercent");
        rbPercent[i]->setObjectName(QStringLiteral("rbPercent%1").arg(i));
        // Without the percentages "Tous les" takes their place.
        if (!percentages) {
            // The unwanted buttons are still created, so code that walks rbPercent needs no null
            // checks. Giving each row back puts "Tous les" in row 2 instead of row 6.
            rbPercent[i]->setVisible(false);
            grid->removeWidget(rbPercent[i]);
            --row;
        }
    }
    rbEvery = new QRadioButton(tr("Tous les"), this);
    rbEvery->setObjectName(QStringLiteral("rbEvery"));
    connect(rbEvery, &QRadioButton::toggled, this, [this] { chkAutoSendTemperatureIntervalValueChanged(); });
    txtSeconds = new QSpinBox(this);
    txtSeconds->setObjectName(QStringLiteral("txtSeconds"));
    // Keeps the box from returning a number below 10, which would be read as one of the other
    // choices.
    txtSeconds->setRange(FirstSecondsCode, LastSecondsCode);
    txtSeconds->setValue(FirstSecondsCode);
    grid->addWidget(rbEvery, row, 0);
    grid->addWidget(txtSeconds, row, 1);
    grid->addWidget(new QLabel(tr("sec."), this), row++, 2);

    lblSleep = new QLabel(tr("Intervalle sommeil:"), this);
    txtAutoSendSleepTimeInterval = new QSpinBox(this);
    txtAutoSendSleepTimeInterval->setObjectName(QStringLiteral("txtAutoSendSleepTimeInterval"));
    txtAutoSendSleepTimeInterval->setRange(0, 255);
    lblSleepUnit = new QLabel(tr("sec."), this);
    grid->addWidget(lblSleep, row, 0);
    grid->addWidget(txtAutoSendSleepTimeInterval, row, 1);
    grid->addWidget(lblSleepUnit, row++, 2);
    lblSleepNote = new QLabel(tr("Les modifications apportées à l'intervalle de temps en veille nécessitent une "
                                 "synchronisation pour prendre effet"),
                              this);
    lblSleepNote->setObjectName(QStringLiteral("lblSleepNote"));
    lblSleepNote->setWordWrap(true);
    grid->addWidget(lblSleepNote, row++, 0, 1, 3);

    btnOk = NewResultButton(this, tr("Ok"), QDialog::Accepted, true);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = NewResultButton(this, tr("Annuler"), QDialog::Rejected);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Transmettre les valeurs actuelles:"), this));
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(NewButtonRow({btnOk, btnCancel}));

    // The choices that send on a change, with the sleep the module keeps.
    std::vector<QRadioButton *> onChange{rbOnChange};
    for (QRadioButton *button : rbPercent)
        onChange.push_back(button);
    const bool sleepRow = flags & autosend::SleepInterval;
    // When both bits are set, the editable sleep interval takes precedence over the fixed minimum.
    // With only the minimum, a value of 30 gives "A chaque modification avec un minimum temps de
    // sommeil de 30 secondes".
    QString suffix;
    if (sleepRow)
        suffix = QStringLiteral(" ") + tr("avec un minimum");
    else if (flags & autosend::MinimumSleep)
        suffix = QStringLiteral(" ")
                 + tr("avec un minimum temps de sommeil de %1 secondes")
                       .arg(interval.GetAutoSendParameter(autosend::MinimumSleepParameter));
    for (QRadioButton *button : onChange)
        button->setText(button->text() + suffix);
    for (QWidget *widget : {static_cast<QWidget *>(lblSleep), static_cast<QWidget *>(txtAutoSendSleepTimeInterval),
                            static_cast<QWidget *>(lblSleepUnit)})
        widget->setVisible(sleepRow);
    // Filled in before the signal is connected, so loading the stored value does not run the
    // change handler; the last line of the constructor calls it once instead.
    if (sleepRow)
        txtAutoSendSleepTimeInterval->setValue(interval.GetAutoSendParameter(autosend::SleepIntervalParameter));
    connect(txtAutoSendSleepTimeInterval, &QSpinBox::valueChanged, this,
            [this] { txtAutoSendSleepTimeIntervalChange(); });

    // The current code.
    const int code = interval.GetAutoSendInterval();
    // Codes 2 to 4 check "Jamais", and pressing Ok then stores 1. Where percentages are not
    // offered, 6 to 9 show as on change and Ok stores 5; where they are, code 8 checks
    // rbPercent[2]. A code outside 1 to 255, such as 0, checks nothing.
    if (code >= NeverCode && code < OnChangeCode)
        rbNever->setChecked(true);
    else if (code == OnChangeCode || (!percentages && code > OnChangeCode && code < FirstSecondsCode))
        rbOnChange->setChecked(true);
    else if (code > OnChangeCode && code < FirstSecondsCode)
        rbPercent[code - FirstPercentCode]->setChecked(true);
    else if (code >= FirstSecondsCode && code <= LastSecondsCode) {
        rbEvery->setChecked(true);
        txtSeconds->setValue(code);
    }
    // A code that checks nothing raises no toggled signal, so without this call Ok would not start
    // out disabled.
    chkAutoSendTemperatureIntervalValueChanged();
    txtAutoSendSleepTimeIntervalChange();
}

// Reads the code back from the buttons, the reverse of the selection made in the constructor. 0 is
// the marker for no choice, which the Ok button and done() test for.
int TPacketAutoSendIntervalDialog::AutoSendInterval() const
{
    if (rbNever->isChecked())
        return NeverCode;
    if (rbOnChange->isChecked())
        return OnChangeCode;
    for (int i = 0; i < 4; ++i)
        if (rbPercent[i]->isChecked())
            return FirstPercentCode + i;
    if (rbEvery->isChecked())
        return txtSeconds->value();
    return 0;
}

void TPacketAutoSendIntervalDialog::chkAutoSendTemperatureIntervalValueChanged()
{
    // Runs both for the button switched off and for the one switched on. It derives everything
    // from the present state, so the order of the two signals does not matter.
    txtSeconds->setEnabled(rbEvery->isChecked());
    btnOk->setEnabled(AutoSendInterval() != 0);
}

void TPacketAutoSendIntervalDialog::txtAutoSendSleepTimeIntervalChange()
{
    const bool sleepRow = m_interval.GetAutoSendFlags() & autosend::SleepInterval;
    // Compares with the stored value, which the dialog itself writes only on Ok, so turning the
    // box back to the old number hides the note again.
    lblSleepNote->setVisible(
        sleepRow
        && txtAutoSendSleepTimeInterval->value() != m_interval.GetAutoSendParameter(autosend::SleepIntervalParameter));
}

bool TPacketAutoSendIntervalDialog::FormCloseQuery()
{
    // Relies on done() having stored the result first. After a cancel nothing is written to the
    // interface.
    if (result() != QDialog::Accepted)
        return true;
    m_interval.SetAutoSendInterval(AutoSendInterval());
    if (m_interval.GetAutoSendFlags() & autosend::SleepInterval)
        m_interval.SetAutoSendParameter(autosend::SleepIntervalParameter, txtAutoSendSleepTimeInterval->value());
    return true;
}

// QDialog's accept() and reject() both arrive here, so the buttons and the close box share this
// one path.
void TPacketAutoSendIntervalDialog::done(int result)
{
    // Ok without a choice does not close (the button is disabled then).
    if (result == QDialog::Accepted && AutoSendInterval() == 0)
        return;
    // Has to come before FormCloseQuery, which reads it. The settings are then written before
    // QDialog::done ends the modal run, and the caller finds them in place when RunDialog returns.
    setResult(result);
    if (!FormCloseQuery())
        return;
    QDialog::done(result);
}

// TAutoSendFrame

TAutoSendFrame::TAutoSendFrame(QWidget *parent) : TConfigPart(parent)
{
    setObjectName(QStringLiteral("AutoSendFrame"));
    grpAutoSend = new QGroupBox(tr("Transmission automatique"), this);
    grpAutoSend->setObjectName(QStringLiteral("grpAutoSend"));
    lblCurrent = new QLabel(tr("Valeur actuelle:"), grpAutoSend);
    lblValue = new QLabel(grpAutoSend);
    lblValue->setObjectName(QStringLiteral("lblValue"));
    lblOffline = new QLabel(grpAutoSend);
    lblOffline->setObjectName(QStringLiteral("lblOffline"));
    btnAutoSendIntervalConfig = new QPushButton(tr("&Modifier"), grpAutoSend);
    btnAutoSendIntervalConfig->setObjectName(QStringLiteral("btnAutoSendIntervalConfig"));
    hint = new THintImageFrame(grpAutoSend);

    auto *grid = new QGridLayout(grpAutoSend);
    grid->addWidget(lblCurrent, 0, 0, Qt::AlignTop);
    grid->addWidget(lblValue, 0, 1, Qt::AlignTop);
    grid->addWidget(hint, 0, 2, Qt::AlignTop | Qt::AlignRight);
    grid->addWidget(lblOffline, 1, 0, 1, 2);
    grid->addWidget(btnAutoSendIntervalConfig, 2, 0, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grpAutoSend);
    // The frame places itself in a parent that already has a layout; without one the caller has to
    // position it.
    if (parent && parent->layout())
        parent->layout()->addWidget(this);

    // The click is wrapped because Qt does not support exceptions that leave a slot.
    connect(btnAutoSendIntervalConfig, &QPushButton::clicked, this,
            [this] { ReportExceptions([this] { btnAutoSendIntervalConfigClick(); }); });
    RunDialog = [](TPacketAutoSendIntervalDialog &dialog) { return ExecModal(dialog); };
}

void TAutoSendFrame::BindModule(TModule *module)
{
    // A null module fails the cast too and raises. Nothing is assigned before the check, so a
    // failed bind keeps the earlier binding.
    auto *interval = dynamic_cast<IAutoSendInterval *>(module);
    if (!interval)
        throw Exception(QStringLiteral("Module does not support auto-send interface"));
    m_interval = interval;
    m_boundModule = module;
    // Only one of the two pointers may be set, since the other methods look at the module first
    // and use the channel otherwise.
    m_boundChannel = nullptr;
    PrepareTexts();
}

void TAutoSendFrame::BindChannel(TChannel *channel)
{
    auto *interval = dynamic_cast<IAutoSendInterval *>(channel);
    if (!interval)
        throw Exception(QStringLiteral("Channel does not support auto-send interface"));
    m_interval = interval;
    m_boundChannel = channel;
    // Left in place, an earlier module would win over the channel, and the new setting would be
    // sent for that module.
    m_boundModule = nullptr;
    PrepareTexts();
}

void TAutoSendFrame::PrepareTexts()
{
    lblOffline->setText(tr("Veuillez connecter afin de montrer l'état"));
    hint->SetHintMessage(tr("Ceci est la fréquence à laquelle la valeur est envoyé sur le bus. Ceci est utile "
                            "pour les intégrateurs Brindo."));
    // Needs m_interval, so both Bind methods set it before calling here. Kind 2 gives the pulse
    // counter caption; a kind outside 0 to 4 gets the general one.
    const int kind = m_interval->GetAutoSendParameter(autosend::ValueKindParameter);
    if (kind >= 0 && kind < static_cast<int>(std::size(ValueKindCaptions)))
        grpAutoSend->setTitle(QCoreApplication::translate("TAutoSendFrame", ValueKindCaptions[kind]));
    else
        grpAutoSend->setTitle(tr("Transmission automatique"));
}

bool TAutoSendFrame::Online() const
{
    // A channel is online through its parent module. A missing link, or no binding at all, counts
    // as offline.
    TModule *module = m_boundModule ? m_boundModule : (m_boundChannel ? m_boundChannel->GetParent() : nullptr);
    return module && module->GetBrindo() && module->GetBrindo()->GetOnline();
}

void TAutoSendFrame::ModuleChanged(TChangeSender)
{
    if (!m_interval)
        return;
    // Either the value with its button or the offline notice is shown, never both. The value text
    // is rebuilt only while online and is merely hidden otherwise.
    const bool online = Online();
    lblOffline->setVisible(!online);
    lblCurrent->setVisible(online);
    lblValue->setVisible(online);
    btnAutoSendIntervalConfig->setVisible(online);
    if (online)
        lblValue->setText(WrapTextAtSpaces(AutoSendIntervalText(*m_interval), WrapWidth));
}

void TAutoSendFrame::btnAutoSendIntervalConfigClick()
{
    if (!m_interval)
        return;
    // The dialog works on the same interface object, so after acceptance the new settings are
    // already in it and the send functions need only the bound object.
    TPacketAutoSendIntervalDialog dialog(this, *m_interval);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    // With m_interval set and no module bound, the channel pointer is set, because the Bind
    // methods assign all three together.
    if (m_boundModule)
        SendModuleAutoSendInterval(*m_boundModule);
    else
        SendChannelAutoSendInterval(*m_boundChannel);
    TModule *module = m_boundModule ? m_boundModule : m_boundChannel->GetParent();
    // The state is asked for only after the new setting was sent. The label is not touched here;
    // it follows at the next ModuleChanged.
    if (m_interval->GetAutoSendFlags() & autosend::ReadBack) {
        module->ReadMemoryByte(m_interval->GetAutoSendParameter(autosend::ReadBackAddressParameter));
    } else if (m_boundModule) {
        m_boundModule->RequestStatus();
    } else {
        // For a channel, both the channel and its parent module are asked for their status.
        m_boundChannel->RequestStatus();
        module->RequestStatus();
    }
}
