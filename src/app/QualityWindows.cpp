// The quality windows.
#include "app/QualityWindows.h"

#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/WorkArea.h"

namespace orvelle::app {

namespace {

// A role of its own beside the displayed value, so that a cell can show one thing and sort by
// another.
constexpr int kSortKeyRole = Qt::UserRole + 1;

// An item that sorts by its sort key where both items have one.
class ResultItem final : public QTableWidgetItem {
public:
    // Without a key on both sides the displayed values decide, and numbers stored as numbers then
    // compare by value. With keys, "10/12" (key 10) sorts after "7/9" (key 7), which as text would
    // come last.
    bool operator<(const QTableWidgetItem& other) const override
    {
        const QVariant key = data(kSortKeyRole), otherKey = other.data(kSortKeyRole);
        if (key.isValid() && otherKey.isValid())
            return QVariant::compare(key, otherKey) == QPartialOrdering::Less;
        return QTableWidgetItem::operator<(other);
    }
};

// A figure as the tables show it: four significant digits, sorted as a number;
// nothing for a figure that is not defined.
ResultCell Figure(double value)
{
    // An empty cell rather than "nan"; it has neither a value nor a sort key.
    if (std::isnan(value))
        return {};
    // Rounded as text and turned back into a number: 0.123456 becomes 0.1235, still a double, so
    // the column sorts by size and not by characters. Values that agree in four digits count as
    // equal.
    return {QString::number(value, 'g', 4).toDouble(), {}};
}

QLabel* Wrapped(const QString& text, const QString& name)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    // Plain text, so that a file or assay name with "<" or "&" in it is not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A hidden label takes no room in the layout, so a table without a text has no gap there.
    label->setVisible(!text.isEmpty());
    return label;
}

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace

// Fills the table first, sorts it next and works out the window size last, since the size depends
// on the finished columns and rows. The layout makes the table and both labels children of the
// page, which goes into the sub-window.
QMdiSubWindow* ShowResultTable(QMdiArea* workArea, const QString& title, const ResultTable& content)
{
    auto* table = new QTableWidget(int(content.rows.size()), int(content.headings.size()));
    table->setObjectName(content.objectName);
    table->setHorizontalHeaderLabels(content.headings);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    QFont bold = table->font();
    bold.setBold(true);
    for (int row = 0; row < int(content.rows.size()); ++row) {
        const std::vector<ResultCell>& cells = content.rows[size_t(row)];
        const bool marked = row == content.marked;
        // Row numbers in alarm and marked refer to the rows as they came in content, before any
        // sorting.
        const bool alarm = std::find(content.alarm.begin(), content.alarm.end(), row) != content.alarm.end();
        for (int column = 0; column < int(content.headings.size()); ++column) {
            auto* item = new ResultItem;
            // A row may have fewer cells than there are headings; the rest become blank items. A
            // failed method of the advice table has only two.
            if (column < int(cells.size())) {
                item->setData(Qt::DisplayRole, cells[size_t(column)].value);
                item->setData(kSortKeyRole, cells[size_t(column)].sortKey);
            }
            if (marked) {
                item->setFont(bold);
                item->setBackground(QColor(214, 236, 214));
                // The text colour is set along with the pale green background, so that it stays
                // readable under a dark palette.
                item->setForeground(QColor(0, 0, 0));
            }
            // Comes after the marking, so a row that is both marked and in alarm keeps the green
            // background but has red text.
            if (alarm)
                item->setForeground(QColor(200, 40, 40));
            table->setItem(row, column, item);
        }
    }
    // The item is remembered instead of its row number, because sorting moves the item to another
    // row. A negative marked means that no row is marked.
    QTableWidgetItem* markedItem = content.marked >= 0 ? table->item(content.marked, 0) : nullptr;
    // Opens sorted by the first column, as the rows came.
    table->setSortingEnabled(true);
    // Sorting is switched on only when every item is in place: with it on, setItem could move a
    // row that is still being filled, and later cells would land in the wrong one.
    table->sortByColumn(0, Qt::AscendingOrder);
    table->resizeColumnsToContents();

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    QLabel* above = Wrapped(content.above, content.objectName + QStringLiteral("Above"));
    layout->addWidget(above);
    layout->addWidget(table, 1);
    QLabel* below = Wrapped(content.below, content.objectName + QStringLiteral("Below"));
    layout->addWidget(below);
    page->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* window = workArea->addSubWindow(page);
    window->setWindowTitle(title);

    // Wide enough for every column (as the work area allows), tall enough
    // for the rows and the texts wrapped at that width.
    const int frame = 2 * table->frameWidth();
    // At least 520 wide. Columns of 700 in all with a frame of 2 ask for 742, the 40 being spare
    // room.
    const int wide = std::max(520, table->horizontalHeader()->length() + frame + 40);
    // The width that can really be shown. It serves only to estimate the height; the wish passed
    // on below is still the full width.
    const int width = std::min(wide, workArea->viewport()->width());
    int height = table->horizontalHeader()->sizeHint().height() + frame + 60;
    // Columns that do not fit bring up the horizontal scroll bar, which would otherwise cover part
    // of the last row.
    if (width < wide)
        height += table->horizontalScrollBar()->sizeHint().height();
    for (int row = 0; row < table->rowCount(); ++row)
        height += table->rowHeight(row);
    // The texts wrap at the narrower width, so a small work area gives them more lines and the
    // window more height. An empty text is hidden and adds nothing.
    for (QLabel* label : {above, below})
        if (!label->text().isEmpty())
            height += label->heightForWidth(width - 30) + layout->spacing();
    // Long tables stop at 640 and scroll instead of growing further.
    platform::ShowInsideWorkArea(workArea, window, QSize(wide, std::min(height, 640)));
    // Done once the window has been shown at its size, so that the scrolling goes by the rows
    // really in view.
    if (markedItem != nullptr)
        table->scrollToItem(markedItem);
    return window;
}

// The order is shared with TestsCells: eight headings here, and there the hit count followed by
// seven figures. A change to one needs the same change to the other.
QStringList TestsHeadings()
{
    return {QStringLiteral("Hits"),     QStringLiteral("Row chi2"), QStringLiteral("Row p"),
            QStringLiteral("Col chi2"), QStringLiteral("Col p"),    QStringLiteral("Ring t"),
            QStringLiteral("Ring p"),   QStringLiteral("Edge enr")};
}

std::vector<ResultCell> TestsCells(const SystematicErrorTests& tests)
{
    std::vector<ResultCell> cells = {{tests.hits, {}}};
    // Tests that are not defined come as NaN, and Figure leaves their cells blank.
    for (double v : {tests.rows.chiSquare, tests.rows.p, tests.columns.chiSquare, tests.columns.p,
                     tests.ring.t, tests.ring.p, tests.edgeEnrichment})
        cells.push_back(Figure(v));
    return cells;
}

QMdiSubWindow* ShowAssessmentTable(QMdiArea* workArea, const QString& title, const std::string& assay,
                                   const SystematicErrorTests& tests, const QString& files)
{
    ResultTable table;
    table.objectName = QStringLiteral("assessmentTable");
    table.headings = QStringList{QStringLiteral("Assay")} + TestsHeadings();
    std::vector<ResultCell> row = {{FromUtf8(assay), {}}};
    for (ResultCell& cell : TestsCells(tests))
        row.push_back(std::move(cell));
    table.rows.push_back(std::move(row));
    // When no test is defined the row shows little more than blanks, so a sentence above the table
    // says why.
    if (!AnyTestDefined(tests))
        table.above = QStringLiteral("The screen ") + QString::fromUtf8(kCannotBeAssessed) + QLatin1Char('.');
    table.below = files;
    return ShowResultTable(workArea, title, table);
}

// Headings and rows are built separately and must agree: 17 columns, or 18 when controls adds the
// median Z'. The flag is asked once for the headings and again for each row.
QMdiSubWindow* ShowAdviceTable(QMdiArea* workArea, const QString& title, const Advice& advice, bool controls)
{
    ResultTable table;
    table.objectName = QStringLiteral("adviceTable");
    // The choice beside the method, where it is seen without scrolling.
    table.headings = QStringList{QStringLiteral("Method"), QStringLiteral("Choice")} + TestsHeadings();
    table.headings << QStringLiteral("Opposite");
    if (controls)
        table.headings << QStringLiteral("Z' median");
    table.headings << QStringLiteral("False est") << QStringLiteral("True est") << QStringLiteral("Score")
                   << QStringLiteral("Family p") << QStringLiteral("Kept")
                   << QStringLiteral("Corrected assay");
    for (size_t i = 0; i < advice.methods.size(); ++i) {
        const AdvisedMethod& m = advice.methods[i];
        // The methods sort in the order they are judged.
        std::vector<ResultCell> row = {{FromUtf8(m.name), int(i)}};
        // A failed method still gets a row, so that row i stays method i; the marking by
        // advice.chosen relies on this.
        if (!m.available) {
            row.push_back({QStringLiteral("failed"), {}});
            table.rows.push_back(std::move(row));
            continue;
        }
        row.push_back({int(i) == advice.chosen ? QStringLiteral("recommended") : QString(), {}});
        for (ResultCell& cell : TestsCells(m.tests))
            row.push_back(std::move(cell));
        // A negative count stands for no count and leaves the cell blank; zero is shown as 0.
        row.push_back(m.oppositeHits < 0 ? ResultCell{} : ResultCell{m.oppositeHits, {}});
        if (controls)
            row.push_back(Figure(m.zPrimeMedian));
        for (double v : {EstimatedFalseHits(m), EstimatedTrueHits(m), HitScore(m), BiasFamilyP(m)})
            row.push_back(Figure(v));
        // Shown as kept out of all, for example "7/9", and sorted by the kept number, here 7.
        row.push_back({QStringLiteral("%1/%2").arg(m.beyondBiasKept).arg(m.beyondBias), m.beyondBiasKept});
        row.push_back({FromUtf8(m.resultPath), {}});
        table.rows.push_back(std::move(row));
    }
    // Every method added exactly one row, so the index of the chosen method is also its row.
    table.marked = advice.chosen;
    // The printed table's words: its recommendation and warnings above, its
    // notes under it.
    const QString text = FromUtf8(AdviceTable(advice, controls));
    // Cuts off the printed table that comes before the recommendation; the 1 steps over the line
    // break that was found. If there is no such line, indexOf gives -1, the cut starts at 0 and
    // the whole text is kept.
    const QStringList lines = text.mid(text.indexOf(QStringLiteral("\nRecommendation: ")) + 1)
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList above, below;
    // The first line that is neither a recommendation nor a warning ends the upper part, and all
    // lines after it go below. Recommendation, warning, note, warning gives two lines above and
    // two below, so a later warning stays with its notes.
    for (const QString& line : lines)
        (below.isEmpty()
                 && (line.startsWith(QStringLiteral("Recommendation: "))
                     || line.startsWith(QStringLiteral("Warning: ")))
             ? above
             : below)
            << line;
    // Added after the loop, because a line in below would have sent the recommendation there too.
    below << QStringLiteral("Table: ") + FromUtf8(advice.tablePath);
    table.above = above.join(QLatin1Char('\n'));
    table.below = below.join(QLatin1Char('\n'));
    return ShowResultTable(workArea, title, table);
}

QMdiSubWindow* ShowPlateQualityTable(QMdiArea* workArea, const QString& title,
                                     const std::vector<PlateQuality>& plates, const QString& note)
{
    ResultTable table;
    table.objectName = QStringLiteral("plateQualityTable");
    table.headings = {QStringLiteral("Plate"),    QStringLiteral("Neg mean"), QStringLiteral("Neg SD"),
                      QStringLiteral("Neg CV %"), QStringLiteral("Pos mean"), QStringLiteral("Pos SD"),
                      QStringLiteral("Pos CV %"), QStringLiteral("Z'"),       QStringLiteral("SSMD"),
                      QStringLiteral("S/B"),      QStringLiteral("Flagged")};
    for (const PlateQuality& q : plates) {
        std::vector<ResultCell> row = {{q.plate, {}}};
        // Nine figures in the order of the headings between "Plate" and "Flagged".
        for (double v : {q.negative.mean, q.negative.sd, q.negative.cv, q.positive.mean, q.positive.sd,
                         q.positive.cv, q.zPrime, q.ssmd, q.signalToBackground})
            row.push_back(Figure(v));
        row.push_back({q.flagged ? QStringLiteral("flagged") : QString(), {}});
        // Taken before the row is added, so the size is the index the row is about to get: the
        // third plate gives 2.
        if (q.flagged)
            table.alarm.push_back(int(table.rows.size()));
        table.rows.push_back(std::move(row));
    }
    table.below = note;
    return ShowResultTable(workArea, title, table);
}

// Whole steps only: a lowest Z' of -2.3 takes the axis down to -3, unless kLowest is lower
// already. Infinite and undefined values are passed over, as they would leave no usable scale.
double ZPrimeChartGeometry::LowestFor(const std::vector<double>& zPrimes)
{
    double lowest = kLowest;
    for (double z : zPrimes)
        if (std::isfinite(z))
            lowest = std::min(lowest, std::floor(z));
    return lowest;
}

int ZPrimeChartGeometry::Y(double zPrime) const
{
    // Values beyond the axis are drawn at its end, infinite ones included. NaN passes through the
    // clamp unchanged, so callers have to leave it out.
    const double z = std::clamp(zPrime, lowest, kHighest);
    const double span = double(height - 2 * kMargin);
    // Pixel rows count downwards: kHighest lies at kMargin, lowest at height - kMargin, and a
    // value halfway between them in the middle.
    return kMargin + int(std::lround((kHighest - z) / (kHighest - lowest) * span));
}

// Plates count from 1. Both edges are rounded from multiples of the slot instead of adding up
// rounded widths, so errors do not build up over many plates. With a slot of 10, plate 2 covers
// pixels 10 to 18 after the margin, which leaves one pixel free before plate 3.
QRect ZPrimeChartGeometry::Bar(int p, double zPrime) const
{
    // At least one plate is assumed, so that an empty chart does not divide by zero.
    const double slot = double(width - 2 * kMargin) / double(std::max(plates, 1));
    const int left = kMargin + int(std::lround((p - 1) * slot));
    // The gap between bars is given up when a slot is narrower than 3 pixels, where it would take
    // too much of the bar.
    const int right = kMargin + int(std::lround(p * slot)) - (slot >= 3.0 ? 1 : 0);
    const int zero = Y(0.0), top = Y(zPrime);
    // QRect includes both corner points, hence right - 1; the max keeps a bar at least one pixel
    // wide when plates outnumber pixels. The min and max of the heights let a negative Z' hang
    // down from the zero line.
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
    // Exactly at the threshold still counts as reaching it and stays blue.
    return zPrimes_[size_t(p - 1)] < threshold_ ? QColor(200, 40, 40) : QColor(40, 110, 190);
}

void ZPrimeChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const ZPrimeChartGeometry g = Geometry();
    painter.setPen(Qt::black);
    painter.drawLine(g.kMargin, g.Y(0.0), g.width - g.kMargin, g.Y(0.0));
    painter.drawLine(g.kMargin, g.Y(g.lowest), g.kMargin, g.Y(g.kHighest));
    std::vector<double> ticks = {-1.0, 0.0, 0.5, 1.0};
    // The fixed ticks stop at -1, so a deeper axis gets one more label at its lower end.
    if (g.lowest < -1.0)
        ticks.insert(ticks.begin(), g.lowest);
    for (double tick : ticks)
        painter.drawText(QRect(0, g.Y(tick) - 8, g.kMargin - 3, 16), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(tick));
    for (int p = 1; p <= g.plates; ++p) {
        const double z = zPrimes_[size_t(p - 1)];
        // The plate's slot stays empty, and the plates after it keep their places.
        if (std::isnan(z))
            continue;
        painter.fillRect(g.Bar(p, z), BarColor(p));
    }
    // Drawn after the bars, so that the dashed line stays visible across them.
    painter.setPen(QPen(QColor(0, 0, 0), 1, Qt::DashLine));
    painter.drawLine(g.kMargin, g.Y(threshold_), g.width - g.kMargin, g.Y(threshold_));
    // The caption fits into the top margin, above the highest value that Y can return.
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
