
/*
 * Pins how a code template and a sequence number become a display text and a raw code, and how a
 * start number is read back out of a template. Both checks are table-driven: QTest runs the test
 * slot once per row added by its _data slot, and the slot fetches columns by name, so names and
 * types must match in both. No state passes between rows.
 */
#include "RudiruTest.h"
#include "services/ProductCodeFormatter.h"

#include <QtTest>

#include <optional>

// Makes the optional known to Qt's metatype system, which test data columns of this type go
// through.
Q_DECLARE_METATYPE(std::optional<qint64>)

class ProductCodeFormatterTest : public QObject
{
    Q_OBJECT
private slots:
    void format_data()
    {
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<qint64>("sequence");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("rawCode");
        QTest::newRow("padded") << "SKU: <xxxx>" << 7LL << "SKU: 0007" << "0007";
        QTest::newRow("longer than width") << "SKU: <xxxx>" << 12345LL << "SKU: 12345" << "12345";
        // The default supplies a four-wide code, and sequence 0 counts as 1. The negative row
        // below is raised to 1 the same way.
        QTest::newRow("empty takes default") << "" << 0LL << "Mã SP: 0001" << "0001";
        QTest::newRow("blank takes default") << "   \n" << 0LL << "Mã SP: 0001" << "0001";
        QTest::newRow("digit run sets width") << "SKU: {000}" << 5LL << "SKU: 005" << "005";
        // Digits in brackets give a width by their count, not a value: <0100> with 3 gives 0003.
        QTest::newRow("digit value ignored") << "SKU: <0100>" << 3LL << "SKU: 0003" << "0003";
        QTest::newRow("first placeholder only") << "<x> / <xxx>" << 42LL << "42 / <xxx>" << "42";
        // Twelve x's ask for 12 digits, but padding stops at 10. The cap limits padding, not the
        // number: the int64 max row keeps all 19 digits.
        QTest::newRow("width capped at 10") << "<xxxxxxxxxxxx>" << 1LL << "0000000001" << "0000000001";
        // Without a placeholder the code is appended with width 4. A trailing dash or hash joins
        // it directly, while a colon or a word gets one space.
        QTest::newRow("dash glues") << "ITEM-" << 3LL << "ITEM-0003" << "0003";
        QTest::newRow("hash glues") << "NO#" << 12LL << "NO#0012" << "0012";
        QTest::newRow("colon gets space") << "Code:" << 5LL << "Code: 0005" << "0005";
        QTest::newRow("word gets space") << "Shoes" << 5LL << "Shoes 0005" << "0005";
        QTest::newRow("negative is one") << "SKU: <xxxx>" << -4LL << "SKU: 0001" << "0001";
        QTest::newRow("outer space trimmed") << "  SKU:  <xxxx>  \n" << 3LL << "SKU:  0003" << "0003";
        QTest::newRow("appended long number") << "Shoes" << 12345LL << "Shoes 12345" << "12345";
        QTest::newRow("width 2 number 123") << "<xx>" << 123LL << "123" << "123";
        QTest::newRow("mixed brackets <}") << "A<xx}" << 1LL << "A01" << "01";
        QTest::newRow("mixed brackets {>") << "A{xx>" << 1LL << "A01" << "01";
        QTest::newRow("upper X") << "A<XXX>" << 9LL << "A009" << "009";
        // Brackets that are empty or mix x with digits are plain text, so the code is appended
        // after them.
        QTest::newRow("empty brackets") << "A<>" << 1LL << "A<> 0001" << "0001";
        QTest::newRow("x mixed with digits") << "A<x0x>" << 1LL << "A<x0x> 0001" << "0001";
        QTest::newRow("emoji before") << "🛍️ <xxx> ok" << 4LL << "🛍️ 004 ok" << "004";
        QTest::newRow("vietnamese before") << "Mã hàng <xx>" << 4LL << "Mã hàng 04" << "04";
        QTest::newRow("arabic-indic digits set width")
            << QString::fromUtf8("#<٠١٢>") << 4LL << "#004" << "004";
        // Each of these digits takes two UTF-16 units in a QString, so counting units would give
        // width 4 and #0004 rather than #04.
        QTest::newRow("digits beyond the BMP count once")
            << QString::fromUtf8("#<\U0001D7CE\U0001D7CF>") << 4LL << "#04" << "04";
        QTest::newRow("int64 max") << "<x>" << std::numeric_limits<qint64>::max()
                                   << "9223372036854775807" << "9223372036854775807";
    }
    void format()
    {
        QFETCH(QString, templateText);
        QFETCH(qint64, sequence);
        QFETCH(QString, display);
        QFETCH(QString, rawCode);
        const AssignedProductCode code = ProductCodeFormatter::format(templateText, sequence);
        QCOMPARE(code.display, display);
        QCOMPARE(code.rawCode, rawCode);
    }

    void startNumber_data()
    {
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::newRow("digits") << "SKU: {0100}" << std::optional<qint64>(100);
        QTest::newRow("letters") << "SKU: <xxxx>" << std::optional<qint64>();
        QTest::newRow("zero") << "SKU: <0000>" << std::optional<qint64>();
        QTest::newRow("first only") << "A <0042> B <0100>" << std::optional<qint64>(42);
        QTest::newRow("no brackets") << "SKU-0100" << std::optional<qint64>();
        QTest::newRow("too long for 64 bits") << "<99999999999999999999>" << std::optional<qint64>();
        // The same script sets a width in format(), but yields no start number here.
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("<١٢>") << std::optional<qint64>();
        QTest::newRow("untrimmed template") << "  <7>  " << std::optional<qint64>(7);
    }
    void startNumber()
    {
        QFETCH(QString, templateText);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(ProductCodeFormatter::extractEmbeddedStartNumber(templateText), expected);
    }
};

RUDIRU_TEST(ProductCodeFormatterTest);
#include "tst_productcode.moc"
