// Tidy CSV tables of assays and results, and the hit list.
#include "plates/Export.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include "core/OrderedText.h"
#include "core/TextFormat.h"
#include "io/AssayFile.h"
#include "io/FileCause.h"
#include "io/Layout.h"
#include "io/OutputGuard.h"
#include "io/ResultName.h"
#include "io/TableText.h"
#include "io/TextFiles.h"
#include "io/WellNames.h"
#include "plates/Annotation.h"
#include "plates/Import.h"

namespace orvelle {

namespace {

// Turns stored results into CSV text and writes hit lists in the same style. The ending of a
// file's name picks the reader. Single matrices and class tables are built whole, while an assay
// is formatted in rounds and handed piece by piece to a sink, which either collects the text or
// writes it out. Inputs are read and checked before the first piece reaches the sink, and an
// output file is opened only on that piece, so an unreadable input leaves no result behind. Plate
// numbers, barcodes and annotation are read beside the assay and joined by plate position and
// well.
enum class FileKind { Assay, SingleMatrix, Classes };

// Goes by the name's ending alone, in any case. A name with none of the known endings counts as an
// assay, so a wrong file is refused only when the assay reader fails on it.
FileKind KindOf(const std::string& path)
{
    const std::string name = LowerCase(FileNameOf(path));
    auto endsWith = [&name](std::string_view suffix) {
        return name.size() >= suffix.size()
               && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (endsWith(".bgr") || endsWith(".apr") || endsWith(".hit") || endsWith(".sgm"))
        return FileKind::SingleMatrix;
    if (endsWith(".cls"))
        return FileKind::Classes;
    return FileKind::Assay;
}

// Writes two cells, number and barcode, without a comma after them. A plate beyond the list gets
// its position and an empty barcode, so plate 3 without a list gives "3,".
void AppendPlate(std::string& out, const std::vector<PlateInfo>& plates, int p)
{
    if (size_t(p) <= plates.size()) {
        AppendInt(out, plates[size_t(p - 1)].plate);
        out += ',';
        AppendTextCell(out, plates[size_t(p - 1)].barcode);
    } else {
        AppendInt(out, p);
        out += ',';
    }
}

// Writes the three cells for name, row and column, such as "A03,1,3", with no comma at either end;
// callers add their own.
void AppendWell(std::string& out, int row, int column)
{
    out += WellName(row, column);
    out += ',';
    AppendInt(out, row);
    out += ',';
    AppendInt(out, column);
}

constexpr const char* kHeader = "plate,barcode,well,row,column,role,value\n";

// The header cells of an annotation's columns, each after a comma.
std::string AnnotationHeader(const Annotation& annotation)
{
    std::string cells;
    for (const std::string& column : annotation.Columns()) {
        cells += ',';
        AppendTextCell(cells, column);
    }
    return cells;
}

// The annotation cells of well w of plate p, each after a comma; empty
// cells for a well without annotation.
void AppendAnnotation(std::string& out, const Annotation& annotation, int p, int w)
{
    const std::vector<std::string>* texts = annotation.Find(p, w);
    // Runs over the columns even when the well has no texts, so every line has as many cells as
    // the header.
    for (size_t i = 0; i < annotation.Columns().size(); ++i) {
        out += ',';
        if (texts != nullptr)
            AppendTextCell(out, (*texts)[i]);
    }
}

// The text of a table, handed on piece after piece in its order.
using TableSink = std::function<void(std::string_view text)>;

bool ExportAssay(const std::string& path, const TableSink& sink, std::string& error)
{
    const std::string name = FileNameOf(path);
    std::optional<InputText> input = InputText::Open(path);
    if (!input) {
        error = Format("The file %s cannot be opened for reading: %s.", path, UnreadableCause(path));
        return false;
    }
    NumberScanner scanner = input->Scanner();
    Assay assay;
    // The values are read on from where the header ended, by the same scanner and into the same
    // assay, so the order of the two calls is fixed.
    if (!ReadAssayHeader(scanner, name, assay, error) || !ReadAssayValues(scanner, name, assay, error))
        return false;
    // Roles and annotation are read before anything goes to the sink: once it has text, the output
    // has been started.
    const std::optional<WellRoles> roles = LayoutOfAssay(path, assay.P, assay.R, assay.C, error);
    if (!roles)
        return false;
    const std::optional<Annotation> annotation = AnnotationOfAssay(path, assay.P, assay.R, assay.C, error);
    if (!annotation)
        return false;
    const std::vector<PlateInfo> plates = ReadPlateInfo(path);
    if (annotation->empty()) {
        sink(kHeader);
    } else {
        // Takes the header without its line end, so that the annotation's columns can follow on
        // the same line.
        std::string header(kHeader, std::string_view(kHeader).size() - 1);
        sink(header + AnnotationHeader(*annotation) + '\n');
    }
    // The well's cells are the same on every plate: made once.
    std::vector<std::string> wellCells(size_t(assay.Wells()));
    for (int c = 1; c <= assay.C; ++c)
        for (int r = 1; r <= assay.R; ++r) {
            std::string& cells = wellCells[size_t(WellNumber(r, c, assay.R) - 1)];
            // Begins and ends with a comma, as in ",A03,1,3,", to fit between the plate's cells
            // and the role.
            cells += ',';
            AppendWell(cells, r, c);
            cells += ',';
        }
    // The plates are formatted on the thread pool and handed on in their
    // order, a round at a time, so the whole table is never held at once.
    FormatInOrder(
        size_t(assay.P), size_t(assay.Wells()), 1,
        [&](size_t begin, size_t end, std::string* texts) {
            // The range begin to end counts from 0 and leaves out end, while plates count from 1:
            // begin 0 and end 2 format plates 1 and 2. The string plate is local to the call,
            // since several ranges may be formatted at the same time.
            std::string& csv = texts[0];
            std::string plate;
            for (int p = int(begin) + 1; p <= int(end); ++p) {
                plate.clear();
                AppendPlate(plate, plates, p);
                // Orvelle's well order runs down the columns.
                for (int w = 1; w <= assay.Wells(); ++w) {
                    // The pieces join without further commas: plate 1 with no barcode, well A03,
                    // no role and value 0.5 give "1,,A03,1,3,,0.5".
                    csv += plate;
                    csv += wellCells[size_t(w - 1)];
                    if (!roles->empty())
                        csv += RoleName(roles->at(p, w));
                    csv += ',';
                    AppendShortest(csv, assay.at(p, w));
                    if (!annotation->empty())
                        AppendAnnotation(csv, *annotation, p, w);
                    csv += '\n';
                }
            }
        },
        [&](const std::string* texts) { sink(texts[0]); });
    return true;
}

bool ExportSingleMatrix(const std::string& path, std::string& csv, std::string& error)
{
    SingleMatrix<double> matrix;
    if (!ReadSingleMatrixFile(path, matrix, error)) {
        // The reader can fail without a message; that case is reported as a file that cannot be
        // opened, and any message it did give is kept.
        if (error.empty())
            error = Format("The file %s cannot be opened for reading: %s.", path, UnreadableCause(path));
        return false;
    }
    // A background evaluated with a layout keeps the roles of its positions.
    const std::optional<WellRoles> roles = LayoutOfAssay(path, 1, matrix.rows(), matrix.columns(), error);
    if (!roles)
        return false;
    csv = kHeader;
    // One line per well position, in Orvelle's well order (down the columns).
    for (int c = 1; c <= matrix.columns(); ++c)
        for (int r = 1; r <= matrix.rows(); ++r) {
            // Leaves plate and barcode empty, since a value here belongs to a well position and
            // not to a plate. The line keeps the columns of the assay table: ",,A01,1,1,,0.5".
            csv += ",,";
            AppendWell(csv, r, c);
            csv += ',';
            if (!roles->empty())
                csv += RoleName(roles->at(1, WellNumber(r, c, matrix.rows())));
            csv += ',';
            AppendShortest(csv, matrix.at(r, c));
            csv += '\n';
        }
    return true;
}

bool ExportClasses(const std::string& path, std::string& csv, std::string& error)
{
    std::optional<std::string> text = ReadTextFile(path, error);
    if (!text)
        return false;
    const std::string name = FileNameOf(path);
    const std::vector<TextLine> lines = SplitLines(*text);
    if (lines.empty()) {
        error = Format("The classification table %s is empty.", name);
        return false;
    }
    // The header "2-Gr\t3-Gr\t...", then one line of labels per plate.
    std::vector<int> groups;
    for (const std::string& cell : SplitCells(lines[0].text, '\t')) {
        // Skips empty cells, such as the one after a tab at the end of the line.
        if (cell.empty())
            continue;
        int k = 0;
        // At least four characters are needed for a digit and "-Gr". The length is tested first,
        // as the substr calls subtract 3 from it. "3-Gr" gives k = 3.
        if (cell.size() < 4 || cell.substr(cell.size() - 3) != "-Gr"
            || !ParseCount(std::string_view(cell).substr(0, cell.size() - 3), k)) {
            error = Format("%s, line %d: \"%s\" is no number of groups (such as 3-Gr).", name,
                           static_cast<long long>(lines[0].number), std::string_view(cell).substr(0, 40));
            return false;
        }
        groups.push_back(k);
    }
    csv = "plate,barcode,groups,group\n";
    const std::vector<PlateInfo> plates;  // a classification table has no plate list
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<int> labels;
        for (const std::string& cell : SplitCells(lines[i].text, '\t')) {
            if (cell.empty())
                continue;
            int label = 0;
            if (!ParseCount(cell, label)) {
                error = Format("%s, line %d: \"%s\" is no group number.", name,
                               static_cast<long long>(lines[i].number), std::string_view(cell).substr(0, 40));
                return false;
            }
            labels.push_back(label);
        }
        // The counts must agree because the loop below pairs label k with grouping k.
        if (labels.size() != groups.size()) {
            error = Format("%s, line %d: %d group numbers for %d columns.", name,
                           static_cast<long long>(lines[i].number), static_cast<long long>(labels.size()),
                           static_cast<long long>(groups.size()));
            return false;
        }
        // Writes one line per plate and grouping. With the header "2-Gr", "3-Gr" and the labels 1
        // and 2 for the first plate, the lines are "1,,2,1" and "1,,3,2".
        for (size_t k = 0; k < groups.size(); ++k) {
            AppendPlate(csv, plates, static_cast<int>(i));
            csv += ',';
            AppendInt(csv, groups[k]);
            csv += ',';
            AppendInt(csv, labels[k]);
            csv += '\n';
        }
    }
    return true;
}

}  // namespace

bool WriteText(const std::string& output, const std::string& text, std::string& error)
{
    if (output == kStandardOutputName) {
        // Cleared so that an error left by an earlier call is not given as the cause; if errno is
        // still 0 after a failure, the message names no cause.
        errno = 0;
        // stdout is buffered, so a full disk or a closed pipe may show only at the flush; the
        // table counts as written when both calls succeed.
        if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
            return true;
        const int code = errno;
        error = Format("Standard output cannot take the table%s%s.", code != 0 ? ": " : "",
                       code != 0 ? std::strerror(code) : "");
        return false;
    }
    switch (WriteWholeResult(output, text, error)) {
    case WholeResult::Written:
        return true;
    // Only a result that could not be started gets its message here; for one not completed, error
    // stays as WriteWholeResult left it.
    case WholeResult::NotStarted:
        error = Format("The file %s cannot be written: %s.", output, UnwritableCause(output));
        return false;
    case WholeResult::NotCompleted:
        break;
    }
    return false;
}

namespace {

bool ExportTo(const std::string& path, const TableSink& sink, std::string& error)
{
    std::string csv;
    switch (KindOf(path)) {
    case FileKind::SingleMatrix:
        // These two kinds are built whole and passed on only after success, so a bad line late in
        // the file does not let a partial table out.
        if (!ExportSingleMatrix(path, csv, error))
            return false;
        sink(csv);
        return true;
    case FileKind::Classes:
        if (!ExportClasses(path, csv, error))
            return false;
        sink(csv);
        return true;
    case FileKind::Assay:
        break;
    }
    // An assay goes straight to the sink in pieces, because its table has a line for every well of
    // every plate.
    return ExportAssay(path, sink, error);
}

}  // namespace

bool ExportTable(const std::string& path, std::string& csv, std::string& error)
{
    // The sink only appends, so text left from an earlier call would end up in front of the table.
    csv.clear();
    return ExportTo(
        path, [&csv](std::string_view text) { csv += text; }, error);
}

namespace {

// Writes the text that `produce` hands to its sink into `output`, or to
// standard output, as it is produced. A result is started only at the first
// text, so that a failure of `produce` (an unreadable input) is the one
// reported and leaves no file; a failed write is told once the text ends.
bool StreamText(const std::string& output, const std::function<bool(const TableSink&)>& produce,
                std::string& error)
{
    if (output == kStandardOutputName) {
        bool written = true;
        int code = 0;
        const bool produced = produce([&](std::string_view text) {
            errno = 0;
            // After the first failed write the later pieces are dropped, while produce runs on to
            // its end. The cause is saved at once, before another call can change errno.
            if (written && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
                written = false;
                code = errno;
            }
        });
        // A failure of produce is returned before any write failure is looked at, with the message
        // that produce has set.
        if (!produced)
            return false;
        // The flush gets a fresh errno, but the code saved from an earlier failed write is kept:
        // it is replaced only when written still holds and the flush itself failed.
        errno = 0;
        if (written && std::fflush(stdout) == 0)
            return true;
        if (written)
            code = errno;
        error = Format("Standard output cannot take the table%s%s.", code != 0 ? ": " : "",
                       code != 0 ? std::strerror(code) : "");
        return false;
    }
    ResultFile file;
    bool opened = false;
    bool unwritable = false;
    const bool produced = produce([&](std::string_view text) {
        // The first piece opens the file. If that fails, unwritable keeps later pieces from trying
        // again, and they are dropped.
        if (!opened && !unwritable) {
            opened = file.Open(output);
            unwritable = !opened;
        }
        if (opened)
            file.File().Write(text);
    });
    if (!produced)
        return false;
    if (!opened) {
        error = Format("The file %s cannot be written: %s.", output, UnwritableCause(output));
        return false;
    }
    // Writing the pieces gives no result of its own here; the outcome of the whole file is the one
    // Commit returns.
    return file.Commit(error);
}

}  // namespace

bool ExportFile(const std::string& path, const std::string& output, std::string& error)
{
    // Refuses an output that names the input itself, before anything is opened. Standard output is
    // no file and skips the test.
    const std::optional<std::string> input =
        output == kStandardOutputName ? std::nullopt : InputNamedBy(output, {path});
    if (input) {
        error = OverwritingInputMessage(output, *input);
        return false;
    }
    return StreamText(
        output, [&](const TableSink& sink) { return ExportTo(path, sink, error); }, error);
}

std::string ExportNameOf(const std::string& path)
{
    // Keeps the old ending and adds to it: x.apr becomes x.apr.csv and x.hit becomes x.hit.csv, so
    // the exports of one assay's results do not share a name. The folder is dropped.
    return FileNameOf(path) + ".csv";
}

namespace {

// Writes a hit list, a line per hit: its header, then `line` appends each
// hit's line. The plate list and the annotation are read beside the assay.
bool WriteHits(
    const std::string& output, const std::string& assayPath, int P, int R, int C,
    const std::vector<HitEntry>& hits, const std::function<std::string(const Annotation&)>& header,
    const std::function<void(std::string&, size_t, const std::vector<PlateInfo>&, const Annotation&)>& line,
    std::string& error)
{
    // The output must not name the assay the hits came from, as plate list and annotation are
    // still to be looked up by its path.
    const std::optional<std::string> input =
        output == kStandardOutputName ? std::nullopt : InputNamedBy(output, {assayPath});
    if (input) {
        error = OverwritingInputMessage(output, *input);
        return false;
    }
    // Read before streaming begins, so a faulty annotation ends the call with its own message and
    // no file is started.
    const std::optional<Annotation> annotation = AnnotationOfAssay(assayPath, P, R, C, error);
    if (!annotation)
        return false;
    const std::vector<PlateInfo> plates = ReadPlateInfo(assayPath);
    // A screen's list may hold millions of hits: formatted on the thread
    // pool and written in order as it is formatted.
    return StreamText(
        output,
        [&](const TableSink& sink) {
            // The header goes to the sink even for an empty hit list, so the result is then a
            // table with a header and no lines.
            sink(header(*annotation));
            FormatInOrder(
                hits.size(), 1, 1,
                [&](size_t begin, size_t end, std::string* texts) {
                    // Runs on several threads at once, each with its own range and text. The
                    // callback line must therefore append only to the string it is given and just
                    // read what it shares with other calls.
                    for (size_t i = begin; i < end; ++i)
                        line(texts[0], i, plates, *annotation);
                },
                [&](const std::string* texts) { sink(texts[0]); });
            // All that could fail was read above; a failed write is left to StreamText to report.
            return true;
        },
        error);
}

// Writes the last three cells, value, z and side, for both kinds of list. The side comes from the
// flag low and not from the sign of z.
void AppendScore(std::string& csv, const HitEntry& hit)
{
    AppendShortest(csv, hit.value);
    csv += ',';
    AppendShortest(csv, hit.z);
    csv += hit.low ? ",low" : ",high";
}

}  // namespace

bool WriteHitList(const std::string& output, const std::string& assayPath, int P, int R, int C,
                  const std::vector<HitEntry>& hits, std::string& error)
{
    return WriteHits(
        output, assayPath, P, R, C, hits,
        [](const Annotation& annotation) {
            // The annotation's columns come last here, and the line callback below must append its
            // cells in this same order.
            return "plate,barcode,well,value,z,side" + AnnotationHeader(annotation) + '\n';
        },
        [&](std::string& csv, size_t i, const std::vector<PlateInfo>& plates, const Annotation& annotation) {
            const HitEntry& hit = hits[i];
            AppendPlate(csv, plates, hit.plate);
            csv += ',';
            csv += WellNameOfNumber(hit.well, R);
            csv += ',';
            AppendScore(csv, hit);
            // Without an annotation there are no columns to fill, so the lookup for each hit is
            // spared.
            if (!annotation.empty())
                AppendAnnotation(csv, annotation, hit.plate, hit.well);
            csv += '\n';
        },
        error);
}

std::vector<HitEntry> RankedHits(std::vector<HitEntry> hits)
{
    // Sorts by the size of z whatever its sign: 2, -3 and 2.5 become -3, 2.5 and 2. The sort is
    // stable, so hits of equal size, such as 2 and -2, keep the order they came in.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const HitEntry& a, const HitEntry& b) { return std::fabs(a.z) > std::fabs(b.z); });
    return hits;
}

bool WriteRankedHitList(const std::string& output, const std::string& assayPath, int P, int R, int C,
                        const std::vector<HitEntry>& hits, const HitReplicates& replicates,
                        std::string& error)
{
    // A sorted copy; the caller's list keeps its order. The callbacks below refer to this copy,
    // which lives until WriteHits has returned.
    const std::vector<HitEntry> ranked = RankedHits(hits);
    return WriteHits(
        output, assayPath, P, R, C, ranked,
        [&](const Annotation& annotation) {
            // Annotation and replicate columns stand between the well and the value, unlike in the
            // plain hit list; the line callback follows the same order.
            std::string header = "rank,plate,barcode,well" + AnnotationHeader(annotation);
            for (const std::string& name : replicates.names) {
                header += ',';
                AppendTextCell(header, name);
            }
            return header + ",value,z,side\n";
        },
        [&](std::string& csv, size_t i, const std::vector<PlateInfo>& plates, const Annotation& annotation) {
            const HitEntry& hit = ranked[i];
            // The rank is the place in the sorted list, counted from 1, so hits of equal size
            // still get different ranks.
            AppendInt(csv, static_cast<long long>(i) + 1);
            csv += ',';
            AppendPlate(csv, plates, hit.plate);
            csv += ',';
            csv += WellNameOfNumber(hit.well, R);
            if (!annotation.empty())
                AppendAnnotation(csv, annotation, hit.plate, hit.well);
            // Goes by the list of names, as the header does, so each replicate value stands under
            // its own name.
            for (size_t k = 0; k < replicates.names.size(); ++k) {
                csv += ',';
                AppendShortest(csv, replicates.value(hit.plate, hit.well, k));
            }
            csv += ',';
            AppendScore(csv, hit);
            csv += '\n';
        },
        error);
}

}  // namespace orvelle
