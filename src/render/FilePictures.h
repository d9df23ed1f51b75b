// Pictures of files, as orvelle-batch and the report make them: a plate of an
// assay or corrected assay, a single-matrix result (.bgr, .apr, .hit, .sgm),
// the overview of all plates of an assay, or the trend of one of its wells.
#pragma once

#include <string>
#include <vector>

#include "render/Overview.h"
#include "render/Picture.h"

namespace orvelle {
struct ApplicationSettings;
}

namespace orvelle::render {

struct FilePictureRequest {
    std::string path;
    int plate = 0;          // an assay's plate to draw (1-based); 0: plate 1
    bool overview = false;  // all plates of an assay
    // The well trend of this well of an assay ("B03", or its number down the
    // columns), with the well correction's settings; empty: no trend.
    std::string well;
};

// The picture of a file, drawn as the matrix window (or the screen overview)
// of the desktop application draws it with `settings`. False, with a message
// naming the file, when it cannot be read, holds no plate values (a k-means
// report or classification table), or the request does not fit the file (a
// plate beyond the last, a plate or an overview of a single-matrix result, a
// well trend of a single plate or of a well the plate does not have).
bool PictureOfFile(const ApplicationSettings& settings, const FilePictureRequest& request, Picture& picture,
                   std::string& error);

// The thumbnails and labels of every plate of an assay on one scale, the
// barcodes taken from the plate list beside `assayPath`; with the controls
// of the layout beside it, the plates whose Z'-factor lies below the
// default threshold are flagged.
struct ScreenOverview {
    OverviewLayout layout{0, 0, 0, 1, 1};
    std::vector<QImage> images;
    OverviewLabels labels;
    float maximum = 0.0f;
    float minimum = 0.0f;
};
// The pixels per well that keep a thumbnail of R x C wells readable and
// small: 4 for plates up to 384 wells, 3 up to 1,536, 2 beyond.
int OverviewPixelsPerWell(int rows, int columns);
// With `ownRange` the scale is the screen's own range of finite values,
// otherwise maximum .. minimum. The thumbnails take `pixelsPerWell` pixels a
// well, OverviewPixelsPerWell when 0.
ScreenOverview MakeScreenOverview(const Assay& assay, const std::string& assayPath, int across, bool ownRange,
                                  float maximum, float minimum, int pixelsPerWell = 0);

// False, with a message naming the assay `name` in `error`, when the
// overview of its plates, `across` to a row, would be larger than a picture
// may be: checked before any thumbnail is made.
bool OverviewPictureCanBeMade(const Assay& assay, int across, const std::string& name, std::string& error);

// Reads an assay file whole. False, with a message naming the file, when it
// cannot be opened or is refused.
bool ReadAssayForPicture(const std::string& path, Assay& assay, std::string& error);

}  // namespace orvelle::render
