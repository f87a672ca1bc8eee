/*
 * Drives a composer over a store on a temporary database and follows a typed line all the way:
 * text to chips, chips and toggles to a stored item, and a refused line to a draft that a later
 * start offers again. Tests set the text, alter the outcome by dismissals, mentions or toggles,
 * submit, and read the result back from the repository. Clock and scheduler are moved by hand, so
 * dates and toast times are exact. A restart is played by making another store from the same
 * fixture. A composer refers to its store, so it must be destroyed first.
 */
#include "home/composer_model.h"
#include "store/editor_drafts.h"
#include "support/committed_items.h"
#include "support/held_write_lock.h"
#include "support/no_room.h"
#include "support/store_fixture.h"
#include "support/toast_text.h"
#include "theme/theme.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace quillet::app::testing {
namespace {

// 2025-02-02 12:00 in Jakarta.
constexpr Instant febSecondNoon = 1738472400;

// An item cut down to what the tests compare: goals and people by name, and no ids.
struct StoredItem {
    ItemKind kind;
    ItemStatus status;
    std::string title;
    std::string rawText;
    std::optional<std::string> date;
    std::optional<std::string> time;
    std::vector<std::string> goals;
    std::vector<std::string> people;
    std::optional<std::string> category;
};

// GoogleTest finds this function through the namespace of its argument and uses it to print failed
// comparisons, so it has to stay in the same namespace as StoredItem.
void PrintTo(const StoredItem& s, std::ostream* os) {
    *os << rawValueView(s.kind) << " " << rawValueView(s.status) << " '" << s.title << "' raw '" << s.rawText
        << "' " << s.date.value_or("-") << " " << s.time.value_or("-") << " goals";
    for (const auto& g : s.goals) *os << " " << g;
    *os << " people";
    for (const auto& p : s.people) *os << " " << p;
    *os << " #" << s.category.value_or("-");
}

// Goals and people are compared as lists, so their order counts too.
bool operator==(const StoredItem& a, const StoredItem& b) {
    return a.kind == b.kind && a.status == b.status && a.title == b.title && a.rawText == b.rawText &&
           a.date == b.date && a.time == b.time && a.goals == b.goals && a.people == b.people &&
           a.category == b.category;
}

// A store on a temporary database at noon of 2025-02-02 with goal Work ("kantor") and person Ana.
class ComposerModelTest : public ::testing::Test {
public:
    void SetUp() override {
        // The clock is set before the store is made, so the store starts on 2 February. Goal and
        // person are written straight to the repository; reloadAll() then brings them into the
        // store before the composer is built on it.
        fixture.setNow(febSecondNoon);
        store = fixture.makeStore();
        work = store->repo().createGoal("Work", {"kantor"}, 2, "");
        ana = store->repo().createPerson("Ana", "6281200000001", "", {}, "", "");
        store->reloadAll();
        composer = std::make_unique<ComposerModel>(*store);
    }

    // A new composer over a store without items.
    void freshComposer() {
        // storedItems() returns a list of its own, so deleting inside the loop does not disturb
        // it. Only items are deleted here; Work and Ana stay for the next case.
        for (const Item& item : storedItems()) store->repo().deleteItem(item.id);
        store->reloadAll();
        composer = std::make_unique<ComposerModel>(*store);
    }

    // Asks the repository rather than the store's loaded list, so an item is seen even when
    // nothing was reloaded after it was stored.
    std::vector<Item> storedItems() {
        return store->repo().queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", true);
    }

    StoredItem onlyStoredItem() {
        const std::vector<Item> items = storedItems();
        // ASSERT macros need a void function, so the failure is only recorded here. With no items
        // a default StoredItem is returned, which the caller can still compare without touching an
        // empty list.
        EXPECT_EQ(items.size(), 1u);
        if (items.empty()) return {};
        const Item& item = items.front();
        StoredItem out{item.kind, item.status, item.title, item.rawText, item.targetDate, item.targetTime,
                       {}, {}, item.categoryName};
        for (const auto& g : item.goals) out.goals.push_back(g.title);
        for (const auto& p : item.people) out.people.push_back(p.name);
        return out;
    }

    QStringList chipTexts() const {
        QStringList out;
        for (const ComposerChip& chip : composer->chips()) out << chip.text;
        return out;
    }

    // Looks for the full chip text: a date with a time is one chip, "Mon, 3 Feb 2025 · 09:00", and
    // neither half of it would match. A missing chip fails the test but does not stop it; the
    // caller gets -1.
    int chipRow(const QString& text) const {
        const auto& chips = composer->chips();
        for (std::size_t i = 0; i < chips.size(); ++i)
            if (chips[i].text == text) return int(i);
        ADD_FAILURE() << "no chip " << text.toStdString();
        return -1;
    }

    void dismiss(const QString& text) { composer->dismissChip(chipRow(text)); }

    // Every write to the table fails from now on.
    void failWrites(const char* table) {
        // A TEMP trigger belongs to this connection and is gone once it closes, so a later store
        // is not affected. It aborts inserts, and its name follows the table, e.g. fail_people,
        // which a test can drop to let the writes through again.
        store->db().execute(std::string("CREATE TEMP TRIGGER fail_") + table + " BEFORE INSERT ON " + table +
                            " BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    }

    // Members are destroyed from the last to the first: the composer goes before the store it
    // refers to, and the fixture outlives both.
    StoreFixture fixture;
    std::unique_ptr<AppStore> store;
    Goal work;
    Person ana;
    std::unique_ptr<ComposerModel> composer;
};

// With the clock at 2 February, "besok" is the 3rd, a Monday. "kirim laporan kantor besok #errand"
// gives three chips in this order: Work through its alias "kantor", then the date, then the
// category. A date and a time share one chip, a time alone gets its own, and a person named twice
// ("@ana dan Ana") appears once.
TEST_F(ComposerModelTest, ChipsShowWhatTheParserFound) {
    const ThemePalette& p = themePalette();
    const struct {
        QString text;
        std::vector<std::pair<QString, QColor>> chips;
    } cases[] = {
        {"rapat besok jam 9", {{"Mon, 3 Feb 2025 · 09:00", p.qlDoffLink}, {"#meeting", p.qlDoffMauve}}}, // seeded category
        {"kirim laporan kantor besok #errand",
         {{"Work", Theme().colorFromHex(QString::fromStdString(work.colorHex))},
          {"Mon, 3 Feb 2025", p.qlDoffLink},
          {"#errand", p.qlDoffMauve}}},
        {"penting cek server", {{"Important", p.qlDoffSand}, {"#ops", p.qlDoffMauve}}},
        {"urgent fix server", {{"Urgent", p.qlDoffRose}, {"#ops", p.qlDoffMauve}}},
        {"selesai laporan", {{"Done", p.qlDoffSage}}},
        {"tunggu balasan vendor", {{"Waiting", p.qlDoffSand}}},
        {"besok", {{"Mon, 3 Feb 2025", p.qlDoffLink}}},
        {"telpon nanti jam 9", {{"09:00", p.qlDoffLink}}},
        {"telpon @ana dan Ana", {{"@ana", p.qlDoffMauve}}},
        {"ngopi sama @José #café", {{"@José", p.qlDoffMauve}, {"#café", p.qlDoffMauve}}},
        {"ide baru", {}},
        {" \t ", {}},
    };
    for (const auto& c : cases) {
        composer->setComposerText(c.text);
        std::vector<std::pair<QString, QColor>> shown;
        // Text and colour are compared as an ordered list, so a chip in the wrong place fails as
        // well.
        for (const ComposerChip& chip : composer->chips()) shown.emplace_back(chip.text, chip.color);
        EXPECT_EQ(shown, c.chips) << c.text.toStdString();
        // The list model must have as many rows as the composer has chips.
        EXPECT_EQ(composer->chipsModel()->count(), int(c.chips.size()));
    }
}

// Each case types a text, optionally changes it through the composer, submits, and compares the
// stored item. "rapat besok jam 9" becomes the title "rapat" dated 2025-02-03 at 09:00. With the
// date chip dismissed both date and time go, yet the title stays "rapat": dismissing a chip does
// not put its words back. The task then falls to today, 2025-02-02, whereas a note without a date
// keeps none.
TEST_F(ComposerModelTest, SubmitStoresWhatTheChipsShow) {
    const struct {
        const char* name;
        QString text;
        // Runs between typing and submitting. It receives the test object because the table's
        // lambdas capture nothing; nullptr means that nothing is changed.
        std::function<void(ComposerModelTest&)> before;
        StoredItem expected;
    } cases[] = {
        {"date and time", "rapat besok jam 9", nullptr,
         {ItemKind::task, ItemStatus::todo, "rapat", "rapat besok jam 9", "2025-02-03", "09:00", {}, {}, "meeting"}},
        {"date chip removed: the repository dates it today", "rapat besok jam 9",
         [](ComposerModelTest& t) { t.dismiss("Mon, 3 Feb 2025 · 09:00"); },
         {ItemKind::task, ItemStatus::todo, "rapat", "rapat besok jam 9", "2025-02-02", {}, {}, {}, "meeting"}},
        {"goal, date and category", "kirim laporan kantor besok #errand", nullptr,
         {ItemKind::task, ItemStatus::todo, "kirim laporan kantor", "kirim laporan kantor besok #errand",
          "2025-02-03", {}, {"Work"}, {}, "errand"}},
        {"goal and category removed", "kirim laporan kantor besok #errand",
         [](ComposerModelTest& t) {
             // The title is the same as in the case above: "kantor" stays in it whether or not the
             // goal is kept, and "#errand" is cut either way.
             t.dismiss("Work");
             t.dismiss("#errand");
         },
         {ItemKind::task, ItemStatus::todo, "kirim laporan kantor", "kirim laporan kantor besok #errand",
          "2025-02-03", {}, {}, {}, {}}},
        {"waiting toggle beats done", "selesai laporan",
         [](ComposerModelTest& t) { t.composer->toggleWaiting(); },
         {ItemKind::note, ItemStatus::waiting, "selesai laporan", "selesai laporan", {}, {}, {}, {}, {}}},
        {"status chip removed turns waiting off", "selesai laporan",
         [](ComposerModelTest& t) {
             t.composer->toggleWaiting();
             t.dismiss("Waiting");
             EXPECT_FALSE(t.composer->quickWaiting());
         },
         {ItemKind::note, ItemStatus::todo, "selesai laporan", "selesai laporan", {}, {}, {}, {}, {}}},
        {"priority removed", "urgent fix server", [](ComposerModelTest& t) { t.dismiss("Urgent"); },
         {ItemKind::task, ItemStatus::todo, "fix server", "urgent fix server", "2025-02-02", {}, {}, {}, "ops"}},
        {"note prefix beats the Task toggle", "catatan: ide baru besok",
         [](ComposerModelTest& t) { t.composer->selectKind(ItemKind::task); },
         {ItemKind::note, ItemStatus::todo, "ide baru", "catatan: ide baru besok", "2025-02-03", {}, {}, {}, {}}},
        {"blanks reach the parser, raw text is trimmed; one spelling per name", "  besok pagi telpon @budi ",
         [](ComposerModelTest& t) { t.composer->applyMention("Budi", -1, 0); },
         {ItemKind::task, ItemStatus::todo, "telpon", "besok pagi telpon @budi", "2025-02-03", "09:00", {},
          {"budi"}, {}}},
        {"a removed person stays out", "telpon @ana besok", [](ComposerModelTest& t) { t.dismiss("@ana"); },
         {ItemKind::task, ItemStatus::todo, "telpon", "telpon @ana besok", "2025-02-03", {}, {}, {}, {}}},
        {"accented names and tags are filed whole", "ngopi sama @José #café", nullptr,
         {ItemKind::note, ItemStatus::todo, "ngopi", "ngopi sama @José #café", {}, {}, {}, {"José"}, "café"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for each case: onlyStoredItem() expects exactly one item, and dismissals must not
        // pass from one case to the next.
        freshComposer();
        composer->setComposerText(c.text);
        if (c.before) c.before(*this);
        ASSERT_TRUE(composer->submit());
        EXPECT_EQ(onlyStoredItem(), c.expected);
        // A new cycle: nothing carried over but the kind toggle.
        EXPECT_EQ(composer->composerText(), "");
        EXPECT_FALSE(composer->quickWaiting());
        EXPECT_FALSE(composer->userToggledKind());
        EXPECT_EQ(composer->removals(), ComposerRemovals{});
        EXPECT_TRUE(composer->extraPeopleNames().isEmpty());
    }
}

// A task without a date is filed for today, so the first capture shows up in the loaded list
// without a reload by the test. Each capture gives one light haptic and a toast named after the
// kind that was stored.
TEST_F(ComposerModelTest, CaptureReloadsSchedulesAndToasts) {
    composer->setComposerFocused(true);
    composer->setComposerText("beli susu jam 5 sore");
    ASSERT_TRUE(composer->submit());
    EXPECT_EQ(fixture.haptics->impacts, std::vector<HapticStyle>{HapticStyle::light});
    EXPECT_EQ(toastText(*store), "Task saved");
    ASSERT_EQ(store->items().size(), 1u); // reloaded: today's list shows it
    EXPECT_TRUE(composer->composerFocused());

    // The second toast starts at 1000 ms. The first one's 2200 ms therefore end during the 2199 ms
    // step below, which reaches 3199 ms, and the second toast is due at 3200 ms. A timer left over
    // from the first toast would clear the second one too early.
    fixture.scheduler->advance(1000);
    composer->setComposerText("ide: aplikasi catatan");
    ASSERT_TRUE(composer->submit());
    EXPECT_EQ(toastText(*store), "Note saved"); // the second toast replaces the first
    EXPECT_EQ(fixture.haptics->impacts.size(), 2u);
    // Toasts without undo: the second stays its own 2200 ms, the first one's timer clears nothing.
    fixture.scheduler->advance(2199);
    EXPECT_EQ(toastText(*store), "Note saved");
    fixture.scheduler->advance(1);
    EXPECT_FALSE(store->toast());
}

TEST_F(ComposerModelTest, FailedCaptureKeepsEverythingTyped) {
    // Sets each piece of state that a successful submit would reset: text, waiting, kind toggle, a
    // removal and an added person. Anything dropped on failure then shows up in the checks below.
    composer->setComposerText("selesai laporan kantor @ana");
    composer->toggleWaiting();
    composer->selectKind(ItemKind::task);
    dismiss("Work");
    composer->applyMention("Budi", -1, 0);
    const ComposerRemovals removals = composer->removals();
    // Comes last in the setup, so that only the insert made by submit() fails.
    failWrites("items");

    EXPECT_FALSE(composer->submit());

    EXPECT_EQ(toastText(*store), "Failed to create item");
    ASSERT_EQ(fixture.console->lines.size(), 1);
    EXPECT_TRUE(fixture.console->lines[0].startsWith("[Quillet createItem error] "));
    EXPECT_TRUE(fixture.haptics->impacts.empty());
    EXPECT_TRUE(storedItems().empty());
    EXPECT_EQ(composer->composerText(), "selesai laporan kantor @ana");
    EXPECT_TRUE(composer->quickWaiting());
    EXPECT_TRUE(composer->userToggledKind());
    EXPECT_EQ(composer->removals(), removals);
    EXPECT_EQ(composer->extraPeopleNames(), QStringList{"Budi"});
}

// The file is found damaged while a line waits in the field (its capture refused): the line is
// kept, and the first start on a mended file files it.
// The line comes back into the composer of the first start on a mended file, filed as typed once
// sent; after that no start brings it back.
TEST_F(ComposerModelTest, ALineTypedWhenTheFileIsFoundDamagedIsKept) {
    freshComposer();
    composer->setComposerText("  catatan rapat tim besok  ");
    composer->selectKind(ItemKind::note);
    // The signal is emitted by hand; the database itself stays intact. That is why the next store
    // can be opened on it without any repair.
    emit store->databaseDamaged("database disk image is malformed");
    // Composer before store, since the composer holds a reference to it.
    composer.reset();
    store.reset();

    store = fixture.makeStore();
    // The line must come back only as text in the composer. Nothing is filed until the user sends
    // it.
    EXPECT_TRUE(storedItems().empty());
    composer = std::make_unique<ComposerModel>(*store);
    EXPECT_EQ(composer->composerText().trimmed(), "catatan rapat tim besok");
    EXPECT_EQ(composer->effectiveKind(), ItemKind::note);
    EXPECT_EQ(toastText(*store), "Unsaved changes restored");
    // Only "besok" is cut from the title. "catatan" has no colon here and stays in it, unlike the
    // "catatan: " prefix in the submit cases.
    ASSERT_TRUE(composer->submit());
    const StoredItem filed = onlyStoredItem();
    EXPECT_EQ(filed.kind, ItemKind::note);
    EXPECT_EQ(filed.title, "catatan rapat tim");
    EXPECT_EQ(filed.date, "2025-02-03");

    // A second restart, now after the line was filed: the composer starts empty and the item is
    // still there once, so the draft was used up.
    composer.reset();
    store.reset();
    store = fixture.makeStore();
    composer = std::make_unique<ComposerModel>(*store);
    EXPECT_TRUE(composer->composerText().isEmpty());
    EXPECT_EQ(storedItems().size(), 1u);
}

// A line storage refuses ("Failed to create item") is kept on disk at once: the next start puts it
// back into the composer, be the app killed or quit (which keeps the line as it is then). Filed
// once storage works, or cleared, it is gone for good.
TEST_F(ComposerModelTest, ALineStorageRefusesIsKept) {
    // "then" is what happens after the refusal, nextLine the text that the next start shows, and
    // filed the number of items stored by then.
    struct Case {
        const char* name;
        std::function<void(AppStore&, ComposerModel&, HeldWriteLock&)> then;
        QString nextLine;
        std::size_t filed;
    };
    const std::vector<Case> cases{
        {"killed", [](AppStore&, ComposerModel&, HeldWriteLock&) {}, "beli susu besok", 0},
        {"edited, then quit",
         [](AppStore& s, ComposerModel& c, HeldWriteLock&) {
             c.setComposerText("beli susu dan roti besok");
             s.saveOpenEditors();
         },
         "beli susu dan roti besok", 0},
        {"filed once storage works",
         [](AppStore&, ComposerModel& c, HeldWriteLock& lock) {
             // The lock is still held while this runs, so it has to be released before the line
             // can be stored.
             lock.release();
             EXPECT_TRUE(c.submit());
         },
         "", 1},
        {"cleared", [](AppStore&, ComposerModel& c, HeldWriteLock&) { c.setComposerText(""); }, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture of the test class, so each case starts with a database and draft
        // folders of its own.
        StoreFixture fixture;
        const std::unique_ptr<AppStore> first = fixture.makeStore();
        // This store and composer are still alive when the next store is made below. Nothing they
        // would do on destruction can help, so the next start sees only what had already been
        // written, as after a kill.
        ComposerModel line(*first);
        {
            HeldWriteLock lock(*first);
            line.setComposerText("beli susu besok");
            EXPECT_FALSE(line.submit());
            EXPECT_EQ(toastText(*first), "Failed to create item");
            // A second EditorDrafts over the same folders reads what was really written, not what
            // the first store remembers.
            const std::vector<EditorDraft> kept =
                EditorDrafts(fixture.draftFolders(), fixture.console).all();
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(kept[0].itemId, EditorDraft::composerLineId);
            EXPECT_EQ(kept[0].title, "beli susu besok");
            c.then(*first, line, lock);
        }

        // The write lock has ended with its block, so the new store does not meet it.
        const std::unique_ptr<AppStore> next = fixture.makeStore();
        ComposerModel again(*next);
        EXPECT_EQ(again.composerText(), c.nextLine);
        EXPECT_EQ(next->repo().queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", true).size(),
                  c.filed);
    }
}

// A line kept after a refusal and filed once storage works: a start that ends after its item is
// stored and before its draft goes never offers it again. So too when the draft could not note the
// item before it was stored (no room): it is set aside meanwhile, and when the item is refused too
// it is back, so a start that ends at any step offers the line again.
TEST_F(ComposerModelTest, AFiledLineNeverComesBack) {
    struct Killed {}; // no std::exception: nothing on the way catches it
    struct Case {
        const char* name;
        bool draftRefused;
        bool itemRefused; // the disks are full
        // The step at which the seam throws; nullopt equals no step, so such a case runs through
        // without being killed.
        std::optional<EditorDrafts::Step> killedAt;
        std::size_t filed;
    };
    const std::vector<Case> cases{
        {"draft written, item stored, killed before the draft goes", false, false,
         EditorDrafts::Step::removing, 1},
        {"draft refused, item stored, killed before the draft goes", true, false,
         EditorDrafts::Step::removing, 1},
        {"draft refused, item refused, killed before the draft is back", true, true,
         EditorDrafts::Step::puttingBack, 0},
        {"draft refused, item refused, killed later", true, true, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture fixture;
        // Takes the store as an argument, as it is asked of both the first store and the next one.
        const auto filed = [&](AppStore& s) {
            return s.repo().queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", true).size();
        };
        {
            const std::unique_ptr<AppStore> first = fixture.makeStore();
            ComposerModel line(*first);
            {
                // The first refusal leaves a draft behind. The lock ends with this block, so the
                // submit further down fails only where the case wants it to.
                HeldWriteLock lock(*first);
                line.setComposerText("beli susu besok");
                ASSERT_FALSE(line.submit());
            }
            // Installed after that first draft was written, so only the second submit is affected.
            // Returning false at the writing step refuses the draft's note of the item; at the
            // other steps the function either throws or lets the work go on.
            first->editorDrafts().setSeam([&](EditorDrafts::Step step, const std::string& itemId) {
                if (step == EditorDrafts::Step::writing) return !c.draftRefused;
                // Killed once the item is stored or refused, before the draft goes or is back.
                if (step == c.killedAt && itemId == EditorDraft::composerLineId &&
                    (c.itemRefused || committedLiveItems(*first) == 1))
                    throw Killed();
                return true;
            });
            bool killed = false;
            {
                // An optional, so that the disk is full only in cases that refuse the item. It
                // sits outside the try block and is still in place while Killed passes; the end of
                // the surrounding block lifts it before the counts are taken.
                std::optional<quillet::testing::FullDiskGuard> full;
                if (c.itemRefused) full.emplace();
                try {
                    // The result is ignored because a kill leaves none; the stored count below
                    // tells whether the item got in.
                    line.submit();
                } catch (const Killed&) {
                    killed = true;
                }
            }
            // Makes sure the kill really happened where one was planned. Otherwise a step that is
            // never reached would let the case pass without testing it.
            EXPECT_EQ(killed, c.killedAt.has_value());
            ASSERT_EQ(filed(*first), c.filed);
            if (!c.killedAt) {
                EXPECT_TRUE(line.lineKeptNowhere());
            }
        }

        const std::unique_ptr<AppStore> next = fixture.makeStore();
        ComposerModel again(*next);
        // The line is either filed or offered again, not both. In the first two cases one item is
        // stored, so the composer starts empty with no draft and no restore toast; in the last two
        // none is, so all three are there.
        const bool offered = c.filed == 0;
        EXPECT_EQ(again.composerText(), offered ? "beli susu besok" : "");
        EXPECT_EQ(toastText(*next) == "Unsaved changes restored", offered);
        EXPECT_EQ(filed(*next), c.filed);
        const std::vector<EditorDraft> drafts =
            EditorDrafts(fixture.draftFolders(), fixture.console).all();
        EXPECT_EQ(drafts.size(), offered ? 1u : 0u);
        // A draft set aside during the submit must have been put back by the next start.
        for (const EditorDraft& draft : drafts)
            EXPECT_FALSE(draft.aside);
    }
}

// A line storage refuses whose draft no folder takes either is only in the field; one only the
// runtime folder takes lasts until the logout. The composer says which, and a quit over it is held
// once. Room for the draft on disk (seen at the next reload) or the line filed lets the held quit go
// on; asked again, the quit goes. A line kept in a draft on disk holds no quit.
TEST_F(ComposerModelTest, ALineNotKeptOnDiskHoldsTheQuit) {
    // "kept" is what the composer reports right after the refusal. The fields after "then" are the
    // state once it has run: whether the line is still not on disk, whether the quit is still
    // held, how often a held quit was resumed, and the items and drafts found at the end.
    struct Case {
        const char* name;
        NoRoom::Kind kind;
        TextKeeping kept;
        std::function<void(AppStore&, ComposerModel&, NoRoom&)> then;
        bool stillNotOnDisk;
        bool held;
        int resumed;
        std::size_t filed;
        std::size_t drafts;
    };
    const std::vector<Case> cases{
        {"quit again", NoRoom::Kind::heldAndNoDraftFolder, TextKeeping::nowhere,
         [](AppStore& s, ComposerModel&, NoRoom&) { EXPECT_TRUE(s.quitGuard().requestQuit()); }, true, false,
         0, 0, 0},
        {"room for the draft", NoRoom::Kind::heldAndNoDraftFolder, TextKeeping::nowhere,
         [](AppStore& s, ComposerModel&, NoRoom& none) {
             // Room alone changes nothing yet. The reload is what makes the composer try the draft
             // again, and success there releases the held quit.
             none.roomForDrafts();
             s.reloadAll();
         },
         false, false, 1, 0, 1},
        {"filed once storage works", NoRoom::Kind::fullDisk, TextKeeping::nowhere,
         [](AppStore&, ComposerModel& c, NoRoom& none) {
             // Here the item itself gets stored, so the quit goes on with one item filed and no
             // draft left.
             none.room();
             EXPECT_TRUE(c.submit());
         },
         false, false, 1, 1, 0},
        {"still nowhere", NoRoom::Kind::fullDisk, TextKeeping::nowhere, [](AppStore&, ComposerModel&, NoRoom&) {},
         true, true, 0, 0, 0},
        {"in memory, quit again", NoRoom::Kind::heldAndOnlyTheRuntimeFolder, TextKeeping::untilLogout,
         [](AppStore& s, ComposerModel&, NoRoom&) { EXPECT_TRUE(s.quitGuard().requestQuit()); }, true, false,
         0, 0, 1},
        {"in memory, then room on disk", NoRoom::Kind::heldAndOnlyTheRuntimeFolder, TextKeeping::untilLogout,
         [](AppStore& s, ComposerModel&, NoRoom& none) {
             none.roomForDrafts();
             s.reloadAll();
         },
         false, false, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreFixture fixture;
        const std::unique_ptr<AppStore> first = fixture.makeStore();
        QuitGuard& guard = first->quitGuard();
        // Counts only quits that go on by themselves. In the "quit again" cases the second request
        // is answered with true directly, so the count stays 0.
        QSignalSpy resumed(&guard, &QuitGuard::quitResumed);
        ComposerModel line(*first);
        const auto notOnDisk = [&line] { return line.lineKeptNowhere() || line.lineKeptUntilLogout(); };
        {
            NoRoom none(c.kind, *first);
            // Without this check a case could run with storage still working and say nothing about
            // a lack of room.
            ASSERT_TRUE(none.active());
            line.setComposerText("beli susu besok");
            EXPECT_FALSE(line.submit());
            EXPECT_EQ(line.lineKeptNowhere(), c.kept == TextKeeping::nowhere);
            EXPECT_EQ(line.lineKeptUntilLogout(), c.kept == TextKeeping::untilLogout);
            EXPECT_TRUE(line.lineNotKeptMessage().contains(c.kept == TextKeeping::nowhere
                                                               ? "only in this window"
                                                               : "in memory only, until you log out"))
                << line.lineNotKeptMessage().toStdString();
            // The first request is refused and remembered. Each "then" starts from this held quit.
            EXPECT_FALSE(guard.requestQuit());
            EXPECT_TRUE(guard.held());
            EXPECT_EQ(line.composerText(), "beli susu besok");
            c.then(*first, line, none);
            EXPECT_EQ(notOnDisk(), c.stillNotOnDisk);
            EXPECT_EQ(line.lineNotKeptMessage().isEmpty(), !c.stillNotOnDisk);
            EXPECT_EQ(guard.held(), c.held);
            EXPECT_EQ(resumed.count(), c.resumed);
        }
        EXPECT_EQ(
            first->repo().queryItems(PillFilter::all, std::nullopt, GoalSubFilter::all, "", true).size(),
            c.filed);
        EXPECT_EQ(EditorDrafts(fixture.draftFolders(), fixture.console).all().size(), c.drafts);
    }

    // In these two cases the item is refused as well, but some folder on disk still takes the
    // draft. There is no message, and the first request to quit is granted.
    for (const NoRoom::Kind kind : {NoRoom::Kind::heldOnly, NoRoom::Kind::heldAndNoAppDraftFolder}) {
        SCOPED_TRACE(int(kind));
        StoreFixture fixture;
        const std::unique_ptr<AppStore> first = fixture.makeStore();
        ComposerModel line(*first);
        NoRoom none(kind, *first);
        ASSERT_TRUE(none.active());
        line.setComposerText("beli susu besok");
        EXPECT_FALSE(line.submit());
        EXPECT_FALSE(line.lineKeptNowhere());
        EXPECT_FALSE(line.lineKeptUntilLogout());
        EXPECT_TRUE(line.lineNotKeptMessage().isEmpty());
        EXPECT_TRUE(first->quitGuard().requestQuit());
    }
}

TEST_F(ComposerModelTest, BlankTextOnlyFocuses) {
    for (const QString text : {"   ", "\t", "\t \t", ""}) {
        composer->setComposerFocused(false);
        composer->setComposerText(text);
        // Switched on so that the checks below can tell whether a blank submit resets anything,
        // and off again at the end of the pass for the next text.
        composer->toggleWaiting();
        EXPECT_FALSE(composer->hasText());
        EXPECT_EQ(composer->sendIcon(), "wave");
        EXPECT_EQ(composer->sendCircleColor(), themePalette().qlAccentIndigo);
        EXPECT_FALSE(composer->submit());
        // submit() only reports that there is nothing to send; pressSend() is the button's way in.
        // The focus was switched off at the start of the pass, so the check below cannot pass on a
        // leftover.
        composer->pressSend();
        EXPECT_TRUE(composer->composerFocused());
        EXPECT_TRUE(composer->quickWaiting()); // nothing reset
        EXPECT_EQ(composer->composerText(), text);
        composer->toggleWaiting();
    }
    EXPECT_TRUE(storedItems().empty());
    EXPECT_FALSE(store->toast());

    // A single visible character is enough to turn the button into a send button.
    composer->setComposerText("a");
    EXPECT_EQ(composer->sendIcon(), "arrow_up");
    EXPECT_EQ(composer->sendCircleColor(), themePalette().qlAccent);
}

TEST_F(ComposerModelTest, KindFollowsPrefixToggleAndText) {
    // A kind prefix wins over the toggle while typing.
    composer->selectKind(ItemKind::task);
    composer->setComposerText("catatan: ide baru");
    EXPECT_EQ(composer->effectiveKind(), ItemKind::note);
    EXPECT_EQ(composer->placeholder(), "Write a note...");
    // Empties the field so that the next text begins a new cycle; the toggle chosen after this
    // holds for that cycle.
    composer->setComposerText("");

    // Note chosen, then a capture: the empty field keeps Note.
    composer->selectKind(ItemKind::note);
    composer->setComposerText("kirim laporan besok");
    EXPECT_EQ(composer->effectiveKind(), ItemKind::note);
    ASSERT_TRUE(composer->submit());
    // Without the toggle the same text is a task, as the last part of this test shows, so the
    // chosen Note did override the parser.
    EXPECT_EQ(storedItems().front().kind, ItemKind::note);
    EXPECT_EQ(composer->effectiveKind(), ItemKind::note);
    EXPECT_EQ(composer->placeholder(), "Write a note...");
    // Typing again: the parse decides until the toggle is touched.
    composer->setComposerText("kirim laporan besok");
    EXPECT_EQ(composer->effectiveKind(), ItemKind::task);
    EXPECT_EQ(composer->placeholder(), "What's on your mind?");
    // Newlines count as typed for the kind, not for the blank test.
    composer->setComposerText("\n");
    EXPECT_EQ(composer->effectiveKind(), ItemKind::note);
}

TEST_F(ComposerModelTest, RemovalsLastUntilTheNextCycle) {
    composer->setComposerText("kirim laporan kantor");
    dismiss("Work");
    EXPECT_EQ(chipTexts(), QStringList{});
    composer->setComposerText("");
    EXPECT_EQ(composer->removals().goals.size(), 1u); // clearing by hand resets nothing
    // The first character typed into an empty field starts a new cycle and drops the removals. So
    // "kantor" brings the Work chip back in the next line, although the field was emptied without
    // a submit.
    composer->setComposerText("k");
    composer->setComposerText("kirim laporan kantor");
    EXPECT_EQ(chipTexts(), QStringList{"Work"});
}

TEST_F(ComposerModelTest, PickedPeopleComeAndGo) {
    composer->setComposerText("telpon ");
    // With a length of 0 no text is cut; the person is just added.
    composer->applyMention("Ana", 0, 0);
    EXPECT_EQ(chipTexts(), QStringList{"@Ana"});
    composer->applyMention("ANA", 100, 3); // outside the text: text kept, name not repeated
    EXPECT_EQ(composer->composerText(), "telpon ");
    EXPECT_EQ(composer->extraPeopleNames(), QStringList{"Ana"});

    dismiss("@Ana");
    EXPECT_TRUE(composer->extraPeopleNames().isEmpty());
    // Both the picked spelling and its lower-case form are recorded, so "@Ana" and "@ana" in the
    // text are both kept out.
    EXPECT_EQ(composer->dismissedPeople(), (QStringList{"Ana", "ana"}));
    EXPECT_EQ(chipTexts(), QStringList{});

    // Picking the person again takes back the dismissal; otherwise the chip would stay hidden.
    composer->applyMention("Ana", 0, 0);
    EXPECT_EQ(chipTexts(), QStringList{"@Ana"});
    EXPECT_TRUE(composer->dismissedPeople().isEmpty());
    EXPECT_TRUE(composer->showChips());
}

// Location and length mark the mention to cut, in UTF-16 units: in "😀 @An" the emoji takes units 0
// and 1 and the blank unit 2, so the mention starts at 3. After a cut, runs of blanks shrink to
// one and a remaining text ends in a blank, as in "telpon besok ". A range outside the text, such
// as 7 + 4 in a text of 10 units, cuts nothing, but the person is added all the same.
TEST_F(ComposerModelTest, MentionTextRules) {
    const struct {
        QString text;
        qint64 location;
        qint64 length;
        QString expected;
    } cases[] = {
        {"@An", 0, 3, ""},
        {"telpon @An", 7, 3, "telpon "},
        {"telpon\t @An  besok", 8, 3, "telpon besok "},
        {"telpon @An", 7, 4, "telpon @An"},  // beyond the end
        {"telpon @An", -1, 3, "telpon @An"}, // before the start
        {"😀 @An", 3, 3, "😀 "},             // UTF-16 units
    };
    for (const auto& c : cases) {
        freshComposer();
        composer->setComposerText(c.text);
        composer->applyMention("Ana", c.location, c.length);
        EXPECT_EQ(composer->composerText(), c.expected) << c.text.toStdString();
        EXPECT_EQ(composer->extraPeopleNames(), QStringList{"Ana"});
    }
}

// The field holds one line: each line break, whatever its kind, is one blank.
TEST_F(ComposerModelTest, LineBreaksBecomeBlanks) {
    // CR LF is one break and gives one blank, while two line feeds give two. A tab is no line
    // break and stays as it is.
    const struct {
        QString typed;
        QString expected;
    } cases[] = {
        {"susu\nbesok jam 9", "susu besok jam 9"},
        {"a\r\nb", "a b"},
        {"a\rb", "a b"},
        {"a\n\nb", "a  b"},
        {QString::fromUtf8("a\u2028b\u2029c"), "a b c"},
        {"a\tb", "a\tb"},
    };
    for (const auto& c : cases) {
        freshComposer();
        composer->setComposerText(c.typed);
        EXPECT_EQ(composer->composerText(), c.expected) << c.typed.toStdString();
    }
}

TEST_F(ComposerModelTest, PickingTheWholeMentionEmptiesTheField) {
    composer->setComposerText("@An");
    ASSERT_FALSE(composer->suggestions().empty());
    EXPECT_EQ(composer->suggestions().front().name, "Ana");
    composer->pickSuggestion(0);
    // The field is empty, but the cycle goes on: the picked person keeps the chip. Emptying the
    // field by a pick is no reset.
    EXPECT_EQ(composer->composerText(), "");
    EXPECT_EQ(chipTexts(), QStringList{"@Ana"});
    EXPECT_TRUE(composer->suggestions().empty());
    // The next character starts a new cycle and drops the picked person.
    composer->setComposerText("b");
    EXPECT_TRUE(composer->extraPeopleNames().isEmpty());
}

AppleContactCandidate contact(const QString& id, const QString& name, const QString& phone,
                              const QString& org = {}) {
    AppleContactCandidate c;
    c.id = id;
    c.name = name;
    c.phone = phone;
    c.org = org;
    return c;
}

// People beyond Ana: ten more, so "@" has more than 8 to offer.
class ComposerMentionTest : public ComposerModelTest {
public:
    void SetUp() override {
        ComposerModelTest::SetUp();
        for (int i = 1; i <= 10; ++i) {
            // The zero in front keeps P01 to P10 in name order. The phone ends in the plain
            // number, so P09 gets 628120001009, the phone of the contact "Nine". P03 has an
            // organisation, P04 an alias and P10 a device contact id, one for each way of matching
            // tested below.
            const std::string n = std::to_string(i);
            store->repo().createPerson("P" + std::string(i < 10 ? "0" : "") + n, "62812000100" + n,
                                       i == 3 ? "Kantor Pos" : "", {i == 4 ? "budi" : ""}, "",
                                       i == 10 ? "dev-10" : "");
        }
        store->reloadAll();
        // Device contacts: phone of Ana, phone of P09 (not shown among the 8), id of P10, two
        // strangers, then six more strangers.
        QList<AppleContactCandidate> contacts{
            contact("dev-ana", "Ana Phone", "6281200000001"),
            contact("dev-9", "Nine", "628120001009"),
            contact("dev-10", "Ten", ""),
        };
        for (int i = 1; i <= 8; ++i)
            contacts << contact(QString("s%1").arg(i), QString("Stranger %1").arg(i), QString("62899%1").arg(i),
                                i == 2 ? "Kantor" : "");
        // The contacts are handed over directly, so no address book is read.
        composer->setAppleContactsCache(contacts);
    }

    QStringList suggested() const {
        // The prefix tells a device contact ("c:") from a stored person ("p:"), as a name alone
        // could be either.
        QStringList out;
        for (const ComposerSuggestion& s : composer->suggestions())
            out << (s.kind == ComposerSuggestion::Kind::contact ? "c:" : "p:") + s.name;
        return out;
    }
};

// "@" matches all 11 people and offers the first 8, then 6 of the 8 strangers. Nine and Ten are
// missing there because P09 and P10 match the query too, even though they are beyond the 8 shown.
// For "@nine" P09 does not match, so the contact is offered. The mention has to be the last thing
// in the text and must not begin inside a word: "@ana besok" and "a@b" offer nothing.
TEST_F(ComposerMentionTest, SuggestionsFollowTheMention) {
    const struct {
        QString text;
        QStringList expected;
    } cases[] = {
        {"@",
         {"p:Ana", "p:P01", "p:P02", "p:P03", "p:P04", "p:P05", "p:P06", "p:P07", "c:Stranger 1", "c:Stranger 2",
          "c:Stranger 3", "c:Stranger 4", "c:Stranger 5", "c:Stranger 6"}},
        {"telpon @kantor", {"p:P03", "c:Stranger 2"}}, // organisations match
        {"@BUDI", {"p:P04"}},                           // aliases, any case
        {"@ana", {"p:Ana"}},                            // its contact is Ana by phone
        {"@nine", {"c:Nine"}},                          // P09 does not match "nine", so Nine is offered
        {"@zzz", {}},
        {"mail a@b", {}},
        {"@ana besok", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        composer->setComposerText(c.text);
        EXPECT_EQ(suggested(), c.expected) << c.text.toStdString();
        EXPECT_EQ(composer->suggestionsModel()->count(), c.expected.size());
    }
}

TEST_F(ComposerMentionTest, PickingADeviceContactSavesItFirst) {
    composer->setComposerText("telpon @strang");
    composer->toggleWaiting();
    // Saving the contact as a person fails, so the pick must leave the text, the people and the
    // waiting toggle alone.
    failWrites("people");
    composer->pickSuggestion(0);
    EXPECT_EQ(composer->composerText(), "telpon @strang");
    EXPECT_TRUE(composer->extraPeopleNames().isEmpty());
    EXPECT_TRUE(composer->quickWaiting());
    ASSERT_EQ(fixture.console->lines.size(), 1);
    EXPECT_TRUE(fixture.console->lines[0].startsWith("[Quillet promoteAppleContact error] "));
    EXPECT_EQ(toastText(*store), "Failed to save contact");

    // The name comes from failWrites("people"). The same suggestion is then picked again from the
    // unchanged text.
    store->db().execute("DROP TRIGGER fail_people");
    composer->pickSuggestion(0);
    EXPECT_EQ(composer->composerText(), "telpon ");
    // Waiting was switched on before the failed pick and is still there after the second one.
    EXPECT_EQ(chipTexts(), (QStringList{"@Stranger 1", "Waiting"}));
    EXPECT_EQ(toastText(*store), "Saved & synced @Stranger 1");
    // Now a stored person, offered as one.
    composer->setComposerText("telpon @strang");
    EXPECT_EQ(suggested().first(), "p:Stranger 1");
}

// No text is set after the first line. The new goal appears once the store is reloaded, because
// its alias "proyek" is already in the text, and the active goal comes first although the text
// does not mention it.
TEST_F(ComposerModelTest, StoreChangesReachTheChipsWithoutTyping) {
    composer->setComposerText("tulis proyek besok");
    EXPECT_EQ(chipTexts(), QStringList{"Mon, 3 Feb 2025"});
    store->repo().createGoal("Proyek", {"proyek"}, 1, "");
    store->reloadAll();
    EXPECT_EQ(chipTexts(), (QStringList{"Proyek", "Mon, 3 Feb 2025"}));
    store->setActiveGoalId(work.id);
    EXPECT_EQ(chipTexts(), (QStringList{"Work", "Proyek", "Mon, 3 Feb 2025"}));
}

TEST_F(ComposerModelTest, ChipsMoveOnAtMidnight) {
    fixture.setNow(febSecondNoon + 11 * 3600 + 59 * 60); // 23:59 local
    composer->setComposerText("tulis besok");
    ASSERT_EQ(chipTexts(), QStringList{"Mon, 3 Feb 2025"}); // the day was read at noon
    // Only a change of the day makes the chips again.
    store->repo().createGoal("Lain", {"lain"}, 1, "");
    store->reloadAll();
    EXPECT_EQ(chipTexts(), QStringList{"Mon, 3 Feb 2025"});
    // The clock and the scheduler move separately. The clock goes to one second past midnight
    // first, so that the day is already the 3rd when advancing by 12 hours fires the midnight
    // timer; "besok" then means Tuesday the 4th.
    fixture.setNow(febSecondNoon + 12 * 3600 + 1);
    fixture.scheduler->advance(12 * 3600 * 1000);
    EXPECT_EQ(chipTexts(), QStringList{"Tue, 4 Feb 2025"});
}

TEST_F(ComposerModelTest, NotifiesOnlyOnChange) {
    // The spies are attached while the field is empty, so the one change they count is the step
    // from no text to text.
    QSignalSpy derived(composer.get(), &ComposerModel::derivedChanged);
    QSignalSpy resets(composer->chipsModel(), &QAbstractItemModel::modelReset);
    composer->setComposerText("rapat besok");
    // Only blanks differ from here on. The parse gives the same result, so neither the signal nor
    // a model reset may follow.
    composer->setComposerText("rapat besok ");
    composer->setComposerText("rapat  besok ");
    EXPECT_EQ(derived.count(), 1); // task, has text, chips shown: once
    EXPECT_EQ(resets.count(), 1);  // the same date chip each time
}

} // namespace
} // namespace quillet::app::testing
