/*
 * Loads the kit's gallery page once, grabs it as one image, and compares that image and the live
 * items with expected colours, sizes and positions. initTestCase fills the view and the image that
 * the other slots share, and Qt Test runs them only if it passed. Items are looked up by name and
 * mapped to the scene, and those coordinates then serve as pixel positions in the grab. Warnings
 * logged on the way gather in a global list that one slot checks.
 */
#include "support/quick_test_items.h"
#include "theme/bottom_aurora_background.h"
#include "theme/flow_chip_layout.h"
#include "theme/flow_layout.h"

#include <QDir>
#include <QPainter>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QtTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet::app;

namespace {

QStringList g_messages;

// Keeps warnings and worse, and drops debug and info messages. While it is installed, nothing it
// receives is printed.
void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) g_messages << message;
}

QRectF sceneRect(const QQuickItem* item) { return item->mapRectToScene(QRectF(QPointF(), item->size())); }

// Each channel may be off by at most 11: a red of 55 to 77 passes, 78 does not.
bool isAccent(QRgb pixel) {
    return qAbs(qRed(pixel) - 66) < 12 && qAbs(qGreen(pixel) - 133) < 12 && qAbs(qBlue(pixel) - 244) < 12;
}

} // namespace

// Renders every piece of the kit offscreen, checks what can be read off the pixels and the
// items, and writes the pictures for a look by eye.
class KitGalleryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The style has to be set before any QML that uses Qt Quick Controls is loaded.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // Installed before the view exists, so that warnings from loading the page are collected
        // too.
        m_previous = qInstallMessageHandler(collect);
        m_view = std::make_unique<QQuickView>();
        m_view->setResizeMode(QQuickView::SizeViewToRootObject);
        m_view->setSource(QUrl(QStringLiteral("qrc:/Quillet/qml/kit/KitGallery.qml")));
        QStringList errors;
        for (const QQmlError& error : m_view->errors()) errors << error.toString();
        QVERIFY2(m_view->status() == QQuickView::Ready, qPrintable(errors.join('\n')));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_image = m_view->grabWindow();
        QVERIFY(!m_image.isNull());
        // Scene coordinates are used as pixel indexes, which holds only at a device pixel ratio of
        // 1; a ratio of 2 would double this width and stop the run here.
        QCOMPARE(m_image.width(), 940);
    }

    void cleanupTestCase() {
        // The view goes first, so messages from its teardown still reach collect.
        m_view.reset();
        qInstallMessageHandler(m_previous);
    }

    // Qt Test calls slots in the order they are declared, so this one sees the messages of loading
    // and first drawing, not those of the slots below.
    void noQmlWarnings() { QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join('\n'))); }

    void writesPictures() {
        const QString dir = qEnvironmentVariable("QUILLET_SCREENS_DIR");
        if (dir.isEmpty()) QSKIP("QUILLET_SCREENS_DIR not set");
        QDir().mkpath(dir);
        QVERIFY(m_image.save(dir + "/kit_gallery.png"));
        for (const char* section : {"icons", "marks", "chips", "menu", "aurora430", "aurora900"}) {
            const QQuickItem* item = find(section);
            QVERIFY2(item, section);
            // Four points of margin on each side, clipped to the grab, as copying beyond it would
            // add blank pixels: a 20 by 20 item in the top left corner gives a 24 by 24 picture.
            const QRect crop = sceneRect(item).toAlignedRect().adjusted(-4, -4, 4, 4) & m_image.rect();
            QVERIFY(m_image.copy(crop).save(dir + "/kit_" + section + ".png"));
        }
    }

    void dotOnlyWhenAsked() {
        // The dot's middle: 5 points in from the right edge plus its radius, 5 down plus its radius.
        for (const auto& [name, dotted] : {std::pair{"buttonWithDot", true}, {"buttonWithoutDot", false}}) {
            const QRectF button = sceneRect(find(name));
            QCOMPARE(button.size(), QSizeF(38, 38));
            const QPoint middle = (button.topRight() + QPointF(-8, 8)).toPoint();
            QCOMPARE(isAccent(m_image.pixel(middle)), dotted);
        }
    }

    void buttonCallsBackOnClick() {
        QQuickItem* button = find("buttonWithoutDot");
        // The signal is named by string because a plain QQuickItem pointer has no clicked member
        // to connect to.
        QSignalSpy clicked(button, SIGNAL(clicked()));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, sceneRect(button).center().toPoint());
        QCOMPARE(clicked.count(), 1);
    }

    void badgesShowTheirInitial() {
        for (const auto& [name, initial] : {std::pair{"badgeAna", "A"}, {"badgeEmpty", "I"}, {"badgeBlank", "I"},
                                            {"badgeElodie", "\u00C9"}}) {
            const QQuickItem* badge = find(name);
            QVERIFY(badge);
            const QObject* text = badge->findChild<QObject*>("initial");
            QCOMPARE(text->property("text").toString(), QString::fromUtf8(initial));
        }
    }

    // The chips in the flows sit where the layout function puts them, at either width.
    void chipsFlowWithinTheirWidth() {
        for (const char* name : {"flow220", "flow360"}) {
            auto* flow = qobject_cast<FlowChipLayout*>(find(name));
            QVERIFY(flow);
            QList<QSizeF> sizes;
            QList<QPointF> positions;
            for (QQuickItem* chip : flow->childItems()) {
                // Hidden children and those without an implicit width are left out of the input to
                // flowLayout, so its positions line up with the collected ones.
                if (!chip->isVisible() || chip->implicitWidth() == 0) continue;
                sizes << QSizeF(chip->implicitWidth(), chip->implicitHeight());
                positions << chip->position();
                QCOMPARE(chip->size(), sizes.last());
            }
            // The fixed count keeps the comparisons below from passing on empty lists.
            QCOMPARE(sizes.size(), 9);
            QCOMPARE(positions, flowLayout(sizes, 6, flow->width()).positions);
            QCOMPARE(flow->implicitHeight(), flowLayout(sizes, 6, flow->width()).size.height());
        }
        // The checks above take flowLayout's own answer as the reference, so they would pass even
        // if it ignored the width; this one sets the two flows against each other.
        QVERIFY(find("flow220")->implicitHeight() > find("flow360")->implicitHeight());
    }

    // Black at the top, the glows' centres the bluest spots of each glow, at both widths.
    void auroraGlowsAtTheirPlaces() {
        for (const char* name : {"aurora430", "aurora900"}) {
            const QQuickItem* aurora = find(name);
            QVERIFY(aurora);
            QVERIFY(aurora->acceptedMouseButtons() == Qt::NoButton);
            const QRectF rect = sceneRect(aurora);
            QCOMPARE(QColor(m_image.pixel((rect.topLeft() + QPointF(2, 2)).toPoint())), QColor(Qt::black));
            QVERIFY(qBlue(m_image.pixel((rect.topLeft() + QPointF(rect.width() * 0.78, rect.height() * 0.92)).toPoint())) > 40);

            // Fractions of the width and height, in the order glows() returns its gradients.
            const QList<QPointF> centres{{0.78, 0.92}, {0.25, 0.96}};
            const QList<QRadialGradient> glows = BottomAuroraBackground::glows(rect.size());
            for (int i = 0; i < glows.size(); ++i) {
                // Each glow is painted alone on a transparent layer, so the alpha found there is
                // its own and not a blend with the other glow or the background.
                QImage layer(rect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
                layer.fill(Qt::transparent);
                QPainter painter(&layer);
                painter.fillRect(layer.rect(), glows[i]);
                painter.end();
                // The middle of the most opaque spot.
                int alpha = 0;
                for (int y = 0; y < layer.height(); ++y)
                    for (int x = 0; x < layer.width(); ++x) alpha = qMax(alpha, qAlpha(layer.pixel(x, y)));
                // Several pixels can share the highest alpha, so their centres are averaged:
                // columns 10, 11 and 12 give (10.5 + 11.5 + 12.5) / 3 = 11.5.
                QPointF sum;
                int count = 0;
                for (int y = 0; y < layer.height(); ++y)
                    for (int x = 0; x < layer.width(); ++x)
                        if (qAlpha(layer.pixel(x, y)) == alpha) sum += QPointF(x + 0.5, y + 0.5), ++count;
                const QPointF strongest = sum / count;
                const QPointF expected(centres[i].x() * rect.width(), centres[i].y() * rect.height());
                QVERIFY2(QLineF(strongest, expected).length() < 2, name);
                // The glow reaches out in proportion to the width.
                const double reach = i == 0 ? 0.85 : 0.72;
                // At a width of 900 the first glow's radius is 765 and the second's 648.
                QCOMPARE(glows[i].radius(), reach * rect.width());
            }
        }
    }

private:
    QQuickItem* find(const char* name) const {
        return quillet::app::testing::findQuickItem(m_view->rootObject(), QString::fromUtf8(name));
    }

    std::unique_ptr<QQuickView> m_view;
    // Grabbed once in initTestCase, before any click, so later changes to the items do not show in
    // it.
    QImage m_image;
    QtMessageHandler m_previous = nullptr;
};

QTEST_MAIN(KitGalleryTest)
#include "kit_gallery_test.moc"
