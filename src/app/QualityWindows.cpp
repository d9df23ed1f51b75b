// The quality windows.
#include "app/QualityWindows.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace orvelle::app {

// Shows quality results in the work area as fixed-width text, a sortable table with a note, or a
// bar chart. Each Show function builds its widget, marks it for deletion on close, hands it to
// addSubWindow and returns the window already shown; `workArea` must not be null. The chart keeps
// its own values and threshold, so it can repaint after the computation is gone. Its painting
// relies on ZPrimeChartGeometry, which turns a value into a height and a plate number, counted
// from 1, into a bar.
QMdiSubWindow* ShowQualityTable(QMdiArea* workArea, const QString& title, const QString& text)
{
    auto* view = new QPlainTextEdit;
    view->setObjectName(QStringLiteral("qualityTable"));
    view->setReadOnly(true);
    // Together with the fixed-width font below, this keeps the columns of the text aligned.
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setPlainText(text);
    view->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* window = workArea->addSubWindow(view);
    window->setWindowTitle(title);
    window->resize(760, 260);
    window->show();
    return window;
}

QMdiSubWindow* ShowPlateQualityTable(QMdiArea* workArea, const QString& title,
                                     const std::vector<PlateQuality>& plates, const QString& note)
{
    const QStringList headings = {
        QStringLiteral("Plate"),    QStringLiteral("Neg mean"), QStringLiteral("Neg SD"),
        QStringLiteral("Neg CV %"), QStringLiteral("Pos mean"), QStringLiteral("Pos SD"),
        QStringLiteral("Pos CV %"), QStringLiteral("Z'"),       QStringLiteral("SSMD"),
        QStringLiteral("S/B"),      QStringLiteral("Flagged")};
    auto* table = new QTableWidget(int(plates.size()), int(headings.size()));
    table->setObjectName(QStringLiteral("plateQualityTable"));
    table->setHorizontalHeaderLabels(headings);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < int(plates.size()); ++row) {
        const PlateQuality& q = plates[size_t(row)];
        // The order must match headings 1 to 9: the plate number comes before these figures and
        // the flag after them.
        const double figures[] = {q.negative.mean, q.negative.sd, q.negative.cv,
                                  q.positive.mean, q.positive.sd, q.positive.cv,
                                  q.zPrime,        q.ssmd,        q.signalToBackground};
        auto* plate = new QTableWidgetItem;
        plate->setData(Qt::DisplayRole, q.plate);
        table->setItem(row, 0, plate);
        for (int column = 0; column < int(std::size(figures)); ++column) {
            // Created even for an undefined figure, because the colouring below uses the item of
            // every column and would meet a null pointer. Rounding goes through text and back to a
            // number: 0.123456 becomes "0.1235", then 0.1235.
            auto* item = new QTableWidgetItem;
            // Numbers sort as numbers; a figure that is not defined stays empty.
            if (!std::isnan(figures[column]))
                item->setData(Qt::DisplayRole, QString::number(figures[column], 'g', 4).toDouble());
            table->setItem(row, column + 1, item);
        }
        table->setItem(row, int(headings.size()) - 1,
                       new QTableWidgetItem(q.flagged ? QStringLiteral("flagged") : QString()));
        if (q.flagged)
            for (int column = 0; column < int(headings.size()); ++column)
                table->item(row, column)->setForeground(QColor(200, 40, 40));
    }
    // Enabled only once the table is full: with sorting on, setting an item can move its row, and
    // the remaining cells would land in another one.
    table->setSortingEnabled(true);
    table->sortByColumn(0, Qt::AscendingOrder);
    table->resizeColumnsToContents();

    // The layout makes the table and the label children of `page`, so deleting the page deletes
    // them too.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(table);
    auto* label = new QLabel(note);
    label->setObjectName(QStringLiteral("plateQualityNote"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    page->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* window = workArea->addSubWindow(page);
    window->setWindowTitle(title);
    window->resize(760, 300);
    window->show();
    return window;
}

int ZPrimeChartGeometry::Y(double zPrime) const
{
    // Values beyond the scale stop at its edge. NaN passes through clamp, so callers must filter
    // it out first, as paintEvent does.
    const double z = std::clamp(zPrime, kLowest, kHighest);
    const double span = double(height - 2 * kMargin);
    // Widget y grows downwards, so the highest value lands on kMargin and the lowest on height -
    // kMargin. A value halfway between them, with a span of 200, gives kMargin + 100.
    return kMargin + int(std::lround((kHighest - z) / (kHighest - kLowest) * span));
}

QRect ZPrimeChartGeometry::Bar(int p, double zPrime) const
{
    // max keeps the division valid when there are no plates.
    const double slot = double(width - 2 * kMargin) / double(std::max(plates, 1));
    // The edges are rounded, not the width, so rounding errors do not add up. With a slot of 2.5,
    // plates 1, 2 and 3 start at offsets 0, 3 and 5.
    const int left = kMargin + int(std::lround((p - 1) * slot));
    // Slots of 3 pixels or more give up one as a gap: at 10, plate 1 fills offsets 0 to 8 and
    // leaves 9 blank. Narrower bars touch.
    const int right = kMargin + int(std::lround(p * slot)) - (slot >= 3.0 ? 1 : 0);
    const int zero = Y(0.0), top = Y(zPrime);
    // Both corners belong to the rectangle, hence right - 1. min and max let a negative bar hang
    // below the zero line, and max(left, ...) keeps a bar one pixel wide when a slot is narrower
    // than that.
    return QRect(QPoint(left, std::min(zero, top)), QPoint(std::max(left, right - 1), std::max(zero, top)));
}

ZPrimeChart::ZPrimeChart(std::vector<double> zPrimes, double threshold, QWidget* parent)
    : QWidget(parent), zPrimes_(std::move(zPrimes)), threshold_(threshold)
{
    setObjectName(QStringLiteral("zPrimeChart"));
    setMinimumSize(240, 160);
}

QColor ZPrimeChart::BarColor(int p) const
{
    // A value equal to the threshold passes and is drawn blue.
    return zPrimes_[size_t(p - 1)] < threshold_ ? QColor(200, 40, 40) : QColor(40, 110, 190);
}

void ZPrimeChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const ZPrimeChartGeometry g = Geometry();
    painter.setPen(Qt::black);
    painter.drawLine(g.kMargin, g.Y(0.0), g.width - g.kMargin, g.Y(0.0));
    painter.drawLine(g.kMargin, g.Y(g.kLowest), g.kMargin, g.Y(g.kHighest));
    for (double tick : {-1.0, 0.0, 0.5, 1.0})
        painter.drawText(QRect(0, g.Y(tick) - 8, g.kMargin - 3, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(tick));
    for (int p = 1; p <= g.plates; ++p) {
        const double z = zPrimes_[size_t(p - 1)];
        // An undefined value leaves its slot empty, and the other bars keep their places.
        if (std::isnan(z))
            continue;
        painter.fillRect(g.Bar(p, z), BarColor(p));
    }
    // Drawn after the bars so that the dashed threshold line stays visible across them.
    painter.setPen(QPen(QColor(0, 0, 0), 1, Qt::DashLine));
    painter.drawLine(g.kMargin, g.Y(threshold_), g.width - g.kMargin, g.Y(threshold_));
    painter.drawText(QRect(g.kMargin, 4, g.width - 2 * g.kMargin, g.kMargin - 6), Qt::AlignCenter,
                     QStringLiteral("Z' per plate, threshold %1").arg(threshold_));
}

QMdiSubWindow* ShowZPrimeChart(QMdiArea* workArea, const QString& title, std::vector<double> zPrimes,
                               double threshold)
{
    auto* chart = new ZPrimeChart(std::move(zPrimes), threshold);
    chart->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* window = workArea->addSubWindow(chart);
    window->setWindowTitle(title);
    window->resize(520, 260);
    window->show();
    return window;
}

}  // namespace orvelle::app
