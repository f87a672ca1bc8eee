/*
 * Drives the location search model through two fakes, one for place search and one for the
 * position source, which record requests and answer only when a test tells them to. Typed text
 * goes to the search and its reply fills the completion list, from which an entry is resolved to a
 * label and a target. The current location takes two steps: a position fix, then a reverse lookup
 * that gives it a name. Both ways end in a callback, so the tests check which callback runs, with
 * what, and what still arrives after the model is gone.
 */
#include "editor/location_search_model.h"
#include "platform/fake_place_search.h"
#include "platform/fake_position_source.h"
#include "platform/place_text_limits.h"
#include "support/print_qstring.h"

#include <QCoreApplication>
#include <QLocale>
#include <clocale>
#include <gtest/gtest.h>

using namespace quillet::app;

namespace {

struct Picked {
    QString label, target;
};

// The fakes are shared with the model, so they outlive model.reset() and can still answer
// afterwards.
struct Harness {
    std::shared_ptr<FakePlaceSearch> search = std::make_shared<FakePlaceSearch>();
    std::shared_ptr<FakePositionSource> position = std::make_shared<FakePositionSource>();
    std::unique_ptr<LocationSearchModel> model = std::make_unique<LocationSearchModel>(search, position);
    std::vector<Picked> picked;

    // The callback keeps a pointer to this harness, so the harness must stay in place until all
    // pending answers have run. The tag goes in front of the label and shows which request was
    // served.
    LocationSearchModel::PlaceCallback record(QString tag = {}) {
        return [this, tag](const QString& label, const QString& target) { picked.push_back({tag + label, target}); };
    }
    QStringList titles() {
        QStringList result;
        for (const auto& s : model->completions()->completions()) result << s.title;
        return result;
    }
};

// Without a coordinate hasCoordinate keeps its default, which is how a suggestion that cannot be
// placed is made.
PlaceSuggestion suggestion(QString title, QString subtitle = {}, std::optional<std::pair<double, double>> at = {}) {
    PlaceSuggestion s{std::move(title), std::move(subtitle)};
    if (at) {
        s.hasCoordinate = true;
        s.latitude = at->first;
        s.longitude = at->second;
    }
    return s;
}

} // namespace

TEST(LocationSearchModelTest, TargetKeepsSignAndPointInAnyLocale) {
    // German writes a decimal comma, so a formatter that follows the locale would give "-6,20000"
    // and clash with the comma between the two numbers. Both Qt's and the C library's locale are
    // switched, since either could be used for formatting.
    const QLocale savedLocale;
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the locale changes.
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    struct Case {
        double lat, lon;
        QString expected;
    };
    // Five decimals, rounded: 106.816666 becomes 106.81667. 151.209295 becomes 151.20929, because
    // the nearest double lies just below the half.
    const Case cases[] = {
        {-6.2, 106.816666, "-6.20000,106.81667"},
        {51.5, -0.12, "51.50000,-0.12000"},
        {0, 0, "0.00000,0.00000"},
        {-33.868819, 151.209295, "-33.86882,151.20929"},
    };
    for (const Case& c : cases) EXPECT_EQ(LocationSearchModel::formatTarget(c.lat, c.lon), c.expected);
    // Both locales belong to the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_ALL, savedC.c_str());
    QLocale::setDefault(savedLocale);
}

TEST(LocationSearchModelTest, PlaceLabels) {
    struct Case {
        const char* name;
        std::optional<ReversePlace> place;
        QString expected;
    };
    // Name and locality are trimmed before they are compared, and the comparison minds case. Equal
    // parts appear once, a blank name gives way to the locality, and the fixed text is used when
    // both are blank or the lookup failed.
    const Case cases[] = {
        {"name and locality", ReversePlace{"Monas", "Jakarta"}, "Monas, Jakarta"},
        {"name equal to locality", ReversePlace{"Jakarta", "Jakarta"}, "Jakarta"},
        {"equal after trimming", ReversePlace{" Jakarta\n", "Jakarta "}, "Jakarta"},
        {"case differs", ReversePlace{"jakarta", "Jakarta"}, "jakarta, Jakarta"},
        {"locality only", ReversePlace{"  ", "Bogor"}, "Bogor"},
        {"blank name, no locality", ReversePlace{" \t", ""}, "Current Location"},
        {"failed lookup", std::nullopt, "Current Location"},
    };
    for (const Case& c : cases) EXPECT_EQ(LocationSearchModel::placeLabel(c.place), c.expected) << c.name;
}

TEST(LocationSearchModelTest, SecondRequestBeforeTheFixWinsAndASecondFixIsIgnored) {
    Harness h;
    h.model->requestCurrentLocation(h.record("first:"));
    EXPECT_EQ(h.model->gpsStatus(), "Locating\u2026");
    // The later request takes over the callback, although the position source is asked both times.
    h.model->requestCurrentLocation(h.record("second:"));
    EXPECT_EQ(h.position->requests, 2);

    h.position->deliver(-6.2, 106.816666);
    EXPECT_EQ(h.model->gpsStatus(), "Resolving place\u2026");
    // The first fix ended the wait, so this one must neither start a second lookup nor change the
    // coordinates.
    h.position->deliver(10, 10);
    ASSERT_EQ(h.search->reverses.size(), 1u);
    EXPECT_DOUBLE_EQ(h.search->reverses[0].latitude, -6.2);

    h.search->answerReverse(ReversePlace{"Monas", "Jakarta"});
    EXPECT_EQ(h.model->gpsStatus(), "");
    ASSERT_EQ(h.picked.size(), 1u);
    EXPECT_EQ(h.picked[0].label, "second:Monas, Jakarta");
    EXPECT_EQ(h.picked[0].target, "-6.20000,106.81667");
}

TEST(LocationSearchModelTest, FailedLookupStillDeliversTheCoordinates) {
    Harness h;
    h.model->requestCurrentLocation(h.record());
    h.position->deliver(-6.2, 106.816666);
    // The target comes from the fix and not from the lookup, so a failed lookup costs only the
    // name.
    h.search->answerReverse(std::nullopt);
    ASSERT_EQ(h.picked.size(), 1u);
    EXPECT_EQ(h.picked[0].label, "Current Location");
    EXPECT_EQ(h.picked[0].target, "-6.20000,106.81667");
}

TEST(LocationSearchModelTest, AccessAndFixFailures) {
    struct Case {
        const char* name;
        PositionAccess access;
        std::optional<PositionError> errorWhileWaiting;
        QString status;
        int requests;
    };
    // Access refused up front ends the request before the position source is asked, hence 0
    // requests. A refusal during the wait comes after one request and has its own status text.
    const Case cases[] = {
        {"denied before asking", PositionAccess::denied, {}, "Location denied in Settings", 0},
        {"no source", PositionAccess::unavailable, {}, "Location failed", 0},
        {"denied while waiting", PositionAccess::available, PositionError::accessDenied, "Location denied", 1},
        {"fix failed or timed out", PositionAccess::available, PositionError::failed, "Location failed", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.position->accessState = c.access;
        h.model->requestCurrentLocation(h.record());
        if (c.errorWhileWaiting) h.position->fail(*c.errorWhileWaiting);
        EXPECT_EQ(h.model->gpsStatus(), c.status);
        EXPECT_EQ(h.position->requests, c.requests);
        // The request is over: a fix arriving now delivers nothing.
        h.position->deliver(1, 2);
        EXPECT_EQ(h.model->gpsStatus(), c.status);
        EXPECT_TRUE(h.search->reverses.empty());
        EXPECT_TRUE(h.picked.empty());
    }
}

TEST(LocationSearchModelTest, ClosedModelStillDeliversAStartedLookupButNotAWaitingFix) {
    Harness h;
    h.model->requestCurrentLocation(h.record());
    h.position->deliver(-6.2, 106.816666);
    // The lookup has already started, so it must carry the callback and the coordinates itself and
    // not reach back into the destroyed model.
    h.model.reset();
    h.search->answerReverse(ReversePlace{"Monas", "Jakarta"});
    ASSERT_EQ(h.picked.size(), 1u);
    EXPECT_EQ(h.picked[0].label, "Monas, Jakarta");

    Harness waiting;
    waiting.model->requestCurrentLocation(waiting.record());
    // Here the model goes while it still waits for a fix, which ends the request: no lookup starts
    // and nothing is picked.
    waiting.model.reset();
    waiting.position->deliver(-6.2, 106.816666);
    EXPECT_TRUE(waiting.search->reverses.empty());
    EXPECT_TRUE(waiting.picked.empty());
}

TEST(LocationSearchModelTest, TypedTextSearchesTrimmedAndBlanksClear) {
    Harness h;
    h.model->updateQuery("  monas \n");
    ASSERT_EQ(h.search->searches, std::vector<QString>{"monas"});
    h.search->answer({suggestion("Monas", "Gambir, Jakarta"), suggestion("Monas Park")});
    EXPECT_EQ(h.titles(), (QStringList{"Monas", "Monas Park"}));
    const QModelIndex first = h.model->completions()->index(0);
    EXPECT_EQ(first.data(LocationCompletionListModel::SubtitleRole).toString(), "Gambir, Jakarta");

    // Blank text clears the list at once, without waiting for a reply.
    h.model->updateQuery(" \t ");
    EXPECT_EQ(h.search->searches.size(), 1u) << "blanks send nothing";
    EXPECT_TRUE(h.titles().isEmpty());
    // The reply of the text typed before the blanks does not refill the list.
    h.search->answer({suggestion("Monas")});
    EXPECT_TRUE(h.titles().isEmpty());
    EXPECT_EQ(h.model->query(), "") << "the sheet's binding owns query";
}

TEST(LocationSearchModelTest, ResolvingASuggestionCallsBackOnALaterTurn) {
    Harness h;
    h.model->updateQuery("monas");
    h.search->answer({suggestion("Monas", "Jakarta", std::pair{-6.1753924, 106.8271528}), suggestion("Nowhere")});

    h.model->resolveCompletion(0, h.record());
    // This suggestion has no coordinate, so the callback gets its label with an empty target and
    // is not skipped.
    h.model->resolveCompletion(1, h.record());
    // Nothing may be called back inside resolveCompletion itself; the results wait in the event
    // queue and isResolving stays true until they have run.
    EXPECT_TRUE(h.model->isResolving());
    EXPECT_TRUE(h.picked.empty());
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.model->isResolving());
    ASSERT_EQ(h.picked.size(), 2u);
    EXPECT_EQ(h.picked[0].label, "Monas");
    EXPECT_EQ(h.picked[0].target, "-6.17539,106.82715");
    EXPECT_EQ(h.picked[1].label, "Nowhere");
    EXPECT_EQ(h.picked[1].target, "");

    // After the sheet closed the callback still runs.
    h.model->resolveCompletion(0, h.record());
    // The model is destroyed while the callback is still queued, so the queued call must own all
    // it needs. The third entry shows that it ran.
    h.model.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.picked.size(), 3u);
}

// Whatever a place search hands over, the list and the labels stay what a person can read.
TEST(LocationSearchModelTest, SuggestionsAndLabelsAreCut) {
    Harness h;
    h.model->updateQuery("bogor");
    QList<PlaceSuggestion> many;
    const QString longName(5000, u'n');
    // Offers 30 entries, each with an overlong subtitle but only the first with an overlong title,
    // so the second title shows that short text is left alone.
    for (int i = 0; i < 30; ++i) many << suggestion(QStringLiteral("B%1").arg(i) + (i == 0 ? longName : QString()), longName);
    h.search->answer(many);
    ASSERT_EQ(h.titles().size(), maximumPlaceSuggestions);
    EXPECT_EQ(h.titles()[1], "B1");
    EXPECT_EQ(h.titles()[0].size(), maximumPlaceTextLength);
    EXPECT_EQ(h.model->completions()->completions()[0].subtitle.size(), maximumPlaceTextLength);

    // The name is cut before the locality is joined on, so ", Bogor" survives and the label may be
    // 7 characters longer than the limit for one part.
    const QString label = LocationSearchModel::placeLabel(ReversePlace{longName, QStringLiteral("Bogor")});
    EXPECT_EQ(label, QString(maximumPlaceTextLength, u'n') + ", Bogor");
}
