#include "quillet/repository.h"

#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillet {
namespace {

using ::testing::UnorderedElementsAreArray;

TEST(QuilletRepositoryFrame, SyncTablesCoverEveryStoredColumnButTheLocalOnes) {
    auto db = std::make_shared<QuilletDatabase>(":memory:");
    QuilletRepository repo(db);

    std::set<std::string> tables(QuilletRepository::pullTableOrder().begin(),
                                 QuilletRepository::pullTableOrder().end());
    EXPECT_EQ(tables.size(), 8u);
    for (const auto& [table, columns] : QuilletRepository::syncTableColumns()) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(tables.contains(table));
        std::vector<std::string> stored;
        for (const auto& row : db->query("PRAGMA table_info(" + table + ")")) {
            const std::string name = row.stringOrEmpty("name");
            if (table == "attachments" && (name == "synced_sha256" || name == "dirty_local")) continue;
            stored.push_back(name);
        }
        EXPECT_EQ(columns, stored); // same columns, in table order
    }
    EXPECT_EQ(QuilletRepository::syncTableColumns().size(), 8u);
    EXPECT_EQ(repo.db(), db);
}

TEST(QuilletRepositoryFrame, ErrorTextAndEquality) {
    const auto a = QuilletRepositoryError::emptyTitle();
    const auto b = QuilletRepositoryError::emptyTitle();
    EXPECT_STREQ(a.what(), "Judul tidak boleh kosong.");
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<QuilletRepositoryError>()(a), std::hash<QuilletRepositoryError>()(b));
}

} // namespace
} // namespace quillet
