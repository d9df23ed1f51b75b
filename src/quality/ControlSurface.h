// A correction of the spatial error of each plate read from its negative
// controls alone, for screens where actives are too many for the samples to
// show the background (secondary screens, RNAi and drug-sensitivity plates
// with 20 to 40 % hits, where a median polish of the samples fits the
// biology).
//
// Where no biology is expected, a negative control measures the plate's
// background at its position. A local linear regression (loess of degree
// one) through a plate's negative controls estimates the background at
// every position, and is subtracted from every measured well of the plate.
// At each position the controls nearest to it, a share `span` of them, are
// weighted by the tricube of their distance over the distance of the
// farthest of them (which thus weighs nothing), and a weighted plane through
// them gives the surface there; where those controls lie on one line, their
// weighted mean does.
//
// The span is the screen's: the one of kControlSurfaceSpans that predicts
// each negative control best from the plate's other controls (the smallest
// sum of squared leave-one-out errors over the plates), so that the surface
// follows as much of the error as the controls can tell from their noise.
//
// A plate's controls must scatter over at least three rows and three
// columns: controls on one or two lines (the usual control columns at the
// plate's side) cannot tell a row or column effect from the plate's level.
#pragma once

#include <string>
#include <vector>

#include "core/Grid.h"
#include "io/AssayFile.h"
#include "io/WellRoles.h"

namespace orvelle {

// A measured control: its position on the plate and its value.
struct ControlPoint {
    int row = 0;
    int column = 0;
    double value = 0.0;
};

inline constexpr double kControlSurfaceSpans[] = {0.25, 0.5, 0.75, 1.0};

// The surface through `controls` at every position of an R x C plate.
// Needs at least one control; every cell is nan without any.
Grid<double> ControlSurfaceOf(const std::vector<ControlPoint>& controls, int R, int C, double span);

// The least rows and columns a plate's negative controls must cover.
inline constexpr int kControlSurfaceLines = 3;

// True when the negative controls of every plate of the layout lie on at
// least kControlSurfaceLines rows and as many columns.
bool ScattersNegativeControls(const WellRoles& roles);

// Subtracts from every measured well of every plate the surface through the
// plate's measured negative controls, with the span that predicts them best.
// False, with a message naming the first plate, when a plate's measured
// negative controls do not scatter enough. `span`, when given, receives the
// span chosen.
bool SubtractControlSurface(Assay& assay, const WellRoles& roles, std::string& error, double* span = nullptr);

}  // namespace orvelle
