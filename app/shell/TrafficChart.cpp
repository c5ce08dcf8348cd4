#include "app/shell/TrafficChart.h"

#include "bus/PacketLog.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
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

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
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
    m_upper = new QLineSeries(this);
    m_area = new QAreaSeries(m_upper);
    m_area->setName(tr("Nombre total d'octets"));
    m_area->setColor(Qt::white);
    m_area->setBorderColor(QColor(0x2b, 0x57, 0x97));
    m_area->setPointLabelsVisible(false);

    m_chart = new QChart;
    m_chart->setObjectName(QStringLiteral("chartTrafficSmall"));
    m_chart->addSeries(m_area);
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(0, 0, 0, 0));
    m_chart->setBackgroundRoundness(0);
    m_chart->setBackgroundBrush(QColor(0x2b, 0x57, 0x97).lighter(170));
    auto *bottom = new QValueAxis(m_chart);
    bottom->setTitleText(tr("Temps écoulé (par 5 secondes)"));
    bottom->setRange(0, MaxPoints - 1);
    bottom->setVisible(false);
    auto *left = new QValueAxis(m_chart);
    left->setTitleText(tr("bytes/sec"));
    left->setRange(0, MaxValue);
    left->setVisible(false);
    m_chart->addAxis(bottom, Qt::AlignBottom);
    m_chart->addAxis(left, Qt::AlignLeft);
    m_area->attachAxis(bottom);
    m_area->attachAxis(left);

    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFixedSize(140, 48);
    m_view->setFrameShape(QFrame::NoFrame);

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
