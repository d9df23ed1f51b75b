// Pictures of the display: a size and the painting that fills it, saved as
// PNG (at 1x or 2x) or SVG. The painting is the one the windows use, so a
// saved picture shows exactly what the window shows, but whole: every row,
// column and bar at the window's zoom, not only the part scrolled into view.
#pragma once

#include <QImage>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "render/Painting.h"

namespace orvelle::render {

struct Picture {
    int width = 0;
    int height = 0;
    std::function<void(QPainter&)> paint;
};

// The largest side of a picture, in pixels before scaling: far beyond any
// slide or page, and small enough that a PNG of it still fits in memory.
inline constexpr int kLargestPictureSide = 16384;
// What a window's picture too large asks of the user.
inline constexpr std::string_view kZoomOutFirst = "zoom out first";

// The whole grid of a matrix or table window at its square size and scale,
// from the first row and column; a matrix picture has the colour legend of
// its scale beside it. A record without values gives an empty picture.
Picture GridPicture(GridKind kind, GridRecord record);
// The whole histogram of a layout (its zero line placed) and its bar values,
// at the window's bar width, spacing and plot height.
Picture HistogramPicture(HistogramLayout layout, std::vector<float> barValues);

enum class PictureFormat { Png, Svg, Unknown };
// By the name's extension, ".png" or ".svg" in any case.
PictureFormat PictureFormatOf(const std::string& path);

// The picture painted into an image `scale` times its size (1 or 2); a null
// image when its pixels cannot be allocated.
QImage PictureImage(const Picture& picture, int scale);
// The picture as PNG bytes at `scale`, and as an SVG document titled `title`.
// No bytes when the image cannot be allocated or encoded.
std::string PicturePng(const Picture& picture, int scale);
// A painted image as PNG bytes; none when it is null or cannot be encoded.
// Encoding needs no fonts, so any thread may do it.
std::string ImagePng(const QImage& image);
std::string PictureSvg(const Picture& picture, const std::string& title);

// False, with a message that begins with `subject` ("The picture NAME") in
// `error`, when the picture would be empty or larger than
// kLargestPictureSide on a side. The message of a picture too large ends in
// `remedy` when one is given (the windows can be zoomed out); otherwise it
// tells the picture's size.
bool PictureCanBeMade(const Picture& picture, const std::string& subject, std::string& error,
                      std::string_view remedy = {});

// Saves the picture as PNG or SVG, by the extension of `path`, through the
// result writer. False, with a message for the user in `error`, for an
// unknown extension, a scale other than 1 or 2, a picture empty or too large
// (see PictureCanBeMade), an image that cannot be allocated, or a file that
// cannot be written.
bool SavePicture(const Picture& picture, const std::string& path, int scale, std::string& error,
                 std::string_view remedy = kZoomOutFirst);

}  // namespace orvelle::render
