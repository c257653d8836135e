/*
 * Reads and writes the binary layout file: a signature, a frame-positions block, an export-options
 * block, an item count and fixed-size item records, all little-endian. Reader walks a byte view
 * with a position and Writer appends to a string. ParseLayout and SerializeLayout use them field
 * by field in the same order, so a change to one order must be made in the other as well. Parsing
 * replaces a block whose size field is wrong with defaults and stops at the first implausible
 * item, while serialising always writes the expected size constants. Item names are fixed UTF-16
 * fields, converted to and from UTF-8 strings.
 */
#include "core/layout/LayoutFile.h"

#include "core/base/Text.h"
#include "core/files/FileReplace.h"

#include <bit>
#include <cstring>

namespace vantrel {

namespace {

// Sequential little-endian reader over a byte view. The reads themselves assume the caller has
// checked Has for every byte they consume.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    // Compares what remains with n rather than adding n to pos_, so a huge n cannot wrap around
    // and pass the test.
    bool Has(size_t n) const { return bytes_.size() - pos_ >= n; }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    // Reinterprets the 32 bits as a float without any numeric conversion, which is the counterpart
    // of Writer::F32.
    float F32() { return std::bit_cast<float>(U32()); }
    // The field order left, top, right, bottom must match Writer::Rect.
    RectF Rect() {
        RectF r;
        r.left = F32();
        r.top = F32();
        r.right = F32();
        r.bottom = F32();
        return r;
    }
    uint16_t U16() {
        const auto v = static_cast<uint16_t>(static_cast<uint8_t>(bytes_[pos_]) |
                                             (static_cast<uint8_t>(bytes_[pos_ + 1]) << 8));
        pos_ += 2;
        return v;
    }
    void Skip(size_t n) { pos_ += n; }
    std::string_view Take(size_t n) {
        auto v = bytes_.substr(pos_, n);
        pos_ += n;
        return v;
    }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

// Appends in exactly the byte order Reader reads, so a value written and read back comes back
// unchanged.
class Writer {
public:
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void Rect(const RectF& r) {
        F32(r.left);
        F32(r.top);
        F32(r.right);
        F32(r.bottom);
    }
    void U16(uint16_t v) {
        out_.push_back(static_cast<char>(v & 0xFF));
        out_.push_back(static_cast<char>(v >> 8));
    }
    void Bytes(std::string_view b) { out_.append(b); }
    // Moves the buffer out, so the Writer is used for one serialisation only.
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};


// UTF-16 name field up to its terminator; unpaired surrogates become U+FFFD.
std::string DecodeName(Reader& r) {
    // The whole fixed field is always consumed, even the units after the terminator, so the next
    // read starts at the item's rectangle.
    uint16_t units[CustomExportItem::kNameUnits];
    for (auto& u : units)
        u = r.U16();
    std::string out;
    // Stops at the first zero unit, or at the end of the field when it holds no zero.
    for (size_t i = 0; i < CustomExportItem::kNameUnits && units[i] != 0; ++i) {
        uint32_t cp = units[i];
        // A high surrogate followed by a low one forms a pair: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600, and ++i skips the low half.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < CustomExportItem::kNameUnits && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// Decodes UTF-8 and encodes it as UTF-16. A malformed byte becomes one U+FFFD and decoding resumes
// at the next byte.
std::u16string ToUtf16(const std::string& s) {
    std::u16string out;
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<uint8_t>(s[i]);
        // A continuation byte or an unknown lead byte keeps U+FFFD with a length of 1.
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            // A sequence cut off by the end of the string turns only its lead byte into U+FFFD,
            // and the remaining bytes are then read one at a time.
            if (i + len > s.size()) {
                len = 1;
            } else {
                // Keeps the payload bits of the lead byte: 0x1F for 2 bytes, 0x0F for 3, 0x07 for
                // 4. For example, C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
                cp = c & (0x3F >> (len - 1));
                for (size_t k = 1; k < len; ++k) {
                    const auto cc = static_cast<uint8_t>(s[i + k]);
                    // On a byte that is not a continuation, only the lead byte becomes U+FFFD, and
                    // the offending byte is decoded afresh on the next pass.
                    if ((cc & 0xC0) != 0x80) {
                        cp = 0xFFFD;
                        len = 1;
                        break;
                    }
                    cp = (cp << 6) | (cc & 0x3F);
                }
            }
        }
        i += len;
        // 0x1F600 minus 0x10000 is 0xF600, which gives D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// An item whose rectangle could not be a real screen region ends the list. Written so that
// NaN sizes fail too: a NaN would otherwise reach the generated scripts as "nan".
bool PlausibleSize(double extent) {
    // A zero or negative extent fails as well, as does anything over 100000.
    return extent > 0.0 && extent <= 100000.0;
}

} // namespace

Layout DefaultLayout() {
    return Layout{};
}

void UpdateDefaultViewportFlags(Layout& layout) {
    layout.defaults = DefaultViewportFlags{};
    // Disabled items never clear a flag. The match ignores ASCII case, so "left_mfcd" counts as
    // LEFT_MFCD.
    for (const auto& item : layout.items) {
        if (!item.enabled) continue;
        if (EqualsIgnoringAsciiCase(item.name, "LEFT_MFCD")) layout.defaults.leftMfcd = 0;
        if (EqualsIgnoringAsciiCase(item.name, "RIGHT_MFCD")) layout.defaults.rightMfcd = 0;
        if (EqualsIgnoringAsciiCase(item.name, "CENTER_MFCD")) layout.defaults.centerMfcd = 0;
    }
}

Layout ParseLayout(std::string_view bytes) {
    Layout layout = DefaultLayout();
    Reader r(bytes);
    // A short or different signature returns the default layout untouched.
    if (!r.Has(kLayoutSignature.size()) || r.Take(kLayoutSignature.size()) != kLayoutSignature) return layout;

    // A block is read only when its full size remains, otherwise the default block stays. The
    // rectangles are read in any case, so the position always moves past the block.
    if (r.Has(FramePositions::kSize)) {
        FramePositions f;
        f.size = r.I32();
        f.canvasResolution = r.Rect();
        f.canvasViewport = r.Rect();
        f.canvasMfcd = r.Rect();
        f.screenResolution = r.Rect();
        f.screenViewport = r.Rect();
        f.screenMfcd = r.Rect();
        // Size 0 marks the block as unusable, and LayoutCanvas::LoadFromLayout then takes nothing
        // from it.
        if (f.size != FramePositions::kSize) {
            f = FramePositions{};
            f.size = 0;
        }
        layout.frames = f;
    }
    if (r.Has(ExportOptions::kSize)) {
        ExportOptions o;
        o.size = r.I32();
        o.customKneeboard = r.I32();
        o.canvasKneeboard = r.Rect();
        o.screenKneeboard = r.Rect();
        o.useMfcd1 = r.I32();
        o.useMfcd2 = r.I32();
        o.initialised = r.I32();
        const auto reserved = r.Take(ExportOptions::kReservedBytes);
        // The reserved bytes are kept verbatim so that SerializeLayout writes them back unchanged.
        std::memcpy(o.reserved.data(), reserved.data(), reserved.size());
        if (o.size != ExportOptions::kSize) {
            o = ExportOptions{};
            o.size = 0;
            // A discarded block has all three flags at zero, so the next check switches both MFCDs
            // on.
            o.useMfcd1 = o.useMfcd2 = o.initialised = 0;
        }
        // Both MFCDs are switched on only while the block is not initialised. Once this layout is
        // saved, the flag is 1 and the user's choices stay.
        if (o.initialised == 0) {
            o.initialised = 1;
            o.useMfcd1 = 1;
            o.useMfcd2 = 1;
        }
        layout.options = o;
    }
    if (!r.Has(4)) return layout;
    // The count is only an upper bound: reading stops at the end of the data, so a huge
    // count costs nothing.
    uint32_t count = r.U32();
    // Each record is an enabled flag, the name field and a rectangle.
    while (count-- > 0 && r.Has(CustomExportItem::kRecordSize)) {
        CustomExportItem item;
        item.enabled = r.I32();
        item.name = DecodeName(r);
        item.rect = r.Rect();
        // The first implausible rectangle ends the list: the items before it are kept, and this
        // item and all later ones are dropped.
        if (!PlausibleSize(item.rect.Width()) || !PlausibleSize(item.rect.Height())) break;
        layout.items.push_back(std::move(item));
    }
    // The flags are derived from the items rather than read, so they always match the list.
    UpdateDefaultViewportFlags(layout);
    return layout;
}

std::string SerializeLayout(const Layout& layout) {
    Writer w;
    w.Bytes(kLayoutSignature);
    const auto& f = layout.frames;
    // The size fields are always written as the constants, so a block that was parsed with size 0
    // reads back as valid.
    w.I32(FramePositions::kSize);
    // The same six rectangles, in the order ParseLayout reads them.
    for (const RectF* rect : {&f.canvasResolution, &f.canvasViewport, &f.canvasMfcd, &f.screenResolution,
                              &f.screenViewport, &f.screenMfcd})
        w.Rect(*rect);
    const auto& o = layout.options;
    w.I32(ExportOptions::kSize);
    w.I32(o.customKneeboard);
    w.Rect(o.canvasKneeboard);
    w.Rect(o.screenKneeboard);
    w.I32(o.useMfcd1);
    w.I32(o.useMfcd2);
    w.I32(o.initialised);
    w.Bytes(std::string_view(reinterpret_cast<const char*>(o.reserved.data()), o.reserved.size()));
    w.U32(static_cast<uint32_t>(layout.items.size()));
    for (const auto& item : layout.items) {
        w.I32(item.enabled);
        std::u16string name = ToUtf16(item.name);
        // The name is cut to leave room for at least one zero unit, then padded with zeros to the
        // whole field. A cut that splits a surrogate pair reads back as U+FFFD.
        if (name.size() > CustomExportItem::kNameUnits - 1) name.resize(CustomExportItem::kNameUnits - 1);
        name.resize(CustomExportItem::kNameUnits, u'\0');
        for (char16_t unit : name)
            w.U16(static_cast<uint16_t>(unit));
        w.Rect(item.rect);
    }
    return w.Take();
}

Layout LoadLayoutFile(const std::filesystem::path& path) {
    const auto bytes = ReadFileIfPresent(path);
    // A missing or unreadable file gives the default layout without any parsing.
    if (!bytes) return DefaultLayout();
    return ParseLayout(*bytes);
}

bool SaveLayoutFile(const std::filesystem::path& path, const Layout& layout) {
    return WriteFileAtomically(path, SerializeLayout(layout));
}

} // namespace vantrel
