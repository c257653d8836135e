/*
 * Splits the simulator's indication text into lines, classifies each by the current state, and
 * builds an IndicationList through a small state machine. The expected order is a hyphen
 * separator, then a name, then value lines or a children marker, with closing braces ending
 * nesting. Repeated names within one text are counted by NameHash, so later copies become
 * "2.name", "3.name". A line out of order makes the whole parse fail.
 */
#include "core/cockpit/IndicationParser.h"
#include "core/base/Text.h"

#include <limits>
#include <unordered_map>

namespace vantrel {
namespace {

// Start: nothing seen yet. AfterSeparator: a name must follow. AfterName and InValue: lines belong
// to the last element. AfterClose: only a separator or another brace may follow.
enum class State { Start, AfterSeparator, AfterName, InValue, AfterClose };
enum class LineKind { Separator, Closing, Name, Children, Value };

// Case-insensitive exact match on ASCII letters only; leading spaces or extra text make the line a
// value line.
bool IsChildrenLine(std::string_view line) {
    static constexpr std::string_view kChildren = "children are {";
    if (line.size() != kChildren.size()) return false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kChildren[i]) return false;
    }
    return true;
}

// The simulator separates elements with a line of hyphens (41 of them). A line of hyphens that a
// display could show is a value: the main DED page's air-to-air TACAN distance reads "-----".
constexpr std::size_t kLongestDisplayLine = 24;

// Example: a line of 41 hyphens is a separator, while "-----" is 5 long and stays a value.
bool IsSeparator(std::string_view line) {
    return line.size() > kLongestDisplayLine && line.find_first_not_of('-') == std::string_view::npos;
}

LineKind Classify(std::string_view line, State state) {
    if (IsSeparator(line)) return LineKind::Separator;
    // The first non-space byte decides; a blank line is judged by its first byte (none: not a brace).
    std::size_t first = line.find_first_not_of(' ');
    // An all-space line yields a space and an empty line a NUL byte, so neither counts as a
    // closing brace.
    char lead = first != std::string_view::npos ? line[first] : (line.empty() ? '\0' : line[0]);
    if (lead == '}') return LineKind::Closing;
    // In any other state a non-brace line is taken as a name, which the caller rejects unless a
    // separator came just before.
    if (state == State::AfterName || state == State::InValue)
        return IsChildrenLine(line) ? LineKind::Children : LineKind::Value;
    return LineKind::Name;
}

void AddValueLine(IndicationElement& element, std::string_view line, bool endedWithNewline) {
    if (!element.value) {
        // Any depth change recorded before the first value line, such as a children marker, is
        // discarded here.
        element.depthDelta = 0;
        // An empty first line leaves the element without a value, so the next line starts the
        // value afresh.
        if (line.empty()) return;
        IndicationValue& v = element.value.emplace();
        v.text.assign(line);
        v.lineCount = 1;
        v.lineEndFlags = endedWithNewline ? 1 : 0;
        return;
    }
    IndicationValue& v = *element.value;
    v.text.push_back('\n');
    v.text.append(line);
    // The count saturates instead of wrapping to 0 on absurdly long values.
    if (v.lineCount < std::numeric_limits<std::uint16_t>::max()) ++v.lineCount;
    // Example: a third line ending in a line feed sets bit 2 (value 4); lines past the 16th record
    // no flag.
    if (endedWithNewline && v.lineCount <= 16)
        v.lineEndFlags |= static_cast<std::uint16_t>(1u << (v.lineCount - 1));
}

} // namespace

std::uint64_t NameHash(std::string_view trimmedName) {
    std::uint64_t hash = 0;
    // Computes hash*33 + byte over the first (size mod 65536) bytes; "ab" gives 97*33+98 = 3299.
    // Names with the same hash share one counter.
    std::size_t n = trimmedName.size() % 65536;
    for (std::size_t i = 0; i < n; ++i)
        hash = hash * 33 + static_cast<unsigned char>(trimmedName[i]);
    return hash;
}

std::optional<IndicationList> ParseIndicationText(const char* text, std::size_t length) {
    if (text == nullptr || length == 0) return std::nullopt;

    IndicationList list;
    std::unordered_map<std::uint64_t, std::uint32_t> nameCounts;
    State state = State::Start;

    std::size_t lineStart = 0;
    // Bytes after the last NUL or line feed never end a line, so they are not parsed.
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        // Only the last line feed of a run ends a line; the earlier ones stay in its text.
        bool ends = c == '\0' || (c == '\n' && (i + 1 == length || text[i + 1] != '\n'));
        if (!ends) continue;
        std::string_view line(text + lineStart, i - lineStart);
        bool endedWithNewline = c == '\n';
        lineStart = i + 1;

        switch (Classify(line, state)) {
        case LineKind::Separator:
            // Two separators in a row fail the parse.
            if (state == State::AfterSeparator) return std::nullopt;
            state = State::AfterSeparator;
            break;
        case LineKind::Closing:
            if (state == State::Start || state == State::AfterSeparator) return std::nullopt;
            // In InValue the brace only moves the state; depth is taken off the last element only
            // right after its name or another brace.
            if (state == State::AfterName || state == State::AfterClose) list.back().depthDelta -= 1;
            state = State::AfterClose;
            break;
        case LineKind::Name: {
            if (state != State::AfterSeparator) return std::nullopt;
            std::string_view name = Trim(line);
            // Counts are local to this call: the first "X" keeps its name and the second becomes
            // "2.X".
            std::uint32_t& count = nameCounts[NameHash(name)];
            ++count;
            if (count == 1) {
                list.Append(std::string(name));
            } else {
                std::string numbered = std::to_string(count);
                numbered.push_back('.');
                numbered.append(name);
                list.Append(std::move(numbered));
            }
            state = State::AfterName;
            break;
        }
        case LineKind::Children:
            // list.back() exists here because Children is only classified in AfterName or InValue,
            // and both need a name first.
            list.back().depthDelta += 1;
            state = State::InValue;
            break;
        case LineKind::Value:
            AddValueLine(list.back(), line, endedWithNewline);
            state = State::InValue;
            break;
        }
    }
    // A text with no name line, such as a lone separator, yields nothing.
    if (list.empty()) return std::nullopt;
    return list;
}

} // namespace vantrel
