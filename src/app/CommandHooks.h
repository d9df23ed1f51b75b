// Where the commands of the computations and display windows that are built
// separately plug into the main frame.
//
// The main frame's handler of each such command calls its hook when one is
// set and does nothing otherwise. InstallCommandHooks (CommandHooks.cpp) is
// the one place where each hook is set, by one line per command.
#pragma once

#include <functional>

#include "core/Workspace.h"

namespace orvelle::app {

struct LaunchContext;

using CommandHook = std::function<void(LaunchContext&)>;

struct CommandHooks {
    // Computation menu.
    CommandHook Approximation;      // 32777 "&Approximation"
    CommandHook RemoveBackground;   // 32778 "&Remove background"
    CommandHook WellCorrection;     // 32800 "&Well Correction"
    CommandHook SigmaDistribution;  // 32803 "&Hit-Sigma background"
    CommandHook SelectHits;         // 32799 "&Select hits"
    CommandHook KMeans;             // 32802 "&K-means partitioning"
    // View menu.
    CommandHook ShowTable;      // 32804 "Show &Table"
    CommandHook ShowHistogram;  // 32793 "Show &Histogram"
    // Properties and Tool Bar menus: the display dialogs.
    CommandHook InitialMatrixProperties;    // 32775
    CommandHook ActiveMatrixProperties;     // 32791
    CommandHook ActiveHistogramProperties;  // 32794 (also lays out the active histogram afterwards)
    CommandHook ZoomProperties;             // 32790

    // Display windows.
    // Opens a matrix window on OutputPath / OutputName, which the launcher
    // has just set from `file` (a result file, kind 1).
    std::function<void(LaunchContext&, const WorkspaceFile& file)> OpenMatrixWindow;
    // Zoom In (true) or Zoom Out (false) of the active window of the kind
    // activated last (ActiveDisplayKind); called once the frame has seen
    // that this window exists.
    std::function<void(LaunchContext&, bool zoomIn)> ZoomActiveWindow;
    // Puts the picture of the active matrix window (histogram false) or
    // histogram window on the clipboard: the whole window with caption and
    // frame, or its client area. Called once the frame has seen that this
    // window exists.
    std::function<void(LaunchContext&, bool histogram, bool wholeWindow)> CopyWindowPicture;
    // Empties the three lists of open display windows without closing any,
    // so that closing the main window activates none of them.
    std::function<void()> ForgetAllDisplayWindows;
};

// The application's hooks.
CommandHooks& Hooks();

// Sets every hook that exists so far; called once at start-up.
void InstallCommandHooks(CommandHooks& hooks);

}  // namespace orvelle::app
