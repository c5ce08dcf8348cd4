/*
 * Edits a gateway's name, its master clock and, on builds that have them, its time zone and
 * daylight-saving offset. The constructor only builds widgets; LoadFromModule fills them from the
 * gateway and then records what the number fields show. SaveToModule compares against that record
 * and writes back only the number fields that moved, so it relies on a load having run before. The
 * two click handlers grey fields out and change nothing in the gateway.
 */
#include "editors/ConfigFormXGW2.h"

#include "models/Gateways.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <type_traits>

namespace {

// The range matters beyond typing: QSpinBox clamps whatever setValue gives it, so a field can show
// another number than the one stored. The widget has no parent until its layout is attached to
// one.
QSpinBox *SpinEdit(const char *name, int minimum, int maximum)
{
    auto *edit = new QSpinBox;
    edit->setObjectName(QLatin1String(name));
    edit->setRange(minimum, maximum);
    return edit;
}

// The icon comes without its text; LoadFromModule sets the tool tips.
QLabel *HintIcon(const char *name)
{
    auto *icon = new QLabel;
    icon->setObjectName(QLatin1String(name));
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    return icon;
}

} // namespace

TConfigFormXGW2::TConfigFormXGW2(QWidget *owner, TModule *module) : TConfigForm(owner, module)
{
    setObjectName(QStringLiteral("ConfigFormXGW2"));
    txtModuleName = new QLineEdit;
    txtModuleName->setObjectName(QStringLiteral("txtModuleName"));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(tr("Nom du module:")));
    nameRow->addWidget(txtModuleName, 1);

    auto *clock = new QGroupBox(tr("Horloge mère"));
    chkMasterClockEnabled = new QCheckBox(tr("Activé"));
    chkMasterClockEnabled->setObjectName(QStringLiteral("chkMasterClockEnabled"));
    lblUpdateTime = new QLabel(tr("Mise à jour du temps chaque jour à"));
    txtHour = SpinEdit("txtHour", 0, 23);
    lblHour = new QLabel(tr("h"));
    txtMinute = SpinEdit("txtMinute", 0, 59);
    lblMinute = new QLabel(tr("min."));
    auto *clockRow = new QHBoxLayout;
    // The element type is spelled out because the list mixes QLabel and QSpinBox pointers, from
    // which no common type can be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{lblUpdateTime, txtHour, lblHour, txtMinute, lblMinute})
        clockRow->addWidget(w);
    clockRow->addStretch();
    auto *clockLayout = new QVBoxLayout(clock);
    clockLayout->addWidget(chkMasterClockEnabled);
    clockLayout->addLayout(clockRow);

    auto *zone = new QGroupBox(tr("Fuseau horaire"));
    // Only the hour field accepts negative numbers; the minute field next to it has no sign. The
    // daylight-saving fields below follow the same ranges.
    txtTimezoneHour = SpinEdit("txtTimezoneHour", -23, 23);
    txtTimezoneMinute = SpinEdit("txtTimezoneMinute", 0, 59);
    imgTimezoneHint = HintIcon("imgTimezoneHint");
    auto *zoneRow = new QHBoxLayout(zone);
    zoneRow->addWidget(txtTimezoneHour);
    zoneRow->addWidget(new QLabel(tr("h")));
    zoneRow->addWidget(txtTimezoneMinute);
    zoneRow->addWidget(new QLabel(tr("min.")));
    zoneRow->addWidget(imgTimezoneHint);
    zoneRow->addStretch();

    auto *dst = new QGroupBox(tr("Décalage de l'heure d'été"));
    chkUseDST = new QCheckBox(tr("Activer"));
    chkUseDST->setObjectName(QStringLiteral("chkUseDST"));
    txtDSTOffsetHour = SpinEdit("txtDSTOffsetHour", -23, 23);
    txtDSTOffsetMinute = SpinEdit("txtDSTOffsetMinute", 0, 59);
    imgDSTHint = HintIcon("imgDSTHint");
    auto *dstRow = new QHBoxLayout;
    dstRow->addWidget(txtDSTOffsetHour);
    dstRow->addWidget(new QLabel(tr("h")));
    dstRow->addWidget(txtDSTOffsetMinute);
    dstRow->addWidget(new QLabel(tr("min.")));
    dstRow->addWidget(imgDSTHint);
    dstRow->addStretch();
    auto *dstLayout = new QVBoxLayout(dst);
    dstLayout->addWidget(chkUseDST);
    dstLayout->addLayout(dstRow);

    auto *layout = ClientLayout();
    layout->setContentsMargins(9, 9, 9, 9);
    layout->addLayout(nameRow);
    layout->addWidget(clock);
    layout->addWidget(zone);
    layout->addWidget(dst);
    layout->addStretch();

    // Both boxes are connected through clicked, so the setChecked calls during loading do not run
    // the handlers. LoadFromModule sets the initial enabled states on its own.
    connect(chkMasterClockEnabled, &QCheckBox::clicked, this, &TConfigFormXGW2::chkMasterClockEnabledClick);
    connect(chkUseDST, &QCheckBox::clicked, this, &TConfigFormXGW2::chkUseDSTClick);
}

// The reference cast throws std::bad_cast for a module of another class, so callers never get an
// invalid gateway.
TXGW2Base &TConfigFormXGW2::Gateway() const
{
    return dynamic_cast<TXGW2Base &>(*Module());
}

// Loading and saving both ask this, so the time-zone fields that were never filled on an older
// build are not written either.
bool TConfigFormXGW2::HasTimeZone() const
{
    return Gateway().GetBuild() >= TXGW2Base::FirstBuildWithTimeZone;
}

// Greys the whole line with its labels, but keeps the hour and minute, which are saved even with
// the clock off if they were changed.
void TConfigFormXGW2::chkMasterClockEnabledClick()
{
    const bool on = chkMasterClockEnabled->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{lblUpdateTime, txtHour, lblHour, txtMinute, lblMinute})
        w->setEnabled(on);
}

// Affects entry only. The two offsets keep their numbers while the box is unticked.
void TConfigFormXGW2::chkUseDSTClick()
{
    txtDSTOffsetHour->setEnabled(chkUseDST->isChecked());
    txtDSTOffsetMinute->setEnabled(chkUseDST->isChecked());
}

void TConfigFormXGW2::LoadFromModule()
{
    TXGW2Base &gateway = Gateway();
    // The name takes no more characters than the gateway keeps of it (Qt's
    // default length where nothing cuts it).
    const int limit = gateway.GetCaptionLimit();
    // A negative limit stands for no limit: -1 gives 32767, whereas 16 gives 16.
    txtModuleName->setMaxLength(limit >= 0 ? limit : 32767);
    txtModuleName->setText(gateway.GetCaption());
    chkMasterClockEnabled->setChecked(gateway.MasterClockEnabled);
    txtHour->setValue(gateway.MasterClockHour);
    txtMinute->setValue(gateway.MasterClockMinute);
    if (!gateway.MasterClockEnabled) {
        txtHour->setEnabled(false);
        txtMinute->setEnabled(false);
    }
    // On these builds the zone fields keep the initial values of their widgets and cannot be
    // edited. SaveToModule leaves the matching gateway fields alone.
    if (!HasTimeZone()) {
        for (QWidget *w : std::initializer_list<QWidget *>{txtTimezoneHour, txtTimezoneMinute, txtDSTOffsetHour,
                                                            txtDSTOffsetMinute, chkUseDST})
            w->setEnabled(false);
    } else {
        txtTimezoneHour->setValue(gateway.TimeZoneHours);
        txtTimezoneMinute->setValue(gateway.TimeZoneMinutes);
        txtDSTOffsetHour->setValue(gateway.DSTOffsetHours);
        txtDSTOffsetMinute->setValue(gateway.DSTOffsetMinutes);
        chkUseDST->setChecked(gateway.UseDST);
        if (!gateway.UseDST) {
            txtDSTOffsetHour->setEnabled(false);
            txtDSTOffsetMinute->setEnabled(false);
        }
    }
    // A stored hour or minute beyond the fields' range (an erased module holds
    // 255) stays as read until the user moves its field.
    m_shown.Clear();
    // Has to follow all setValue calls, since the clamped number on display is what counts. A
    // stored hour of 255 appears as 23; as long as the field stays at 23, saving leaves 255 in the
    // gateway.
    for (const QSpinBox *box :
         {txtHour, txtMinute, txtTimezoneHour, txtTimezoneMinute, txtDSTOffsetHour, txtDSTOffsetMinute})
        m_shown.Remember(box);
    imgTimezoneHint->setToolTip(tr("Le décalage du UTC sans prendre en compte l'heure d'été"));
    imgDSTHint->setToolTip(tr("Le décalage de l'heure d'été de votre fuseau d'horaire"));
}

void TConfigFormXGW2::SaveToModule()
{
    TXGW2Base &gateway = Gateway();
    gateway.SetCaption(txtModuleName->text());
    gateway.MasterClockEnabled = chkMasterClockEnabled->isChecked();
    // Takes any integer field of the gateway by reference and converts to that field's own type.
    // The reference has to be stripped from decltype(target) to name the plain type for the cast.
    const auto save = [this](auto &target, const QSpinBox *box) {
        if (m_shown.Moved(box))
            target = static_cast<std::remove_reference_t<decltype(target)>>(box->value());
    };
    save(gateway.MasterClockHour, txtHour);
    save(gateway.MasterClockMinute, txtMinute);
    // Everything below exists from the time-zone build on. Returning here keeps an older gateway's
    // values as they were read.
    if (!HasTimeZone())
        return;
    save(gateway.TimeZoneHours, txtTimezoneHour);
    save(gateway.TimeZoneMinutes, txtTimezoneMinute);
    save(gateway.DSTOffsetHours, txtDSTOffsetHour);
    save(gateway.DSTOffsetMinutes, txtDSTOffsetMinute);
    gateway.UseDST = chkUseDST->isChecked();
}
