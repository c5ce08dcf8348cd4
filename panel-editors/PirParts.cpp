/*
 * Builds the parts that the editors of motion detectors embed: a light gauge, the twilight outputs
 * with their day-night diagram, and the motion, light-dependent motion and absence outputs. An
 * editor part is first handed its parameter sets and keeps pointers into them; loading fills the
 * controls from there and saving writes back through the same pointers. While such a pointer is
 * null, loading and saving leave the parameters alone. Light levels and timer modes are written
 * only when their control was moved, so a stored value that a control can't show exactly survives
 * a save. Time codes use the same list base on load and on save.
 */
#include "panel-editors/PirParts.h"

#include "app/project/ChannelTexts.h"
#include "app/services/AppServices.h"
#include "app/services/Settings.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "core/Brindo.h"
#include "core/ModuleInterfaces.h"
#include "core/PirParams.h"
#include "panel-editors/PirTimeCodes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// Top of the light scale. The scale runs backwards from what one expects: 0 is bright and 1023 is
// dark, so the "dark" threshold is the higher number.
constexpr int MaxLightValue = 1023;
// Stored form of the second timer mode; the first is stored as 0. TimerModeIndex and TimerModeOf
// translate between these and list positions.
constexpr int TimerModeRetriggerable = 255;
// Pixel geometry of the gauge, shared by the constructor that places the bar and by ShowLightValue
// that places the arrow beside it. Changing it in one place only would make the arrow point at the
// wrong height.
constexpr int BarTop = 36;
constexpr int BarHeight = 160;

const char *const ManualPriorityHint = QT_TRANSLATE_NOOP(
    "TPirParts", "La priorité commande manuelle fonctionnera seulement si l'action 104 \"Temporaire (suivre)\" est "
                 "utilisé pour contrôler le sujet");

// Serves the free functions, which have no tr() of their own. The context has to be the same as in
// their QT_TRANSLATE_NOOP marks.
QString PartText(const char *text)
{
    return QCoreApplication::translate("TPirParts", text);
}

// Called at the end of the part constructors. With a parent that has no layout the part is still
// its child, but the caller has to position it.
void AddToParent(QWidget *part, QWidget *parent)
{
    if (parent && parent->layout())
        parent->layout()->addWidget(part);
}

QSpinBox *NewLightValueEdit(QWidget *parent, const char *name)
{
    auto *edit = new QSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    // Needed before a level is set: a QSpinBox starts with the range 0 to 99 and would clamp a
    // level such as 700 to 99. Stored levels beyond 1023 are still clamped for display, which is
    // why saving compares with the value shown.
    edit->setRange(0, MaxLightValue);
    edit->setSingleStep(1);
    return edit;
}

// The fill function decides which codes the list offers. Code that selects or reads an entry has
// to pass the base that fits this list: 0 for an uncut one, the TimeoutBase for one shortened by
// CutPirListHead.
QComboBox *NewCodeList(QWidget *parent, const char *name, void (*fill)(QComboBox *))
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    fill(list);
    return list;
}

QComboBox *NewTimerModeList(QWidget *parent, const char *name)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    // The order of the two entries is relied on: position 0 stands for mode 0 and position 1 for
    // mode 255.
    list->addItem(PartText(QT_TRANSLATE_NOOP("TPirParts", "Minuteur non redémarrable")));
    list->addItem(PartText(QT_TRANSLATE_NOOP("TPirParts", "Minuteur redémarrable")));
    return list;
}

QPushButton *NewCurrentValueButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(PartText(QT_TRANSLATE_NOOP("TPirParts", "Valeur actuelle")), parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Only the icon is set here; the frames attach the explaining tooltip when they load.
QLabel *NewInfoImage(QWidget *parent, const char *name)
{
    auto *image = new QLabel(parent);
    image->setObjectName(QLatin1String(name));
    image->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    return image;
}

QCheckBox *NewManualPriorityBox(QWidget *parent, const char *name)
{
    auto *box = new QCheckBox(PartText(QT_TRANSLATE_NOOP("TPirParts", "Priorité commande manuelle")), parent);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(PartText(QT_TRANSLATE_NOOP("TPirParts", "Cliquez sur 'Aide' pour plus d'informations")));
    return box;
}

// Two controls that always hold the same value, whichever one is changed.
// The guard stops the echo: a list with nothing selected reports a change
// again when it is set to nothing.
template <typename T, typename Signal, typename Get, typename Set>
void MirrorPair(T *a, T *b, Signal signal, Get get, Set set)
{
    // Both directions share this one flag, and the shared pointer keeps it alive as long as either
    // connection exists. When a goes from 300 to 400, b is set to 400 with the flag up, and the
    // change that b then reports returns at once.
    auto busy = std::make_shared<bool>(false);
    auto follow = [busy, get, set](T *from, T *to) {
        return [busy, get, set, from, to] {
            if (*busy || (to->*get)() == (from->*get)())
                return;
            *busy = true;
            (to->*set)((from->*get)());
            *busy = false;
        };
    };
    // The receiving control is passed as the context object, so Qt drops the connection when
    // either control is destroyed and the captured pointers are not used afterwards.
    QObject::connect(a, signal, b, follow(a, b));
    QObject::connect(b, signal, a, follow(b, a));
}

void Mirror(QSpinBox *a, QSpinBox *b)
{
    MirrorPair(a, b, &QSpinBox::valueChanged, &QSpinBox::value, &QSpinBox::setValue);
}

void Mirror(QComboBox *a, QComboBox *b)
{
    MirrorPair(a, b, &QComboBox::currentIndexChanged, &QComboBox::currentIndex, &QComboBox::setCurrentIndex);
}

// False as soon as a link is missing, so a part without a module or a module without a project
// counts as offline.
bool ProjectOnline(const TModule *module)
{
    return module && module->GetBrindo() && module->GetBrindo()->GetOnline();
}

// Without application settings the answer is false and the normal controls stay in use.
bool ShowHiddenPirSettings()
{
    return ApplicationSettings && ApplicationSettings->Debug().GetShowHiddenPIRSettings();
}

// Lossy on purpose of display: 0 gives position 0, and each other value gives position 1. A stored
// 10 would therefore come back from TimerModeOf as 255, so callers save a mode only when its list
// was moved.
int TimerModeIndex(int mode)
{
    return mode == 0 ? 0 : 1;
}

// Position 1 gives 255; position 0, and also a list with nothing selected (-1), gives 0.
int TimerModeOf(const QComboBox *list)
{
    return list->currentIndex() == 1 ? TimerModeRetriggerable : 0;
}

// The bar of the light gauge: black at the top, white at the bottom.
class TLightBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Runs over the full height so that dark lies at the top, matching ShowLightValue, which
        // places higher values higher up.
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, Qt::black);
        gradient.setColorAt(1, Qt::white);
        painter.fillRect(rect(), gradient);
        painter.setPen(Qt::gray);
        // drawRect with a one-pixel pen paints one pixel beyond the width and height, so the
        // rectangle is shrunk to keep the right and bottom edges inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// A day and a night: the light value rises into the dark and falls again,
// with the two thresholds as dashed lines.
class TDayNightCurve : public QWidget
{
public:
    explicit TDayNightCurve(QWidget *parent) : QWidget(parent) { setMinimumSize(220, 90); }

    // Starting levels, replaced by RefreshGraph, which also has to call update() because writing
    // these fields does not repaint.
    int LightThreshold = 300;
    int DarkThreshold = 700;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(4, 4, -4, -4);
        painter.fillRect(area, QColor(250, 250, 250));
        // Turns a light value into a vertical position, 0 at the bottom and 1023 at the top. At
        // the minimum height of 90 the area is 82 high, so 300 lies about 24 pixels above the
        // bottom. The parameter is a double, which keeps the division from truncating.
        auto yOf = [&](double value) { return area.bottom() - value / MaxLightValue * area.height(); };
        QPainterPath curve;
        for (int x = 0; x <= static_cast<int>(area.width()); ++x) {
            // One full cosine period spans the width: the value is 0 at the left edge, 1023 in the
            // middle and 0 again at the right edge, so the middle of the picture is the night. One
            // point per pixel column keeps the line smooth at any width.
            const double phase = x / area.width() * 2 * M_PI;
            const double value = MaxLightValue / 2.0 * (1 - std::cos(phase));
            const QPointF point(area.left() + x, yOf(value));
            x == 0 ? curve.moveTo(point) : curve.lineTo(point);
        }
        painter.setPen(QPen(QColor(40, 90, 160), 2));
        painter.drawPath(curve);
        painter.setPen(QPen(QColor(200, 150, 0), 1, Qt::DashLine));
        painter.drawLine(QPointF(area.left(), yOf(LightThreshold)), QPointF(area.right(), yOf(LightThreshold)));
        painter.setPen(QPen(QColor(60, 60, 60), 1, Qt::DashLine));
        painter.drawLine(QPointF(area.left(), yOf(DarkThreshold)), QPointF(area.right(), yOf(DarkThreshold)));
    }
};

} // namespace

// ---------------------------------------------------------------------------

TLightValueFrame::TLightValueFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LightValueFrame"));
    // Fixed because the children are placed by hand, without a layout. The height comes to 36 +
    // 160 + 40 = 236, leaving room for the label under the bar.
    setFixedSize(140, BarTop + BarHeight + 40);
    auto *header = new QLabel(tr("Luminosité actuelle:"), this);
    header->setGeometry(0, 0, 140, 16);
    auto *dark = new QLabel(tr("Obscur") + QStringLiteral(" / 1023"), this);
    dark->setGeometry(0, BarTop - 18, 100, 16);
    bar = new TLightBar(this);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setGeometry(10, BarTop, 24, BarHeight);
    auto *bright = new QLabel(QStringLiteral("0 / ") + tr("Clair"), this);
    bright->setGeometry(0, BarTop + BarHeight + 2, 100, 16);
    imgArrow = new QLabel(QStringLiteral("\u25C0"), this);
    imgArrow->setObjectName(QStringLiteral("imgArrow"));
    // Only the horizontal place of the arrow, and of the value label after it, lasts;
    // ShowLightValue moves both vertically.
    imgArrow->setGeometry(38, 0, 14, 16);
    lblValue = new QLabel(QStringLiteral("500"), this);
    lblValue->setObjectName(QStringLiteral("lblValue"));
    lblValue->setGeometry(54, 0, 60, 16);
    // Puts arrow and label at a middle position until the first reading arrives.
    ShowLightValue(500);
    lblValue->setText(QStringLiteral("500"));
}

// Shows a reading that may be missing. Without a source, or when the source has no value yet, the
// arrow is hidden, since any position beside the bar would suggest a measured level. The next
// valid reading brings it back through ShowLightValue.
void TLightValueFrame::ShowLightReading(TLightValueRef reading)
{
    if (reading && reading->HasLightValue()) {
        ShowLightValue(reading->GetLightValue());
        return;
    }
    lblValue->setText(NotReportedText());
    imgArrow->hide();
}

void TLightValueFrame::ShowLightValue(int value)
{
    imgArrow->show();
    lblValue->setText(QString::number(value));
    // The share of the scale is rounded to whole percent before it becomes pixels. For 500 that is
    // 0.49, and 196 - 0.49 * 160 = 117.6 puts the label at 118. For 1023 the top is 36, the upper
    // end of the bar; for 0 it is 196, the lower end.
    const double x = std::nearbyint(value / 1023.0 * 100) / 100;
    const int top = static_cast<int>(std::nearbyint(BarTop + BarHeight - x * BarHeight));
    lblValue->move(lblValue->x(), top);
    // Raises the arrow to line up with the text. Halves round to the even number in the default
    // rounding mode, so a label at 118 gives 112.5 and the arrow lands on 112.
    imgArrow->move(imgArrow->x(), static_cast<int>(std::nearbyint(top - 5.5)));
}

// ---------------------------------------------------------------------------

TConfigFormDarkLight::TConfigFormDarkLight(QWidget *parent) : TConfigPart(parent)
{
    // The light group and the dark group each show their own level and reaction time, plus a row
    // that repeats those of the opposite output. The repeated controls are only second views: the
    // Mirror calls at the end tie them together, and saving reads just the main ones.
    setObjectName(QStringLiteral("ConfigFormDarkLight"));
    const QString activeWhen = tr("Est activée quand");
    const QString below = tr("la valeur est inférieure à");
    const QString above = tr("la valeur est supérieure à");
    const QString during = tr("durant au moins");
    const QString stays = tr("et reste activée pendant");

    auto *lightGroup = new QGroupBox(tr("Sortie lumière"), this);
    lightGroup->setObjectName(QStringLiteral("grpLightOutput"));
    txtLightValue = NewLightValueEdit(lightGroup, "txtLightValue");
    txtLightReactionTime = NewCodeList(lightGroup, "txtLightReactionTime", FillPirReactionList);
    txtLightTimeout = NewCodeList(lightGroup, "txtLightTimeout", FillPirTimeoutList);
    btnCurrentLight = NewCurrentValueButton(lightGroup, "btnCurrentLight");
    auto *lightGrid = new QGridLayout(lightGroup);
    lightGrid->addWidget(new QLabel(activeWhen + QLatin1Char(' ') + below, lightGroup), 0, 0);
    lightGrid->addWidget(txtLightValue, 0, 1);
    lightGrid->addWidget(btnCurrentLight, 0, 2);
    lightGrid->addWidget(new QLabel(during, lightGroup), 0, 3);
    lightGrid->addWidget(txtLightReactionTime, 0, 4);
    lightGrid->addWidget(new QLabel(stays, lightGroup), 1, 3);
    lightGrid->addWidget(txtLightTimeout, 1, 4);
    // A widget of its own, so that UpdateActions can show or hide the whole row with a single
    // call. The same holds for its counterpart in the dark group.
    rowDarkInLightOutput = new QWidget(lightGroup);
    rowDarkInLightOutput->setObjectName(QStringLiteral("rowDarkInLightOutput"));
    txtDarkValueInLightOutput = NewLightValueEdit(rowDarkInLightOutput, "txtDarkValueInLightOutput");
    txtDarkReactionTimeInLightOutput =
        NewCodeList(rowDarkInLightOutput, "txtDarkReactionTimeInLightOutput", FillPirReactionList);
    btnCurrentDarkInLight = NewCurrentValueButton(rowDarkInLightOutput, "btnCurrentDarkInLight");
    auto *lightRow = new QGridLayout(rowDarkInLightOutput);
    lightRow->setContentsMargins(0, 0, 0, 0);
    lightRow->addWidget(new QLabel(tr("Sera désactivé et activera la sortie obscurité quand"), rowDarkInLightOutput), 0,
                        0, 1, 5);
    lightRow->addWidget(new QLabel(above, rowDarkInLightOutput), 1, 0);
    lightRow->addWidget(txtDarkValueInLightOutput, 1, 1);
    lightRow->addWidget(btnCurrentDarkInLight, 1, 2);
    lightRow->addWidget(new QLabel(during, rowDarkInLightOutput), 1, 3);
    lightRow->addWidget(txtDarkReactionTimeInLightOutput, 1, 4);
    lightGrid->addWidget(rowDarkInLightOutput, 2, 0, 1, 5);

    auto *darkGroup = new QGroupBox(tr("Sortie obscurité"), this);
    darkGroup->setObjectName(QStringLiteral("grpDarkOutput"));
    txtDarkValue = NewLightValueEdit(darkGroup, "txtDarkValue");
    txtDarkReactionTime = NewCodeList(darkGroup, "txtDarkReactionTime", FillPirReactionList);
    txtDarkTimeout = NewCodeList(darkGroup, "txtDarkTimeout", FillPirTimeoutList);
    btnCurrentDark = NewCurrentValueButton(darkGroup, "btnCurrentDark");
    auto *darkGrid = new QGridLayout(darkGroup);
    darkGrid->addWidget(new QLabel(activeWhen + QLatin1Char(' ') + above, darkGroup), 0, 0);
    darkGrid->addWidget(txtDarkValue, 0, 1);
    darkGrid->addWidget(btnCurrentDark, 0, 2);
    darkGrid->addWidget(new QLabel(during, darkGroup), 0, 3);
    darkGrid->addWidget(txtDarkReactionTime, 0, 4);
    darkGrid->addWidget(new QLabel(stays, darkGroup), 1, 3);
    darkGrid->addWidget(txtDarkTimeout, 1, 4);
    rowLightInDarkOutput = new QWidget(darkGroup);
    rowLightInDarkOutput->setObjectName(QStringLiteral("rowLightInDarkOutput"));
    txtLightValueInDarkOutput = NewLightValueEdit(rowLightInDarkOutput, "txtLightValueInDarkOutput");
    txtLightReactionTimeInDarkOutput =
        NewCodeList(rowLightInDarkOutput, "txtLightReactionTimeInDarkOutput", FillPirReactionList);
    btnCurrentLightInDark = NewCurrentValueButton(rowLightInDarkOutput, "btnCurrentLightInDark");
    auto *darkRow = new QGridLayout(rowLightInDarkOutput);
    darkRow->setContentsMargins(0, 0, 0, 0);
    darkRow->addWidget(new QLabel(tr("Sera désactivé et activera la sortie lumière quand"), rowLightInDarkOutput), 0, 0,
                       1, 5);
    darkRow->addWidget(new QLabel(below, rowLightInDarkOutput), 1, 0);
    darkRow->addWidget(txtLightValueInDarkOutput, 1, 1);
    darkRow->addWidget(btnCurrentLightInDark, 1, 2);
    darkRow->addWidget(new QLabel(during, rowLightInDarkOutput), 1, 3);
    darkRow->addWidget(txtLightReactionTimeInDarkOutput, 1, 4);
    darkGrid->addWidget(rowLightInDarkOutput, 2, 0, 1, 5);

    auto *note = new QLabel(tr("La sortie de lumière ne peut être déclenchée qu'une deuxième fois après que la sortie "
                               "obscurité a été déclenchée en premier (et vice versa).\r\nEn d'autres termes, ils ne "
                               "peuvent être déclenchés qu'en alternance."),
                            this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);

    // The day-night diagram.
    auto *graphBox = new QGroupBox(tr("Cycle jour-nuit"), this);
    graph = graphBox;
    graph->setObjectName(QStringLiteral("graph"));
    // Has to be created before the other widgets in this box. The class has no Q_OBJECT and shares
    // QWidget's meta-object, so the findChild in RefreshGraph matches any widget and takes the
    // first child.
    auto *curve = new TDayNightCurve(graphBox);
    curve->setObjectName(QStringLiteral("curve"));
    auto label = [graphBox](const char *name) {
        auto *l = new QLabel(graphBox);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lblLightThreshold = label("lblLightThreshold");
    lblDarkThreshold = label("lblDarkThreshold");
    lblLightReaction = label("lblLightReaction");
    lblDarkReaction = label("lblDarkReaction");
    lblLightTimeout = label("lblLightTimeout");
    lblDarkTimeout = label("lblDarkTimeout");
    // The marks and the momentary labels have fixed texts; RefreshGraph only switches which of the
    // two is visible for each output. The labels created before them get their texts there.
    lblLightTimeoutMark = label("lblLightTimeoutMark");
    lblLightTimeoutMark->setText(tr("Délai d'expiration lumière"));
    lblDarkTimeoutMark = label("lblDarkTimeoutMark");
    lblDarkTimeoutMark->setText(tr("Délai d'expiration obscurité"));
    lblLightMomentary = label("lblLightMomentary");
    lblLightMomentary->setText(QStringLiteral("\u2195 ") + tr("Sortie lumière"));
    lblDarkMomentary = label("lblDarkMomentary");
    lblDarkMomentary->setText(QStringLiteral("\u2195 ") + tr("Sortie obscurité"));
    auto *graphGrid = new QGridLayout(graphBox);
    graphGrid->addWidget(new QLabel(QStringLiteral("1023"), graphBox), 0, 0, Qt::AlignTop);
    graphGrid->addWidget(new QLabel(QStringLiteral("0"), graphBox), 1, 0, Qt::AlignBottom);
    graphGrid->addWidget(curve, 0, 1, 2, 1);
    auto *legend = new QGridLayout;
    legend->addWidget(new QLabel(tr("Sortie lumière"), graphBox), 0, 0);
    legend->addWidget(lblLightThreshold, 0, 1);
    legend->addWidget(lblLightReaction, 0, 2);
    legend->addWidget(lblLightTimeout, 0, 3);
    legend->addWidget(lblLightTimeoutMark, 0, 4);
    legend->addWidget(lblLightMomentary, 0, 5);
    legend->addWidget(new QLabel(tr("Sortie obscurité"), graphBox), 1, 0);
    legend->addWidget(lblDarkThreshold, 1, 1);
    legend->addWidget(lblDarkReaction, 1, 2);
    legend->addWidget(lblDarkTimeout, 1, 3);
    legend->addWidget(lblDarkTimeoutMark, 1, 4);
    legend->addWidget(lblDarkMomentary, 1, 5);
    legend->setColumnStretch(6, 1);
    graphGrid->addLayout(legend, 2, 0, 1, 2);
    graphGrid->setColumnStretch(1, 1);

    LightValueFrame = new TLightValueFrame(this);

    auto *layout = new QGridLayout(this);
    layout->addWidget(lightGroup, 0, 0);
    layout->addWidget(darkGroup, 1, 0);
    layout->addWidget(note, 2, 0);
    layout->addWidget(graph, 3, 0);
    layout->addWidget(LightValueFrame, 0, 1, 4, 1, Qt::AlignTop);
    layout->setRowStretch(4, 1);
    AddToParent(this, parent);

    // Connected before any value is loaded, so loading a main control also fills its second view,
    // and an edit in either place reaches the one that is saved.
    Mirror(txtLightValue, txtLightValueInDarkOutput);
    Mirror(txtDarkValue, txtDarkValueInLightOutput);
    Mirror(txtLightReactionTime, txtLightReactionTimeInDarkOutput);
    Mirror(txtDarkReactionTime, txtDarkReactionTimeInLightOutput);
    // Both buttons for a level write to the main edit, and the mirror carries the value to the
    // other row. The reading is fetched at the click, not when the connection is made.
    auto copy = [this](QSpinBox *target) {
        return [this, target] { target->setValue(CurrentLightValue()); };
    };
    connect(btnCurrentLight, &QPushButton::clicked, this, copy(txtLightValue));
    connect(btnCurrentLightInDark, &QPushButton::clicked, this, copy(txtLightValue));
    connect(btnCurrentDark, &QPushButton::clicked, this, copy(txtDarkValue));
    connect(btnCurrentDarkInLight, &QPushButton::clicked, this, copy(txtDarkValue));
    // The timeouts decide which rows and diagram labels are visible, so each change has to refresh
    // them at once.
    for (QComboBox *list : {txtLightTimeout, txtDarkTimeout})
        connect(list, &QComboBox::currentIndexChanged, this, [this] { UpdateActions(); });
}

// Has to come before loading. The part keeps pointers to the first set of each parameter object
// and does not own them, so both objects must outlive their use here. Note the order of the
// arguments: dark first, then light.
void TConfigFormDarkLight::SetOutputs(TPirParams &darkParams, TPirParams &lightParams,
                                      TLightValueRef currentLightValue)
{
    m_dark = &darkParams.GetFirstParamSet();
    m_light = &lightParams.GetFirstParamSet();
    m_current = currentLightValue;
}

bool TConfigFormDarkLight::Online() const
{
    return ProjectOnline(Module());
}

// Gives 0 when no light source was set, so the copy buttons always have a number to write.
int TConfigFormDarkLight::CurrentLightValue() const
{
    return m_current ? m_current->GetLightValue() : 0;
}

// Fills the controls and then takes the baseline for ThresholdsEdited. The time codes of this part
// use base 0, because its lists are never shortened.
void TConfigFormDarkLight::LoadFromModule()
{
    TConfigPart::LoadFromModule();
    if (!m_dark || !m_light)
        return;
    txtDarkValue->setValue(m_dark->Value);
    SelectPirCode(txtDarkReactionTime, m_dark->ReactionTime, 0);
    SelectPirCode(txtDarkTimeout, m_dark->Timeout, 0);
    SelectPirCode(txtDarkReactionTimeInLightOutput, m_dark->ReactionTime, 0);
    txtLightValue->setValue(m_light->Value);
    SelectPirCode(txtLightReactionTime, m_light->ReactionTime, 0);
    SelectPirCode(txtLightTimeout, m_light->Timeout, 0);
    SelectPirCode(txtLightReactionTimeInDarkOutput, m_light->ReactionTime, 0);
    // Read back from the edits instead of from the parameters, because the edits clamp. If 1500
    // were stored, 1023 would be shown and remembered, so an untouched edit counts as unedited and
    // the 1500 stays.
    m_loadedLight = txtLightValue->value();
    m_loadedDark = txtDarkValue->value();
    // Called directly because a list that already stood at the loaded entry reports no change, and
    // because calls triggered by the timeout lists may have run before the other controls were
    // filled.
    UpdateActions();
}

bool TConfigFormDarkLight::ThresholdsEdited() const
{
    return txtLightValue->value() != m_loadedLight || txtDarkValue->value() != m_loadedDark;
}

// Writes levels only when they differ from the loaded baseline, while time codes are always passed
// through SelectedPirCode together with the stored code. It makes no check of the levels against
// each other; that is the job of GetIsValid.
void TConfigFormDarkLight::SaveToModule()
{
    TConfigPart::SaveToModule();
    if (!m_dark || !m_light)
        return;
    if (txtDarkValue->value() != m_loadedDark)
        m_dark->Value = txtDarkValue->value();
    if (txtLightValue->value() != m_loadedLight)
        m_light->Value = txtLightValue->value();
    m_dark->ReactionTime = SelectedPirCode(txtDarkReactionTime, 0, m_dark->ReactionTime);
    m_dark->Timeout = SelectedPirCode(txtDarkTimeout, 0, m_dark->Timeout);
    m_light->ReactionTime = SelectedPirCode(txtLightReactionTime, 0, m_light->ReactionTime);
    m_light->Timeout = SelectedPirCode(txtLightTimeout, 0, m_light->Timeout);
}

// The gauge follows module changes here, and the edits are left alone, so a new light reading
// doesn't overwrite what the user is typing.
void TConfigFormDarkLight::ModuleChanged(TChangeSender sender)
{
    TConfigPart::ModuleChanged(sender);
    LightValueFrame->ShowLightReading(m_current);
}

// Copying the present level makes sense only with a live connection, so the four buttons follow
// the online state.
void TConfigFormDarkLight::UpdateActions()
{
    const bool online = Online();
    for (QPushButton *button : {btnCurrentLight, btnCurrentDarkInLight, btnCurrentDark, btnCurrentLightInDark})
        button->setEnabled(online);
    // The first timeout entry is the momentary case, in which an output ends when the opposite one
    // takes over; only then do the opposite level and reaction time matter inside this group. With
    // a real timeout, or with nothing selected (-1), the row is hidden.
    rowDarkInLightOutput->setVisible(txtLightTimeout->currentIndex() == 0);
    rowLightInDarkOutput->setVisible(txtDarkTimeout->currentIndex() == 0);
    RefreshGraph();
}

void TConfigFormDarkLight::RefreshGraph()
{
    lblLightThreshold->setText(tr("Seuil lumière") + QStringLiteral(" (") + QString::number(txtLightValue->value()) +
                               QStringLiteral(")"));
    lblDarkThreshold->setText(tr("Seuil obscurité") + QStringLiteral(" (") + QString::number(txtDarkValue->value()) +
                              QStringLiteral(")"));
    lblLightReaction->setText(QStringLiteral(" (") + txtLightReactionTime->currentText() + QStringLiteral(")"));
    lblDarkReaction->setText(QStringLiteral("(") + txtDarkReactionTime->currentText() + QStringLiteral(")"));
    lblLightTimeout->setText(QStringLiteral("(") + txtLightTimeout->currentText() + QStringLiteral(")"));
    lblDarkTimeout->setText(QStringLiteral("(") + txtDarkTimeout->currentText() + QStringLiteral(")"));
    // Uses the same test as the row visibility in UpdateActions, so diagram and rows agree.
    // Exactly one of mark and momentary label is shown for each output.
    const bool lightHeld = txtLightTimeout->currentIndex() != 0;
    const bool darkHeld = txtDarkTimeout->currentIndex() != 0;
    lblLightTimeoutMark->setVisible(lightHeld);
    lblLightMomentary->setVisible(!lightHeld);
    lblDarkTimeoutMark->setVisible(darkHeld);
    lblDarkMomentary->setVisible(!darkHeld);
    if (auto *curve = graph->findChild<TDayNightCurve *>()) {
        curve->LightThreshold = txtLightValue->value();
        curve->DarkThreshold = txtDarkValue->value();
        curve->update();
    }
}

// Checks the levels only if one was edited, so a module that already holds an unusual pair can
// still be saved after other changes. Once edited, light has to be strictly below dark: 300 and
// 700 pass, 700 and 700 fail. A failing check shows the message each time it is called.
bool TConfigFormDarkLight::GetIsValid() const
{
    if (!ThresholdsEdited() || txtLightValue->value() < txtDarkValue->value())
        return true;
    ShowErrorMessage(tr("La valeur lumière ne peut être plus haute que la valeur obscurité."));
    return false;
}

// ---------------------------------------------------------------------------

TPirMotionFrame::TPirMotionFrame(QWidget *parent) : TConfigPart(parent)
{
    setObjectName(QStringLiteral("PirMotionFrame"));
    txtMotionTimeout = NewCodeList(this, "txtMotionTimeout", FillPirTimeoutList);
    chkMotionExternalOverride = NewManualPriorityBox(this, "chkMotionExternalOverride");
    imgExternalOverride = NewInfoImage(this, "imgExternalOverride");
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Quand déclenché"), this), 0, 0);
    grid->addWidget(new QLabel(tr("reste activé pendant"), this), 1, 0);
    grid->addWidget(txtMotionTimeout, 1, 1);
    auto *priority = new QHBoxLayout;
    priority->addWidget(chkMotionExternalOverride);
    priority->addWidget(imgExternalOverride);
    priority->addStretch(1);
    grid->addLayout(priority, 2, 0, 1, 3);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
    AddToParent(this, parent);
}

// Stores a pointer into the caller's parameters, which must stay alive while the frame is used,
// and fits the timeout list to the set's base. It has to run before loading, which selects by that
// same base.
void TPirMotionFrame::SetParams(TPirParams &params)
{
    m_set = &params.GetFirstParamSet();
    CutPirListHead(txtMotionTimeout, m_set->TimeoutBase);
}

void TPirMotionFrame::LoadFromModule()
{
    TConfigPart::LoadFromModule();
    // Set before the null check, so the explanation is there even when no parameters were handed
    // over.
    imgExternalOverride->setToolTip(PartText(ManualPriorityHint));
    if (!m_set)
        return;
    SelectPirCode(txtMotionTimeout, m_set->Timeout, m_set->TimeoutBase);
    chkMotionExternalOverride->setChecked(m_set->ExternalOverride);
}

void TPirMotionFrame::SaveToModule()
{
    TConfigPart::SaveToModule();
    if (!m_set)
        return;
    // The base has to equal the one used for cutting and selecting, or the position in the list
    // would be read as a different code. The stored code goes along as the third argument.
    m_set->Timeout = SelectedPirCode(txtMotionTimeout, m_set->TimeoutBase, m_set->Timeout);
    m_set->ExternalOverride = chkMotionExternalOverride->isChecked();
}

// ---------------------------------------------------------------------------

TPirLightDependentMotionFrame::TPirLightDependentMotionFrame(QWidget *parent) : TConfigPart(parent)
{
    // Holds two alternative sets of controls for the same parameters: the normal ones, and a group
    // with the complete light and dark sets that loading reveals when the debug setting asks for
    // it. The gauge stands beside both.
    setObjectName(QStringLiteral("PirLightDependentMotionFrame"));
    auto *normal = new QWidget(this);
    txtLDValue = NewLightValueEdit(normal, "txtLDValue");
    btnCurrentMotionLD = NewCurrentValueButton(normal, "btnCurrentMotionLD");
    hintReactionTimeLDM = NewInfoImage(normal, "hintReactionTimeLDM");
    txtLDTimeout = NewCodeList(normal, "txtLDTimeout", FillPirTimeoutList);
    chkExternalOverride = NewManualPriorityBox(normal, "chkExternalOverride");
    imgExternalOverride = NewInfoImage(normal, "imgExternalOverride");
    auto *grid = new QGridLayout(normal);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(tr("Est activée quand"), normal), 0, 0);
    grid->addWidget(new QLabel(tr("la valeur est supérieure à"), normal), 1, 0);
    grid->addWidget(txtLDValue, 1, 1);
    grid->addWidget(btnCurrentMotionLD, 1, 2);
    auto *fixed = new QHBoxLayout;
    fixed->addWidget(new QLabel(tr("pendant au moins 5 secondes"), normal));
    fixed->addWidget(hintReactionTimeLDM);
    fixed->addStretch(1);
    grid->addLayout(fixed, 2, 0, 1, 3);
    grid->addWidget(new QLabel(tr("et reste activée pendant"), normal), 3, 0);
    grid->addWidget(txtLDTimeout, 3, 1, 1, 2);
    auto *priority = new QHBoxLayout;
    priority->addWidget(chkExternalOverride);
    priority->addWidget(imgExternalOverride);
    priority->addStretch(1);
    grid->addLayout(priority, 4, 0, 1, 3);
    grid->setColumnStretch(3, 1);

    grpHidden = new QGroupBox(QStringLiteral("Advanced config:"), this);
    grpHidden->setObjectName(QStringLiteral("grpHidden"));
    hidd_ReactionLight = NewCodeList(grpHidden, "hidd_ReactionLight", FillPirReactionList);
    hidd_TimeoutLight = NewCodeList(grpHidden, "hidd_TimeoutLight", FillPirTimeoutList);
    hidd_ModeLight = NewTimerModeList(grpHidden, "hidd_ModeLight");
    hidd_OverrideLight = NewManualPriorityBox(grpHidden, "hidd_OverrideLight");
    hidd_CyclingLight = new QCheckBox(tr("Cycling protect"), grpHidden);
    hidd_CyclingLight->setObjectName(QStringLiteral("hidd_CyclingLight"));
    hidd_ValueDark = NewLightValueEdit(grpHidden, "hidd_ValueDark");
    hidd_ReactionDark = NewCodeList(grpHidden, "hidd_ReactionDark", FillPirReactionList);
    hidd_TimeoutDark = NewCodeList(grpHidden, "hidd_TimeoutDark", FillPirTimeoutList);
    hidd_ModeDark = NewTimerModeList(grpHidden, "hidd_ModeDark");
    hidd_OverrideDark = NewManualPriorityBox(grpHidden, "hidd_OverrideDark");
    hidd_CyclingDark = new QCheckBox(tr("Cycling protect"), grpHidden);
    hidd_CyclingDark->setObjectName(QStringLiteral("hidd_CyclingDark"));
    auto *hidden = new QGridLayout(grpHidden);
    hidden->addWidget(new QLabel(QStringLiteral("'Light'"), grpHidden), 0, 1);
    hidden->addWidget(new QLabel(QStringLiteral("'Dark'"), grpHidden), 0, 2);
    // The texts are only marked for translation here; tr() in the loop looks them up. Row 0 holds
    // the column titles, hence row + 1, and "Flags:" in row 5 heads both the priority boxes and
    // the cycling boxes in row 6.
    const char *rows[] = {QT_TR_NOOP("Valeur:"), QT_TR_NOOP("Temps de réaction:"), QT_TR_NOOP("Durée:"),
                          QT_TR_NOOP("Mode:"), QT_TR_NOOP("Flags:")};
    for (int row = 0; row < 5; ++row)
        hidden->addWidget(new QLabel(tr(rows[row]), grpHidden), row + 1, 0);
    // The light column has a fixed text here instead of an edit, and saving doesn't touch the
    // light set's level.
    hidden->addWidget(new QLabel(QStringLiteral("0.98*Dark value"), grpHidden), 1, 1);
    hidden->addWidget(hidd_ValueDark, 1, 2);
    hidden->addWidget(hidd_ReactionLight, 2, 1);
    hidden->addWidget(hidd_ReactionDark, 2, 2);
    hidden->addWidget(hidd_TimeoutLight, 3, 1);
    hidden->addWidget(hidd_TimeoutDark, 3, 2);
    hidden->addWidget(hidd_ModeLight, 4, 1);
    hidden->addWidget(hidd_ModeDark, 4, 2);
    hidden->addWidget(hidd_OverrideLight, 5, 1);
    hidden->addWidget(hidd_OverrideDark, 5, 2);
    hidden->addWidget(hidd_CyclingLight, 6, 1);
    hidden->addWidget(hidd_CyclingDark, 6, 2);
    // Hidden explicitly, so that showing the frame doesn't show the group as well; LoadFromModule
    // makes it visible when needed.
    grpHidden->setVisible(false);

    LightValueFrame = new TLightValueFrame(this);
    auto *layout = new QGridLayout(this);
    layout->addWidget(normal, 0, 0);
    layout->addWidget(grpHidden, 1, 0);
    layout->addWidget(LightValueFrame, 0, 1, 2, 1, Qt::AlignTop);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(0, 1);
    AddToParent(this, parent);

    connect(btnCurrentMotionLD, &QPushButton::clicked, this,
            [this] { txtLDValue->setValue(m_current ? m_current->GetLightValue() : 0); });
}

// Has to run before loading. The argument of GetParamSet picks the set: false gives light, true
// gives dark. Both pointers refer to the caller's object, which must outlive their use.
void TPirLightDependentMotionFrame::SetParams(TPirParams &params, TLightValueRef currentLightValue)
{
    m_light = &params.GetParamSet(false);
    m_dark = &params.GetParamSet(true);
    m_current = currentLightValue;
    // Both lists that edit the light timeout are cut to the same base, since both are selected and
    // read with it. The dark timeout list stays whole and uses base 0.
    CutPirListHead(txtLDTimeout, m_light->TimeoutBase);
    CutPirListHead(hidd_TimeoutLight, m_light->TimeoutBase);
}

bool TPirLightDependentMotionFrame::Online() const
{
    return ProjectOnline(Module());
}

void TPirLightDependentMotionFrame::LoadFromModule()
{
    TConfigPart::LoadFromModule();
    imgExternalOverride->setToolTip(PartText(ManualPriorityHint));
    // Only the explanation differs by type: for XMS3 it names 5 seconds towards dark and 1 minute
    // towards light, for others 5 seconds both ways. A frame without a module gets the general
    // text.
    if (Module() && Module()->GetTypeId() == XMS3)
        hintReactionTimeLDM->setToolTip(
            tr("Les changements de luminosité plus courts qu'une certaine durée seront ignorés. Pour les changements "
               "de lumière à obscurité, cette durée est de 5 secondes. Pour les changements d'obscurité à lumière, "
               "cette durée est de 1 minute (pour éviter les effets indésirables lorsque, par exemple, les lumières "
               "d'une voiture qui passe illuminent le capteur)."));
    else
        hintReactionTimeLDM->setToolTip(
            tr("Les changements de valeur de la lumière plus courts qu'une certaine durée seront ignorés. Cette durée "
               "est de 5 sec., autant pour les changements de lumière à obscurité que pour les changements "
               "d'obscurité à lumière."));
    if (!m_light || !m_dark)
        return;
    // The normal controls draw on both sets: the level comes from the dark set, whereas timeout
    // and manual priority come from the light set. Saving follows the same split.
    txtLDValue->setValue(m_dark->Value);
    SelectPirCode(txtLDTimeout, m_light->Timeout, m_light->TimeoutBase);
    chkExternalOverride->setChecked(m_light->ExternalOverride);
    // Starts a new baseline on each load. A control must be remembered after it was set, otherwise
    // the loading itself would count as a change by the user.
    m_shown.Clear();
    m_shown.Remember(txtLDValue);

    // Kept for the save, which then reads the same controls that were filled here, even if the
    // debug setting changes while the editor is open.
    m_hidden = ShowHiddenPirSettings();
    if (!m_hidden)
        return;
    // The normal controls edit fields that the advanced group edits too, so they are locked to
    // leave a single place for each value.
    for (QWidget *control : std::initializer_list<QWidget *>{txtLDValue, txtLDTimeout, chkExternalOverride})
        control->setEnabled(false);
    grpHidden->setVisible(true);
    SelectPirCode(hidd_ReactionLight, m_light->ReactionTime, 0);
    SelectPirCode(hidd_TimeoutLight, m_light->Timeout, m_light->TimeoutBase);
    hidd_ModeLight->setCurrentIndex(TimerModeIndex(m_light->Mode));
    hidd_OverrideLight->setChecked(m_light->ExternalOverride);
    hidd_CyclingLight->setChecked(m_light->CyclingProtect);
    hidd_ValueDark->setValue(m_dark->Value);
    SelectPirCode(hidd_ReactionDark, m_dark->ReactionTime, 0);
    SelectPirCode(hidd_TimeoutDark, m_dark->Timeout, 0);
    hidd_ModeDark->setCurrentIndex(TimerModeIndex(m_dark->Mode));
    hidd_OverrideDark->setChecked(m_dark->ExternalOverride);
    hidd_CyclingDark->setChecked(m_dark->CyclingProtect);
    // The modes need a baseline because a list tells only zero from non-zero, and the level below
    // because its edit clamps. The code lists and check boxes are written back without one.
    for (const QComboBox *list : {hidd_ModeLight, hidd_ModeDark})
        m_shown.Remember(list);
    m_shown.Remember(hidd_ValueDark);
}

// Writes from just one of the two control groups, depending on what loading chose.
void TPirLightDependentMotionFrame::SaveToModule()
{
    TConfigPart::SaveToModule();
    if (!m_light || !m_dark)
        return;
    if (m_hidden) {
        m_light->ReactionTime = SelectedPirCode(hidd_ReactionLight, 0, m_light->ReactionTime);
        m_light->Timeout = SelectedPirCode(hidd_TimeoutLight, m_light->TimeoutBase, m_light->Timeout);
        // Without this test a stored mode such as 10, shown as the second entry, would be
        // rewritten as 255 by merely saving.
        if (m_shown.Moved(hidd_ModeLight))
            m_light->Mode = TimerModeOf(hidd_ModeLight);
        m_light->ExternalOverride = hidd_OverrideLight->isChecked();
        m_light->CyclingProtect = hidd_CyclingLight->isChecked();
        if (m_shown.Moved(hidd_ValueDark))
            m_dark->Value = hidd_ValueDark->value();
        m_dark->ReactionTime = SelectedPirCode(hidd_ReactionDark, 0, m_dark->ReactionTime);
        m_dark->Timeout = SelectedPirCode(hidd_TimeoutDark, 0, m_dark->Timeout);
        if (m_shown.Moved(hidd_ModeDark))
            m_dark->Mode = TimerModeOf(hidd_ModeDark);
        m_dark->ExternalOverride = hidd_OverrideDark->isChecked();
        m_dark->CyclingProtect = hidd_CyclingDark->isChecked();
        // Ends here because the locked normal controls still show the loaded values and would
        // overwrite the advanced edits of level, timeout and priority.
        return;
    }
    // The normal path leaves reaction times, modes, cycling protection and the dark set's timeout
    // as stored, since none of them is visible to the user.
    if (m_shown.Moved(txtLDValue))
        m_dark->Value = txtLDValue->value();
    m_light->Timeout = SelectedPirCode(txtLDTimeout, m_light->TimeoutBase, m_light->Timeout);
    m_light->ExternalOverride = chkExternalOverride->isChecked();
}

// Refreshes the gauge along with the button, so here the shown reading follows each update of the
// actions.
void TPirLightDependentMotionFrame::UpdateActions()
{
    TConfigPart::UpdateActions();
    btnCurrentMotionLD->setEnabled(Online());
    LightValueFrame->ShowLightReading(m_current);
}

// ---------------------------------------------------------------------------

TConfigFormPirAbsence::TConfigFormPirAbsence(QWidget *parent) : TConfigPart(parent)
{
    setObjectName(QStringLiteral("ConfigFormPirAbsence"));
    cbIdleTimeout = NewCodeList(this, "cbIdleTimeout", FillPirAbsenceList);
    cbIdleTimeout->setCurrentIndex(0);
    cbIdleMode = new QComboBox(this);
    cbIdleMode->setObjectName(QStringLiteral("cbIdleMode"));
    // The order matters: the entries are read through TimerModeIndex and TimerModeOf, so the first
    // is stored as 0 and the second as 255.
    cbIdleMode->addItem(tr("Moment/suivre (défaut)"));
    cbIdleMode->addItem(tr("Impulsion, 1 seconde"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Est activé quand aucun mouvement est détecté"), this), 0, 0, 1, 3);
    grid->addWidget(new QLabel(tr("durant au moins"), this), 1, 0);
    grid->addWidget(cbIdleTimeout, 1, 1);
    grid->addWidget(new QLabel(tr("mode"), this), 2, 0);
    grid->addWidget(cbIdleMode, 2, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
    AddToParent(this, parent);
}

// Needed before loading; the set belongs to the caller. No list is cut, because the absence list
// has its own fixed first code.
void TConfigFormPirAbsence::SetParams(TPirParams &params)
{
    m_set = &params.GetFirstParamSet();
}

void TConfigFormPirAbsence::LoadFromModule()
{
    TConfigPart::LoadFromModule();
    if (!m_set)
        return;
    // The absence list starts at FirstAbsenceCode instead of at a base from the set, and saving
    // has to pass the same constant.
    SelectPirCode(cbIdleTimeout, m_set->Timeout, pir::FirstAbsenceCode);
    cbIdleMode->setCurrentIndex(TimerModeIndex(m_set->Mode));
    // The baseline covers the mode list alone, taken after the list was set.
    m_shown.Clear();
    m_shown.Remember(cbIdleMode);
}

void TConfigFormPirAbsence::SaveToModule()
{
    TConfigPart::SaveToModule();
    if (!m_set)
        return;
    m_set->Timeout = SelectedPirCode(cbIdleTimeout, pir::FirstAbsenceCode, m_set->Timeout);
    // Keeps a stored non-zero mode other than 255 intact unless the user chose another entry.
    if (m_shown.Moved(cbIdleMode))
        m_set->Mode = TimerModeOf(cbIdleMode);
}
