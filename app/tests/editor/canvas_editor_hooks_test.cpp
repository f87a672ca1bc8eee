// What the item editor hands on: the sheets its buttons and the body ask for, link taps, and the
// address-book contacts for the body's mention popup.
#include "editor/blank_canvas_view_model.h"
#include "editor/body/rich_canvas_text_view.h"
#include "home/home_view_model.h"
#include "support/store_fixture.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// The name doubles as the id and the phone is the same for each candidate, so two contacts differ
// here only by the name passed in.
AppleContactCandidate contact(const char* name) {
    AppleContactCandidate candidate;
    candidate.id = name;
    candidate.name = name;
    candidate.phone = "6281234";
    return candidate;
}

} // namespace

TEST(CanvasEditorLinks, BodyLinksOpenLikeTheHomeListsAndRefusedOnesAreToasted) {
    StoreFixture f;
    const Item item = f.store().repo().createItem("L", "L", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
    BlankCanvasViewModel vm(f.store(), item);
    vm.openLink("https://example.org/a");
    ASSERT_EQ(f.urlOpener->opened.size(), 1);
    EXPECT_EQ(f.urlOpener->opened.first(), QUrl("https://example.org/a"));
    // With no toast after the accepted link, the one found further down can only come from the
    // refused link.
    EXPECT_FALSE(f.store().toast());

    vm.openLink("file:///etc/passwd");
    EXPECT_EQ(f.urlOpener->opened.size(), 1);
    ASSERT_TRUE(f.store().toast());
    EXPECT_EQ(f.store().toast()->message, "Cannot open link");
    // The whole log is compared: the accepted link logged nothing, and the refused one logged its
    // scheme, "file", without the path.
    EXPECT_EQ(f.console->lines, QStringList{"[Quillet openURL error] file"});
}

TEST(CanvasEditorContacts, LoadedOnlyWithAccessAndDroppedAfterClosing) {
    // `fetches` is how often the address book is asked, `offered` how many contacts the editor
    // holds at the end. Closing early gives 1 and 0: asked, but the answer is dropped.
    struct Case {
        const char* name;
        bool authorized;
        bool closeFirst;
        int fetches;
        int offered;
    };
    for (const Case& c : {Case{"authorised", true, false, 1, 1}, Case{"not authorised", false, false, 0, 0},
                          Case{"closed before the answer", true, true, 1, 0}}) {
        StoreFixture f;
        const Item item = f.store().repo().createItem("C", "C", ItemKind::note, ItemStatus::todo, ItemPriority::normal);
        HomeViewModel home;
        home.setStore(&f.store());
        int fetches = 0;
        bool onlyWithPhone = false;
        // Holds the fetch's callback, so the test decides when the answer arrives. It stays empty
        // when nothing was fetched.
        std::function<void(QList<AppleContactCandidate>)> answer;
        home.setContactsAccess(ContactsAccess{
            .isAuthorized = [&] { return c.authorized; },
            .fetchAllContacts =
                [&](bool withPhone, std::function<void(QList<AppleContactCandidate>)> done) {
                    ++fetches;
                    onlyWithPhone = withPhone;
                    answer = std::move(done);
                },
        });
        // Declared before the view model, so it outlives it and can still be read after the reset
        // below.
        RichCanvasTextView editor;
        auto vm = std::make_unique<BlankCanvasViewModel>(f.store(), item);
        vm->attachEditor(&editor);
        vm->setHome(&home);
        EXPECT_EQ(fetches, c.fetches) << c.name;
        if (c.fetches) {
            EXPECT_TRUE(onlyWithPhone) << c.name;
        }
        // The late answer must neither reach into the destroyed view model nor fill the editor,
        // which is still alive.
        if (c.closeFirst) vm.reset();
        // Without access there is no callback, and calling an empty std::function throws.
        if (answer) answer({contact("Budi")});
        EXPECT_EQ(editor.appleContacts().size(), c.offered) << c.name;
    }
}
