// The one grid type: rows x columns cells of T, numbered from 1 as the
// domain counts rows, columns and wells, stored row after row in one block.
// Plates, single-matrix files, hit counts, sigma levels, the matrices of the
// background fit and the k-means data all hold their cells in a Grid.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "core/ValueTable.h"

namespace orvelle {

template <class T>
class Grid {
public:
    using Storage = std::vector<T, TableAllocator<T>>;

    Grid() = default;
    // Every cell holds `fill`.
    Grid(int rows, int columns, T fill = T{})
        : rows_(rows), columns_(columns), cells_(Count(rows, columns), fill)
    {
    }

    // A grid that takes over `cells`, rows x columns values row after row.
    Grid(int rows, int columns, Storage&& cells) : rows_(rows), columns_(columns), cells_(std::move(cells)) {}

    // A grid whose cells are left unset, for a reader that writes every one of
    // them: a large table is then not touched twice.
    static Grid Unfilled(int rows, int columns)
    {
        Grid grid;
        grid.Reshape(rows, columns);
        return grid;
    }

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    std::size_t size() const { return cells_.size(); }
    bool empty() const { return cells_.empty(); }

    // Cell (r, c) for r = 1 .. rows(), c = 1 .. columns().
    T& at(int r, int c) { return cells_[Index(r, c)]; }
    const T& at(int r, int c) const { return cells_[Index(r, c)]; }

    // Row r (1 .. rows()), its cells by column.
    std::span<T> row(int r) { return std::span<T>(cells_.data() + Index(r, 1), std::size_t(columns_)); }
    std::span<const T> row(int r) const
    {
        return std::span<const T>(cells_.data() + Index(r, 1), std::size_t(columns_));
    }

    // Every cell, row after row.
    std::span<T> cells() { return std::span<T>(cells_.data(), cells_.size()); }
    std::span<const T> cells() const { return std::span<const T>(cells_.data(), cells_.size()); }
    T* data() { return cells_.data(); }
    const T* data() const { return cells_.data(); }

    // Gives the grid a new shape; cells beyond the old size are left unset,
    // the others keep their place in the row-after-row order.
    void Reshape(int rows, int columns)
    {
        cells_.resize(Count(rows, columns));
        rows_ = rows;
        columns_ = columns;
    }

    // Hands the cells over without a copy and leaves the grid empty.
    Storage TakeCells()
    {
        Storage cells = std::move(cells_);
        cells_ = Storage();
        rows_ = 0;
        columns_ = 0;
        return cells;
    }

    friend bool operator==(const Grid& a, const Grid& b)
    {
        return a.rows_ == b.rows_ && a.columns_ == b.columns_ && a.cells_ == b.cells_;
    }

private:
    static std::size_t Count(int rows, int columns) { return std::size_t(rows) * std::size_t(columns); }
    std::size_t Index(int r, int c) const
    {
        return std::size_t(r - 1) * std::size_t(columns_) + std::size_t(c - 1);
    }

    int rows_ = 0;
    int columns_ = 0;
    Storage cells_;
};

}  // namespace orvelle
