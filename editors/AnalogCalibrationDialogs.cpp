/*
 * Two dialogs over one analog input, both built on the curve's conversions between raw count,
 * readout and measurement. The calibration form seeds its entry from the current reading, limits
 * it to a window of counts around that reading, and turns the accepted entry into an offset that
 * the caller reads through Offset(); a channel link keeps the displayed reading live meanwhile.
 * The debug dialog only prints: each print button writes a heading and hands a line-producing
 * function to StartPrint, and a timer then calls PrintSlice until the last line is out. Neither
 * dialog writes to the channel's calibration itself.
 */
#include "editors/AnalogCalibrationDialogs.h"

#include "app/dialogs/DialogParts.h"
#include "app/project/ChannelTexts.h"
#include "app/project/Formatting.h"
#include "app/services/UiServices.h"
#include "bus/Diagnostics.h"
#include "core/AnalogInput.h"
#include "editors/HintImageFrame.h"
#include "models/AnalogChannels.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Item indexes of cbCalibrationType. The constructor must add the readout unit first and the
// measurement unit second, because cbCalibrationTypeChange and Offset choose their conversion by
// index alone.
constexpr int ReadoutUnits = 0;
constexpr int MeasurementUnits = 1;

// The smallest step a readout with this many decimals can show: precision 0 gives 1, precision 2
// gives 0.01.
double PrecisionStep(int precision)
{
    return std::pow(10.0, -precision);
}

// The curve's value at Raw, no offset.
double ReadoutOf(const TAnalogInChannel &channel, int raw)
{
    return static_cast<double>(channel.AnalogData().RawToValue(raw, 0));
}

// Whether the readout grows with the raw count. A curve with fewer than two points has no
// direction, so it counts as rising and GetUpwardsCurve is not asked.
bool Rising(const TAnalogInChannel &channel)
{
    return channel.AnalogData().XYPoints().GetCount() < 2 || channel.AnalogData().GetUpwardsCurve();
}

} // namespace

// TAnalogSensorCalibrationForm

TAnalogSensorCalibrationForm::TAnalogSensorCalibrationForm(QWidget *owner, TAnalogInChannel &channel)
    : QDialog(owner, CloseBoxOnlyFlags), m_channel(channel)
{
    setObjectName(QStringLiteral("AnalogSensorCalibrationForm"));
    setWindowTitle(tr("Sensor calibration"));
    txtMeasure = new QDoubleSpinBox(this);
    txtMeasure->setObjectName(QStringLiteral("txtMeasure"));
    cbCalibrationType = new QComboBox(this);
    cbCalibrationType->setObjectName(QStringLiteral("cbCalibrationType"));
    lblCurrentValues = new QLabel(this);
    lblCurrentValues->setObjectName(QStringLiteral("lblCurrentValues"));
    lblRange = new QLabel(this);
    lblRange->setObjectName(QStringLiteral("lblRange"));
    hint = new THintImageFrame(this);
    btnOk = new QPushButton(tr("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = NewResultButton(this, tr("Annuler"), QDialog::Rejected);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnReset = new QPushButton(tr("Réinitialiser"), this);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    btnReset->setToolTip(tr("Remettre le décalage (offset) à zéro"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Mesure:"), this), 0, 0);
    grid->addWidget(txtMeasure, 0, 1);
    grid->addWidget(cbCalibrationType, 0, 2);
    grid->addWidget(hint, 0, 3);
    grid->addWidget(new QLabel(tr("Valeur mesurée sans étallonage: "), this), 1, 0);
    grid->addWidget(lblCurrentValues, 1, 1, 1, 3);
    grid->addWidget(new QLabel(tr("Utilisez une valeur entre: "), this), 2, 0);
    grid->addWidget(lblRange, 2, 1, 1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(NewButtonRow({btnOk, btnCancel}, btnReset));

    // A new reading refreshes only the label. The entry and its range stay as they were, so a live
    // sensor can't overwrite what the user is typing.
    m_link.OnChange = [this](TChannel *) { ReportExceptions([this] { ShowCurrentValues(); }); };
    m_channel.AddLink(&m_link);
    cbCalibrationType->addItem(m_channel.GetUnitCharacter());
    cbCalibrationType->addItem(GetSensorTypeUnit(m_channel.GetSensorType()));
    // The change signal is connected only further down, so the entry is filled by an explicit
    // call. Both items must exist by then, since the handler reads the selected index.
    cbCalibrationType->setCurrentIndex(ReadoutUnits);
    cbCalibrationTypeChange();
    ShowCurrentValues();
    hint->SetHintMessage(
        tr("La valeur saisie (positive ou négative) sera ajoutée à la valeur actuelle mesurée / affichée. "
           "Sélectionnez dans la liste déroulante vers la droite si vous voulez saisir la valeur en unités de "
           "mesure (mV, mA, Hz ou Ohm) ou unités affichées (par ex. ° C, ppm, ...)"));
    // Reset is offered only when there is an offset to remove.
    btnReset->setVisible(m_channel.AnalogData().GetCalibrationOffset() != 0);

    connect(cbCalibrationType, &QComboBox::currentIndexChanged, this,
            [this] { ReportExceptions([this] { cbCalibrationTypeChange(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnReset, &QPushButton::clicked, this, [this] { ReportExceptions([this] { btnResetClick(); }); });
}

TAnalogSensorCalibrationForm::~TAnalogSensorCalibrationForm()
{
    // The link is a member whose callback captures this form, so it must be unregistered before
    // the form goes; otherwise the channel would go on notifying a destroyed object.
    m_channel.RemoveLink(&m_link);
}

void TAnalogSensorCalibrationForm::ShowCurrentValues()
{
    const int current = m_channel.GetCurrentValue();
    // The lambda formats one raw count as the readout followed by the measurement in brackets.
    // FormatReading also gets the flag telling whether the channel has a reading at all.
    lblCurrentValues->setText(FormatReading(m_channel.HasCurrentValue(), current, [this](int raw) {
        return FormatAnalogReadout(m_channel, raw, 0) + QStringLiteral(" (") + FormatAnalogMeasurement(m_channel, raw)
               + QStringLiteral(")");
    }));
}

// Sets up the entry for the selected unit: decimals, step, range, then the current reading as the
// value. The order matters, because the spin box rounds its bounds to the decimals and clamps a
// value to the range in force. Switching units therefore discards a typed value and starts again
// from the reading.
void TAnalogSensorCalibrationForm::cbCalibrationTypeChange()
{
    const int current = m_channel.GetCurrentValue();
    // The window is cut to the counts the channel can have. At a current count of 40000 it runs
    // from 7233 to 72767, unless GetLowestRaw or GetHighestRaw is tighter.
    const int lowest = std::max(m_channel.GetLowestRaw(), current - Window);
    const int highest = std::min(m_channel.GetHighestRaw(), current + Window);
    double minimum = 0;
    double maximum = 0;
    QString unit;
    if (cbCalibrationType->currentIndex() == MeasurementUnits) {
        const int type = m_channel.GetSensorType();
        txtMeasure->setDecimals(GetSensorTypeDecimals(type));
        txtMeasure->setSingleStep(GetSensorTypeStep(type));
        // The lower end never goes below count 0: at 32767 it is the measurement of count 0, and
        // from 32766 down it is plain 0.0.
        minimum = current > Window - 1 ? m_channel.RawToMeasurement(current - Window) : 0.0;
        maximum = m_channel.RawToMeasurement(highest);
        txtMeasure->setRange(minimum, maximum);
        txtMeasure->setValue(m_channel.RawToMeasurement(current));
        unit = GetSensorTypeUnit(type);
    } else {
        const int precision = m_channel.AnalogData().GetDecimalPoints();
        txtMeasure->setDecimals(precision);
        txtMeasure->setSingleStep(PrecisionStep(precision));
        // On a falling curve the highest count has the lowest readout, so the ends swap. If counts
        // 1000 and 5000 read 80 and 20, the minimum 20 comes from count 5000.
        const bool rising = Rising(m_channel);
        minimum = ReadoutOf(m_channel, rising ? lowest : highest);
        maximum = ReadoutOf(m_channel, rising ? highest : lowest);
        // Negative values only where the range reaches below zero.
        txtMeasure->setRange(minimum < 0 ? minimum : std::max(minimum, 0.0), maximum);
        txtMeasure->setValue(ReadoutOf(m_channel, current));
        unit = m_channel.GetUnitCharacter();
    }
    lblRange->setText(FormatGeneralNumber(minimum, 15) + tr(" and ") + FormatGeneralNumber(maximum, 15) + unit);
}

void TAnalogSensorCalibrationForm::btnOkClick()
{
    done(QDialog::Accepted);
}

void TAnalogSensorCalibrationForm::btnResetClick()
{
    // Any answer but yes leaves the dialog open and unchanged.
    if (AskConfirmation(tr("Voulez-vous réinitialiser la calibration?")) != mrYes)
        return;
    // Must be set before the dialog closes: from here on Offset() returns 0 whatever the entry
    // holds, and the form never clears the flag.
    m_reset = true;
    done(QDialog::Accepted);
}

// Takes the reading at the moment of the call and converts the entry back with the inverse of the
// conversion that filled it. With a current count of 10000 and an entry worth count 9800, the
// offset is 200; an entry worth 10300 gives -300.
int TAnalogSensorCalibrationForm::Offset() const
{
    if (m_reset)
        return 0;
    const int current = m_channel.GetCurrentValue();
    if (cbCalibrationType->currentIndex() == MeasurementUnits)
        return current - m_channel.MeasurementToRaw(txtMeasure->value());
    return current - m_channel.AnalogData().ValueToRaw(static_cast<long double>(txtMeasure->value()));
}

// TAnalogDebugDialog

TAnalogDebugDialog::TAnalogDebugDialog(QWidget *owner, TAnalogInChannel &channel)
    : QDialog(owner, CloseBoxOnlyFlags), m_channel(channel)
{
    setObjectName(QStringLiteral("AnalogDebugDialog"));
    setWindowTitle(QStringLiteral("AnalogDebugDialog"));
    const int type = channel.GetSensorType();
    const int precision = channel.AnalogData().GetDecimalPoints();
    const QString unit = channel.GetUnitCharacter();
    const QString measurementUnit = GetSensorTypeUnit(type);

    // The range has to be widened before a value is set, since a Qt spin box stops at 99 by
    // default and would clamp larger counts.
    auto newRaw = [this](const char *name) {
        auto *edit = new QSpinBox(this);
        edit->setObjectName(QLatin1String(name));
        edit->setRange(0, 0xFFFFFF);
        return edit;
    };
    auto newReal = [this](const char *name, int decimals, double step) {
        auto *edit = new QDoubleSpinBox(this);
        edit->setObjectName(QLatin1String(name));
        edit->setDecimals(decimals);
        edit->setSingleStep(step);
        edit->setRange(-1e12, 1e12);
        return edit;
    };
    txtRawFrom = newRaw("txtRawFrom");
    txtRawTo = newRaw("txtRawTo");
    txtReadoutFrom = newReal("txtReadoutFrom", precision, PrecisionStep(precision));
    txtReadoutTo = newReal("txtReadoutTo", precision, PrecisionStep(precision));
    txtMeasurementFrom = newReal("txtMeasurementFrom", GetSensorTypeDecimals(type), GetSensorTypeStep(type));
    txtMeasurementTo = newReal("txtMeasurementTo", GetSensorTypeDecimals(type), GetSensorTypeStep(type));
    // Measurements start at zero, unlike readouts, which keep the wide range with negative values
    // set by newReal.
    txtMeasurementFrom->setMinimum(0);
    txtMeasurementTo->setMinimum(0);
    btnPrintRawToReadout = new QPushButton(QStringLiteral("Print"), this);
    btnPrintRawToReadout->setObjectName(QStringLiteral("btnPrintRawToReadout"));
    btnPrintReadoutToRaw = new QPushButton(QStringLiteral("Print"), this);
    btnPrintReadoutToRaw->setObjectName(QStringLiteral("btnPrintReadoutToRaw"));
    btnPrintMeasurement = new QPushButton(QStringLiteral("Print"), this);
    btnPrintMeasurement->setObjectName(QStringLiteral("btnPrintMeasurement"));
    btnClearAnalog = new QPushButton(QStringLiteral("Clear"), this);
    btnClearAnalog->setObjectName(QStringLiteral("btnClearAnalog"));
    memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("memo"));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setMinimumSize(520, 300);

    auto *grid = new QGridLayout;
    auto addRow = [&](int row, const QString &caption, QWidget *from, QWidget *to, const QString &rowUnit,
                      QPushButton *print) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(new QLabel(QStringLiteral("From"), this), row, 1);
        grid->addWidget(from, row, 2);
        grid->addWidget(new QLabel(rowUnit, this), row, 3);
        grid->addWidget(new QLabel(QStringLiteral("To"), this), row, 4);
        grid->addWidget(to, row, 5);
        grid->addWidget(new QLabel(rowUnit, this), row, 6);
        grid->addWidget(print, row, 7);
    };
    addRow(0, QStringLiteral("Raw:"), txtRawFrom, txtRawTo, QString(), btnPrintRawToReadout);
    addRow(1, QStringLiteral("Readout:"), txtReadoutFrom, txtReadoutTo, unit, btnPrintReadoutToRaw);
    addRow(2, QStringLiteral("Measurement:"), txtMeasurementFrom, txtMeasurementTo, measurementUnit,
           btnPrintMeasurement);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(memo, 1);
    layout->addLayout(NewButtonRow({btnClearAnalog}));

    // Without two points there is no curve to take bounds from, and the fields stay at 0.
    // Otherwise the raw bounds are converted from the readout ends, so both rows start on the same
    // span.
    if (channel.AnalogData().XYPoints().GetCount() >= 2) {
        const long double low = channel.AnalogData().GetLowestReadout();
        const long double high = channel.AnalogData().GetHighestReadout();
        txtRawFrom->setValue(channel.AnalogData().ValueToRaw(low));
        txtRawTo->setValue(channel.AnalogData().ValueToRaw(high));
        txtReadoutFrom->setValue(static_cast<double>(low));
        txtReadoutTo->setValue(static_cast<double>(high));
    }

    // A zero interval fires each time the event loop has handled its pending events, so clicks and
    // repaints get their turn between slices. The timer repeats until PrintSlice, StartPrint or
    // Clear stops it.
    m_printTimer = new QTimer(this);
    m_printTimer->setInterval(0);
    connect(m_printTimer, &QTimer::timeout, this, [this] { ReportExceptions([this] { PrintSlice(); }); });
    connect(btnPrintRawToReadout, &QPushButton::clicked, this,
            [this] { ReportExceptions([this] { btnPrintRawToReadoutClick(); }); });
    connect(btnPrintReadoutToRaw, &QPushButton::clicked, this,
            [this] { ReportExceptions([this] { btnPrintReadoutToRawClick(); }); });
    connect(btnPrintMeasurement, &QPushButton::clicked, this,
            [this] { ReportExceptions([this] { btnPrintMeasurementClick(); }); });
    connect(btnClearAnalog, &QPushButton::clicked, this, [this] { btnClearAnalogClick(); });
}

bool TAnalogDebugDialog::Printing() const
{
    return m_printTimer->isActive();
}

// Replaces a print still in progress; lines it has already written stay in the memo. A zero or
// negative count leaves the timer stopped, so only the caller's heading appears. The function is
// kept and called after the caller has returned, so it must hold its own copies of the caller's
// locals.
void TAnalogDebugDialog::StartPrint(long long count, std::function<QString(long long)> line)
{
    m_printTimer->stop();
    m_next = 0;
    m_count = std::max(count, 0LL);
    m_line = std::move(line);
    if (m_count > 0)
        m_printTimer->start();
}

// Prints the next SliceLines lines at most and appends them as one block. A count of 4500 takes
// three slices of 2000, 2000 and 500 lines, and the third stops the timer.
void TAnalogDebugDialog::PrintSlice()
{
    QStringList lines;
    const long long end = std::min(m_count, m_next + SliceLines);
    for (; m_next < end; ++m_next)
        lines << m_line(m_next);
    if (!lines.isEmpty())
        memo->appendPlainText(lines.join(QLatin1Char('\n')));
    if (m_next >= m_count)
        m_printTimer->stop();
}

void TAnalogDebugDialog::btnClearAnalogClick()
{
    // Stopped first, or the next slice would write into the emptied memo. The stale position does
    // no harm, as StartPrint resets it.
    m_printTimer->stop();
    memo->clear();
}

// One line per count, both ends included: 100 to 105 gives 6 lines. Each count is converted to a
// readout and back, so the last column shows where the round trip lands on a different count.
void TAnalogDebugDialog::btnPrintRawToReadoutClick()
{
    memo->appendPlainText(QStringLiteral("\tRAW/MEASURE\t|\tREAD\t|\tRAW/MEASURE"));
    const int from = txtRawFrom->value();
    const int to = txtRawTo->value();
    StartPrint(static_cast<long long>(to) - from + 1, [this, from](long long k) {
        const int raw = static_cast<int>(from + k);
        const long double value = m_channel.AnalogData().RawToValue(raw, 0);
        const int back = m_channel.AnalogData().ValueToRaw(value);
        // Each arg call fills the lowest-numbered placeholders still left, so the calls must
        // follow the order %1 to %5.
        return QStringLiteral("\t%1/%2\t|\t%3\t|\t%4/%5")
            .arg(raw)
            .arg(FormatAnalogMeasurement(m_channel, raw), FormatFixedNumber(static_cast<double>(value), 2))
            .arg(back)
            .arg(FormatAnalogMeasurement(m_channel, back));
    });
}

// The reverse round trip: readout to count and back, one line per smallest readout step. The 1e-6
// in the count makes up for division results just under a whole number: from 20.0 to 20.3 in steps
// of 0.1, a quotient of 2.9999999 still gives 4 lines, 20.3 included.
void TAnalogDebugDialog::btnPrintReadoutToRawClick()
{
    memo->appendPlainText(QStringLiteral("\tREAD\t|\tRAW/MEASURE\t|\tREAD"));
    const long double step = std::pow(10.0L, -m_channel.AnalogData().GetDecimalPoints());
    const long double from = txtReadoutFrom->value();
    const long double to = txtReadoutTo->value();
    // Each value is From + k x step, never a running sum.
    const long long count = to < from ? 0 : static_cast<long long>(std::floor((to - from) / step + 1e-6L)) + 1;
    StartPrint(count, [this, from, step](long long k) {
        const long double value = from + k * step;
        const int raw = m_channel.AnalogData().ValueToRaw(value);
        return QStringLiteral("\t%1\t|\t%2/%3\t|\t%4")
            .arg(FormatFixedNumber(static_cast<double>(value), 2))
            .arg(raw)
            .arg(FormatAnalogMeasurement(m_channel, raw),
                 FormatFixedNumber(static_cast<double>(m_channel.AnalogData().RawToValue(raw, 0)), 2));
    });
}

// Has no table of its own: it converts the bounds to counts, overwrites the Raw row with them and
// runs the raw print, which reads those fields. The lines therefore advance by single counts, not
// by the measurement step.
void TAnalogDebugDialog::btnPrintMeasurementClick()
{
    const int type = m_channel.GetSensorType();
    txtRawFrom->setValue(MeasurementToSteps(type, txtMeasurementFrom->value()));
    txtRawTo->setValue(MeasurementToSteps(type, txtMeasurementTo->value()));
    btnPrintRawToReadoutClick();
}
