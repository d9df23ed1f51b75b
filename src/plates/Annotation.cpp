// What the wells of a screen hold: gene or compound identifiers and names.
#include "plates/Annotation.h"

#include <sys/stat.h>
#include <algorithm>
#include <unordered_map>

#include "core/TextFormat.h"
#include "io/FileCause.h"
#include "io/OutputGuard.h"
#include "io/TableText.h"
#include "io/TextFiles.h"
#include "io/WellNames.h"

namespace orvelle {

// Keeps the texts of annotated wells in a hash map, under a key packed from plate and well, and
// moves them between that form and separated text files. Plates and wells count from 1, and the
// plate in a key is its position in the assay, not the number a file gives it: reading turns
// numbers into positions, writing turns them back. Columns must be set before rows, since setting
// them drops the rows. Every row is kept as long as the column list, so that a text and its column
// name share one index.
const std::vector<std::string>* Annotation::Find(int p, int w) const
{
    const auto found = rows_.find(Key(p, w));
    return found == rows_.end() ? nullptr : &found->second;
}

std::string Annotation::Describe(int p, int w) const
{
    std::string text;
    if (const std::vector<std::string>* texts = Find(p, w))
        for (size_t i = 0; i < texts->size() && i < columns_.size(); ++i) {
            // A column without text is left out together with its name, so the comma below depends
            // on what was written before, not on i: with only the second of two columns filled,
            // the result starts with that column's name.
            if ((*texts)[i].empty())
                continue;
            if (!text.empty())
                text += ", ";
            text += columns_[i] + ' ' + (*texts)[i];
        }
    return text;
}

void Annotation::SetColumns(std::vector<std::string> columns)
{
    columns_ = std::move(columns);
    // The rows line up with the columns by index alone, so rows made for the old columns would
    // show their texts under the wrong names.
    rows_.clear();
}

void Annotation::Set(int p, int w, std::vector<std::string> texts)
{
    // Pads a short row with empty texts and cuts a long one. Code that indexes a row by column
    // number relies on this.
    texts.resize(columns_.size());
    rows_[Key(p, w)] = std::move(texts);
}

void Annotation::AddColumn(std::string name)
{
    columns_.push_back(std::move(name));
    // Widens the rows already stored, to keep them as long as the column list; the new last text
    // is empty.
    for (auto& [key, texts] : rows_)
        texts.resize(columns_.size());
}

std::vector<std::pair<int, int>> Annotation::Keys() const
{
    std::vector<std::pair<int, int>> keys;
    keys.reserve(rows_.size());
    // Undoes the packing of Key: the upper 32 bits are the plate, the lower 32 the well. Plate 2,
    // well 3 is stored as (2 << 32) | 3 and comes back as the pair (2, 3).
    for (const auto& [key, texts] : rows_)
        keys.emplace_back(static_cast<int>(key >> 32), static_cast<int>(key & 0xffffffffu));
    // The hash map yields its rows in no set order. Sorting the pairs puts plates first and wells
    // within them, which gives the written file its order.
    std::sort(keys.begin(), keys.end());
    return keys;
}

namespace {

std::string At(std::string_view fileName, size_t line, int column)
{
    // Column indexes count from 0 in the code and from 1 in messages: index 2 is reported as
    // column 3.
    return FileLine(fileName, line) + Format(", column %d", column + 1);
}

// A cell of the kept table. Its texts hold no tab or line end; one that
// begins with a quote or a blank, or ends in one, is quoted so that it
// reads back as it is.
void AppendTsvCell(std::string& line, std::string_view text)
{
    // The test for empty text comes first because front() and back() need at least one character.
    // A quote inside the text, as in a"b, does not call for quoting; only a leading one does.
    if (text.empty() || (text.front() != '"' && text.front() != ' ' && text.back() != ' ')) {
        line += text;
        return;
    }
    line += '"';
    for (char c : text) {
        // Within a quoted cell a quote is doubled, so the text "x with its one leading quote is
        // written as """x".
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

}  // namespace

bool ReadAnnotation(TextLines& lines, std::string_view fileName, const std::vector<int>& numbers, int R,
                    int C, Annotation& annotation, std::string& error)
{
    TextLine header;
    if (!lines.Next(header)) {
        // Next gives false both at the end of the text and on a read failure; an empty Error()
        // means that there was simply no header line.
        error = lines.Error().empty() ? Format(
                    "The annotation %s is empty: it needs a header row naming the columns plate and "
                    "well, and a line per well.",
                    fileName)
                                      : lines.Error();
        return false;
    }
    // The separator is settled by the header alone and then used for every line below it.
    const char separator = DetectSeparator(header.text);
    LineCells names;
    if (!SplitLine(names, header, separator, fileName, error))
        return false;
    const int plateColumn = FindColumn(names, "", {"plate"});
    const int wellColumn = FindColumn(names, "", {"well"});
    if (plateColumn < 0 || wellColumn < 0) {
        error =
            Format("%s: the header must name the columns plate and well.", FileLine(fileName, header.number));
        return false;
    }
    // The further columns, kept under their own names; two of one name
    // (in any case) would be two texts a reader cannot tell apart.
    std::vector<int> kept;
    // Runs parallel to kept: columns[i] is the name of the file's column kept[i]. The names are
    // copied, as the annotation outlives the header line.
    std::vector<std::string> columns;
    for (size_t i = 0; i < names.size(); ++i) {
        const int index = static_cast<int>(i);
        if (index == plateColumn || index == wellColumn)
            continue;
        const std::string_view name = names[i];
        if (name.empty() || HoldsControlCharacter(name)) {
            error = Format("%s: the column has %s.", At(fileName, header.number, index),
                           name.empty() ? "no name" : "a name holding a control character");
            return false;
        }
        // Compares with every other header cell, plate and well included, so a second column
        // "Plate" is refused here too and not kept as a text column.
        for (size_t k = 0; k < names.size(); ++k)
            if (k != i && LowerCase(names[k]) == LowerCase(name)) {
                error = Format("%s: the column %s is named twice.", At(fileName, header.number, index),
                               name.substr(0, 40));
                return false;
            }
        kept.push_back(index);
        columns.emplace_back(name);
    }
    // Must come before the first Set, which fits each row to these columns. After a later failure
    // the annotation holds the rows read so far, so a caller has to discard it.
    annotation.SetColumns(std::move(columns));

    // The plates by their numbers, as the plate list numbers them.
    std::unordered_map<int, int> positionOf;
    // Maps a plate's number to its position from 1: with numbers 3 and 7, a line for plate 7 goes
    // to position 2. If a number occurs twice, emplace keeps the first position.
    for (size_t p = 0; p < numbers.size(); ++p)
        positionOf.emplace(numbers[p], static_cast<int>(p) + 1);
    std::unordered_map<std::uint64_t, size_t> firstLine;
    LineCells cells;
    TextLine line;
    while (lines.Next(line)) {
        if (!SplitLineWithin(cells, line, separator, names.size(), fileName, error))
            return false;
        int number = 0;
        if (!ParseCount(cells.At(plateColumn), number)) {
            error = Format("%s: the plate \"%s\" is not a plate number.",
                           At(fileName, line.number, plateColumn), cells.At(plateColumn).substr(0, 40));
            return false;
        }
        const auto position = positionOf.find(number);
        if (position == positionOf.end()) {
            error =
                Format("%s: the import holds no plate %d.", At(fileName, line.number, plateColumn), number);
            return false;
        }
        int row = 0, column = 0;
        std::string wellError;
        if (!ParseWellName(cells.At(wellColumn), R, C, row, column, wellError)) {
            error = Format("%s: %s", At(fileName, line.number, wellColumn), wellError);
            return false;
        }
        const int w = WellNumber(row, column, R);
        // The same packing as the annotation's own key, with the plate's position in the upper
        // half and the well in the lower.
        const std::uint64_t key = (std::uint64_t(std::uint32_t(position->second)) << 32) | std::uint32_t(w);
        // emplace leaves an existing entry alone and returns it, so on a repeated well earlier
        // still holds the line that named it first, for the message.
        const auto [earlier, fresh] = firstLine.emplace(key, line.number);
        if (!fresh) {
            error = Format("%s: plate %d, well %s is annotated on line %d already.",
                           FileLine(fileName, line.number), number, WellName(row, column),
                           static_cast<long long>(earlier->second));
            return false;
        }
        std::vector<std::string> texts;
        texts.reserve(kept.size());
        for (int index : kept) {
            const std::string_view text = cells.At(index);
            if (HoldsControlCharacter(text)) {
                error = Format("%s: the text holds a control character.", At(fileName, line.number, index));
                return false;
            }
            texts.emplace_back(text);
        }
        annotation.Set(position->second, w, std::move(texts));
    }
    // The loop ends at the end of the text or at a read failure; only an empty error means that
    // all lines were read.
    error = lines.Error();
    return error.empty();
}

void AddControlNames(Annotation& annotation, const ControlNames& names, int P, int R, int C)
{
    if (names.empty())
        return;
    // A library of its own column "control" keeps it; the layout's names
    // then take a name of their own.
    const bool taken = std::any_of(annotation.Columns().begin(), annotation.Columns().end(),
                                   [](const std::string& column) { return LowerCase(column) == "control"; });
    annotation.AddColumn(taken ? "layout control" : "control");
    const size_t column = annotation.Columns().size() - 1;
    const int wells = R * C;
    for (int p = 1; p <= P; ++p)
        for (int w = 1; w <= wells; ++w) {
            // The names lie plate after plate, each with R * C entries: with 96 wells, plate 2,
            // well 3 is entry 96 + 2 = 98.
            const std::string& name = names.at(size_t(p - 1) * size_t(wells) + size_t(w - 1));
            if (name.empty())
                continue;
            const std::vector<std::string>* known = annotation.Find(p, w);
            // Works on a copy, so the well's other texts survive when Set replaces the row. A well
            // without annotation starts from an empty row.
            std::vector<std::string> texts = known != nullptr ? *known : std::vector<std::string>();
            // Makes room for the new column before it is indexed below; a well new to the
            // annotation has no texts yet.
            texts.resize(annotation.Columns().size());
            texts[column] = name;
            annotation.Set(p, w, std::move(texts));
        }
}

bool WriteAnnotationFile(const std::string& path, const Annotation& annotation, int R,
                         const std::vector<int>& numbers, std::string& error)
{
    ResultFile output;
    if (!output.Open(path)) {
        error = Format("The annotation %s cannot be written: %s.", path, UnwritableCause(path));
        return false;
    }
    OutputFile& file = output.File();
    std::string line = "plate\twell";
    for (const std::string& column : annotation.Columns()) {
        line += '\t';
        AppendTsvCell(line, column);
    }
    line += '\n';
    file.Write(line);
    for (const auto& [p, w] : annotation.Keys()) {
        line.clear();
        // Turns the position back into the plate's number; a position beyond the list stands for
        // itself.
        AppendInt(line, size_t(p) <= numbers.size() ? numbers[size_t(p - 1)] : p);
        line += '\t';
        // The row count is needed because wells are numbered down the columns: with 8 rows, well 9
        // is A02.
        line += WellNameOfNumber(w, R);
        // Keys() lists stored rows only, so Find cannot return nullptr here.
        for (const std::string& text : *annotation.Find(p, w)) {
            line += '\t';
            AppendTsvCell(line, text);
        }
        line += '\n';
        file.Write(line);
    }
    return output.Commit(error);
}

std::optional<Annotation> AnnotationOfAssay(const std::string& assayPath, int P, int R, int C,
                                            std::string& error)
{
    const std::string path = AnnotationPathOf(assayPath);
    struct stat info {};
    // When stat fails the assay counts as having no annotation: the caller gets an empty one and
    // no error.
    if (::stat(StagedPath(path).c_str(), &info) != 0)
        return Annotation{};
    const std::string name = FileNameOf(path);
    std::optional<TextLines> lines = TextLines::OpenFile(path, name, error);
    if (!lines)
        return std::nullopt;
    std::vector<int> numbers = PlateNumbersOf(assayPath, P);
    // Without plate numbers the plates are taken to be numbered 1 to P, so number and position
    // agree.
    if (numbers.empty())
        for (int p = 1; p <= P; ++p)
            numbers.push_back(p);
    Annotation annotation;
    if (!ReadAnnotation(*lines, name, numbers, R, C, annotation, error))
        return std::nullopt;
    return annotation;
}

}  // namespace orvelle
