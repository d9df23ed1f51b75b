// orvelle-batch render: pictures of assays and results, without a display.
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "io/OutputGuard.h"
#include "io/ResultName.h"
#include "render/FilePictures.h"
#include "render/Picture.h"

namespace orvelle::cli {

namespace {

// Draws one assay or result file into a PNG or SVG picture without a display. RunRender gathers
// the request, refuses combinations of options that contradict each other, checks that the output
// is not the input, and only then starts Qt and makes and saves the picture. StartPainting is the
// single place that sets up Qt for drawing and has to run before a picture is made.
const std::string kHelp = std::string(
    "Usage: orvelle-batch render FILE --output PICTURE [OPTION]...\n"
    "Draw an assay (.mtr, corrected assays, group files) or a result (.bgr, .apr,\n"
    ".hit, .sgm) as the desktop application's matrix window draws it, with the\n"
    "colour legend beside it, into a PNG or SVG picture (by the extension of\n"
    "PICTURE). An assay is drawn plate by plate (plate 1 unless --plate says\n"
    "otherwise) or, with --overview, as the screen overview: every plate a small\n"
    "heat map on the screen's own colour scale, with plate number and barcode;\n"
    "or, with --well, as the well trend: the well's standardised values over the\n"
    "plates, the straight line the well correction fits to them and the corrected\n"
    "values. No display is needed.\n\n"
    "  -o, --output PICTURE  the picture to write (.png or .svg)\n"
    "  --plate N             the plate of an assay to draw (default 1)\n"
    "  --scale S             PNG pixels per window pixel: 1 (default) or 2\n"
    "  --overview            every plate of an assay at once\n"
    "  --well WELL           the trend of one well of an assay (B03, or its number\n"
    "                        down the columns), as well-correction fits it\n"
    "  --no-log, --no-outliers, --outlier-sigma S\n"
    "                        the well correction's settings for --well (see\n"
    "                        orvelle-batch well-correction --help)\n") + kScreenPickHelp + kHelpVersionHelp + "\n"
    "Exit status: 0 on success, 1 if the picture could not be made, 2 for a usage error.\n";

// Qt's own notes (a missing runtime directory of the session, font
// fallbacks) are no concern of a pipeline: only our messages reach standard
// error.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Debug, info and warning messages are dropped. Qt still aborts the program itself after a
    // fatal message, once this handler has returned.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "orvelle-batch: %s\n", text.toLocal8Bit().constData());
}

}  // namespace

// Painting needs a QGuiApplication (fonts); without a display it runs on
// Qt's offscreen platform, whatever the environment says.
void StartPainting()
{
    // Installed before the application object exists, so that messages from its construction pass
    // through the handler as well.
    qInstallMessageHandler(QuietQt);
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does:
    // static variables do, locals would not. The name is an array because argv needs writable
    // characters.
    static int argc = 1;
    static char name[] = "orvelle-batch";
    static char* argv[] = {name, nullptr};
    // Must precede the constructor below, which reads this variable to choose the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A static local is built on the first call only, so calling StartPainting again does not
    // create a second application, which Qt does not allow.
    static QGuiApplication application(argc, argv);
}

int RunRender(int argc, char** argv, int first)
{
    render::FilePictureRequest request;
    std::vector<std::string> files;
    std::string output;
    long long plate = 0;
    bool plateGiven = false;
    long long scale = 1;
    ApplicationSettings settings = BatchSettings();
    bool correctionOption = false;
    ScreenPick pick;
    const auto option = [&](Arguments& args) {
        if (args.Flag("--overview")) {
            request.overview = true;
            return;
        }
        if (args.Flag("--no-log")) {
            settings.UseLogTransform = 0;
            // Remembers that the option was typed, which the setting alone cannot tell since it
            // may equal the default. The check uses it to refuse these options without --well.
            correctionOption = true;
        } else if (args.Flag("--no-outliers")) {
            settings.RemoveOutliers = 0;
            correctionOption = true;
        } else if (args.Single("--outlier-sigma", settings.OutlierSigma)) {
            // The first reader that takes the argument ends this chain, so the body is reached
            // only by arguments that none of them knows.
            correctionOption = true;
        } else if (!args.Value("--output", output) && !args.Value("-o", output)
                   && !args.Integer("--scale", scale) && !args.Value("--well", request.well)) {
            // A separate flag keeps "--plate 0" apart from no --plate: the first is refused by the
            // range check, the second leaves plate at 0.
            if (args.Integer("--plate", plate))
                plateGiven = true;
            else if (!ScreenPickOption(args, pick))
                args.Operand(files);
        }
    };
    const auto check = [&] {
        if (files.size() != 1)
            throw UsageError{files.empty() ? "no file to render named" : "render takes one file"};
        if (output.empty())
            throw UsageError{"no picture named: --output PICTURE"};
        RefuseStandardOutput("--output", output);
        if (render::PictureFormatOf(output) == render::PictureFormat::Unknown)
            throw UsageError{"the picture must end in .png or .svg"};
        if (scale != 1 && scale != 2)
            throw UsageError{"--scale is 1 or 2"};
        // The upper bound also keeps the later cast to int from changing the number.
        if (plateGiven && (plate < 1 || plate > 1000000000))
            throw UsageError{"--plate is a plate number from 1"};
        if (request.overview && plateGiven)
            throw UsageError{"--overview draws every plate: leave out --plate"};
        // Together with the test above, this leaves at most one of --overview, --plate and --well
        // in a request that passes.
        if (!request.well.empty() && (request.overview || plateGiven))
            throw UsageError{"--well draws one well over every plate: leave out --plate and --overview"};
        if (correctionOption && request.well.empty())
            throw UsageError{"--no-log, --no-outliers and --outlier-sigma go with --well"};
    };
    if (const std::optional<int> status =
            ReadCommandLine("render", kHelp.c_str(), argc, argv, first, option, check))
        return *status;
    if (const int status = OpenScreens("render", pick, files))
        return status;
    request.path = files.front();
    request.plate = static_cast<int>(plate);
    // Compared before Qt starts and before anything is written: a picture may itself be named as
    // the input, as in "render a.svg --output a.svg", and the format check alone would let that
    // through.
    if (const std::optional<std::string> input = InputNamedBy(output, {request.path}))
        return ReportFailure(OverwritingInputMessage(output, *input));
    StartPainting();
    render::Picture picture;
    std::string error;
    // SavePicture runs only if the picture was made; whichever step fails, its reason is in error.
    if (!render::PictureOfFile(settings, request, picture, error)
        || !render::SavePicture(picture, output, static_cast<int>(scale), error, {}))
        return ReportFailure(error);
    // The picture is already saved here, so a 1 from this line is about printing its path.
    return PrintResultPath(output) ? 0 : 1;
}

}  // namespace orvelle::cli
