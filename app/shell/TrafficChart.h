#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QLineSeries;
class QAreaSeries;
class QChart;
class QChartView;
class TPacketLog;

// The small bytes-per-second chart of the ribbon: a label with the last
// count and an area series of at most 26 points on a fixed 0..2048 scale.
// Each tick counts the frame bytes logged since the previous tick.
class TTrafficChart : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaxPoints = 26;
    static constexpr int MaxValue = 2048;

    explicit TTrafficChart(QWidget *parent = nullptr);

    // One tick over the packet log: counts the bytes of the entries from the
    // first not yet counted to the end (nothing when the log shrank), shows
    // the count, adds the capped value as the newest point (dropping the
    // oldest at 26) and remembers the end of the log.
    void Tick(const TPacketLog &log);

    QList<qreal> Values() const { return m_values; }
    QLabel *BytesLabel() const { return lblTrafficSmallBytes; }
    // The chart, built when the panel is first shown (null before).
    QChart *Chart() const { return m_chart; }
    int LogIndex() const { return m_logIndex; }
    // The log was cleared or replaced: the next tick counts only what is
    // logged from now on.
    void ResetLog(const TPacketLog &log);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CreateChart();
    void ShowValues();

    QLabel *lblTrafficSmallBytes = nullptr;
    QChart *m_chart = nullptr;
    QChartView *m_view = nullptr;
    QLineSeries *m_upper = nullptr;
    QAreaSeries *m_area = nullptr;
    QList<qreal> m_values;
    int m_logIndex = 0;
};
