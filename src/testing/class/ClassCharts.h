#pragma once
// Pictures of the class results for the chosen test: how the percentages spread, and how often
// each question was answered right. Painted with QPainter: two bar charts need no chart library.
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <array>

namespace classui {

struct ChartData {
    QString test;               // the test's name, as a heading
    std::array<int, 10> bins{}; // runs by percentage right: 0-9, 10-19, ..., 90-100
    QList<double> rightShare;   // per question in the order of the figures, the share right (0..1)
    QStringList questionLabels; // the question numbers under the bars
};

// The two pictures, each on its own white ground.
QImage histogramImage(const ChartData& data, QSize size = {640, 360});
QImage questionsImage(const ChartData& data, QSize size = {640, 360});

// Both side by side in a tab of the window.
class ChartView : public QWidget {
public:
    using QWidget::QWidget;
    void setData(ChartData data);
    const ChartData& data() const { return m_data; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChartData m_data;
};

} // namespace classui
