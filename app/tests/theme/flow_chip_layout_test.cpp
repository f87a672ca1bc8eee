/*
 * Checks how chips are wrapped into rows, first as plain arithmetic and then on real items. The
 * table-driven slot hands sizes, a spacing of 6 and an optional width to the free function
 * flowLayout and compares the chip positions and the total size. The second test builds two
 * FlowChipLayout items from QML text, polishes them by hand and expects the same wrapping from
 * their children.
 */
#include "theme/flow_chip_layout.h"
#include "theme/flow_layout.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>
#include <QtQml/qqmlextensionplugin.h>

#include <optional>

// Pulls the Quillet QML plugin into this executable, so that the import in the QML text below
// resolves.
Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet::app;

using Sizes = QList<QSizeF>;
using Points = QList<QPointF>;
using Width = std::optional<double>;

// Lets the optional width be a column of a test table, whose cells are stored by metatype.
Q_DECLARE_METATYPE(Width)

class FlowChipLayoutTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs flowLayout() once for each row added here. An empty Width means unbounded,
    // which is not the same as a width of 0.
    void flowLayout_data() {
        QTest::addColumn<Sizes>("chips");
        QTest::addColumn<Width>("width");
        QTest::addColumn<Points>("positions");
        QTest::addColumn<QSizeF>("size");

        QTest::newRow("no chips, no width") << Sizes{} << Width{} << Points{} << QSizeF(0, 0);
        QTest::newRow("no chips, a width") << Sizes{} << Width{120} << Points{} << QSizeF(120, 0);
        // The spacing after the last chip counts too: 40 + 60 + 1000 + 3 * 6 = 1118.
        QTest::newRow("no width: one row, spacing after every chip")
            << Sizes{{40, 20}, {60, 28}, {1000, 24}} << Width{}
            << Points{{0, 0}, {46, 0}, {112, 0}} << QSizeF(40 + 60 + 1000 + 3 * 6, 28);
        QTest::newRow("width 0: a row for every chip")
            << Sizes{{40, 20}, {60, 28}, {30, 24}} << Width{0}
            << Points{{0, 0}, {0, 26}, {0, 60}} << QSizeF(0, 84);
        // The second chip ends at 46 + 50 = 96, the third would end at 102 + 70 = 172 and wraps.
        // Its row starts at 28 + 6 = 34, below the tallest chip of the first row.
        QTest::newRow("rows top-aligned: second row below the taller chip")
            << Sizes{{40, 20}, {50, 28}, {70, 22}} << Width{100}
            << Points{{0, 0}, {46, 0}, {0, 34}} << QSizeF(100, 34 + 22);
        // 44 + 6 + 50 is exactly 100, so the trailing spacing takes no part in the decision to
        // wrap.
        QTest::newRow("right edge exactly on the width stays")
            << Sizes{{44, 20}, {50, 20}, {10, 20}} << Width{100}
            << Points{{0, 0}, {50, 0}, {0, 26}} << QSizeF(100, 46);
        QTest::newRow("one point past the width wraps")
            << Sizes{{44, 20}, {51, 20}} << Width{100}
            << Points{{0, 0}, {0, 26}} << QSizeF(100, 46);
        QTest::newRow("too wide chip gets a row of its own")
            << Sizes{{30, 20}, {300, 24}, {30, 20}} << Width{100}
            << Points{{0, 0}, {0, 26}, {0, 56}} << QSizeF(100, 76);
        QTest::newRow("too wide first chip stays first")
            << Sizes{{300, 24}, {30, 20}} << Width{100}
            << Points{{0, 0}, {0, 30}} << QSizeF(100, 50);
        QTest::newRow("room to spare still reports the width")
            << Sizes{{20, 20}, {20, 20}} << Width{500}
            << Points{{0, 0}, {26, 0}} << QSizeF(500, 20);
    }
    void flowLayout() {
        QFETCH(Sizes, chips);
        QFETCH(Width, width);
        QFETCH(Points, positions);
        QFETCH(QSizeF, size);
        // Qualified because the slot of the same name hides the free function inside this class.
        const FlowLayoutResult result = quillet::app::flowLayout(chips, 6, width);
        QCOMPARE(result.positions, positions);
        QCOMPARE(result.size, size);
    }

    // The item measures its visible chips at their implicit size (skipping the Repeater that
    // makes some of them) and wraps them within its width, or lays one row without a width.
    void itemPlacesItsChildren() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Quillet\nItem {\n"
                          "  FlowChipLayout { objectName: 'free'; spacing: 6\n"
                          "    Item { implicitWidth: 40; implicitHeight: 20 }\n"
                          "    Item { implicitWidth: 50; implicitHeight: 28 } }\n"
                          "  FlowChipLayout { objectName: 'bound'; width: 100; spacing: 6\n"
                          "    Item { implicitWidth: 40; implicitHeight: 20 }\n"
                          "    Repeater { model: 2; Item { implicitWidth: 50; implicitHeight: 28 } }\n"
                          "    Item { visible: false; implicitWidth: 10; implicitHeight: 10 }\n"
                          "    Item { implicitWidth: 70; implicitHeight: 22 } }\n}",
                          QUrl());
        // The caller owns the created object. Declared after the engine, it is destroyed before
        // it.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));

        auto* free = root->findChild<FlowChipLayout*>("free");
        // There is no window here to run the polish step, so the test asks for it before reading
        // any geometry.
        free->ensurePolished();
        QCOMPARE(free->implicitWidth(), 40.0 + 50 + 12);
        QCOMPARE(free->implicitHeight(), 28.0);
        QCOMPARE(free->width(), free->implicitWidth());
        QCOMPARE(free->childItems().at(1)->position(), QPointF(46, 0));

        auto* bound = root->findChild<FlowChipLayout*>("bound");
        bound->ensurePolished();
        QCOMPARE(bound->implicitWidth(), 100.0);
        // The Repeater is itself a child item, of no implicit size, so the width check drops it
        // along with the hidden chip.
        auto chips = [](const QQuickItem* layout) {
            QList<QQuickItem*> result;
            for (QQuickItem* child : layout->childItems())
                if (child->isVisible() && child->implicitWidth() > 0) result << child;
            return result;
        };
        Points placed;
        for (const QQuickItem* chip : chips(bound)) placed << chip->position();
        // The third chip would end at 102 + 50 = 152 and the fourth at 56 + 70 = 126, both past
        // 100, so each starts a row: 28 + 6 = 34, then 34 + 28 + 6 = 68.
        QCOMPARE(placed, (Points{{0, 0}, {46, 0}, {0, 34}, {0, 68}}));
        QCOMPARE(chips(bound).at(3)->size(), QSizeF(70, 22));
        QCOMPARE(bound->implicitHeight(), 68.0 + 22);

        // A wider item re-wraps its chips.
        bound->setWidth(160);
        bound->ensurePolished();
        // With 160 to fill, the third chip ends at 152 and moves up to the first row.
        QCOMPARE(chips(bound).at(2)->position(), QPointF(102, 0));
    }
};

QTEST_MAIN(FlowChipLayoutTest)
#include "flow_chip_layout_test.moc"
