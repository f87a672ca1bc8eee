/*
 * Reads the header and cells of a SQLite b-tree page without copying it. parse checks the header
 * and that the cell pointer array fits, and cell relies on those checks when it follows a pointer,
 * decodes the varints and works out how much payload lies on the page. The page and its payloads
 * point into the caller's bytes, which must outlive them.
 */
#include "btree_page.h"

#include <algorithm>

#include "byte_order.h"

namespace quillet {

namespace {

using byteOrder::bigEndian16;
using byteOrder::bigEndian32;

// No value SQLite writes is longer (its default bound is a billion bytes).
constexpr std::uint64_t longestPayload = std::uint64_t(1) << 30;

} // namespace

// Each byte adds seven bits while its high bit says more follow; a ninth byte adds all eight,
// making 64. The bytes 0x81 0x00 give 1 << 7, or 128. The caller's pointer moves on even when the
// read fails.
std::optional<std::uint64_t> readVarint(const std::uint8_t*& at, const std::uint8_t* end) {
    std::uint64_t value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end) return std::nullopt;
        const std::uint8_t byte = *at++;
        if (i == 8) return value << 8 | byte;
        value = value << 7 | (byte & 0x7f);
        if (!(byte & 0x80)) return value;
    }
    return value;
}

std::optional<BTreePage> BTreePage::parse(const std::uint8_t* data, std::uint32_t pageSize,
                                          std::uint32_t usableSize, bool firstPage) {
    // The lower bound also keeps the unsigned subtractions in cell from wrapping: at 480 the least
    // local size is still 58 - 23 = 35.
    if (usableSize > pageSize || usableSize < 480) return std::nullopt;
    BTreePage page;
    page.data_ = data;
    page.usableSize_ = usableSize;
    page.headerAt_ = firstPage ? 100 : 0;
    const std::uint8_t type = data[page.headerAt_];
    if (type != 2 && type != 5 && type != 10 && type != 13) return std::nullopt;
    page.type_ = static_cast<Type>(type);
    const std::uint32_t headerSize = page.isLeaf() ? 8 : 12;
    const std::uint8_t* header = data + page.headerAt_;
    page.cellCount_ = static_cast<int>(bigEndian16(header + 3));
    std::uint32_t contentStart = bigEndian16(header + 5);
    // 65536 does not fit the two-byte field, so it is stored as zero.
    if (contentStart == 0) contentStart = 65536;
    const std::uint32_t pointersEnd = page.headerAt_ + headerSize + 2 * std::uint32_t(page.cellCount_);
    if (pointersEnd > usableSize) return std::nullopt;
    if (page.cellCount_ > 0 && (contentStart < pointersEnd || contentStart > usableSize)) return std::nullopt;
    if (!page.isLeaf()) page.rightChild_ = bigEndian32(header + 8);
    return page;
}

std::optional<BTreePage::Cell> BTreePage::cell(int index) const {
    if (index < 0 || index >= cellCount_) return std::nullopt;
    const std::uint32_t headerSize = isLeaf() ? 8 : 12;
    const std::uint32_t pointersEnd = headerAt_ + headerSize + 2 * std::uint32_t(cellCount_);
    const std::uint32_t offset = bigEndian16(data_ + headerAt_ + headerSize + 2 * std::uint32_t(index));
    // Cell offsets count from the start of the page, on page 1 too. One below pointersEnd would
    // read the header or the pointer array as a cell.
    if (offset < pointersEnd || offset >= usableSize_) return std::nullopt;
    const std::uint8_t* at = data_ + offset;
    const std::uint8_t* end = data_ + usableSize_;
    Cell cell;
    if (type_ == Type::tableInterior || type_ == Type::indexInterior) {
        if (end - at < 4) return std::nullopt;
        cell.child = bigEndian32(at);
        at += 4;
        // An interior table cell ends with its key; an interior index cell goes on to a payload.
        if (type_ == Type::tableInterior) {
            const auto key = readVarint(at, end);
            if (!key) return std::nullopt;
            cell.rowid = static_cast<std::int64_t>(*key);
            return cell;
        }
    }
    const auto size = readVarint(at, end);
    if (!size || *size > longestPayload) return std::nullopt;
    if (type_ == Type::tableLeaf) {
        const auto rowid = readVarint(at, end);
        if (!rowid) return std::nullopt;
        cell.rowid = static_cast<std::int64_t>(*rowid);
    }
    // How much of the payload the page holds, as SQLite decides it.
    const std::uint64_t usable = usableSize_;
    // With 4096 usable bytes a table leaf keeps at most 4061 and the least is 489. A payload of
    // 5000 keeps 489 + 4511 % 4092 = 908, leaving 4092 to fill one overflow page exactly. One of
    // 4100 would keep 4100, over the limit, so it keeps 489.
    const std::uint64_t most = type_ == Type::tableLeaf ? usable - 35 : (usable - 12) * 64 / 255 - 23;
    const std::uint64_t least = (usable - 12) * 32 / 255 - 23;
    std::uint64_t local = *size;
    bool overflows = false;
    if (*size > most) {
        const std::uint64_t fit = least + (*size - least) % (usable - 4);
        local = fit <= most ? fit : least;
        overflows = true;
    }
    // The four bytes of the overflow page number must fit as well, since they are read right after
    // the local part.
    const std::uint64_t room = static_cast<std::uint64_t>(end - at);
    if (local + (overflows ? 4 : 0) > room) return std::nullopt;
    cell.payload = Payload{*size, at, static_cast<std::uint32_t>(local),
                           overflows ? bigEndian32(at + local) : 0};
    if (overflows && cell.payload.overflow == 0) return std::nullopt;
    return cell;
}

} // namespace quillet
