/*
 * Checks that a grid keeps its cells row after row in one block, counted from 1, and that access
 * by cell, by row span and by the flat sequence reaches the same storage. A helper fills each cell
 * with a number built from its row and column, so a misplaced cell shows in its value. Writes
 * through a span, reshaping and grids made without values are checked too.
 */
#include "core/Grid.h"

#include <gtest/gtest.h>

namespace orvelle {
namespace {

// Cell (r, c) of a grid numbered so that its value tells where it sits.
Grid<int> Numbered(int rows, int columns)
{
    // The numbers stay distinct only up to nine columns: cell (2, 3) and a cell (1, 13) would both
    // hold 23.
    Grid<int> grid(rows, columns);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c)
            grid.at(r, c) = 10 * r + c;
    return grid;
}

TEST(Grid, CellsRunRowAfterRowFromOne)
{
    struct Shape {
        int rows;
        int columns;
    };
    for (const Shape shape : {Shape{1, 1}, Shape{1, 5}, Shape{4, 1}, Shape{2, 3}, Shape{8, 9}}) {
        SCOPED_TRACE(testing::Message() << shape.rows << " x " << shape.columns);
        const Grid<int> grid = Numbered(shape.rows, shape.columns);
        ASSERT_EQ(grid.size(), size_t(shape.rows) * size_t(shape.columns));
        size_t i = 0;
        for (int r = 1; r <= shape.rows; ++r) {
            const std::span<const int> row = grid.row(r);
            ASSERT_EQ(row.size(), size_t(shape.columns));
            for (int c = 1; c <= shape.columns; ++c, ++i) {
                EXPECT_EQ(grid.cells()[i], 10 * r + c);
                EXPECT_EQ(row[size_t(c - 1)], 10 * r + c);
                EXPECT_EQ(&grid.at(r, c), grid.data() + i);
            }
        }
    }
}

TEST(Grid, RowSpanWritesIntoTheGrid)
{
    Grid<double> grid(3, 2, 1.5);
    for (double& v : grid.row(2))
        v = -4.0;
    EXPECT_EQ(grid.at(1, 2), 1.5);
    EXPECT_EQ(grid.at(2, 1), -4.0);
    EXPECT_EQ(grid.at(2, 2), -4.0);
    EXPECT_EQ(grid.at(3, 1), 1.5);
}

TEST(Grid, ReshapeKeepsTheCellOrder)
{
    Grid<int> grid = Numbered(2, 3);
    grid.Reshape(3, 2);
    EXPECT_EQ(grid.rows(), 3);
    EXPECT_EQ(grid.columns(), 2);
    // The six cells in the same order, now read two to a row.
    EXPECT_EQ(grid.at(1, 1), 11);
    EXPECT_EQ(grid.at(1, 2), 12);
    // Cell (2, 1) is now the third in storage, which was (1, 3) before, hence 13.
    EXPECT_EQ(grid.at(2, 1), 13);
    EXPECT_EQ(grid.at(3, 2), 23);

    const Grid<float> unfilled = Grid<float>::Unfilled(4, 5);
    EXPECT_EQ(unfilled.rows(), 4);
    EXPECT_EQ(unfilled.columns(), 5);
    EXPECT_EQ(unfilled.size(), 20u);
    EXPECT_TRUE(Grid<float>().empty());
}

}  // namespace
}  // namespace orvelle
