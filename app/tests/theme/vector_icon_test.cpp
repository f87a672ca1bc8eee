/*
 * Paints the vector icons, menu symbols and the crystal nib into off-screen images and probes the
 * pixels. The helpers render at several pixels per point and answer in points, so the tests can
 * state pen widths and positions in the units of the drawings. Icons are described on an 18-unit
 * grid that is scaled to the size asked for. Other tests cover the mapping between names and enum
 * values, and what an unknown name does in C++ and in QML. The last slot writes a contact sheet
 * instead of checking pixels, and only when a folder is given.
 */
#include "theme/crystal_nib_icon.h"
#include "theme/icon_catalog.h"
#include "theme/menu_symbol.h"
#include "theme/quillet_icon_name.h"
#include "theme/quillet_vector_icon.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QImage>
#include <QPainter>
#include <QtMath>
#include <QtTest>

#include <functional>

#include <QtQml/qqmlextensionplugin.h>

// Links in the plugin behind the Quillet import of misspeltNameWarnsInQml().
Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet::app;

namespace {

// Renders `draw` into a transparent image of `area` points at `scale` pixels per point.
QImage render(QSizeF area, double scale, const std::function<void(QPainter&)>& draw) {
    QImage image((area * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter is created, so that the painter works in points and scales to pixels
    // by itself.
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    draw(painter);
    return image;
}

QImage renderIcon(const QString& name, QSizeF area, double scale) {
    // QVERIFY returns from the function it stands in, without a value. Inside this lambda it can
    // do so, whereas renderIcon() has to return an image. A failure is still recorded for the
    // running test.
    return render(area, scale, [&](QPainter& p) {
        QVERIFY(QuilletVectorIcon::paintNamed(p, name, area, Qt::white));
    });
}

// Takes a position in points. Clamping keeps a point on the right or bottom edge inside the image:
// 24 points at scale 20 is pixel 480, read as 479.
QRgb pixelAt(const QImage& image, QPointF point) {
    const double scale = image.devicePixelRatio();
    return image.pixel(qBound(0, int(point.x() * scale), image.width() - 1),
                       qBound(0, int(point.y() * scale), image.height() - 1));
}

// More than half opaque counts as ink, which puts the edge of an antialiased stroke about where
// the true outline runs.
bool inkAt(const QImage& image, QPointF point) { return qAlpha(pixelAt(image, point)) > 128; }

// Length in points of the inked run along a line through the image, sampled per pixel.
double inkedLength(const QImage& image, QPointF from, QPointF to) {
    const double scale = image.devicePixelRatio();
    const int steps = int(QLineF(from, to).length() * scale);
    int inked = 0;
    for (int i = 0; i <= steps; ++i)
        if (inkAt(image, from + (to - from) * (double(i) / steps))) ++inked;
    // Each inked sample stands for one pixel: 36 of them at scale 20 are 1.8 points.
    return inked / scale;
}

// First and last inked point along a vertical line at x, in points.
std::pair<double, double> inkedSpanAt(const QImage& image, double x) {
    const double scale = image.devicePixelRatio();
    double first = -1;
    double last = -1;
    for (int py = 0; py < image.height(); ++py) {
        if (qAlpha(image.pixel(int(x * scale), py)) <= 128) continue;
        if (first < 0) first = py / scale;
        // The far edge of the pixel, so that last - first is the full height of the ink.
        last = (py + 1) / scale;
    }
    return {first, last};
}

using GridPoints = QList<QPointF>;

} // namespace

class VectorIconTest : public QObject {
    Q_OBJECT
private slots:
    void rawValuesRoundTrip() {
        // An icon added to the enum has to be counted here as well.
        QCOMPARE(allQuilletIconNames().size(), 27);
        for (const QuilletIconName icon : allQuilletIconNames()) {
            const auto back = quilletIconNameFromRaw(rawValue(icon));
            QVERIFY2(back && *back == icon, qPrintable(rawValue(icon)));
        }
        // Pins the spelling itself, which a round trip cannot do: a changed name would still
        // convert back to its own value.
        QCOMPARE(rawValue(QuilletIconName::mapPin), QStringLiteral("map_pin"));
        QCOMPARE(rawValue(QuilletIconName::grid4), QStringLiteral("grid_4"));
        // Names match exactly; case and trailing blanks are not forgiven.
        QVERIFY(!quilletIconNameFromRaw(u"Plus"));
        QVERIFY(!quilletIconNameFromRaw(u""));
        QVERIFY(!quilletIconNameFromRaw(u"plus "));
        for (const MenuSymbol symbol : allMenuSymbols()) {
            const auto back = menuSymbolFromName(symbolName(symbol));
            QVERIFY2(back && *back == symbol, qPrintable(symbolName(symbol)));
        }
        QVERIFY(!menuSymbolFromName(u"Trash"));
    }

    // Pen widths as they land on pixels: the plus's bar and the gear's teeth.
    void penWidths() {
        const QImage plus24 = renderIcon("plus", {24, 24}, 20);
        // The line at y = 6 crosses only the upright bar, as the level bar lies at y = 12. The
        // tolerance of 0.1 points is two pixels at this scale.
        QVERIFY(qAbs(inkedLength(plus24, {8, 6}, {16, 6}) - 1.8) < 0.1);
        // Round caps reach half a pen beyond the bar's ends at 3.2 u and 14.8 u.
        const auto [top, bottom] = inkedSpanAt(plus24, 12);
        // One unit is 24 / 18 points, so the bar starts at 4.27 and its cap reaches up to 3.37.
        // The lower end is 19.73 + 0.9 = 20.63.
        QVERIFY2(qAbs(top - (3.2 * 24 / 18 - 0.9)) < 0.1, qPrintable(QString::number(top)));
        QVERIFY2(qAbs(bottom - (14.8 * 24 / 18 + 0.9)) < 0.1, qPrintable(QString::number(bottom)));

        const QImage plus10 = renderIcon("plus", {10, 10}, 40);
        // Pens do not simply shrink with the icon: 1.8 points at 24 would scale to 0.75 at 10, yet
        // the bar is 1.2 wide.
        QVERIFY(qAbs(inkedLength(plus10, {3, 3}, {7, 3}) - 1.2) < 0.05);

        // The ring of teeth at radius 5.8 u: its thickest radial cut is the dashed pen's width.
        const QImage gear10 = renderIcon("gear", {10, 10}, 40);
        const double u = 10.0 / 18;
        // Some directions pass through the gaps between teeth or graze their edges, so only the
        // largest cut over the full circle gives the pen's width.
        double thickest = 0;
        for (int degree = 0; degree < 360; ++degree) {
            const QPointF direction(qCos(qDegreesToRadians(degree)), qSin(qDegreesToRadians(degree)));
            const QPointF centre(5, 5);
            // The cut runs from 2.22 to 4.22 points off the centre, which leaves room on both
            // sides of the 1.4 point pen centred on 3.22.
            thickest = qMax(thickest, inkedLength(gear10, centre + direction * 4.0 * u, centre + direction * 7.6 * u));
        }
        QVERIFY2(qAbs(thickest - 1.4) < 0.06, qPrintable(QString::number(thickest)));
    }

    // In a wider-than-tall item every drawing stays in the centred square.
    void drawsInTheCentredSquare() {
        const double scale = 4;
        const QStringList names = IconCatalog::iconNames() + IconCatalog::symbolNames();
        for (const QString& name : names) {
            // The square is 20 points wide and starts at (30 - 20) / 2 = 5, so ink belongs between
            // pixels 20 and 100. One more pixel on either side is allowed for antialiasing.
            const QImage image = renderIcon(name, {30, 20}, scale);
            int inside = 0;
            for (int py = 0; py < image.height(); ++py) {
                for (int px = 0; px < image.width(); ++px) {
                    if (qAlpha(image.pixel(px, py)) == 0) continue;
                    QVERIFY2(px >= 5 * scale - 1 && px < 25 * scale + 1, qPrintable(name));
                    ++inside;
                }
            }
            // Without this, a drawing that leaves the image empty would pass the loop above.
            QVERIFY2(inside > 0, qPrintable(name));
        }
    }

    // Ink where a stroke lies and none where none does, at points on the 18-unit grid.
    void strokesWhereTheyBelong_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<GridPoints>("ink");
        QTest::addColumn<GridPoints>("blank");
        QTest::newRow("plus") << "plus" << GridPoints{{9, 3.5}, {9, 14.5}, {3.5, 9}, {14.5, 9}}
                              << GridPoints{{4, 4}, {14, 14}, {9, 2}, {9, 16}};
        // The ring has a radius of 6.4 around (9, 9). Its left and bottom points are inked, while
        // the opposite ones at the right and top fall in the opening.
        QTest::newRow("compose ring open at the upper right")
            << "compose" << GridPoints{{2.6, 9}, {9, 15.4}, {14.2, 3.8}} << GridPoints{{15.4, 9}, {9, 2.6}, {9, 9}};
        QTest::newRow("check") << "check" << GridPoints{{7.5, 13}, {4, 9.4}, {14.2, 5.2}} << GridPoints{{4, 5}, {12, 13}};
        // The tips of the two sideways chevrons mirror each other, 11.4 and 18 - 11.4 = 6.6, so
        // swapped directions fail.
        QTest::newRow("chevron right") << "chevron_right" << GridPoints{{11.4, 9}} << GridPoints{{6.8, 9}};
        QTest::newRow("chevron left") << "chevron_left" << GridPoints{{6.6, 9}} << GridPoints{{11.2, 9}};
        QTest::newRow("chevron down") << "chevron_down" << GridPoints{{9, 11.2}} << GridPoints{{9, 7}};
        QTest::newRow("arrow up") << "arrow_up" << GridPoints{{9, 4}, {9, 14.2}, {4.8, 8.2}} << GridPoints{{4.8, 12}};
        QTest::newRow("search") << "search" << GridPoints{{2.8, 7.5}, {15.4, 15.4}} << GridPoints{{7.5, 7.5}};
        // The inner ring is inked 2.6 units above the centre. The centre itself and the space at
        // 4.2 units, short of the teeth at 5.8, stay empty.
        QTest::newRow("gear") << "gear" << GridPoints{{9, 6.4}} << GridPoints{{9, 9}, {9, 4.8}};
        QTest::newRow("more dots") << "more_dots" << GridPoints{{4.2, 9}, {9, 9}, {13.8, 9}} << GridPoints{{6.6, 9}};
        QTest::newRow("wave") << "wave" << GridPoints{{13.5, 4}, {7.5, 5}} << GridPoints{{4.5, 5}, {6, 9}};
        QTest::newRow("clock") << "clock" << GridPoints{{9, 2.4}, {12, 11}} << GridPoints{{6, 12}};
        QTest::newRow("task") << "task" << GridPoints{{2.8, 9}, {8.2, 11.7}} << GridPoints{{5, 13}};
        QTest::newRow("person") << "person" << GridPoints{{9, 2.8}, {9, 10.6}} << GridPoints{{9, 13.5}, {9, 5.6}};
        QTest::newRow("map pin") << "map_pin" << GridPoints{{9, 5.6}, {4.2, 7.2}} << GridPoints{{9, 7.2}};
        QTest::newRow("grid tiles") << "grid_4" << GridPoints{{3, 5.5}, {15, 12.5}} << GridPoints{{9, 9}, {5.5, 5.5}};
        // The cross is a hole in the disc, not a second colour on top: its centre has to be fully
        // transparent.
        QTest::newRow("cross cut from a disc")
            << "xmark.circle.fill" << GridPoints{{9, 3}, {4, 12}} << GridPoints{{9, 9}, {7, 7}};
        QTest::newRow("check cut from a disc") << "checkmark.circle.fill" << GridPoints{{4, 9}} << GridPoints{{8, 11.6}};
        QTest::newRow("filled disc") << "circle.fill" << GridPoints{{9, 9}, {3, 9}} << GridPoints{{1, 9}};
        QTest::newRow("ring") << "circle" << GridPoints{{2, 9}, {9, 16}} << GridPoints{{9, 9}};
        QTest::newRow("location arrow filled") << "location.fill" << GridPoints{{9, 7}} << GridPoints{{4, 13}};
    }
    void strokesWhereTheyBelong() {
        QFETCH(QString, name);
        QFETCH(GridPoints, ink);
        QFETCH(GridPoints, blank);
        // With 2 points to a unit and 4 pixels to a point, grid point (9, 3.5) is read at pixel
        // (72, 28).
        const double unit = 2; // 36 points
        const QImage image = renderIcon(name, {36, 36}, 4);
        for (const QPointF& p : ink) QVERIFY2(inkAt(image, p * unit), qPrintable(QStringLiteral("ink at %1,%2").arg(p.x()).arg(p.y())));
        // Blank is stricter than not inked: the alpha must be exactly 0, so a blank point also has
        // to keep clear of the soft edge of a stroke.
        for (const QPointF& p : blank)
            QVERIFY2(qAlpha(pixelAt(image, p * unit)) == 0, qPrintable(QStringLiteral("blank at %1,%2").arg(p.x()).arg(p.y())));
    }

    void unknownNamesDrawNothing() {
        // The name differs from a real one by its capital only. The call has to return false and
        // also leave the image untouched.
        const QImage image = render({24, 24}, 1, [](QPainter& p) {
            QVERIFY(!QuilletVectorIcon::paintNamed(p, u"Plus", {24, 24}, Qt::white));
        });
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }

    // A misspelt name in QML is reported, so the screen tests that fail on warnings catch it.
    void misspeltNameWarnsInQml() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import Quillet\nQuilletVectorIcon { name: 'Plus'; size: 18 }", QUrl());
        // Has to be set up before the object is created, since that is when the warning comes. The
        // test also fails if the expected message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unknown icon name: .*Plus"));
        std::unique_ptr<QObject> icon(component.create());
        QVERIFY2(icon, qPrintable(component.errorString()));
        // The unknown name costs the drawing but not the layout: the item is still created and
        // keeps its size.
        QCOMPARE(qobject_cast<QQuickItem*>(icon.get())->implicitWidth(), 18.0);
    }

    // The nib turned 38 degrees: slit, hole and halves where they belong; the aura only adds
    // a glow around, underneath the opaque nib.
    void crystalNib() {
        const double s = 100;
        // Turns a position on the upright nib, given from the centre in fractions of the side,
        // into a point of the image. With y pointing down the turn is clockwise, so (0, -0.47)
        // near the tip lands at about (78.9, 13.0), in the upper right.
        auto at = [&](double x, double y) {
            const double a = qDegreesToRadians(38.0);
            return QPointF(s / 2 + (x * qCos(a) - y * qSin(a)) * s, s / 2 + (x * qSin(a) + y * qCos(a)) * s);
        };
        const QImage plain = render({s, s}, 2, [&](QPainter& p) { CrystalNibIcon::paintNib(p, {s, s}, false); });
        const QImage aura = render({s, s}, 2, [&](QPainter& p) { CrystalNibIcon::paintNib(p, {s, s}, true); });

        const QPointF leftHalf = at(-0.12, 0.2);
        const QPointF rightHalf = at(0.12, 0.2);
        // Full opacity is what hides the glow beneath, and the next two comparisons depend on it.
        QCOMPARE(qAlpha(pixelAt(plain, leftHalf)), 255);
        QCOMPARE(pixelAt(plain, leftHalf), pixelAt(aura, leftHalf));
        QCOMPARE(pixelAt(plain, rightHalf), pixelAt(aura, rightHalf));
        // The two halves are shaded differently, so they can be told apart on either side of the
        // slit.
        QVERIFY(pixelAt(plain, leftHalf) != pixelAt(plain, rightHalf));

        const QColor slit = QColor::fromRgba(pixelAt(plain, at(0, -0.2)));
        QVERIFY2(slit.red() < 20 && slit.blue() < 30, qPrintable(slit.name()));
        // Sampled off the middle line, so that the dark slit cannot be mistaken for the hole.
        const QColor hole = QColor::fromRgba(pixelAt(plain, at(0.05, 0.04)));
        QVERIFY2(hole.red() < 20 && hole.blue() < 30, qPrintable(hole.name()));
        const QColor highlight = QColor::fromRgba(pixelAt(plain, at(-0.01, 0)));
        QVERIFY2(highlight.blue() > 100, qPrintable(highlight.name()));

        // Far enough to the side to miss the nib: empty in the plain drawing, and a see-through
        // tint with more blue than red in the one with the aura.
        const QPointF outside = at(0.42, 0);
        QCOMPARE(qAlpha(pixelAt(plain, outside)), 0);
        QVERIFY(qAlpha(pixelAt(aura, outside)) > 0);
        QVERIFY(qBlue(pixelAt(aura, outside)) > qRed(pixelAt(aura, outside)));
        // Above the tip the slit is clipped away.
        QCOMPARE(qAlpha(pixelAt(plain, at(0, -0.47))), 0);
    }

    // A large sheet of every drawing, for a look by eye.
    void writesLargeSheet() {
        const QString dir = qEnvironmentVariable("QUILLET_SCREENS_DIR");
        // QSKIP leaves the slot here, so an ordinary run writes no picture.
        if (dir.isEmpty()) QSKIP("QUILLET_SCREENS_DIR not set");
        const QStringList names = IconCatalog::iconNames() + IconCatalog::symbolNames();
        const int columns = 8;
        const double cell = 110;
        // The division rounds up, so 27 names would take (27 + 7) / 8 = 4 rows. One more row holds
        // the two nibs.
        const QSizeF sheet(columns * cell, ((names.size() + columns - 1) / columns + 1) * cell);
        const QImage image = render(sheet, 1, [&](QPainter& p) {
            p.fillRect(QRectF(QPointF(), sheet), Qt::black);
            for (int i = 0; i < names.size(); ++i) {
                const QPointF corner((i % columns) * cell, (i / columns) * cell);
                p.save();
                // Centres the 72-point tile across the cell: (110 - 72) / 2 = 19. It ends at 80,
                // just above the label at 84.
                p.translate(corner + QPointF(19, 8));
                p.fillRect(QRectF(0, 0, 72, 72), QColor(0x16, 0x16, 0x18));
                QuilletVectorIcon::paintNamed(p, names[i], {72, 72}, QColor(0xEC, 0xEE, 0xF2));
                // Undoes the shift, because the label below is placed in sheet coordinates.
                p.restore();
                p.setPen(QColor(0x8E, 0x90, 0x98));
                p.drawText(QRectF(corner + QPointF(4, 84), QSizeF(cell - 8, 20)), Qt::AlignHCenter, names[i]);
            }
            const QPointF nibs(0, ((names.size() + columns - 1) / columns) * cell);
            p.translate(nibs + QPointF(19, 8));
            CrystalNibIcon::paintNib(p, {72, 72}, false);
            // Shifts add up, so this moves one cell to the right of the first nib and keeps its
            // offset within the cell.
            p.translate(cell, 0);
            CrystalNibIcon::paintNib(p, {72, 72}, true);
        });
        // Saving does not create folders, so the target has to exist first.
        QDir().mkpath(dir);
        QVERIFY(image.save(dir + "/kit_icons_large.png"));
    }
};

QTEST_MAIN(VectorIconTest)
#include "vector_icon_test.moc"
