
/*
 * Checks which font is resolved for a family, size, style and language, and how the result is
 * cached. Resolved fonts go into a shared cache, keyed by size in quarter points, so what an
 * earlier call stored can decide what a later one gets. Tests that read that cache therefore
 * resolve first and look up afterwards, while the limit test fills a cache of its own. The last
 * test covers the detection of Arabic letters.
 */
#include "RudiruTest.h"
#include "services/FontCascadeCache.h"
#include "services/ResolvedTextArtFont.h"
#include "services/TextArtScriptHelper.h"

#include <QFontDatabase>
#include <QtTest>

class TestFonts : public QObject
{
    Q_OBJECT
private slots:
    void cacheKey_data()
    {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<QString>("key");
        // The number is the size times four, rounded: 72.1 gives 288.4 and so 288, 72.2 gives
        // 288.8 and so 289, and 72.125 gives exactly 288.5, which goes up to 289. The two digits
        // after it are bold and italic.
        QTest::newRow("whole") << 72.0 << "modernBold_288_1_0_vi";
        QTest::newRow("rounds down") << 72.1 << "modernBold_288_1_0_vi";
        QTest::newRow("rounds up") << 72.2 << "modernBold_289_1_0_vi";
        QTest::newRow("half away from zero") << 72.125 << "modernBold_289_1_0_vi";
    }

    void cacheKey()
    {
        QFETCH(qreal, size);
        QFETCH(QString, key);
        QCOMPARE(FontCascadeCache::cacheKey(TextArtFontChoice::modernBold, size, true, false, DloLanguage::vi), key);
    }

    void smallSizesResolveAtEight()
    {
        const ResolvedTextArtFont r =
            TextArtFonts::resolvedFont(TextArtFontChoice::minimalLight, 5, false, false, DloLanguage::de);
        QCOMPARE(r.font.pointSizeF(), 8.0);
        // The floor of 8 is applied before the key is built: 8 x 4 = 32, not 5 x 4 = 20.
        QVERIFY(FontCascadeCache::shared().contains(QStringLiteral("minimalLight_32_0_0_de")));
    }

    // A request within the same quarter point gets the font made for the first one.
    void nearbySizesShareAnEntry()
    {
        // The order matters, because the first size asked for is stored as it is. Had 72.1 come
        // first, both results would be 72.1.
        const auto first = TextArtFonts::resolvedFont(TextArtFontChoice::luxurySerif, 72.0, false, false, DloLanguage::fr);
        const auto second = TextArtFonts::resolvedFont(TextArtFontChoice::luxurySerif, 72.1, false, false, DloLanguage::fr);
        QCOMPARE(first.font.pointSizeF(), 72.0);
        QCOMPARE(second.font.pointSizeF(), 72.0);
        const auto apart = TextArtFonts::resolvedFont(TextArtFontChoice::luxurySerif, 72.2, false, false, DloLanguage::fr);
        // 72.2 falls in the next quarter (289) and keeps its own size; it isn't rounded to 72.25.
        QCOMPARE(apart.font.pointSizeF(), 72.2);
    }

    void languagesGetTheirOwnCascade()
    {
        const auto ja = TextArtFonts::resolvedFont(TextArtFontChoice::modernBold, 30, false, false, DloLanguage::ja);
        const auto zh = TextArtFonts::resolvedFont(TextArtFontChoice::modernBold, 30, false, false, DloLanguage::zhHans);
        if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK JP")))
            QSKIP("CJK fonts are not installed");
        // Entry 0 is the chosen family and entry 1 the first fallback. Japanese and Chinese share
        // many code points drawn differently, so the language has to pick the fallback, and
        // value() gives an empty string if there is none.
        QCOMPARE(ja.font.families().value(1), QStringLiteral("Noto Sans CJK JP"));
        QCOMPARE(zh.font.families().value(1), QStringLiteral("Noto Sans CJK SC"));
        QVERIFY(FontCascadeCache::shared().contains(QStringLiteral("modernBold_120_0_0_ja")));
        QVERIFY(FontCascadeCache::shared().contains(QStringLiteral("modernBold_120_0_0_zh-Hans")));
    }

    // Whatever the family and switches, the face drawn with carries the Vietnamese letters.
    void everyFamilyCoversVietnamese()
    {
        for (TextArtFontChoice choice : Dlo::allCases<TextArtFontChoice>()) {
            // Counts through the four switch settings: bit 1 is bold, bit 2 is italic. A failure
            // message ends in this number, so 3 means both.
            for (int flags = 0; flags < 4; ++flags) {
                const auto r = TextArtFonts::resolvedFont(choice, 40, flags & 1, flags & 2, DloLanguage::vi);
                QVERIFY2(TextArtFonts::supportsVietnameseDiacritics(r.font),
                         qPrintable(Dlo::rawValue(choice) + QString::number(flags)));
            }
        }
    }

    void supportsVietnamese()
    {
        QVERIFY(TextArtFonts::supportsVietnameseDiacritics(QFont(QStringLiteral("Noto Sans"))));
        // Qt quietly substitutes another family for one that isn't installed, and the substitute
        // might have the letters, so the negative case needs the real font.
        if (!QFontDatabase::families().contains(QStringLiteral("Noto Music")))
            QSKIP("no font without Vietnamese letters to try");
        QVERIFY(!TextArtFonts::supportsVietnameseDiacritics(QFont(QStringLiteral("Noto Music"))));
    }

    // Families without a bold face of their own imitate it with a stroke.
    void syntheticBoldBoost_data()
    {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("boost");
        // The boost is 0.026 of the size but at least 0.65. At 10 points 0.26 is raised to the
        // floor, at 25 both agree, and at 40 it is 1.04.
        QTest::newRow("floor") << 10.0 << 0.65;
        QTest::newRow("at 25") << 25.0 << 0.65;
        QTest::newRow("above") << 40.0 << 1.04;
    }

    void syntheticBoldBoost()
    {
        QFETCH(qreal, size);
        QFETCH(qreal, boost);
        const auto plain = TextArtFonts::resolvedFont(TextArtFontChoice::handwrittenNote, size, false, false, DloLanguage::en);
        const auto bold = TextArtFonts::resolvedFont(TextArtFontChoice::handwrittenNote, size, true, false, DloLanguage::en);
        QCOMPARE(plain.syntheticBoldStrokeBoost, 0.0);
        QVERIFY(qFuzzyCompare(bold.syntheticBoldStrokeBoost, boost));
        // The same style name shows that no heavier face was swapped in, so the boost isn't added
        // on top of a real bold.
        QCOMPARE(bold.font.styleName(), plain.font.styleName());
    }

    void realFacesWinOverImitation()
    {
        const auto bold = TextArtFonts::resolvedFont(TextArtFontChoice::modernBold, 40, true, false, DloLanguage::en);
        const auto plain = TextArtFonts::resolvedFont(TextArtFontChoice::modernBold, 40, false, false, DloLanguage::en);
        // Equal style names mean no heavier face was found, so there is nothing to compare. The
        // skip ends the whole slot, italic checks included.
        if (bold.font.styleName() == plain.font.styleName())
            QSKIP("no heavier installed face");
        QCOMPARE(bold.syntheticBoldStrokeBoost, 0.0);

        const auto italic = TextArtFonts::resolvedFont(TextArtFontChoice::modernBold, 40, false, true, DloLanguage::en);
        QCOMPARE(italic.syntheticOblique, 0.0);
        QVERIFY(italic.font.italic());
        // Already italic: nothing more to slant.
        const auto editorial = TextArtFonts::resolvedFont(TextArtFontChoice::editorialItalic, 40, false, true, DloLanguage::en);
        QCOMPARE(editorial.syntheticOblique, 0.0);
    }

    void missingItalicIsSlanted()
    {
        // The typewriter look has no italic face installed.
        const auto r = TextArtFonts::resolvedFont(TextArtFontChoice::classicReceipt, 40, false, true, DloLanguage::en);
        QCOMPARE(r.syntheticOblique, TextArtFonts::kSyntheticOblique);
        // The font must not claim to be italic as well, since the slant is passed on separately.
        QVERIFY(!r.font.italic());
    }

    void cacheEmptiesPastItsLimit()
    {
        // A private cache, because filling the shared one past its limit would throw away fonts
        // that other tests look up.
        FontCascadeCache cache;
        const ResolvedTextArtFont value;
        // The limit is tested before storing, so the 257th entry still goes in on top of 256. The
        // next call finds 257, clears the table and stores its own entry, leaving one.
        for (int i = 0; i < 257; ++i)
            cache.set(QString::number(i), value);
        QCOMPARE(cache.count(), 257);
        cache.set(QStringLiteral("0"), value); // replacing still finds the table over its limit
        QCOMPARE(cache.count(), 1);
        // Together with the remaining "0" these 256 entries bring the table back to 257, so the
        // next new key empties it again.
        for (int i = 1; i < 257; ++i)
            cache.set(QString::number(i), value);
        cache.set(QStringLiteral("new"), value);
        QCOMPARE(cache.count(), 1);
        QVERIFY(cache.contains(QStringLiteral("new")));
    }

    void arabicScript_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("arabic");
        // The rows sit at or near the edges of the Arabic blocks: U+08A0 opens Extended-A, and
        // U+0710 belongs to Syriac, which begins right after the main block at U+0700. Hebrew
        // shows that writing direction alone doesn't count.
        QTest::newRow("alef") << QStringLiteral("\u0627") << true;
        QTest::newRow("lam-alef ligature form") << QStringLiteral("\uFEFB") << true;
        QTest::newRow("extended-A") << QStringLiteral("\u08A0") << true;
        QTest::newRow("mixed") << QStringLiteral("SALE \u0628") << true;
        QTest::newRow("latin") << QStringLiteral("Sale 30%") << false;
        QTest::newRow("vietnamese") << QStringLiteral("Giảm giá đặc biệt") << false;
        QTest::newRow("thai") << QStringLiteral("ลดราคา") << false;
        QTest::newRow("hebrew") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD") << false;
        QTest::newRow("syriac after the block") << QStringLiteral("\u0710") << false;
        // In a QString this character is the surrogate pair D83D DE00, and neither half may be
        // taken for an Arabic letter.
        QTest::newRow("astral") << QStringLiteral("\U0001F600") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void arabicScript()
    {
        QFETCH(QString, text);
        QFETCH(bool, arabic);
        QCOMPARE(TextArtScriptHelper::containsArabicScript(text), arabic);
    }
};

RUDIRU_TEST(TestFonts);
#include "tst_fonts.moc"
