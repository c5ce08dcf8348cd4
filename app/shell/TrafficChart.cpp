#include "app/shell/TrafficChart.h"

#include "bus/PacketLog.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QPen>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>

TTrafficChart::TTrafficChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlMonitorChart"));
    lblTrafficSmallBytes = new QLabel(tr("%1 bytes/sec").arg(0), this);
    lblTrafficSmallBytes->setObjectName(QStringLiteral("lblTrafficSmallBytes"));
    lblTrafficSmallBytes->setMinimumWidth(lblTrafficSmallBytes->fontMetrics().horizontalAdvance(QStringLiteral("00000 bytes/sec")));

    // The label above the chart: the panel is no wider than the chart, and
    // the ribbon beside it keeps room for its captions.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(0);
    layout->addWidget(lblTrafficSmallBytes);
}

void TTrafficChart::showEvent(QShowEvent *event)
{
    // The chart waits until the program is first online.
    if (!m_chart)
        CreateChart();
    QWidget::showEvent(event);
}

void TTrafficChart::CreateChart()
{
    // Sized so that the plot keeps room for the series inside the ribbon:
    // the left axis shows only its two limits, 0 and 2048, with a grid line
    // at each; the axis titles go into the hint, there is no room for them.
    // The area under the curve is filled and the plot behind it is light,
    // so that an idle bus shows an empty chart and traffic rises from the
    // bottom.
    const QColor band(0x2b, 0x57, 0x97);
    const QColor plot(Qt::white);
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.75));

    m_upper = new QLineSeries(this);
    m_area = new QAreaSeries(m_upper);
    m_area->setName(tr("Nombre total d'octets"));
    m_area->setColor(band);
    m_area->setBorderColor(band.darker(130));
    m_area->setPointLabelsVisible(false);

    m_chart = new QChart;
    m_chart->setObjectName(QStringLiteral("chartTrafficSmall"));
    m_chart->addSeries(m_area);
    m_chart->legend()->hide();
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_chart->setMargins(QMargins(2, 4, 6, 2));
    m_chart->setBackgroundRoundness(0);
    m_chart->setBackgroundBrush(palette().window());
    m_chart->setBackgroundPen(Qt::NoPen);
    m_chart->setPlotAreaBackgroundBrush(plot);
    m_chart->setPlotAreaBackgroundPen(QPen(band.darker(130)));
    m_chart->setPlotAreaBackgroundVisible(true);

    auto *bottom = new QValueAxis(m_chart);
    bottom->setTitleText(tr("Temps écoulé (par 5 secondes)"));
    bottom->setTitleVisible(false);
    bottom->setRange(0, MaxPoints - 1);
    bottom->setLabelsVisible(false);
    bottom->setGridLineVisible(false);
    bottom->setLineVisible(false);
    auto *left = new QValueAxis(m_chart);
    left->setTitleText(tr("bytes/sec"));
    left->setTitleVisible(false);
    left->setRange(0, MaxValue);
    left->setTickCount(2);
    left->setLabelFormat(QStringLiteral("%d"));
    left->setLabelsFont(small);
    left->setLabelsColor(palette().windowText().color());
    left->setGridLinePen(QPen(QColor(0xff, 0xb0, 0x40), 1, Qt::DashLine));
    left->setLineVisible(false);
    m_chart->addAxis(bottom, Qt::AlignBottom);
    m_chart->addAxis(left, Qt::AlignLeft);
    m_area->attachAxis(bottom);
    m_area->attachAxis(left);

    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("chartTrafficSmallView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFixedSize(220, 64);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setBackgroundBrush(palette().window());
    m_view->setToolTip(QStringLiteral("%1\n%2: %3\n%4").arg(m_area->name(), left->titleText(), QStringLiteral("0 - %1").arg(MaxValue),
                                                             bottom->titleText()));

    layout()->addWidget(m_view);
    ShowValues();
}

void TTrafficChart::ShowValues()
{
    if (!m_upper)
        return;
    QList<QPointF> points;
    for (int i = 0; i < m_values.size(); ++i)
        points << QPointF(i, m_values[i]);
    m_upper->replace(points);
}

void TTrafficChart::Tick(const TPacketLog &log)
{
    const int count = log.GetCount();
    qint64 bytes = 0;
    for (int i = m_logIndex; i < count; ++i)
        bytes += log.GetEvent(i).Packet.GetFrameLength();
    lblTrafficSmallBytes->setText(tr("%1 bytes/sec").arg(bytes));
    m_values << static_cast<qreal>(std::min<qint64>(bytes, MaxValue));
    // At 26 points the values move one place towards the start.
    if (m_values.size() > MaxPoints)
        m_values.removeFirst();
    ShowValues();
    m_logIndex = count;
}

void TTrafficChart::ResetLog(const TPacketLog &log)
{
    m_logIndex = log.GetCount();
}
