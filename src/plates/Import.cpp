// Importing plate-reader data into assay files.
#include "plates/Import.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

#include "compute/ComputationWindow.h"
#include "compute/FileCause.h"
#include "compute/OutputGuard.h"
#include "compute/ResultName.h"
#include "core/TextFormat.h"
#include "plates/Export.h"
#include "plates/TableText.h"
#include "plates/WellNames.h"

namespace orvelle {

namespace {

// A plate of the import: by number, or by barcode when the input gives none.
struct PlateKey {
    int number = 0;
    std::uint32_t barcode = 0;  // index into ImportedData::barcodes
    auto operator<=>(const PlateKey&) const = default;
};

PlateKey KeyOf(const PlateEntry& entry)
{
    return entry.plate > 0 ? PlateKey{entry.plate, 0} : PlateKey{0, entry.barcode};
}

std::string PlateNamed(const ImportedData& data, const PlateKey& key)
{
    return key.number > 0 ? Format("plate %d", key.number) : Format("plate %s", data.barcodes[key.barcode]);
}

std::string At(const ImportedData& data, const PlateEntry& entry)
{
    return Format("%s, line %d", data.sources[size_t(entry.source)], static_cast<long long>(entry.line));
}

std::string Directory(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name for messages with its control characters shown as '?'.
std::string Printable(std::string_view text)
{
    std::string shown(text);
    for (char& c : shown)
        if (HoldsControlCharacter(std::string_view(&c, 1)))
            c = '?';
    return shown;
}

// True when the plate list's entry `name` (found at `path`) lies in the
// list's folder `folder` or below it: a relative name that does not climb
// above it with "..", and whose file, links followed, is still inside.
bool LiesInFolder(const std::string& name, const std::string& path, const std::string& folder)
{
    if (name.front() == '/')
        return false;
    int depth = 0;
    for (size_t start = 0; start <= name.size();) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = std::string_view(name).substr(start, end - start);
        if (part == "..")
            --depth;
        else if (!part.empty() && part != ".")
            ++depth;
        if (depth < 0)
            return false;
        start = end + 1;
    }
    char real[PATH_MAX];
    char realFolder[PATH_MAX];
    if (::realpath(path.c_str(), real) == nullptr)
        return true;  // a missing file is refused as such when it is opened
    if (::realpath(folder.empty() ? "." : folder.c_str(), realFolder) == nullptr)
        return false;
    const std::string inside = std::string(realFolder) == "/" ? "/" : std::string(realFolder) + "/";
    return std::string_view(real).substr(0, inside.size()) == inside;
}

}  // namespace

bool AssembleImport(const ImportedData& data, int wells, const std::vector<FlagEntry>& flags,
                    std::string_view flagsName, std::vector<ImportedAssay>& assays, std::string& error)
{
    assays.clear();
    if (data.empty()) {
        error = "The import holds no measurement.";
        return false;
    }
    // The plates in plate order, and what each names.
    std::map<PlateKey, int> firstSeen;  // plate -> index of its first entry
    struct Extent {
        int rows = 0, columns = 0;
        size_t entry = 0;  // one entry of the plate, for messages
    };
    std::map<PlateKey, Extent> extents;
    for (size_t i = 0; i < data.size(); ++i) {
        const PlateEntry entry = data.Entry(i);
        const PlateKey key = KeyOf(entry);
        firstSeen.emplace(key, static_cast<int>(i));
        Extent& extent = extents[key];
        if (entry.row > extent.rows || entry.column > extent.columns)
            extent.entry = i;
        extent.rows = std::max(extent.rows, entry.row);
        extent.columns = std::max(extent.columns, entry.column);
    }
    std::vector<PlateKey> order;
    for (const auto& [key, first] : firstSeen)
        if (key.number > 0)
            order.push_back(key);
    std::vector<std::pair<int, PlateKey>> byBarcode;
    for (const auto& [key, first] : firstSeen)
        if (key.number == 0)
            byBarcode.emplace_back(first, key);
    std::sort(byBarcode.begin(), byBarcode.end());
    for (const auto& [first, key] : byBarcode)
        order.push_back(key);
    std::map<PlateKey, int> plateIndex;
    for (size_t i = 0; i < order.size(); ++i)
        plateIndex[order[i]] = static_cast<int>(i) + 1;

    // The plate format: given, or the smallest that holds what each plate names.
    PlateFormat format;
    if (wells > 0) {
        const std::optional<PlateFormat> given = PlateFormatOfWells(wells);
        if (!given) {
            error = Format("%d wells is no plate format (6, 12, 24, 48, 96, 384, 1536 or 3456).", wells);
            return false;
        }
        format = *given;
        for (size_t i = 0; i < data.size(); ++i)
            if (const PlateEntry entry = data.Entry(i);
                entry.row > format.rows || entry.column > format.columns) {
                error =
                    Format("%s: the well %s of %s lies outside the %d-well plate format.", At(data, entry),
                           WellName(entry.row, entry.column), PlateNamed(data, KeyOf(entry)), wells);
                return false;
            }
    } else {
        const PlateKey* firstKey = nullptr;
        for (const PlateKey& key : order) {
            const Extent& extent = extents[key];
            const std::optional<PlateFormat> fits = SmallestPlateFormat(extent.rows, extent.columns);
            const PlateEntry entry = data.Entry(extent.entry);
            if (!fits) {
                error = Format(
                    "%s: the well %s of %s lies outside every plate format (at most "
                    "48 rows and 72 columns).",
                    At(data, entry), WellName(entry.row, entry.column), PlateNamed(data, key));
                return false;
            }
            if (firstKey == nullptr) {
                format = *fits;
                firstKey = &key;
            } else if (fits->Wells() != format.Wells()) {
                const PlateEntry first = data.Entry(extents[*firstKey].entry);
                error = Format(
                    "The import mixes plate formats: %s (%s) is a %d-well plate, %s (%s) "
                    "a %d-well plate. Give the format if they share one.",
                    PlateNamed(data, *firstKey), At(data, first), format.Wells(), PlateNamed(data, key),
                    At(data, entry), fits->Wells());
                return false;
            }
        }
    }

    // One assay per replicate and channel.
    const int P = static_cast<int>(order.size());
    const int R = format.rows, C = format.columns;
    const size_t cells = size_t(P) * size_t(R) * size_t(C);
    std::map<std::pair<int, int>, size_t> assayOf;
    std::vector<std::vector<bool>> seen;  // per cell: given already
    for (size_t i = 0; i < data.size(); ++i) {
        const PlateEntry entry = data.Entry(i);
        const auto id = std::make_pair(entry.replicate, entry.channel);
        if (assayOf.count(id) == 0) {
            assayOf[id] = 0;
        }
    }
    // A few lines naming many plates of a large format would otherwise ask
    // for more memory than any screen needs.
    if (cells * assayOf.size() > kMostImportedValues) {
        error = Format(
            "The import announces %d assays of %d plates of %d wells, more values than an "
            "import can hold.",
            static_cast<long long>(assayOf.size()), P, R * C);
        return false;
    }
    // A plate named only by barcode is numbered after the numbered plates,
    // so that no two plates share a number.
    int largestNumber = 0;
    for (const PlateKey& key : order)
        largestNumber = std::max(largestNumber, key.number);
    size_t n = 0;
    for (auto& [id, index] : assayOf) {
        index = n++;
        ImportedAssay assay;
        assay.replicate = id.first;
        assay.channel = id.second;
        assay.assay.P = P;
        assay.assay.R = R;
        assay.assay.C = C;
        assay.assay.values.assign(cells, std::numeric_limits<double>::quiet_NaN());
        assay.plates.resize(size_t(P));
        for (int p = 1, unnumbered = 0; p <= P; ++p)
            assay.plates[size_t(p - 1)].plate =
                order[size_t(p - 1)].number > 0 ? order[size_t(p - 1)].number : largestNumber + ++unnumbered;
        assays.push_back(std::move(assay));
        seen.emplace_back(cells, false);
    }
    for (size_t i = 0; i < data.size(); ++i) {
        const PlateEntry entry = data.Entry(i);
        const size_t a = assayOf[{entry.replicate, entry.channel}];
        ImportedAssay& assay = assays[a];
        const int p = plateIndex[KeyOf(entry)];
        const int w = WellNumber(entry.row, entry.column, R);
        const size_t cell = size_t(p - 1) * size_t(R) * size_t(C) + size_t(w - 1);
        if (seen[a][cell]) {
            // The measurement it repeats, looked for only now: a bit per
            // cell is all the import keeps for this.
            size_t j = 0;
            for (PlateEntry other; j < i; ++j) {
                other = data.Entry(j);
                if (other.replicate == entry.replicate && other.channel == entry.channel
                    && KeyOf(other) == KeyOf(entry) && other.row == entry.row && other.column == entry.column)
                    break;
            }
            const PlateEntry first = data.Entry(j);
            error =
                Format("%s: the well %s of %s is given a second time (first at %s).", At(data, entry),
                       WellName(entry.row, entry.column), PlateNamed(data, KeyOf(entry)), At(data, first));
            assays.clear();
            return false;
        }
        seen[a][cell] = true;
        assay.assay.values[cell] = entry.value;
        PlateInfo& info = assay.plates[size_t(p - 1)];
        if (info.barcode.empty())
            info.barcode = data.BarcodeOf(entry);
        if (info.source.empty())
            info.source = data.sources[size_t(entry.source)];
    }

    // Flagged measurements become missing. A flag names a plate by its
    // number as the plate list gives it, or by its barcode: a plate named
    // only by that barcode, else the first plate carrying it.
    std::unordered_map<int, int> byNumber;  // plate number -> position
    std::unordered_map<std::string, int> byBarcodeName;
    for (int p = 1; p <= P; ++p) {
        byNumber.emplace(assays.front().plates[size_t(p - 1)].plate, p);
        if (order[size_t(p - 1)].number == 0)
            byBarcodeName.emplace(data.barcodes[order[size_t(p - 1)].barcode], p);
    }
    for (const ImportedAssay& assay : assays)
        for (int p = 1; p <= P; ++p)
            if (!assay.plates[size_t(p - 1)].barcode.empty())
                byBarcodeName.emplace(assay.plates[size_t(p - 1)].barcode, p);
    for (const FlagEntry& flag : flags) {
        int p = 0;
        if (flag.plate > 0) {
            const auto found = byNumber.find(flag.plate);
            p = found == byNumber.end() ? 0 : found->second;
        } else {
            const auto found = byBarcodeName.find(flag.barcode);
            p = found == byBarcodeName.end() ? 0 : found->second;
        }
        if (p == 0) {
            error =
                Format("%s, line %d: the flagged %s is not in the import.", flagsName,
                       static_cast<long long>(flag.line),
                       flag.plate > 0 ? Format("plate %d", flag.plate) : Format("plate %s", flag.barcode));
            assays.clear();
            return false;
        }
        if (flag.row > R || flag.column > C) {
            error = Format("%s, line %d: the flagged well %s lies outside the %d-well plates.", flagsName,
                           static_cast<long long>(flag.line), WellName(flag.row, flag.column), R * C);
            assays.clear();
            return false;
        }
        bool replicateFound = flag.replicate == 0, channelFound = flag.channel == 0;
        for (const ImportedAssay& assay : assays) {
            replicateFound = replicateFound || assay.replicate == flag.replicate;
            channelFound = channelFound || assay.channel == flag.channel;
        }
        if (!replicateFound || !channelFound) {
            error = Format("%s, line %d: the flagged %s %d is not in the import.", flagsName,
                           static_cast<long long>(flag.line), !replicateFound ? "replicate" : "channel",
                           !replicateFound ? flag.replicate : flag.channel);
            assays.clear();
            return false;
        }
        for (ImportedAssay& assay : assays)
            if ((flag.replicate == 0 || flag.replicate == assay.replicate)
                && (flag.channel == 0 || flag.channel == assay.channel))
                assay.assay.at(p, WellNumber(flag.row, flag.column, R)) =
                    std::numeric_limits<double>::quiet_NaN();
    }
    return true;
}

std::string AssayText(const Assay& assay)
{
    std::string text = Format("%d %d %d\n", assay.P, assay.R, assay.C);
    for (int w = 1; w <= assay.Wells(); ++w)
        for (int p = 1; p <= assay.P; ++p) {
            AppendShortest(text, assay.at(p, w));
            text += p < assay.P ? '\t' : '\n';
        }
    return text;
}

std::string PlateListText(const std::vector<PlateInfo>& plates)
{
    std::string text = "plate,barcode,source\n";
    for (const PlateInfo& plate : plates) {
        AppendInt(text, plate.plate);
        text += ',';
        AppendCsvCell(text, plate.barcode);
        text += ',';
        AppendCsvCell(text, plate.source);
        text += '\n';
    }
    return text;
}

std::string PlateListPathOf(const std::string& assayPath)
{
    std::string path = LayoutPathOf(assayPath);
    return path.substr(0, path.size() - std::string_view(".layout.csv").size()) + ".plates.csv";
}

std::vector<PlateInfo> ReadPlateInfo(const std::string& assayPath)
{
    std::vector<PlateInfo> plates;
    std::string error;
    const std::optional<std::string> text = ReadTextFile(PlateListPathOf(assayPath), error);
    if (!text)
        return plates;
    const std::vector<TextLine> lines = SplitLines(*text);
    for (size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> cells = SplitCells(lines[k].text, ',');
        PlateInfo info;
        if (cells.empty() || !ParseCount(cells[0], info.plate))
            return {};
        if (cells.size() > 1)
            info.barcode = cells[1];
        if (cells.size() > 2)
            info.source = cells[2];
        plates.push_back(std::move(info));
    }
    return plates;
}

bool ImportPlateData(const std::vector<std::string>& inputs, const ImportOptions& options,
                     ProgressHost& progressHost, std::vector<std::string>& written, std::string& error)
{
    written.clear();
    if (inputs.empty()) {
        error = "No file to import.";
        return false;
    }
    std::vector<std::string> readPaths;
    ImportedData data;
    std::optional<ImportFormat> format = options.format;
    std::unique_ptr<Progress> progress;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string name = FileNameOf(inputs[i]);
        if (HoldsControlCharacter(name)) {
            error = Format("The name of the file %s holds a control character.", Printable(inputs[i]));
            return false;
        }
        std::optional<TextLines> lines = TextLines::OpenFile(inputs[i], name, error);
        if (!lines)
            return false;
        readPaths.push_back(inputs[i]);
        if (!format) {
            format = DetectImportFormat(lines->Start(size_t(1) << 16), options.columns);
            if (!format) {
                error = Format(
                    "The file %s is neither a long table (with columns plate or barcode, "
                    "well and value), a plate list (Filename, Plate, ...) nor plate-map "
                    "grids; name its format.",
                    inputs[i]);
                return false;
            }
        }
        if (*format == ImportFormat::LongTable) {
            if (!ReadLongTable(*lines, name, options.columns, data, error))
                return false;
        } else if (*format == ImportFormat::Grid) {
            if (!ReadGrids(*lines, name, data, error))
                return false;
        } else {
            std::vector<PlateListEntry> list;
            if (!ReadPlateList(*lines, name, list, error))
                return false;
            progress = progressHost.CreateProgress(static_cast<int>(list.size()) + 2);
            for (const PlateListEntry& entry : list) {
                // Relative names are the plate list's neighbours.
                const std::string path =
                    entry.file.front() == '/' ? entry.file : Directory(inputs[i]) + entry.file;
                if (!options.allowOutsidePaths && !LiesInFolder(entry.file, path, Directory(inputs[i]))) {
                    error = Format("%s, line %d: the file %s lies outside the plate list's folder.", name,
                                   static_cast<long long>(entry.line), entry.file);
                    return false;
                }
                std::optional<TextLines> plateLines = TextLines::OpenFile(path, entry.file, error);
                if (!plateLines) {
                    error = Format("%s, line %d: %s", name, static_cast<long long>(entry.line), error);
                    return false;
                }
                readPaths.push_back(path);
                if (!ReadPlateFile(*plateLines, entry.file, entry.plate, entry.replicate, entry.channel, data,
                                   error))
                    return false;
                if (progress)
                    progress->Step();
            }
        }
    }
    if (!progress)
        progress = progressHost.CreateProgress(2);

    std::vector<FlagEntry> flags;
    std::string flagsName;
    if (!options.flagsPath.empty()) {
        flagsName = FileNameOf(options.flagsPath);
        std::optional<TextLines> lines = TextLines::OpenFile(options.flagsPath, flagsName, error);
        if (!lines)
            return false;
        readPaths.push_back(options.flagsPath);
        if (!ReadFlags(*lines, flagsName, flags, error))
            return false;
    }
    std::vector<ImportedAssay> assays;
    if (!AssembleImport(data, options.wells, flags, flagsName, assays, error))
        return false;
    // The measurements are in the assays now; their records go before the
    // results are written.
    data = ImportedData();
    // The layout names plates by their numbers, as the plate lists do.
    std::vector<int> numbers;
    for (const PlateInfo& plate : assays.front().plates)
        numbers.push_back(plate.plate);
    WellRoles roles;
    if (!options.layoutPath.empty()) {
        readPaths.push_back(options.layoutPath);
        const Assay& shape = assays.front().assay;
        if (!ReadLayoutFile(options.layoutPath, shape.P, shape.R, shape.C, roles, error, numbers))
            return false;
    }
    if (progress)
        progress->Step();

    // The names of the results, each checked against every input before
    // anything is written.
    const bool replicates = std::any_of(assays.begin(), assays.end(), [&](const ImportedAssay& a) {
        return a.replicate != assays[0].replicate;
    });
    const bool channels = std::any_of(assays.begin(), assays.end(),
                                      [&](const ImportedAssay& a) { return a.channel != assays[0].channel; });
    std::vector<std::string> outputs;
    for (ImportedAssay& assay : assays) {
        std::string base = options.outputBase;
        if (replicates)
            base += Format("_R%d", assay.replicate);
        if (channels)
            base += Format("_Ch%d", assay.channel);
        assay.path = base + ".mtr";
        outputs.push_back(assay.path);
        outputs.push_back(PlateListPathOf(assay.path));
        if (!roles.empty())
            outputs.push_back(LayoutPathOf(assay.path));
    }
    for (const std::string& output : outputs)
        for (const std::string& input : readPaths)
            if (SameFile(output, input)) {
                error = OverwritingInputMessage(output, input);
                return false;
            }

    // Every assay, plate list and layout of the import is one result set:
    // all are written in full, then put in place together, so a failure or
    // an interruption leaves the older files of every name.
    ResultSet results;
    std::vector<std::string> paths;
    {
        ResultSet::Gathering gather(results);
        auto write = [&](const std::string& path, const std::string& text) {
            ResultFile output;
            if (!output.Open(path)) {
                error = Format("%s: %s: %s", path, kCannotWrite, UnwritableCause(path));
                return false;
            }
            output.File().Write(text);
            if (!output.Commit(error))
                return false;
            paths.push_back(path);
            return true;
        };
        for (const ImportedAssay& assay : assays) {
            if (!write(assay.path, AssayText(assay.assay))
                || !write(PlateListPathOf(assay.path), PlateListText(assay.plates)))
                return false;
            if (!roles.empty() && !WriteLayoutFile(LayoutPathOf(assay.path), roles, error, numbers))
                return false;
            if (!roles.empty())
                paths.push_back(LayoutPathOf(assay.path));
        }
    }
    if (!results.Commit(error))
        return false;
    written = std::move(paths);
    if (progress)
        progress->Step();
    return true;
}

}  // namespace orvelle
