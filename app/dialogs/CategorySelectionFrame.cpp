/*
 * Builds a row of check boxes from one table and translates between the ticked boxes and sets of
 * categories or channel types. The boxes are the only store of the filter: the getters read them
 * afresh each time. User clicks and SetFilter both end in Changed, which a subclass can override,
 * and from there in the OnChange callback. The category value serves as array index throughout, so
 * the table, the field list and the enumeration must agree.
 */
#include "app/dialogs/CategorySelectionFrame.h"

#include "app/dialogs/ControlUtils.h"
#include "bus/Diagnostics.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

namespace {

// One row per box. Name becomes the object name, and Caption is the untranslated text, which the
// constructor passes through tr.
struct TCategoryBox
{
    TModuleCategory Category;
    const char *Name;
    const char *Caption;
    TChannelTypes ChannelTypes;
};

// Illuminance sensors, hubs, analog outputs and open collectors are in no box.
const TCategoryBox CategoryBoxes[] = {
    {mcRelays, "chkRelays", QT_TRANSLATE_NOOP("TCategorySelectionFrame", "Relais"), {chRelay}},
    {mcDimmers, "chkDimmers", QT_TRANSLATE_NOOP("TCategorySelectionFrame", "Variateurs"), {chDimmer}},
    {mcBlinds, "chkBlinds", QT_TRANSLATE_NOOP("TCategorySelectionFrame", "Volets"), {chBlind, chBlindV2}},
    {mcInputs, "chkInputs", QT_TRANSLATE_NOOP("TCategorySelectionFrame", "Entrées"),
     {chPushButton, chReceiver, chXSIGeneric}},
    {mcHeating, "chkHeating", QT_TRANSLATE_NOOP("TCategorySelectionFrame", "Chauffage"), {chSensor}},
    {mcSensors, "chkSensors", QT_TRANSLATE_NOOP("TCategorySelectionFrame", "Capteurs"),
     {chSensor, chAlarmOutput, chMeteoSensorTemperature, chMeteoSensorWind, chMeteoSensorRain, chPirSensor,
      chAnalogIn}},
    {mcConfiguration, "chkConfiguration", QT_TRANSLATE_NOOP("TCategorySelectionFrame", "Configuration"), {}},
};

} // namespace

TCategorySelectionFrame::TCategorySelectionFrame(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lblFilter = new QLabel(tr("Filtrer par type:"));
    QFont underlined = lblFilter->font();
    underlined.setUnderline(true);
    lblFilter->setFont(underlined);
    layout->addWidget(lblFilter);
    // Indexed by category, not by table row: the order here must follow the numeric values of the
    // categories, which have to run from 0 to 6. Otherwise a field such as chkBlinds would point
    // to another box.
    QCheckBox **fields[] = {&chkRelays, &chkDimmers, &chkBlinds, &chkInputs, &chkHeating, &chkSensors, &chkConfiguration};
    for (const TCategoryBox &row : CategoryBoxes) {
        auto *box = new QCheckBox(tr(row.Caption));
        box->setObjectName(QLatin1String(row.Name));
        // The clicked signal comes from the user and not from setChecked, so setting boxes in code
        // does not come through here.
        connect(box, &QCheckBox::clicked, this, [this] { FilterClick(); });
        layout->addWidget(box);
        m_boxes[row.Category] = box;
        *fields[row.Category] = box;
    }
    imgHintMemo = new QLabel;
    imgHintMemo->setObjectName(QStringLiteral("imgHintMemo"));
    imgHintMemo->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    imgHintMemo->setToolTip(
        tr("Pour la détection des capteurs PIR, mettez ceux-ci en mode test (Clic droite > Mode Test)"));
    layout->addWidget(imgHintMemo);
    layout->addStretch();
}

TModuleCategories TCategorySelectionFrame::GetFilter() const
{
    TModuleCategories filter;
    for (const TCategoryBox &row : CategoryBoxes)
        if (m_boxes[row.Category]->isChecked())
            filter.Include(row.Category);
    return filter;
}

void TCategorySelectionFrame::SetFilter(TModuleCategories value)
{
    // Boxes outside the value are cleared as well, so the value replaces the old filter instead of
    // adding to it.
    for (const TCategoryBox &row : CategoryBoxes)
        SetCheckBoxCheckedSilently(m_boxes[row.Category], value.Contains(row.Category));
    Changed();
}

TChannelTypes TCategorySelectionFrame::GetChannelFilter() const
{
    // A union, so overlaps do no harm: chSensor belongs to both mcHeating and mcSensors and is
    // kept while either is ticked. Ticking mcRelays and mcBlinds gives chRelay, chBlind and
    // chBlindV2; mcConfiguration alone gives an empty set.
    TChannelTypes types;
    for (const TCategoryBox &row : CategoryBoxes)
        if (m_boxes[row.Category]->isChecked())
            types = types | row.ChannelTypes;
    return types;
}

TChannelTypes TCategorySelectionFrame::CategoryChannelTypes(TModuleCategory category)
{
    for (const TCategoryBox &row : CategoryBoxes)
        if (row.Category == category)
            return row.ChannelTypes;
    // A category without a table row stands for no channel types.
    return {};
}

void TCategorySelectionFrame::Changed()
{
    DoChange();
}

void TCategorySelectionFrame::DoChange()
{
    // The callback is optional; without one a change simply goes unannounced.
    if (OnChange)
        OnChange(this);
}

void TCategorySelectionFrame::FilterClick()
{
    // A click arrives from Qt's event loop, so exceptions from the callback are handled here.
    // SetFilter has no such wrapper and lets them reach its caller.
    ReportExceptions([this] { Changed(); });
}
