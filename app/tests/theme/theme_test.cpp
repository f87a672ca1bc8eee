/*
 * Checks the theme's colours and avatar helpers, both as C++ functions and as QML sees them
 * through the Theme singleton. The table-driven slots pin how colour text is read, which letter
 * stands for a name and how large that letter is drawn. The palette test walks the colour
 * properties by reflection, and relies on unreadable text of the wrong length turning into white,
 * as the colour table shows.
 */
#include "theme/avatar_initial.h"
#include "theme/color_from_hex.h"
#include "theme/theme.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>
#include <QtQml/qqmlextensionplugin.h>

// Links in the plugin that provides the Quillet import used by qmlReadsTheSingleton().
Q_IMPORT_QML_PLUGIN(QuilletPlugin)

using namespace quillet::app;

class ThemeTest : public QObject {
    Q_OBJECT
private slots:
    // Two fallbacks are kept apart: text that does not come to six characters gives white, while
    // six characters that are no number give black.
    void colorFromHex_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");
        const QColor accent(66, 133, 244);
        const QColor white(255, 255, 255);
        QTest::newRow("hash") << "#4285F4" << accent;
        QTest::newRow("bare") << "4285F4" << accent;
        QTest::newRow("lower case") << "#4285f4" << accent;
        QTest::newRow("blank and line break around") << " #4285F4\n" << accent;
        QTest::newRow("semicolon after") << "#4285F4;" << accent;
        QTest::newRow("three digits white") << "#FFF" << white;
        // Would be black if short forms were expanded, so this row shows that the length alone
        // decides.
        QTest::newRow("three zero digits white") << "#000" << white;
        QTest::newRow("eight digits white") << "#FF000080" << white;
        QTest::newRow("empty white") << "" << white;
        QTest::newRow("only punctuation white") << "#;" << white;
        QTest::newRow("six unreadable black") << "#GGGGGG" << QColor(0, 0, 0);
        // Six characters pass the length check, then reading stops at the hyphen: hex 12 is 18,
        // which lands in the blue channel.
        QTest::newRow("inner hyphen reads leading digits") << "#12-456" << QColor(0, 0, 18);
        // The prefix counts towards the six characters but not towards the value: 0x1234 gives
        // green 0x12 = 18 and blue 0x34 = 52.
        QTest::newRow("0x prefix") << "0x1234" << QColor(0, 18, 52);
        QTest::newRow("0X prefix") << "0X12ab" << QColor(0, 0x12, 0xAB);
        // Six user-perceived characters over more code points still count as six.
        QTest::newRow("combining mark counts once") << QString::fromUtf8("12345e\u0301") << QColor(0x12, 0x34, 0x5E);
        QTest::newRow("seven characters white") << "#4285F4A" << white;
    }
    void colorFromHex() {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        const QColor actual = quillet::app::colorFromHex(text);
        // Compares the 8-bit channels, as QColor's own equality also looks at how the colour is
        // stored.
        QCOMPARE(actual.rgba(), expected.rgba());
        QCOMPARE(actual.alpha(), 255);
    }

    void paletteComesFromTheCoreAndStaysTheSame() {
        Theme theme;
        QCOMPARE(theme.qlDoffMauve(), QColor(150, 142, 176));
        QCOMPARE(theme.qlAccent(), QColor(66, 133, 244));
        QCOMPARE(theme.qlAccent(), theme.qlAccent());
        QCOMPARE(theme.qlBgCanvas(), QColor(0, 0, 0));
        QCOMPARE(theme.qlDoffGrey(), QColor(0x7C, 0x80, 0x8E));
        // Every colour of the palette is read from its text; a typo would read as white.
        const QMetaObject* meta = theme.metaObject();
        int colours = 0;
        // Starting at the offset leaves out the properties inherited from the base classes.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.metaType() != QMetaType::fromType<QColor>()) continue;
            ++colours;
            const QColor colour = property.read(&theme).value<QColor>();
            QVERIFY2(colour.isValid() && colour.alpha() == 255, property.name());
            // qlInkStrong is the one colour allowed to be white, so white anywhere else points to
            // text that could not be read.
            if (QByteArray(property.name()) != "qlInkStrong")
                QVERIFY2(colour != QColor(Qt::white), property.name());
        }
        // Adding or removing a palette colour means changing this count. It also proves that the
        // loop did visit the colours.
        QCOMPARE(colours, 28);
    }

    void qmlReadsTheSingleton() {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Quillet\nQtObject {\n"
                          "  property color mauve: Theme.qlDoffMauve\n"
                          "  property color goal: Theme.colorFromHex('#34D399')\n"
                          "  property string initial: Theme.avatarInitial('  ana')\n}",
                          QUrl());
        // Declared after the engine so that the object is destroyed first.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("mauve").value<QColor>(), QColor(150, 142, 176));
        QCOMPARE(object->property("goal").value<QColor>(), QColor(0x34, 0xD3, 0x99));
        QCOMPARE(object->property("initial").toString(), QStringLiteral("A"));
    }

    void avatarInitial_data() {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("initial");
        // Leading blanks are skipped and the letter is capitalised; a name with nothing but blanks
        // falls back to I.
        QTest::newRow("blanks then lower case") << "  ana" << "A";
        QTest::newRow("empty") << "" << "I";
        QTest::newRow("all blank") << "   " << "I";
        QTest::newRow("line breaks only") << "\n\t\n" << "I";
        QTest::newRow("accented capital") << QString::fromUtf8("Élodie") << QString::fromUtf8("É");
        QTest::newRow("decomposed accent stays with its letter")
            << QString::fromUtf8("e\u0301lodie") << QString::fromUtf8("E\u0301");
        // Woman, joiner and laptop are three code points shown as one character, so cutting after
        // the first would change the picture.
        QTest::newRow("emoji whole") << QString::fromUtf8("\U0001F469\u200D\U0001F4BB dev")
                                     << QString::fromUtf8("\U0001F469\u200D\U0001F4BB");
    }
    void avatarInitial() {
        QFETCH(QString, letter);
        QFETCH(QString, initial);
        QCOMPARE(quillet::app::avatarInitial(letter), initial);
    }

    void avatarFontSize_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("font");
        // The size is 0.39 of the avatar's, but at least 12: 20 gives 7.8 and 30 gives 11.7, both
        // raised to 12, while 40 gives 15.6.
        QTest::newRow("floor") << 20.0 << 12.0;
        QTest::newRow("just under the floor") << 30.0 << 12.0;
        QTest::newRow("scaled") << 40.0 << 15.6;
        QTest::newRow("top bar") << 38.0 << 14.82;
    }
    void avatarFontSize() {
        QFETCH(double, size);
        QFETCH(double, font);
        QVERIFY(qAbs(quillet::app::avatarFontSize(size) - font) < 1e-9);
        // The font handed to QML renders at that many pixels.
        const QFont qfont = Theme().avatarFont(size);
        // A point is 1/72 inch, so pixels are points * dpi / 72. At 96 dpi, 15.6 pixels are 11.7
        // points.
        const double dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
        QVERIFY(qAbs(qfont.pointSizeF() * dpi / 72.0 - font) < 1e-6);
        QCOMPARE(qfont.weight(), QFont::DemiBold);
    }
};

QTEST_MAIN(ThemeTest)
#include "theme_test.moc"
