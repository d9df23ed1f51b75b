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

#include "core/OrderedText.h"
#include "core/TextFormat.h"
#include "io/FileCause.h"
#include "io/OutputGuard.h"
#include "io/ResultName.h"
#include "io/TableText.h"
#include "io/WellNames.h"
#include "plates/Export.h"
#include "plates/ScreenFile.h"
#include "plates/ScreenNotes.h"

namespace orvelle {

namespace {

// A plate of the survey by its number, or by its barcode when it has none.
std::string PlateNamed(const ImportedData& data, const ImportedData::Plate& plate)
{
    return plate.number > 0 ? Format("plate %d", plate.number)
                            : Format("plate %s", data.barcodes[plate.barcode]);
}

std::string At(const ImportedData& data, const EntryPlace& place)
{
    return Format("%s, line %d", data.sources[size_t(place.source)], static_cast<long long>(place.line));
}

// What a later reading of the import says of a file it read otherwise than
// the survey did.
std::string ChangedFileMessage(std::string_view name)
{
    return Format("The file %s changed while it was imported; import it again once it is written in full.",
                  name);
}

// The same, for a change the readers' measurements showed.
std::string ChangedMessage(const ImportedData& data)
{
    const int source = data.ChangedSource();
    if (source >= 0 && size_t(source) < data.sources.size())
        return ChangedFileMessage(data.sources[size_t(source)]);
    return "The input changed while it was imported; import it again once it is written in full.";
}

// Keeps the closing slash so that a file name can be appended directly: "scr/list.txt" gives
// "scr/". A path without a slash gives an empty string, which leaves the appended name as it is.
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

namespace {

// The plates in plate order: numbered plates by number, then the plates
// named only by barcode in the order they first appear. Gives each plate
// of the survey its position among them (1-based) in `position`.
std::vector<size_t> PlateOrder(const std::vector<ImportedData::Plate>& plates, std::vector<int>& position)
{
    std::vector<size_t> order(plates.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&plates](size_t a, size_t b) {
        const ImportedData::Plate &x = plates[a], &y = plates[b];
        if ((x.number > 0) != (y.number > 0))
            return x.number > 0;
        return x.number > 0 ? x.number < y.number : x.first < y.first;
    });
    position.assign(plates.size(), 0);
    for (size_t i = 0; i < order.size(); ++i)
        position[order[i]] = static_cast<int>(i) + 1;
    return order;
}

// The plate format: the one of `wells` when given, which every measurement
// must lie in, or else the smallest that holds what each plate names, the
// same for every plate.
bool ChoosePlateFormat(const ImportedData& data, const std::vector<size_t>& order, int wells,
                       PlateFormat& format, std::string& error)
{
    const std::vector<ImportedData::Plate>& plates = data.Plates();
    if (wells > 0) {
        const std::optional<PlateFormat> given = PlateFormatOfWells(wells);
        if (!given) {
            error = Format("%d wells is no plate format (6, 12, 24, 48, 96, 384, 1536 or 3456).", wells);
            return false;
        }
        format = *given;
        int count = 0;
        const PlateFormat* formats = StandardPlateFormats(count);
        for (int f = 0; f < count; ++f)
            if (formats[f].Wells() == wells)
                if (const auto outside = data.FirstOutside(f)) {
                    const EntryPlace& place = outside->first;
                    error = Format("%s: the well %s of %s lies outside the %d-well plate format.",
                                   At(data, place), WellName(place.row, place.column),
                                   PlateNamed(data, plates[outside->second]), wells);
                    return false;
                }
        return true;
    }
    const ImportedData::Plate* firstPlate = nullptr;
    for (const size_t k : order) {
        const ImportedData::Plate& plate = plates[k];
        const std::optional<PlateFormat> fits = SmallestPlateFormat(plate.rows, plate.columns);
        const EntryPlace& place = plate.extent;
        if (!fits) {
            error = Format(
                "%s: the well %s of %s lies outside every plate format (at most "
                "48 rows and 72 columns).",
                At(data, place), WellName(place.row, place.column), PlateNamed(data, plate));
            return false;
        }
        if (firstPlate == nullptr) {
            format = *fits;
            firstPlate = &plate;
        } else if (fits->Wells() != format.Wells()) {
            error = Format(
                "The import mixes plate formats: %s (%s) is a %d-well plate, %s (%s) "
                "a %d-well plate. Give the format if they share one.",
                PlateNamed(data, *firstPlate), At(data, firstPlate->extent), format.Wells(),
                PlateNamed(data, plate), At(data, place), fits->Wells());
            return false;
        }
    }
    return true;
}

// One empty assay per replicate and channel named, in replicate and
// channel order, its plates numbered; `assayOf` gives the index of each.
// False when they would hold more values than an import can.
bool MakeAssays(const ImportedData& data, const std::vector<size_t>& order, const PlateFormat& format,
                std::vector<ImportedAssay>& assays, std::map<std::pair<int, int>, size_t>& assayOf,
                std::string& error)
{
    const std::vector<ImportedData::Plate>& plates = data.Plates();
    const int P = static_cast<int>(order.size());
    const int R = format.rows, C = format.columns;
    const size_t cells = size_t(P) * size_t(R) * size_t(C);
    for (const ImportedData::Slot& slot : data.Slots())
        assayOf.emplace(std::make_pair(slot.replicate, slot.channel), 0);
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
    for (const ImportedData::Plate& plate : plates)
        largestNumber = std::max(largestNumber, plate.number);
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
        for (int p = 1, unnumbered = 0; p <= P; ++p) {
            const int number = plates[order[size_t(p - 1)]].number;
            assay.plates[size_t(p - 1)].plate = number > 0 ? number : largestNumber + ++unnumbered;
        }
        assays.push_back(std::move(assay));
    }
    return true;
}

// Where each slot's measurements go in the assays. Each plate of each assay
// takes the barcode first given with it and the file of its first
// measurement: the slots come in the order they were first named, so the
// first slot of a plate that has a barcode gave it first.
std::vector<ImportedData::Destination> SlotDestinations(const ImportedData& data,
                                                        const std::vector<int>& position,
                                                        const std::map<std::pair<int, int>, size_t>& assayOf,
                                                        std::vector<ImportedAssay>& assays)
{
    std::vector<ImportedData::Destination> destinations;
    destinations.reserve(data.Slots().size());
    for (const ImportedData::Slot& slot : data.Slots()) {
        const size_t a = assayOf.at({slot.replicate, slot.channel});
        const Assay& assay = assays[a].assay;
        const size_t cells = assay.values.size();
        const int p = position[slot.key];
        const size_t offset = size_t(p - 1) * size_t(assay.Wells());
        destinations.push_back({assays[a].assay.values.data() + offset, a * cells + offset});
        PlateInfo& info = assays[a].plates[size_t(p - 1)];
        if (info.barcode.empty())
            info.barcode = data.barcodes[slot.barcode];
        if (info.source.empty())
            info.source = data.sources[size_t(slot.source)];
    }
    return destinations;
}

// Reads the measurements again into their wells. False for an input that
// changed since the survey and for a well given twice, named with the
// measurement it repeats, which a further reading finds: a bit per well is
// all the import keeps for this.
bool PlaceMeasurements(ImportedData& data, const ReadImportAgain& readAgain,
                       std::vector<ImportedData::Destination> destinations, const Assay& shape, size_t assays,
                       std::string& error)
{
    data.BeginPlacing(std::move(destinations), shape.R, shape.C, shape.values.size() * assays);
    if (!readAgain(data, error))
        return false;
    if (data.Changed()) {
        error = ChangedMessage(data);
        return false;
    }
    // Placed on several threads at once, a well given twice is known, but
    // not which measurement repeated it first: a reading one measurement
    // after another tells.
    if (data.Clashed()) {
        data.BeginOrderedPlacing();
        if (!readAgain(data, error))
            return false;
        if (data.Changed()) {
            error = ChangedMessage(data);
            return false;
        }
    }
    const auto duplicate = data.Duplicate();
    if (!duplicate)
        return true;
    const EntryPlace second = duplicate->first;
    const std::string plate = PlateNamed(data, data.Plates()[data.Slots()[duplicate->second].key]);
    data.BeginFinding();
    if (!readAgain(data, error))
        return false;
    if (data.Changed() || !data.Found()) {
        error = ChangedMessage(data);
        return false;
    }
    error = Format("%s: the well %s of %s is given a second time (first at %s).", At(data, second),
                   WellName(second.row, second.column), plate, At(data, *data.Found()));
    return false;
}

// Flagged measurements become missing. A flag names a plate by its number
// as the plate list gives it, or by its barcode: a plate named only by that
// barcode, else the first plate carrying it. False for a flag naming a
// plate, well, replicate or channel the import does not hold.
bool ApplyFlags(const ImportedData& data, const std::vector<size_t>& order,
                const std::vector<FlagEntry>& flags, std::string_view flagsName,
                std::vector<ImportedAssay>& assays, std::string& error)
{
    const std::vector<ImportedData::Plate>& plates = data.Plates();
    const Assay& shape = assays.front().assay;
    const int P = shape.P, R = shape.R, C = shape.C;
    std::unordered_map<int, int> byNumber;  // plate number -> position
    std::unordered_map<std::string, int> byBarcodeName;
    for (int p = 1; p <= P; ++p) {
        byNumber.emplace(assays.front().plates[size_t(p - 1)].plate, p);
        if (plates[order[size_t(p - 1)]].number == 0)
            byBarcodeName.emplace(data.barcodes[plates[order[size_t(p - 1)]].barcode], p);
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
            return false;
        }
        if (flag.row > R || flag.column > C) {
            error = Format("%s, line %d: the flagged well %s lies outside the %d-well plates.", flagsName,
                           static_cast<long long>(flag.line), WellName(flag.row, flag.column), R * C);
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

}  // namespace

bool AssembleImport(ImportedData& data, const ReadImportAgain& readAgain, int wells,
                    const std::vector<FlagEntry>& flags, std::string_view flagsName,
                    std::vector<ImportedAssay>& assays, std::string& error)
{
    assays.clear();
    if (data.empty()) {
        error = "The import holds no measurement.";
        return false;
    }
    std::vector<int> position;
    const std::vector<size_t> order = PlateOrder(data.Plates(), position);
    PlateFormat format;
    std::map<std::pair<int, int>, size_t> assayOf;
    if (!ChoosePlateFormat(data, order, wells, format, error)
        || !MakeAssays(data, order, format, assays, assayOf, error))
        return false;
    std::vector<ImportedData::Destination> destinations = SlotDestinations(data, position, assayOf, assays);
    if (!PlaceMeasurements(data, readAgain, std::move(destinations), assays.front().assay, assays.size(),
                           error)
        || !ApplyFlags(data, order, flags, flagsName, assays, error)) {
        assays.clear();
        return false;
    }
    return true;
}

namespace {

// The line of well `w` of an assay file: the well's value on each plate.
void AppendWellLine(std::string& text, const Assay& assay, int w)
{
    for (int p = 1; p <= assay.P; ++p) {
        AppendShortest(text, assay.at(p, w));
        text += p < assay.P ? '\t' : '\n';
    }
}

}  // namespace

std::string AssayText(const Assay& assay)
{
    std::string text = Format("%d %d %d\n", assay.P, assay.R, assay.C);
    for (int w = 1; w <= assay.Wells(); ++w)
        AppendWellLine(text, assay, w);
    return text;
}

void WriteAssayText(OutputFile& file, const Assay& assay)
{
    file.Write(Format("%d %d %d\n", assay.P, assay.R, assay.C));
    // The wells' lines are formatted on the thread pool and written in order.
    FormatInOrder(
        size_t(assay.Wells()), size_t(assay.P), 1,
        [&assay](size_t begin, size_t end, std::string* text) {
            for (size_t w = begin; w < end; ++w)
                AppendWellLine(*text, assay, int(w) + 1);
        },
        [&file](const std::string* text) { file.Write(*text); });
}

namespace {

bool ReadLongTableInput(ImportInput& input, TextLines& lines, const std::string&, const std::string& name,
                        std::string& error)
{
    const ImportOptions& options = input.Options();
    return input.Finish(ReadLongTable(lines, name, options.columns, input.Data(), error, options.pool), lines,
                        error);
}

bool ReadGridsInput(ImportInput& input, TextLines& lines, const std::string&, const std::string& name,
                    std::string& error)
{
    return input.Finish(ReadGrids(lines, name, input.Data(), error), lines, error);
}

// A plate list, then each plate file it names.
bool ReadPlateListInput(ImportInput& input, TextLines& lines, const std::string& path,
                        const std::string& name, std::string& error)
{
    std::vector<PlateListEntry> list;
    if (!input.Finish(ReadPlateList(lines, name, list, error), lines, error))
        return false;
    // The plate files are read twice.
    input.BeginSteps(2 * static_cast<int>(list.size()) + 2);
    const std::string folder = Directory(path);
    for (const PlateListEntry& entry : list) {
        // Relative names are the plate list's neighbours.
        const std::string file = entry.file.front() == '/' ? entry.file : folder + entry.file;
        if (!input.Options().allowOutsidePaths && !LiesInFolder(entry.file, file, folder)) {
            error = Format("%s, line %d: the file %s lies outside the plate list's folder.", name,
                           static_cast<long long>(entry.line), entry.file);
            return false;
        }
        std::optional<TextLines> plateLines = input.Open(file, entry.file, error);
        if (!plateLines) {
            error = Format("%s, line %d: %s", name, static_cast<long long>(entry.line), error);
            return false;
        }
        if (!input.Finish(ReadPlateFile(*plateLines, entry.file, entry.plate, entry.replicate, entry.channel,
                                        input.Data(), error),
                          *plateLines, error))
            return false;
        input.Step();
    }
    return true;
}

}  // namespace

const std::vector<ImportFormatDescriptor>& ImportFormats()
{
    static const std::vector<ImportFormatDescriptor> formats = {
        {ImportFormat::LongTable, "long", "a long table (with columns plate or barcode, well and value)",
         "a table with a header naming the columns plate or barcode, well and\n"
         "value (optionally replicate and channel); cells parted by ',', ';'\n"
         "(then with a decimal comma) or a tab",
         StartsLongTable, ReadLongTableInput},
        {ImportFormat::PlateList, "platelist", "a plate list (Filename, Plate, ...)",
         "a plate list (Filename, Plate, Replicate, optional Channel; tab\n"
         "separated) naming per-plate files of lines barcode<TAB>well<TAB>value,\n"
         "each in the plate list's folder or below it",
         StartsPlateList, ReadPlateListInput},
        {ImportFormat::Grid, "grid", "plate-map grids",
         "plate-map grids: a line naming the plate, a line of column numbers,\n"
         "a line per row starting with its letter",
         StartsGrids, ReadGridsInput},
    };
    return formats;
}

const ImportFormatDescriptor& DescriptorOf(ImportFormat format)
{
    for (const ImportFormatDescriptor& descriptor : ImportFormats())
        if (descriptor.format == format)
            return descriptor;
    std::abort();  // every format has its descriptor
}

std::optional<ImportFormat> ImportFormatNamed(std::string_view name)
{
    for (const ImportFormatDescriptor& descriptor : ImportFormats())
        if (descriptor.name == name)
            return descriptor.format;
    return std::nullopt;
}

std::optional<ImportFormat> DetectImportFormat(std::string_view text, const LongTableColumns& names)
{
    const FileStart start(text);
    if (start.lines.empty())
        return std::nullopt;
    for (const ImportFormatDescriptor& descriptor : ImportFormats())
        if (descriptor.detect(start, names))
            return descriptor.format;
    return std::nullopt;
}

namespace {

// "a, b or c", "a, b nor c".
std::string Listed(const std::vector<std::string_view>& words, std::string_view last)
{
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            text += i + 1 == words.size() ? Format(" %s ", last) : std::string(", ");
        text += words[i];
    }
    return text;
}

}  // namespace

std::string ImportFormatNames()
{
    std::vector<std::string_view> names;
    for (const ImportFormatDescriptor& descriptor : ImportFormats())
        names.push_back(descriptor.name);
    return Listed(names, "or");
}

namespace {

// The readings of the inputs: the survey, then each later reading, which
// must find every file as the survey found it, or the user's file was
// written while it was imported and its two readings would mix.
class InputReading final : public ImportInput {
public:
    InputReading(const std::vector<std::string>& inputs, const ImportOptions& options, ProgressHost& host)
        : inputs_(inputs), options_(options), host_(host), format_(options.format)
    {
    }

    // Reads every input into `data`: the survey the first time, a later
    // reading after.
    bool ReadAll(ImportedData& data, std::string& error)
    {
        data_ = &data;
        opened_ = 0;
        for (const std::string& path : inputs_) {
            const std::string name = FileNameOf(path);
            if (HoldsControlCharacter(name)) {
                error = Format("The name of the file %s holds a control character.", Printable(path));
                return false;
            }
            std::optional<TextLines> lines = Open(path, name, error);
            if (!lines)
                return false;
            if (!format_) {
                format_ = DetectImportFormat(lines->Start(size_t(1) << 16), options_.columns);
                if (!format_) {
                    std::vector<std::string_view> phrases;
                    for (const ImportFormatDescriptor& descriptor : ImportFormats())
                        phrases.push_back(descriptor.phrase);
                    error =
                        Format("The file %s is neither %s; name its format.", path, Listed(phrases, "nor"));
                    return false;
                }
            }
            if (!DescriptorOf(*format_).read(*this, *lines, path, name, error))
                return false;
        }
        again_ = true;
        return true;
    }

    ImportedData& Data() override { return *data_; }
    const ImportOptions& Options() const override { return options_; }

    std::optional<TextLines> Open(const std::string& path, const std::string& name,
                                  std::string& error) override
    {
        std::optional<TextLines> lines = TextLines::OpenFile(path, name, error);
        if (!lines)
            return lines;
        if (!again_) {
            files_.push_back({name, lines->Stamp(), 0});
            readPaths_.push_back(path);
        } else if (opened_ >= files_.size() || !(files_[opened_].stamp == lines->Stamp())) {
            error = ChangedFileMessage(name);
            return std::nullopt;
        }
        ++opened_;
        return lines;
    }

    bool Finish(bool read, const TextLines& lines, std::string& error) override
    {
        File& file = files_[opened_ - 1];
        if (!again_) {
            file.digest = lines.Digest();
            return read;
        }
        if (read && lines.Digest() == file.digest)
            return true;
        // The survey read this file to its end without a flaw: a reading
        // that stops short of it, or reads other bytes, read another file.
        error = ChangedFileMessage(file.name);
        return false;
    }

    void BeginSteps(int steps) override
    {
        if (!again_)
            progress_ = host_.CreateProgress(steps);
    }

    // A step of the import's progress. Once the user has asked it to stop
    // (Escape on the desktop's progress window) the import ends at the next
    // step, before any of its files is put in place.
    void Step() override
    {
        if (!progress_)
            return;
        progress_->Step();
        if (progress_->StopRequested())
            throw ComputationStopped();
    }

    // The progress of an import that counted no steps while it surveyed.
    void EnsureProgress(int steps)
    {
        if (!progress_)
            progress_ = host_.CreateProgress(steps);
    }
    // The last step, once every result is in place.
    void Done()
    {
        if (progress_)
            progress_->Step();
    }
    // Every file read, for the check that no result overwrites one.
    std::vector<std::string>& ReadPaths() { return readPaths_; }

private:
    struct File {
        std::string name;
        FileStamp stamp;
        std::uint64_t digest = 0;
    };
    const std::vector<std::string>& inputs_;
    const ImportOptions& options_;
    ProgressHost& host_;
    std::optional<ImportFormat> format_;
    ImportedData* data_ = nullptr;
    std::unique_ptr<Progress> progress_;
    std::vector<File> files_;  // in the order the survey opened them
    std::vector<std::string> readPaths_;
    size_t opened_ = 0;
    bool again_ = false;
};

}  // namespace

bool ImportPlateData(const std::vector<std::string>& inputs, const ImportOptions& options,
                     ProgressHost& progressHost, std::vector<std::string>& written, std::string& error)
{
    written.clear();
    if (inputs.empty()) {
        error = "No file to import.";
        return false;
    }
    ImportedData data;
    InputReading reading(inputs, options, progressHost);
    auto readInputs = [&reading](ImportedData& into, std::string& message) {
        return reading.ReadAll(into, message);
    };
    if (!readInputs(data, error))
        return false;
    reading.EnsureProgress(2);

    std::vector<FlagEntry> flags;
    std::string flagsName;
    if (!options.flagsPath.empty()) {
        flagsName = FileNameOf(options.flagsPath);
        std::optional<TextLines> lines = TextLines::OpenFile(options.flagsPath, flagsName, error);
        if (!lines)
            return false;
        reading.ReadPaths().push_back(options.flagsPath);
        if (!ReadFlags(*lines, flagsName, flags, error))
            return false;
    }
    std::vector<ImportedAssay> assays;
    if (!AssembleImport(data, readInputs, options.wells, flags, flagsName, assays, error))
        return false;
    // The measurements are in the assays now; what the readings kept goes
    // before the results are written.
    data = ImportedData();
    // The layout names plates by their numbers, as the plate lists do.
    std::vector<int> numbers;
    for (const PlateInfo& plate : assays.front().plates)
        numbers.push_back(plate.plate);
    WellRoles roles;
    ControlNames controlNames;
    if (!options.layoutPath.empty()) {
        reading.ReadPaths().push_back(options.layoutPath);
        const Assay& shape = assays.front().assay;
        if (!ReadLayoutFile(options.layoutPath, shape.P, shape.R, shape.C, roles, error, numbers,
                            &controlNames))
            return false;
    }
    ScreenNotes notes;
    if (!ReadScreenNotes(options, assays.front().assay, numbers, controlNames, notes, reading.ReadPaths(),
                         error))
        return false;
    reading.Step();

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
        AddScreenNoteOutputs(notes, assay.path, outputs);
    }
    // The screen file names every assay of the import, beside them. An
    // import of a single assay needs none: the assay is the screen.
    Screen screen;
    screen.name = FileNameOf(options.outputBase);
    if (!roles.empty())
        screen.layout = LayoutPathOf(assays.front().path);
    // Every assay keeps the same annotation and description beside it; the
    // screen names the first's.
    if (!notes.annotation.empty())
        screen.annotation = AnnotationPathOf(assays.front().path);
    if (notes.hasDescription)
        screen.description = DescriptionPathOf(assays.front().path);
    for (const ImportedAssay& assay : assays)
        screen.assays.push_back({assay.replicate, assay.channel, assay.path, PlateListPathOf(assay.path)});
    const bool screenFile = assays.size() > 1 || !screen.annotation.empty() || !screen.description.empty();
    std::string screenText;
    if (screenFile && !ScreenText(screen, screenText, error))
        return false;
    const std::string screenPath = screenFile ? ScreenPathOf(options.outputBase) : std::string();
    if (screenFile)
        outputs.push_back(screenPath);
    for (const std::string& output : outputs)
        for (const std::string& input : reading.ReadPaths())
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
        auto write = [&](const std::string& path, const std::function<void(OutputFile&)>& text) {
            return WriteStreamedResult(path, text, paths, error);
        };
        for (const ImportedAssay& assay : assays) {
            if (!write(assay.path, [&](OutputFile& file) { WriteAssayText(file, assay.assay); })
                || !write(PlateListPathOf(assay.path),
                          [&](OutputFile& file) { file.Write(PlateListText(assay.plates)); }))
                return false;
            if (!roles.empty() && !WriteLayoutFile(LayoutPathOf(assay.path), roles, error, numbers))
                return false;
            if (!roles.empty())
                paths.push_back(LayoutPathOf(assay.path));
            if (!WriteScreenNotes(notes, assay.path, assay.assay.R, numbers, paths, error))
                return false;
        }
        if (screenFile && !write(screenPath, [&](OutputFile& file) { file.Write(screenText); }))
            return false;
    }
    if (!results.Commit(error))
        return false;
    written = std::move(paths);
    reading.Done();
    return true;
}

}  // namespace orvelle
