/*
 * Runs NominatimPlaceSearch against a local HTTP server and checks the requests it sends and the
 * places it reports. Two clocks are at work: the typing delay, the one-second spacing and the
 * time-out follow FakeScheduler and move with advance, while requests and replies travel in real
 * time through the Qt event loop. A test therefore advances the scheduler to get a request sent,
 * then waits for the server or a handler to see it. The last tests skip the network and call the
 * parsing and cutting functions directly.
 */
#include "platform/fake_scheduler.h"
#include "platform/nominatim_place_search.h"
#include "platform/place_text_limits.h"
#include "support/fake_host_pc.h"
#include "support/print_qstring.h"

#include <QNetworkReply>
#include <QTest>
#include <gtest/gtest.h>

using namespace quillet::app;
using quillet::FakeHostPc;

namespace {

// The texts go in unescaped, so a quote or backslash in an argument would break the JSON.
std::string place(const std::string& name, const std::string& display, const std::string& lat = "-6.1753924",
                  const std::string& lon = "106.8271528") {
    return R"({"name":")" + name + R"(","display_name":")" + display + R"(","lat":")" + lat + R"(","lon":")" + lon +
           R"("})";
}

const std::string monasReply = "[" + place("Monas", "Monas, Gambir, Jakarta Pusat, Indonesia") + "]";

// Member order matters: `url` is read from `server`, and `search` is built from `scheduler` and a
// function that reads `url`. As that function reads it when called, a test may change `url` after
// construction.
struct Harness {
    FakeHostPc server;
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
    QString url = QString::fromStdString(server.baseURL());
    NominatimPlaceSearch search{scheduler, [this] { return url; }};
    std::vector<QList<PlaceSuggestion>> received;
    std::vector<std::optional<ReversePlace>> reversed;

    void type(const QString& text) {
        search.search(text, [this](const QList<PlaceSuggestion>& s) { received.push_back(s); });
    }
    void reverse(double lat, double lon) {
        search.reverse(lat, lon, [this](const std::optional<ReversePlace>& p) { reversed.push_back(p); });
    }
    // Waits until no reply is running and queued calls have run.
    bool settle() {
        // Relies on running replies being children of `search`. Gives up after 5 s of real time
        // and returns false, so callers assert the result.
        const bool done = QTest::qWaitFor([this] { return search.findChildren<QNetworkReply*>().isEmpty(); }, 5000);
        QCoreApplication::processEvents();
        return done;
    }
    std::vector<FakeHostPc::Request> searches() const { return server.requests("GET", "/search"); }
};

} // namespace

TEST(PlaceSearchTest, QuickTypingSendsOneRequestForTheLastText) {
    Harness h;
    h.server.script("GET", "/search", FakeHostPc::Reply::answer(200, monasReply));
    for (const char* text : {"mon", "mona", "monas"}) {
        h.type(QString::fromUtf8(text));
        // A new text restarts the delay. After three steps 450 ms have passed since "mon" but 150
        // since "monas", so nothing goes out until the 250 ms below make it 400.
        h.scheduler->advance(150);
    }
    EXPECT_TRUE(h.searches().empty());
    h.scheduler->advance(250);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.received.empty(); }, 5000));
    ASSERT_TRUE(h.settle());

    const auto requests = h.searches();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests.front();
    EXPECT_EQ(request.params.find("q")->second, "monas");
    EXPECT_EQ(request.params.find("format")->second, "jsonv2");
    EXPECT_EQ(request.params.find("limit")->second, "10");
    EXPECT_EQ(request.header("User-Agent").value_or("").rfind("Quillet/", 0), 0u);

    ASSERT_EQ(h.received.size(), 1u);
    ASSERT_EQ(h.received[0].size(), 1);
    const PlaceSuggestion& monas = h.received[0][0];
    EXPECT_EQ(monas.title, "Monas");
    EXPECT_EQ(monas.subtitle, "Gambir, Jakarta Pusat, Indonesia");
    EXPECT_TRUE(monas.hasCoordinate);
    EXPECT_DOUBLE_EQ(monas.latitude, -6.1753924);
    EXPECT_DOUBLE_EQ(monas.longitude, 106.8271528);
}

TEST(PlaceSearchTest, ServerURLWithAPathKeepsIt) {
    Harness h;
    // The slash at the end must not double with the one before `search`.
    h.url += "/nominatim/";
    h.type("x");
    h.scheduler->advance(400);
    ASSERT_TRUE(h.settle());
    const auto all = h.server.requests();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].path, "/nominatim/search");
}

TEST(PlaceSearchTest, TextArrivesAsOneQueryValue) {
    // These hold characters with a meaning in a URL: a raw `&` would start another parameter, `#`
    // would end the query, and `+` or `%` could be decoded into something else.
    for (const char* text : {"a&b", "c++ d", "x=1#y", "Jl. Thamrin 1/2 ?", "Café 東京", "50%"}) {
        SCOPED_TRACE(text);
        // A new harness for each text, as a shared one would hold later requests back for the
        // one-second spacing.
        Harness h;
        h.type(QString::fromUtf8(text));
        h.scheduler->advance(400);
        ASSERT_TRUE(h.settle());
        const auto requests = h.searches();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].params.count("q"), 1u);
        EXPECT_EQ(requests[0].params.find("q")->second, text);
        EXPECT_EQ(requests[0].params.count("format"), 1u);
    }
}

TEST(PlaceSearchTest, BrokenRepliesGiveNoSuggestions) {
    // 1100 * 1024 = 1126400 bytes of name in otherwise valid JSON, so the size alone must stop it.
    const std::string huge = "[" + place(std::string(1100 * 1024, 'a'), "A") + "]";
    struct Case {
        const char* name;
        FakeHostPc::Reply reply;
        int advanceMs;
    };
    const Case cases[] = {
        {"server error", FakeHostPc::Reply::answer(500, monasReply), 0},
        {"malformed", FakeHostPc::Reply::answer(200, "[{\"name\": \"Mon"), 0},
        {"not a list", FakeHostPc::Reply::answer(200, R"({"name":"Monas"})"), 0},
        {"over a megabyte", FakeHostPc::Reply::answer(200, huge), 0},
        {"dropped connection", FakeHostPc::Reply::answer(200, monasReply).dropped(), 0},
        {"time-out", FakeHostPc::Reply::answer(200, monasReply).after(std::chrono::seconds(20)),
         NominatimPlaceSearch::timeoutMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.server.script("GET", "/search", c.reply);
        h.type("monas");
        h.scheduler->advance(400);
        // The request must have reached the server before the clock moves, so that the time-out
        // hits one in flight. That reply is held for 20 s of real time and settle waits at most 5,
        // so the case passes because the request was given up, not because it was answered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return h.server.requests().size() == 1; }, 5000));
        h.scheduler->advance(c.advanceMs);
        ASSERT_TRUE(h.settle());
        // A failure still calls the handler, once and with an empty list, so a caller is not left
        // waiting.
        ASSERT_EQ(h.received.size(), 1u);
        EXPECT_TRUE(h.received[0].isEmpty());
    }
}

TEST(PlaceSearchTest, ReplyToAnOlderTextIsDropped) {
    Harness h;
    const std::string jakarta = "[" + place("Jakarta", "Jakarta, Indonesia") + "]";
    h.server.script("GET", "/search", FakeHostPc::Reply::answer(200, jakarta).after(std::chrono::milliseconds(600)));
    h.server.script("GET", "/search", FakeHostPc::Reply::answer(200, monasReply));
    h.type("jakarta");
    h.scheduler->advance(400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.searches().size() == 1; }, 5000));
    h.type("monas");
    h.scheduler->advance(400);
    // The second request waits for the one-second spacing.
    EXPECT_EQ(h.searches().size(), 1u);
    // The first request went out at 400 ms. The second text was ready at 800 but may not go before
    // 1400, which these 600 ms reach.
    h.scheduler->advance(600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.searches().size() == 2; }, 5000));
    ASSERT_TRUE(h.settle());
    // One call in all: the handler given with "jakarta" is dropped, not called with an empty list.
    ASSERT_EQ(h.received.size(), 1u);
    ASSERT_EQ(h.received[0].size(), 1);
    EXPECT_EQ(h.received[0][0].title, "Monas");
}

TEST(PlaceSearchTest, RequestsAreSpacedBySecondAndReverseWaitsItsTurn) {
    Harness h;
    h.type("mon");
    h.scheduler->advance(400);
    h.reverse(-6.2, 106.816666);
    // Does not replace the lookup before it, as a newer search text would: both are sent, in
    // order.
    h.reverse(-6.3, 106.9);
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(h.server.requests().size(), 1u);
    // The search went out at 400 ms, so at 1399 the first lookup must still wait; 1400 sends it
    // and 2400 the second.
    h.scheduler->advance(999);
    // Gives a request sent too early the time to reach the server, where the count below would
    // show it.
    ASSERT_TRUE(h.settle());
    EXPECT_EQ(h.server.requests().size(), 1u);
    h.scheduler->advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.server.requests().size() == 2; }, 5000));
    h.scheduler->advance(1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.reversed.size() == 2; }, 5000));

    const auto reverses = h.server.requests("GET", "/reverse");
    ASSERT_EQ(reverses.size(), 2u);
    EXPECT_DOUBLE_EQ(std::stod(reverses[0].params.find("lat")->second), -6.2);
    EXPECT_DOUBLE_EQ(std::stod(reverses[0].params.find("lon")->second), 106.816666);
    EXPECT_EQ(reverses[0].params.find("format")->second, "jsonv2");
}

TEST(PlaceSearchTest, WithoutServerNothingIsSentAndNothingFound) {
    for (const char* url : {"", "   ", "not a url"}) {
        SCOPED_TRACE(url);
        Harness h;
        h.url = QString::fromUtf8(url);
        h.type("monas");
        h.reverse(1, 2);
        // However far the scheduler moves, the handlers wait for the event loop, so a caller is
        // not called back from inside its own search or reverse.
        h.scheduler->advance(5000);
        EXPECT_TRUE(h.received.empty()) << "handlers run on a later turn";
        QCoreApplication::processEvents();
        ASSERT_EQ(h.received.size(), 1u);
        EXPECT_TRUE(h.received[0].isEmpty());
        ASSERT_EQ(h.reversed.size(), 1u);
        EXPECT_FALSE(h.reversed[0].has_value());
        EXPECT_TRUE(h.server.requests().empty());
    }
}

TEST(PlaceSearchTest, ReverseLookupReplies) {
    struct Case {
        const char* name;
        FakeHostPc::Reply reply;
        std::optional<ReversePlace> expected;
    };
    // An empty ReversePlace is a valid answer that names nothing; nullopt is a failed lookup. The
    // town wins over the village although it comes later in the reply, and an empty `city` is
    // passed over.
    const Case cases[] = {
        {"city", FakeHostPc::Reply::answer(200, R"({"name":"Monas","address":{"city":"Jakarta","village":"Gambir"}})"),
         ReversePlace{"Monas", "Jakarta"}},
        {"town before village",
         FakeHostPc::Reply::answer(200, R"({"name":"","address":{"village":"V","town":"Bogor","city":""}})"),
         ReversePlace{"", "Bogor"}},
        {"hamlet", FakeHostPc::Reply::answer(200, R"({"address":{"hamlet":"Kampung"}})"), ReversePlace{"", "Kampung"}},
        {"nothing there", FakeHostPc::Reply::answer(200, R"({"error":"Unable to geocode"})"), ReversePlace{}},
        {"server error", FakeHostPc::Reply::answer(503, R"({"name":"Monas"})"), std::nullopt},
        {"malformed", FakeHostPc::Reply::answer(200, "<html>"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.server.script("GET", "/reverse", c.reply);
        h.reverse(-6.2, 106.8);
        // The scheduler is not advanced: a reverse lookup has no typing delay, and as the first
        // request it has no spacing to wait for.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !h.reversed.empty(); }, 5000));
        ASSERT_EQ(h.reversed[0].has_value(), c.expected.has_value());
        if (!c.expected) continue;
        EXPECT_EQ(h.reversed[0]->name, c.expected->name);
        EXPECT_EQ(h.reversed[0]->locality, c.expected->locality);
    }
}

TEST(PlaceSearchTest, TitleAndSubtitleOfEachPlace) {
    struct Case {
        const char* name;
        std::string entry;
        QString title, subtitle;
        bool hasCoordinate;
    };
    // The title is the name or, without one, the first part of the address. That part leaves the
    // subtitle when it is the title: "12, Jalan Thamrin, Jakarta" gives "12" and "Jalan Thamrin,
    // Jakarta", while "Tugu Tani" keeps its address whole. Unreadable coordinates cost a place its
    // position, not its row.
    const Case cases[] = {
        {"name leads the address", place("Monas", "Monas, Gambir, Jakarta"), "Monas", "Gambir, Jakarta", true},
        {"no name", place("", "12, Jalan Thamrin, Jakarta"), "12", "Jalan Thamrin, Jakarta", true},
        {"name not in the address", place("Tugu Tani", "Jalan Menteng, Jakarta"), "Tugu Tani",
         "Jalan Menteng, Jakarta", true},
        {"address of one part", place("", "Indonesia"), "Indonesia", "", true},
        {"no coordinate", place("Monas", "Monas", "", "x"), "Monas", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = NominatimPlaceSearch::parseSearch(QByteArray::fromStdString("[" + c.entry + "]"));
        ASSERT_TRUE(parsed.has_value());
        ASSERT_EQ(parsed->size(), 1);
        EXPECT_EQ(parsed->front().title, c.title);
        EXPECT_EQ(parsed->front().subtitle, c.subtitle);
        EXPECT_EQ(parsed->front().hasCoordinate, c.hasCoordinate);
    }
    // A place with neither name nor address has nothing to show.
    const auto nameless = NominatimPlaceSearch::parseSearch(QByteArray::fromStdString("[" + place("", " , ") + "]"));
    // An empty list, not nullopt: the reply was readable and just held nothing to show.
    ASSERT_TRUE(nameless.has_value());
    EXPECT_TRUE(nameless->isEmpty());
}

// A server that ignores the limit, or sends names of any length: the first suggestions asked for,
// with names and addresses a row and a token can hold.
TEST(PlaceSearchTest, RepliesAreCutToTheSuggestionsAskedForAndSaneTexts) {
    std::string many = "[";
    for (int i = 0; i < 14000; ++i) many += (i ? "," : "") + place("P" + std::to_string(i), "P" + std::to_string(i) + ", B");
    many += "]";
    const auto parsed = NominatimPlaceSearch::parseSearch(QByteArray::fromStdString(many));
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), maximumPlaceSuggestions);
    for (int i = 0; i < maximumPlaceSuggestions; ++i) EXPECT_EQ(parsed->at(i).title, QStringLiteral("P%1").arg(i));

    // Entries without a name do not take a suggestion's place; what follows the last one kept is
    // not read at all.
    std::string sparse = "[" + place("", " , ") + ",1";
    // A nameless place and a bare `1` come before these; neither may count towards the maximum or
    // stop the reading.
    for (int i = 0; i < maximumPlaceSuggestions; ++i) sparse += "," + place("Q" + std::to_string(i), "A");
    // Broken and never closed. A parser that read the whole text would fail on it, so getting a
    // list shows that reading stops at the last suggestion kept.
    sparse += ",{\"name\": broken";
    const auto kept = NominatimPlaceSearch::parseSearch(QByteArray::fromStdString(sparse));
    ASSERT_TRUE(kept.has_value());
    ASSERT_EQ(kept->size(), maximumPlaceSuggestions);
    EXPECT_EQ(kept->front().title, "Q0");

    const std::string megabyte(1000 * 1000, 'a');
    const std::string address = "Jalan " + std::string(300, 'b') + ", Bogor";
    // In the first pair the title is cut from the name and the subtitle from a 313-character
    // address. In the second there is no name, so the title is cut from the first part of the
    // address.
    for (const auto& [name, display] : {std::pair{megabyte, address}, std::pair{std::string(), megabyte + ", B"}}) {
        const auto cut = NominatimPlaceSearch::parseSearch(QByteArray::fromStdString("[" + place(name, display) + "]"));
        ASSERT_TRUE(cut.has_value());
        ASSERT_EQ(cut->size(), 1);
        EXPECT_EQ(cut->front().title, QString(maximumPlaceTextLength, u'a'));
        EXPECT_LE(cut->front().subtitle.size(), maximumPlaceTextLength);
        // The coordinates come after the long texts in the entry, so cutting those must not end
        // the reading.
        EXPECT_TRUE(cut->front().hasCoordinate);
    }

    const auto reverse = NominatimPlaceSearch::parseReverse(
        QByteArray::fromStdString(R"({"name":")" + megabyte + R"(","address":{"city":")" + megabyte + R"("}})"));
    ASSERT_TRUE(reverse.has_value());
    EXPECT_EQ(reverse->name.size(), maximumPlaceTextLength);
    EXPECT_EQ(reverse->locality.size(), maximumPlaceTextLength);
}

TEST(PlaceSearchTest, CutTextsEndOnAWholeCharacter) {
    const QString flag = QStringLiteral("\U0001F1EE\U0001F1E9"); // two surrogate pairs, one character
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    // With L for the limit, in UTF-16 units: the emoji starts at index L-1, so a cut at L would
    // halve its surrogate pair and L-1 units stay. The flag starts at L-2, and a cut at L would
    // keep a whole code point but half a flag, so all of it goes. The accent at index L belongs to
    // the `e` before it, so that `e` goes too.
    const Case cases[] = {
        {"short", "Monas", "Monas"},
        {"exactly the limit", QString(maximumPlaceTextLength, u'x'), QString(maximumPlaceTextLength, u'x')},
        {"cut", QString(maximumPlaceTextLength + 5, u'x'), QString(maximumPlaceTextLength, u'x')},
        {"a pair at the cut", QString(maximumPlaceTextLength - 1, u'x') + QStringLiteral("\U0001F600yy"),
         QString(maximumPlaceTextLength - 1, u'x')},
        {"a flag at the cut", QString(maximumPlaceTextLength - 2, u'x') + flag + "y",
         QString(maximumPlaceTextLength - 2, u'x')},
        {"a mark after the cut", QString(maximumPlaceTextLength, u'e') + QStringLiteral("\u0301zz"),
         QString(maximumPlaceTextLength - 1, u'e')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cutPlaceText(c.text), c.expected);
    }
}
