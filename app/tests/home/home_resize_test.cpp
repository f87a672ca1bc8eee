// The home screen made smaller than the window's minimum (a tiling window manager or a bare X
// server ignores it) and back: at or above the minimum everything stands where a fresh window
// puts it, and no size loops the layout (the harness fails on Qt's polish-loop warning).
#include "home/composer_model.h"
#include "home/home_view_model.h"
#include "support/home_window_fixture.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <map>

// Places read as numbers in a failure's message.
void PrintTo(const QRectF& rect, std::ostream* out) {
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

using namespace quillet;
using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

constexpr const char* today = "2025-01-02";
constexpr const char* yesterday = "2025-01-01";
// A line the composer turns into a row of chips: a date, a category and a priority.
constexpr const char* chipLine = "kirim laporan kantor besok #errand penting";

// The items whose places are compared.
const char* const measured[] = {"topBar",           "goalMenuButton", "headerSubTitle",  "profileButton",
                                "goalSubFilterBar", "carryoverStrip", "itemsScrollList", "emptyState",
                                "welcomeNib",       "welcomeText",    "starterTask",     "messageNib",
                                "emptyMessage",     "bottomComposer", "chipFlow",        "chip_0",
                                "modeToggle",       "inputCapsule",   "sendButton"};

class HomeResizeTest : public HomeWindowFixture {
public: // the table's steps reach the store
    Item add(const std::string& title, std::optional<std::string> date,
             ItemStatus status = ItemStatus::todo) {
        return f.store().repo().createItem(title, title, ItemKind::task, status, ItemPriority::normal, "",
                                           date);
    }

protected:
    void resize(int width, int height) {
        window->resize(width, height);
        QTRY_COMPARE_WITH_TIMEOUT(window->contentItem()->size(), QSizeF(width, height), 1000);
        settle();
        settle();
    }

    // Where each shown item stands in the window; hidden ones are left out.
    std::map<std::string, QRectF> places() {
        std::map<std::string, QRectF> out;
        for (const char* name : measured) {
            QQuickItem* at = item(name);
            if (at && at->isVisible())
                out[name] = at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
        }
        return out;
    }

    void screenshot(const QString& name) {
        settle();
        EXPECT_FALSE(harness->saveScreenshot(QStringLiteral("home_resize_") + name).isEmpty());
    }
};

TEST_F(HomeResizeTest, BackAtOrAboveTheMinimumTheScreenStandsAsInAFreshWindow) {
    const struct Case {
        const char* name;
        std::function<void(HomeResizeTest&)> prepare;
    } cases[] = {
        {"welcome", [](HomeResizeTest&) {}},
        {"archive", [](HomeResizeTest& t) { t.f.store().selectFilter(PillFilter::archived); }},
        {"goal",
         [](HomeResizeTest& t) {
             const Goal work = t.f.store().repo().createGoal("Work", {}, std::nullopt, "");
             t.f.store().reloadAll();
             t.f.store().selectGoal(QString::fromStdString(work.id));
         }},
        {"list",
         [](HomeResizeTest& t) {
             for (int i = 0; i < 12; ++i)
                 t.add("Task " + std::to_string(i), today);
             t.add("Old errand", yesterday);
             t.f.store().reloadAll();
         }},
    };
    const QSize sizes[] = {{430, 900}, {360, 640}};
    const QSize small[] = {{280, 420}, {200, 300}, {120, 160}};
    for (const Case& c : cases) {
        f.store().selectFilter(PillFilter::today);
        c.prepare(*this);
        for (const QSize size : sizes) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            const QString tag = QStringLiteral("%1_%2").arg(QLatin1String(c.name)).arg(size.width());
            load();
            resize(size.width(), size.height());
            const auto plain = places();
            home->composer()->setComposerText(chipLine);
            settle();
            ASSERT_GE(home->composer()->chips().size(), 2u);
            const auto chipped = places();
            ASSERT_TRUE(chipped.count("chip_0"));
            screenshot(tag + "_before");
            // The capsule is whole inside the window, under the chips; the view's name is whole.
            EXPECT_LE(chipped.at("inputCapsule").bottom(), size.height());
            EXPECT_FALSE(item("headerSubTitle")->property("truncated").toBool());

            auto expectPlaces = [&](const std::map<std::string, QRectF>& expected, const std::string& when) {
                const auto now = places();
                for (const auto& [name, rect] : expected) {
                    ASSERT_TRUE(now.count(name)) << name << " went missing " << when;
                    EXPECT_EQ(now.at(name), rect) << name << " " << when;
                }
                EXPECT_EQ(now.size(), expected.size()) << when;
            };
            for (const QSize tiny : small) {
                const std::string trip =
                    " after " + std::to_string(tiny.width()) + "x" + std::to_string(tiny.height());
                // With the chips shown during the trip, and then without them.
                resize(tiny.width(), tiny.height());
                if (tiny == small[0]) screenshot(tag + "_small");
                // Only the top bar may run past the right edge of so narrow a window.
                for (const char* name : {"inputCapsule", "emptyMessage"}) {
                    if (QQuickItem* at = item(name); at && at->isVisible()) {
                        EXPECT_LE(at->mapRectToScene(QRectF(0, 0, at->width(), at->height())).right(),
                                  tiny.width())
                            << name << trip;
                    }
                }
                resize(size.width(), size.height());
                expectPlaces(chipped, "with chips" + trip);
                home->composer()->setComposerText("");
                settle();
                expectPlaces(plain, "chips gone" + trip);
                // Without chips during the trip; chips that show afterwards.
                resize(tiny.width(), tiny.height());
                resize(size.width(), size.height());
                expectPlaces(plain, "without chips" + trip);
                home->composer()->setComposerText(chipLine);
                settle();
                expectPlaces(chipped, "chips shown" + trip);
            }
            screenshot(tag + "_after");
            harness.reset();
        }
    }
}

} // namespace
