// The screen overview: every plate of an assay as a small heat map, in rows
// of thumbnails under one colour scale, each with its plate number and
// barcode beneath it and, for a plate that failed its quality check, a frame.
// The thumbnails are images made once (off the paint path); painting a page
// only draws the images that reach into it.
#pragma once

#include <QImage>

#include <optional>
#include <string>
#include <vector>

#include "render/Picture.h"

namespace orvelle {
struct Assay;
}

namespace orvelle::render {

class OverviewLayout {
public:
    static constexpr int kGap = 8;
    static constexpr int kLabelHeight = 30;

    // `across` thumbnails per row (at least 1); each well `pixelsPerWell`
    // pixels square (at least 1).
    OverviewLayout(int plates, int rows, int columns, int pixelsPerWell, int across);

    // The thumbnails per row that fit into a width, at least 1.
    static int AcrossFor(int width, int columns, int pixelsPerWell);

    int plates() const { return plates_; }
    int across() const { return across_; }
    int pixelsPerWell() const { return ppw_; }
    int thumbnailWidth() const;
    int thumbnailHeight() const;
    long long contentWidth() const;
    long long contentHeight() const;
    // The thumbnail of plate p (1-based) and its label below it, in content
    // pixels.
    PixelRect thumbnailRect(int p) const;
    PixelRect labelRect(int p) const;
    // The plate whose thumbnail holds a content point, or nothing.
    std::optional<int> plateAt(long long x, long long y) const;
    // The plates (1-based, exclusive end) whose thumbnails or labels reach
    // into the content rows top .. top + height.
    int firstPlateFrom(long long top) const;
    int endPlateWithin(long long top, long long height) const;

private:
    long long cellWidth() const;
    long long cellHeight() const;

    int plates_;
    int rows_;
    int columns_;
    int ppw_;
    int across_;
};

// Plate p of the assay as an image of R x C squares of `pixelsPerWell`
// pixels, each in its colour on the scale maximum .. minimum (missing wells
// grey), as the matrix window colours them.
QImage ThumbnailImage(const Assay& assay, int p, float maximum, float minimum, int pixelsPerWell);

// The whole assay as one image: plate p in the pixel rows (p - 1) * h ..
// p * h - 1, well w in the pixel columns (w - 1) * k .. w * k - 1 (wells
// numbered down the columns), k = `pixelsPerWell`, h = `plateHeight` (k when
// 0); colours as the thumbnails take them on the scale maximum .. minimum. A
// well position that drifts over the run shows as a vertical stripe, a bad
// plate as a horizontal one.
QImage PlateWellImage(const Assay& assay, float maximum, float minimum, int pixelsPerWell,
                      int plateHeight = 0);

// The pixel rows of each plate in the plate x well image of `plates` plates
// whose wells are `pixelsPerWell` wide: as many as the wells are wide, but
// enough for a few plates to fill kPlateWellLeastHeight pixels, at most
// kPlateWellTallestPlate each.
inline constexpr int kPlateWellLeastHeight = 240;
inline constexpr int kPlateWellTallestPlate = 32;
int PlateWellPlateHeight(int plates, int pixelsPerWell);

struct PlateWell {
    int plate = 0;
    int well = 0;
};

// The plate and well under a pixel of the plate x well image of `plates` x
// `wells` cells of `pixelsPerWell` pixels across and `plateHeight` down (as
// many as across when 0), or nothing outside it.
std::optional<PlateWell> PlateWellAt(int x, int y, int plates, int wells, int pixelsPerWell,
                                     int plateHeight = 0);

// The axes of the plate x well image: the plate numbers down its left side
// in a strip kPlateAxisWidth wide, and the well positions (the first well of
// each column) under it in a strip kWellAxisHeight tall, each at a step
// that keeps the labels apart, with the axis's name, in `ink`. `strip` is
// the strip's rectangle; the image's plates are `plateHeight` pixels tall,
// its wells `pixelsPerWell` wide, on plates of `rows` rows.
inline constexpr int kPlateAxisWidth = 56;
inline constexpr int kWellAxisHeight = 38;
void PaintPlateAxis(QPainter& painter, QRect strip, int plates, int plateHeight, QColor ink);
void PaintWellAxis(QPainter& painter, QRect strip, int wells, int pixelsPerWell, int rows, QColor ink);

// The plate x well image as a picture, with its axes as the window draws
// them and the legend of its scale beside it; an empty picture for an image
// too large to be made.
Picture PlateWellPicture(QImage image, float maximum, float minimum, int plateHeight, int pixelsPerWell,
                         int rows);

// What the overview shows beside the thumbnails.
struct OverviewLabels {
    std::vector<std::string> captions;  // one line per plate: "12  BC0012" (empty: the number)
    std::vector<bool> flagged;          // one per plate: framed red; empty: none
};

// The caption of plate p: its number and, when the plate list names one, its
// barcode.
std::string OverviewCaption(int p, const std::string& barcode);

// Paints the content rows top .. top + height of the overview into a client
// area of width x height pixels (its top at content row `top`). The
// thumbnails of `images` (one per plate, in plate order) are drawn as they
// are.
void PaintOverview(QPainter& painter, const OverviewLayout& layout, const std::vector<QImage>& images,
                   const OverviewLabels& labels, long long top, int width, int height);

// The whole overview as a picture, with the legend of its scale beside it.
Picture OverviewPicture(const OverviewLayout& layout, std::vector<QImage> images, OverviewLabels labels,
                        float maximum, float minimum);

}  // namespace orvelle::render
