/*
 * Paints the class results as two bar charts, either into a standalone white image or side by side
 * in the ChartView widget. paintBars draws the heading, axes, scale and bars. paintHistogram and
 * paintQuestions turn ChartData into the values, labels and top value it needs. paintedImage runs
 * either of them on an RGB32 image, and setData stores the data and asks for the repaint that
 * paintEvent draws from it.
 */
#include "ClassCharts.h"

#include <QPainter>

#include <algorithm>

namespace classui {
namespace {

const QColor kBar(0x3b, 0x6e, 0xa8);
const QColor kAxis(0x44, 0x44, 0x44);

// Bars of `values` (heights from 0 to `top`) under a heading, labelled beneath; the scale at the left.
void paintBars(QPainter& p, const QRect& area, const QString& heading, const QList<double>& values,
               const QStringList& labels, double top, const QString& topLabel) {
    p.save();
    p.fillRect(area, Qt::white);
    p.setPen(kAxis);
    const QFontMetrics metrics = p.fontMetrics();
    const int line = metrics.height();
    p.drawText(QRect(area.left(), area.top() + 4, area.width(), line), Qt::AlignHCenter, heading);
    // The plot leaves room at the left for the scale label plus 12 pixels, and a heading line
    // above and a label line below, each with 12 pixels to spare.
    const QRect plot(area.left() + metrics.horizontalAdvance(topLabel) + 12, area.top() + line + 12,
                     area.width() - metrics.horizontalAdvance(topLabel) - 24, area.height() - 2 * line - 24);
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    p.drawText(QRect(area.left(), plot.top() - line / 2, plot.left() - area.left() - 4, line),
               Qt::AlignRight | Qt::AlignVCenter, topLabel);
    p.drawText(QRect(area.left(), plot.bottom() - line / 2, plot.left() - area.left() - 4, line),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
    // With no values, or a top that is not positive, only the axes and the scale are drawn.
    if (!values.isEmpty() && top > 0) {
        const double slot = double(plot.width()) / values.size();
        // Every bar is labelled only when its slot fits three digits plus 2 pixels; otherwise only
        // bars 0, 5, 10 and so on are.
        const bool everyLabel = slot >= metrics.horizontalAdvance(QStringLiteral("000")) + 2;
        for (int i = 0; i < values.size(); ++i) {
            // The value 3 with top 6 on a 200-pixel plot gives 100 pixels; values above top fill
            // the plot and negative ones give 0.
            const int height = int(plot.height() * std::clamp(values[i] / top, 0.0, 1.0) + 0.5);
            const QRectF bar(plot.left() + i * slot + slot * 0.15, plot.bottom() - height, slot * 0.7,
                             height);
            p.fillRect(bar, kBar);
            if (everyLabel || i % 5 == 0)
                p.drawText(QRectF(plot.left() + i * slot, plot.bottom() + 2, slot, line), Qt::AlignHCenter,
                           labels.value(i));
        }
    }
    p.restore();
}

void paintHistogram(QPainter& p, const QRect& area, const ChartData& data) {
    QList<double> values;
    QStringList labels;
    int most = 0;
    // The bins are labelled 0 to 90. The top is the largest bin but at least 1, so an empty
    // histogram still gets a scale of "1".
    for (int b = 0; b < 10; ++b) {
        values << data.bins[size_t(b)];
        labels << QString::number(b * 10);
        most = std::max(most, data.bins[size_t(b)]);
    }
    paintBars(p, area, QStringLiteral("%1: попыток по проценту верных ответов").arg(data.test), values,
              labels, std::max(most, 1), QString::number(std::max(most, 1)));
}

void paintQuestions(QPainter& p, const QRect& area, const ChartData& data) {
    paintBars(p, area, QStringLiteral("%1: доля верных ответов по вопросам").arg(data.test), data.rightShare,
              data.questionLabels, 1.0, QStringLiteral("100 %"));
}

QImage paintedImage(QSize size, const std::function<void(QPainter&, const QRect&)>& paint) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRect(QPoint(0, 0), size));
    return image;
}

} // namespace

QImage histogramImage(const ChartData& data, QSize size) {
    return paintedImage(size, [&data](QPainter& p, const QRect& area) { paintHistogram(p, area, data); });
}

QImage questionsImage(const ChartData& data, QSize size) {
    return paintedImage(size, [&data](QPainter& p, const QRect& area) { paintQuestions(p, area, data); });
}

void ChartView::setData(ChartData data) {
    m_data = std::move(data);
    update();
}

void ChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_data.test.isEmpty()) {
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Выберите тест."));
        return;
    }
    // The two halves are 8 pixels apart and the right one takes the remainder: width 101 gives 46
    // pixels on the left and 47 starting at 54.
    const QRect left(0, 0, width() / 2 - 4, height()),
        right(width() / 2 + 4, 0, width() - width() / 2 - 4, height());
    paintHistogram(p, left, m_data);
    paintQuestions(p, right, m_data);
}

} // namespace classui
