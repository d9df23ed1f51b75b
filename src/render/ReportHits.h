// The parts of the screen report that read what the import kept about the
// screen: its description, which heads the page, and the hits ranked by
// score with the wells' annotation.
#pragma once

#include <cstddef>
#include <string>

#include "plates/Description.h"

namespace orvelle::render {

// The number of hits the page's table shows, the strongest first; the
// whole list is in the page as a CSV file to save.
inline constexpr size_t kShownHits = 500;

// The page's heading: "Screen report: NAME" for a screen without a
// description; with one, its title (the description's Title, else its
// Screen) and below it every entry the description fills in, section by
// section.
std::string ReportHeading(const Description& description, const std::string& assayName);

// The hits of a ranked hit list (as hits --ranked writes it, with
// `annotationColumns` columns of annotation after the well) as a table of
// the kShownHits strongest, the value and the replicates' values to 4
// significant digits and z to 2 decimals, a sentence saying how many of how
// many hits it shows, and the whole list as a CSV link inside the page
// named `csvName` (a list too large for a page is left to the printed
// command, and the sentence says so). `hitCount` is the number of hits.
std::string RankedHitTable(const std::string& csv, const std::string& csvName, size_t annotationColumns,
                           int& hitCount);

}  // namespace orvelle::render
