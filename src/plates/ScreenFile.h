// The screen file: what one import made of a screen, in one small text.
//
// A screen of several replicates and channels is imported as one assay per
// replicate and channel; NAME.screen, written beside them, names them all,
// so that a screen can be handed on and opened as one thing. It holds lines
// of KEY<TAB>VALUE (a value may be empty; the order of the keys is free, and
// a key a reader does not know is passed over, so that a later version may
// add keys):
//
//     screen       NAME (the first line)
//     layout       the layout kept beside the first assay, or empty
//     annotation   the file of well annotation, or empty
//     description  the screen's description, or empty
//     assay        REPLICATE<TAB>CHANNEL<TAB>ASSAY<TAB>PLATE LIST (one line each)
//
// File names are written as they lie beside the screen file (its own
// folder); a reader takes a name without a leading '/' as relative to the
// screen file's folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvelle {

// The extension of a screen file.
inline constexpr std::string_view kScreenExtension = ".screen";

struct ScreenAssay {
    int replicate = 1;
    int channel = 1;
    std::string assay;      // the assay file (.mtr)
    std::string plateList;  // its plate list (NAME.plates.csv)
};

struct Screen {
    std::string name;
    std::string layout;               // optional
    std::string annotation;           // optional
    std::string description;          // optional
    std::vector<ScreenAssay> assays;  // in replicate, then channel order

    // The replicate and channel numbers the screen holds, each ascending.
    std::vector<int> Replicates() const;
    std::vector<int> Channels() const;
    // The assay of a replicate and channel; null when the screen has none.
    const ScreenAssay* Find(int replicate, int channel) const;
};

// True for a path that ends in ".screen".
bool IsScreenPath(std::string_view path);
// NAME.screen for the results' base BASE (the path without extension).
std::string ScreenPathOf(const std::string& outputBase);

// The text of a screen file. Every file name is written as its name alone
// (the part after the last '/'): the files lie beside the screen file.
// False, with a message in `error`, for a name that holds a tab or a line
// break, which the file could not keep.
bool ScreenText(const Screen& screen, std::string& text, std::string& error);

// Reads the screen file at `path`; every file name comes back as a path
// (relative ones joined to the screen file's folder). False, with a message
// naming the file and line in `error`, for a file that cannot be read, a
// first line other than "screen NAME", a line without a tab, an assay line
// that does not hold two positive numbers and two names, an assay of a
// replicate and channel named twice, or no assay at all.
bool ReadScreenFile(const std::string& path, Screen& screen, std::string& error);

}  // namespace orvelle
