// The grid records that windows and pictures draw, made from a file: a
// single-matrix result as the matrix and table windows read it, or one plate
// of an assay.
#pragma once

#include <string>

#include "render/DisplayData.h"
#include "render/Painting.h"

namespace orvelle {
struct ApplicationSettings;
struct Assay;
struct WellRoles;
class Annotation;
}  // namespace orvelle

namespace orvelle::render {

// Far beyond any screen; keeps every sum of square sizes within an int.
inline constexpr int kLargestSquare = 1 << 20;

// The record of a window of the single-matrix file at `path`: square size,
// scale, fit and squaring from the settings, the values, the wells that hold
// no sample by the layout beside the file, and with automatic scaling the
// file's own range. A file that cannot be opened gives an empty record on
// the settings' scale; a refused file gives the reason in `message`.
ReadOutcome ReadGridRecord(const ApplicationSettings& settings, const std::string& path, GridRecord& record,
                           std::string& message);

// The record of plate p (1-based) of an assay, drawn as a matrix window
// would draw it: the settings' square size and squaring, the settings' scale
// or, with automatic scaling, the plate's own range; wells marked by `roles`
// and, when given, described by the assay's `annotation`.
GridRecord PlateGridRecord(const ApplicationSettings& settings, const Assay& assay, const WellRoles& roles,
                           int p, const Annotation* annotation = nullptr);

}  // namespace orvelle::render
