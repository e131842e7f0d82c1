
/*
 * Runs tables of texts through DloHexColor::toColor and of colours through fromColor. Each data
 * function supplies the rows for the test of the same name, and the reading rows pin how odd input
 * is treated as well as proper colours.
 */
#include "RudiruTest.h"
#include "models/DloHexColor.h"

#include <QtTest>

class HexColorTest : public QObject
{
    Q_OBJECT
private slots:
    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");
        const QColor coral(255, 107, 53);
        QTest::newRow("with hash") << "#FF6B35" << coral;
        QTest::newRow("without hash") << "FF6B35" << coral;
        QTest::newRow("lower case") << "#ff6b35" << coral;
        QTest::newRow("spaces around") << "  #FF6B35 \n" << coral;
        QTest::newRow("three digits") << "#FFF" << QColor(Qt::white);
        // Once trimmed and without its leading hash, a text that isn't six characters long reads
        // as white.
        QTest::newRow("eight digits") << "#FF6B35AA" << QColor(Qt::white);
        QTest::newRow("empty") << "" << QColor(Qt::white);
        QTest::newRow("six G read nothing") << "#GGGGGG" << QColor(Qt::black);
        // Six characters are read up to the first that isn't a hex digit: "12GG34" gives 0x12,
        // which lands in blue. With no leading digit the value is 0, black.
        QTest::newRow("leading hex digits only") << "#12GG34" << QColor(0, 0, 0x12);
        QTest::newRow("0x prefix") << "0x1234" << QColor(0, 0x12, 0x34);
        QTest::newRow("0x after hash") << "#0x12AB" << QColor(0, 0x12, 0xAB);
        QTest::newRow("combining marks trimmed") << QStringLiteral("\u0301FF6B35\u0301") << QColor(255, 107, 53);
        QTest::newRow("inner hash kept") << "#FF#B35" << QColor(0, 0, 0xFF);
        // The last letter takes two UTF-16 units but counts as one character, so the length is six
        // and FFFFF reads as 0x0FFFFF.
        QTest::newRow("letter beyond the BMP kept")
            << QString::fromUtf8("#FFFFF\U0001D400") << QColor(0x0F, 0xFF, 0xFF);
        QTest::newRow("black") << "#000000" << QColor(Qt::black);
        QTest::newRow("white spaced") << " #FFFFFF " << QColor(Qt::white);
    }
    void reading()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        const QColor color = DloHexColor::toColor(text);
        QCOMPARE(color.rgba(), expected.rgba());
    }

    void writing_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("expected");
        QTest::newRow("read back") << DloHexColor::toColor("#10B981") << "#10B981";
        // Half of 255 is 127.5, which rounds to 128, or 80 in hex.
        QTest::newRow("half rounds up") << QColor::fromRgbF(1.0f, 0.5f, 0.0f) << "#FF8000";
        QTest::newRow("out of range clamps") << QColor::fromRgbF(1.4f, -0.2f, 0.25f) << "#FF0040";
        QTest::newRow("far out of range clamps")
            << QColor::fromRgbF(float(1ll << 40), -float(1ll << 40), 0.0f) << "#FF0000";
        QTest::newRow("alpha dropped") << QColor(1, 2, 3, 4) << "#010203";
        QTest::newRow("hsv converted") << QColor::fromHsv(0, 255, 255) << "#FF0000";
        QTest::newRow("invalid is white") << QColor() << "#FFFFFF";
    }
    void writing()
    {
        QFETCH(QColor, color);
        QFETCH(QString, expected);
        QCOMPARE(DloHexColor::fromColor(color), expected);
    }
};

RUDIRU_TEST(HexColorTest);
#include "tst_hexcolor.moc"
