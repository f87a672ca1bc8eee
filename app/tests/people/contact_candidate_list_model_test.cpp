// Import candidates as list rows: taken from a contacts hand-over as QML hands it over, cleared by
// null, with the row roles a sheet's delegate reads.
#include "people/contact_candidate_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillet::app;

TEST(ContactCandidateListModel, RowsFollowTheHandOver) {
    ContactCandidateListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy counts(&model, &ContactCandidateListModel::countChanged);

    IncomingContactsImport handOver{.id = "h1", .sourceTitle = "kontak.vcf", .candidates = {}};
    handOver.candidates << AppleContactCandidate{.id = "1", .name = "Budi Santoso", .phone = "6281234567890",
                                                 .rawPhone = "0812-3456-7890", .org = "Toko Maju"}
                        << AppleContactCandidate{.id = "2", .name = "Sari Dewi"};
    model.setContactsImport(QVariant::fromValue(handOver));
    ASSERT_EQ(model.count(), 2);
    const QHash<int, QByteArray> roles = model.roleNames();
    const auto value = [&](int row, const QByteArray& role) {
        return model.data(model.index(row), roles.key(role)).toString();
    };
    EXPECT_EQ(value(0, "name"), "Budi Santoso");
    EXPECT_EQ(value(0, "phone"), "6281234567890");
    EXPECT_EQ(value(0, "displaySubtitle"), handOver.candidates[0].displaySubtitle());
    EXPECT_EQ(value(1, "name"), "Sari Dewi");
    EXPECT_EQ(model.get(1).value<AppleContactCandidate>().id, "2");
    EXPECT_FALSE(model.get(2).isValid());

    // The same hand-over again changes nothing; null empties the rows.
    model.setContactsImport(QVariant::fromValue(handOver));
    EXPECT_EQ(counts.count(), 1);
    model.setContactsImport(QVariant());
    EXPECT_EQ(model.count(), 0);
    EXPECT_FALSE(model.contactsImport().isValid());
    EXPECT_EQ(counts.count(), 2);
}
