// The clicks every view test makes: aimed at what the next frame shows, however late the platform's
// frame timer runs. A Column with a header button and a Repeater's rows under it: a new row waits
// at the Column's top, over the header, until the window lays it out.
#include "support/qml_harness.h"
#include "support/quick_test_items.h"

#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>

using namespace quillet::app::testing;

namespace {

const QByteArray headerAndRows = R"(
import QtQuick
import QtQuick.Controls

Window {
    id: window
    width: 200
    height: 200
    visible: true
    property int rows: 0
    property bool headerAddsARow: false
    property int headerClicks: 0
    property int rowClicks: 0
    Column {
        AbstractButton {
            objectName: "header"
            width: 100
            height: 30
            onClicked: {
                window.headerClicks++
                if (window.headerAddsARow) window.rows++
            }
        }
        Repeater {
            model: window.rows
            delegate: AbstractButton {
                width: 100
                height: 30
                onClicked: window.rowClicks++
            }
        }
    }
}
)";

class QuickTestItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = harness.load(file.url());
        ASSERT_TRUE(window);
        header = findQuickItem(window, "header");
        ASSERT_TRUE(header);
    }
    int count(const char* name) { return window->property(name).toInt(); }

    QmlHarness harness;
    TestQmlFile file{QStringLiteral("HeaderAndRows.qml"), headerAndRows};
    QQuickWindow* window = nullptr;
    QQuickItem* header = nullptr;
};

TEST_F(QuickTestItemsTest, AClickRightAfterAChangeHitsTheLaidOutScene) {
    window->setProperty("rows", 1);
    // Nothing has run since: the new row still covers the header.
    ASSERT_TRUE(QQuickTest::qIsPolishScheduled(window));
    clickQuickItem(header);
    EXPECT_EQ(count("headerClicks"), 1);
    EXPECT_EQ(count("rowClicks"), 0);
    EXPECT_FALSE(QQuickTest::qIsPolishScheduled(window));
}

TEST_F(QuickTestItemsTest, QuickClicksOnAControlThatAddsRowsAllReachIt) {
    window->setProperty("headerAddsARow", true);
    for (int i = 0; i < 3; ++i) clickQuickItem(header);
    EXPECT_EQ(count("headerClicks"), 3);
    EXPECT_EQ(count("rowClicks"), 0);
}

} // namespace
