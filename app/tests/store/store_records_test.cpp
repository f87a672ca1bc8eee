/*
 * Checks two rules of small value types: how a contact candidate builds its subtitle, and that
 * records compare by their fields, with equal candidates hashing alike.
 */
#include "platform/apple_contact_candidate.h"
#include "store/incoming_shared_file.h"
#include "store/toast_banner_state.h"

#include <gtest/gtest.h>

using namespace quillet::app;

TEST(StoreRecords, CandidateSubtitle) {
    struct Case {
        const char* name;
        AppleContactCandidate candidate;
        QString expected;
    };
    // The phone wins over the raw number and is formatted, so 6281234567890 shows as +62
    // 812-3456-7890; with no phone the raw text is shown as it stands. The separator appears just
    // when both parts exist.
    const Case cases[] = {
        {"org and Indonesian number", {.phone = "6281234567890", .rawPhone = "0812 3456 7890", .org = "Ostrel"},
         "Ostrel · +62 812-3456-7890"},
        {"neither", {}, ""},
        {"only a raw number", {.rawPhone = "ext. 12"}, "ext. 12"},
        {"only org", {.org = "Ostrel"}, "Ostrel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.candidate.displaySubtitle(), c.expected);
    }
}

TEST(StoreRecords, EqualityIsFieldWise) {
    EXPECT_EQ((ToastBannerState{.message = "Copied"}), (ToastBannerState{.message = "Copied"}));
    EXPECT_NE((ToastBannerState{.message = "Done: A", .undoItemId = "1"}), (ToastBannerState{.message = "Done: A"}));
    EXPECT_NE((ToastBannerState{.message = "A", .undoPreviousStatus = quillet::ItemStatus::todo}),
              (ToastBannerState{.message = "A"}));
    const IncomingSharedFile first{.id = "a", .fileName = "x.pdf", .data = "1", .mimeType = "application/pdf"};
    IncomingSharedFile second = first;
    second.id = "b";
    EXPECT_NE(first, second); // the same file handed over twice
    const AppleContactCandidate ana{.id = "1", .name = "Ana"};
    // Equal candidates built separately must hash alike, or a hash container would miss the match.
    EXPECT_EQ(qHash(ana), qHash(AppleContactCandidate{.id = "1", .name = "Ana"}));
}
