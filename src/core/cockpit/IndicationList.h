#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The value lines of one element, joined by single line feeds exactly as received.
struct IndicationValue {
    static constexpr std::int32_t kTextKind = 6;
    std::int32_t kind = kTextKind;
    std::uint16_t lineCount = 0;
    // Bit i set: value line i+1 ended with a line feed rather than a NUL byte (lines 1 to 16 only).
    std::uint16_t lineEndFlags = 0;
    std::string text;

    std::uint32_t length() const { return static_cast<std::uint32_t>(text.size()); }
};

// One named element of a display; nesting is only recorded as depthDelta, applied after the element.
struct IndicationElement {
    std::string name;
    std::optional<IndicationValue> value;
    std::int32_t depthDelta = 0;

    bool HasValue() const { return value.has_value(); }
    // Empty when the element has no value.
    std::string_view ValueText() const { return value ? std::string_view(value->text) : std::string_view(); }
};

// The elements of one indication text in text order. Owns every element; dropping the list
// releases the whole chain at once.
class IndicationList {
public:
    using const_iterator = std::vector<IndicationElement>::const_iterator;

    bool empty() const { return elements_.empty(); }
    std::size_t size() const { return elements_.size(); }
    const IndicationElement& operator[](std::size_t i) const { return elements_[i]; }
    const IndicationElement& front() const { return elements_.front(); }
    // Element i, or nullptr past the end.
    const IndicationElement* Find(std::size_t i) const {
        return i < elements_.size() ? &elements_[i] : nullptr;
    }
    const_iterator begin() const { return elements_.begin(); }
    const_iterator end() const { return elements_.end(); }

    // Building (used by the parser and by tests that compose lists).
    IndicationElement& Append(std::string name) {
        elements_.push_back(IndicationElement{std::move(name), std::nullopt, 0});
        return elements_.back();
    }
    IndicationElement& back() { return elements_.back(); }
    void reserve(std::size_t n) { elements_.reserve(n); }

private:
    std::vector<IndicationElement> elements_;
};

} // namespace vantrel
