#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillet {

// One page of a SQLite b-tree, read from its bytes as SQLite's file format lays it out, every
// offset checked against the page, so that a damaged page gives no cell rather than a wrong one.
class BTreePage {
public:
    enum class Type : std::uint8_t { indexInterior = 2, tableInterior = 5, indexLeaf = 10, tableLeaf = 13 };

    // A cell's payload: its first `localSize` bytes on the page at `local`, the rest on the chain of
    // overflow pages from `overflow` (0: none).
    struct Payload {
        std::uint64_t size = 0;
        const std::uint8_t* local = nullptr;
        std::uint32_t localSize = 0;
        std::uint32_t overflow = 0;
    };
    struct Cell {
        // A table leaf's row id or an interior table cell's key.
        std::int64_t rowid = 0;
        // An interior cell's page to the left of its key.
        std::uint32_t child = 0;
        Payload payload;
    };

    // The page at `data` (page 1's header follows the file's own), or none when it does not read as
    // a b-tree page: an unknown type, or a cell count or content area that does not fit the page.
    static std::optional<BTreePage> parse(const std::uint8_t* data, std::uint32_t pageSize,
                                          std::uint32_t usableSize, bool firstPage);

    Type type() const { return type_; }
    bool isLeaf() const { return type_ == Type::indexLeaf || type_ == Type::tableLeaf; }
    bool isTable() const { return type_ == Type::tableLeaf || type_ == Type::tableInterior; }
    int cellCount() const { return cellCount_; }
    // An interior page's rightmost child.
    std::uint32_t rightChild() const { return rightChild_; }
    // Cell `index`, or none when it does not fit the page.
    std::optional<Cell> cell(int index) const;

private:
    BTreePage() = default;

    const std::uint8_t* data_ = nullptr;
    std::uint32_t usableSize_ = 0;
    std::uint32_t headerAt_ = 0;
    Type type_ = Type::tableLeaf;
    int cellCount_ = 0;
    std::uint32_t rightChild_ = 0;
};

// SQLite's variable-length integer at `at`, no further than `end`; none when it runs past it.
std::optional<std::uint64_t> readVarint(const std::uint8_t*& at, const std::uint8_t* end);

} // namespace quillet
