// The kit's buttons from the keyboard: once a button has the focus, Return, Enter and Space each
// press it once, as on GTK and KDE desktops, and the key goes no further (a sheet that saves on
// Return must not also save when Return pressed its Cancel).
#include "support/screen_window_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet::app;
using namespace quillet::app::testing;

namespace {

// One button of each kind inside an item that counts the Return and Enter keys reaching it.
const QByteArray buttons = R"(
    Item {
        objectName: "buttons"
        anchors.fill: parent
        property int keysPassedOn: 0
        Keys.onReturnPressed: keysPassedOn++
        Keys.onEnterPressed: keysPassedOn++
        Column {
            spacing: 8
            QuilletButton { objectName: "plain"; text: "Plain"; contentItem: Text { text: "Plain" } }
            FlatTextButton { objectName: "flatText"; text: "Undo" }
            FlatIconButton { objectName: "flatIcon"; name: "clear_x" }
            CircleIconButtonView { objectName: "circleIcon"; icon: "menu_two" }
            QuietRowPressStyle { objectName: "quietRow"; width: 200; height: 44; text: "Row" }
            QuilletButton { objectName: "toggle"; checkable: true; contentItem: Text { text: "Toggle" } }
        }
    }
)";

class KitButtonKeysTest : public ScreenWindowFixture {
protected:
    KitButtonKeysTest() : ScreenWindowFixture({.content = buttons}) {}
};

TEST_F(KitButtonKeysTest, ReturnEnterAndSpacePressTheFocusedButton) {
    ASSERT_NO_FATAL_FAILURE(showScreen("buttons"));
    const struct Key {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier},
        {"Space", Qt::Key_Space, Qt::NoModifier},
    };
    for (const char* name : {"plain", "flatText", "flatIcon", "circleIcon", "quietRow", "toggle"}) {
        QQuickItem* button = find(name);
        ASSERT_TRUE(button) << name;
        // The round button's focus sits on the button inside it.
        QQuickItem* focusable = button->property("control").value<QQuickItem*>();
        if (!focusable) focusable = button;
        QSignalSpy clicked(button, SIGNAL(clicked()));
        bool checked = false;
        for (const Key& k : keys) {
            SCOPED_TRACE(std::string(name) + " " + k.name);
            focusable->forceActiveFocus(Qt::TabFocusReason);
            ASSERT_TRUE(focusable->hasActiveFocus());
            clicked.clear();
            QTest::keyClick(window, k.key, k.modifiers);
            settle();
            EXPECT_EQ(clicked.count(), 1);
            // A checkable button turns over with each press.
            if (button->property("checkable").toBool()) {
                checked = !checked;
                EXPECT_EQ(button->property("checked").toBool(), checked);
            }
        }
    }
    EXPECT_EQ(screen->property("keysPassedOn").toInt(), 0);
}

} // namespace
