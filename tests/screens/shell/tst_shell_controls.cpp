/*
 * Feeds fixed inputs to the shell's small calculations (colours, labels, insets, toast padding,
 * sheet detents, image cropping) and compares the results with values worked out by hand. Most
 * checks come in pairs: the slot ending in _data declares columns and rows, then QTest runs the
 * slot of the same name once per row, and QFETCH reads each column by the name and type declared
 * there. Only the modal wait and the toast depend on time, and both advance a fake clock by hand,
 * so no real waiting takes place. The icon check differs in that it needs the real icon font to be
 * available.
 */
#include "RudiruTest.h"
#include "support/ShellFixture.h"

#include "ui/DloClippedFillImage.h"
#include "ui/DloSafeArea.h"
#include "ui/DloSliderLabel.h"
#include "ui/DloSymbols.h"
#include "ui/DloTheme.h"
#include "ui/DloSheetGeometry.h"
#include "ui/DloToastModel.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QWindow>
#include <QtTest>

#include <limits>

// The palette's hex reading, the slider label, the safe-area rules, the toast's timeline and the
// icon table.
class ShellControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void hexColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");
        // Coral is both the accent and the fallback for text that is not six characters long once
        // trimmed, so the rows expecting other colours are the ones that prove the digits were
        // read.
        const QColor coral = QColor::fromRgb(255, 107, 53);
        QTest::newRow("accent") << "#FF6B35" << coral;
        QTest::newRow("no number sign") << "FF6B35" << coral;
        QTest::newRow("lower case, spaces around") << "  #ff6b35 " << coral;
        QTest::newRow("studio background") << "#F8F9FA" << QColor::fromRgb(248, 249, 250);
        QTest::newRow("three digits") << "#FFF" << coral;
        QTest::newRow("eight digits") << "#FF6B35CC" << coral;
        QTest::newRow("empty") << "" << coral;
        // Six characters that are not hex still pass the length rule, so the result is the value
        // scanned so far, here zero and hence black, not the coral fallback.
        QTest::newRow("six non-hex letters") << "ZZZZZZ" << QColor::fromRgb(0, 0, 0);
        // The scan keeps the five digits before G: 0x12345 is padded on the left to 01 23 45,
        // giving 1, 35, 69.
        QTest::newRow("scan stops before G") << "12345G" << QColor::fromRgb(1, 35, 69);
        QTest::newRow("space inside") << "#FF 6B35" << coral;
        // After the number sign, 0x12AB is six characters long; the scan takes the 0 and stops at
        // x, so a C-style prefix gives black.
        QTest::newRow("no 0x prefix") << "#0x12AB" << QColor::fromRgb(0, 0, 0);
        QTest::newRow("combining mark trimmed") << QStringLiteral("\u0301101215") << QColor::fromRgb(16, 18, 21);
        QTest::newRow("surrounding punctuation") << "(101215)." << QColor::fromRgb(16, 18, 21);
    }

    void hexColor()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        const QColor color = DloTheme::fromHex(text);
        // Comparing rgba() looks at the 8-bit channels only; QColor's own equality also looks at
        // the colour spec and its 16-bit components.
        QCOMPARE(color.rgba(), expected.rgba());
    }

    void paletteOpacities()
    {
        // Alpha is out of 255: 204 is 80 %, 36 is about 14 % (35.7 rounded up) and 31 is about 12
        // % (30.6 rounded up).
        QCOMPARE(DloTheme::cameraGlass().rgba(), qRgba(22, 25, 31, 204));
        QCOMPARE(DloTheme::cameraBorder().rgba(), qRgba(255, 255, 255, 36));
        QCOMPARE(DloTheme::coralTint().rgb(), DloTheme::coralAccent().rgb());
        QCOMPARE(DloTheme::coralTint().alpha(), 31);
        QCOMPARE(DloTheme::emeraldTint().alpha(), 36);
    }

    void sliderLabel_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half up") << 55.5 << "%" << "56%";
        QTest::newRow("just below half") << 54.49 << "%" << "54%";
        // Halves round away from zero, so -0.5 becomes -1 while 55.5 becomes 56. The next row
        // guards against a "-0" label.
        QTest::newRow("negative half") << -0.5 << "" << "-1";
        QTest::newRow("small negative is zero") << -0.4 << "" << "0";
        QTest::newRow("no grouping") << 12345.0 << " K" << "12345 K";
        QTest::newRow("range end") << 100.0 << "%" << "100%";
        // A value that cannot be shown as a whole number becomes an en dash, and the unit still
        // follows it.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "%" << "\u2013%";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "" << "\u2013";
        // 1e19 lies above the signed 64-bit maximum of about 9.22e18, so it must be caught before
        // any conversion to an integer.
        QTest::newRow("beyond 64 bits") << 1e19 << "" << "\u2013";
    }

    void sliderLabel()
    {
        QFETCH(double, value);
        QFETCH(QString, unit);
        QFETCH(QString, expected);
        QCOMPARE(DloSliderLabel::text(value, unit), expected);
    }

    void safeAreaRule_data()
    {
        QTest::addColumn<QMarginsF>("reported");
        QTest::addColumn<QSizeF>("bounds");
        QTest::addColumn<int>("device");
        QTest::addColumn<QMarginsF>("expected");
        const int phone = int(DloSafeArea::DeviceKind::phone);
        const int tablet = int(DloSafeArea::DeviceKind::tablet);
        const int desktop = int(DloSafeArea::DeviceKind::desktop);
        QTest::newRow("tall phone at launch") << QMarginsF() << QSizeF(375, 812) << phone
                                              << QMarginsF(0, 50, 0, 34);
        QTest::newRow("tall phone reporting") << QMarginsF(0, 47, 0, 34) << QSizeF(375, 812) << phone
                                              << QMarginsF(0, 47, 0, 34);
        // Top and bottom are replaced when too small, 19.5 by 50 and 15.5 by 34, while the side
        // insets 3 and 4 pass through unchanged.
        QTest::newRow("just under thresholds") << QMarginsF(3, 19.5, 4, 15.5) << QSizeF(390, 800) << phone
                                               << QMarginsF(3, 50, 4, 34);
        QTest::newRow("landscape phone") << QMarginsF() << QSizeF(812, 375) << phone << QMarginsF();
        QTest::newRow("short phone") << QMarginsF(0, 20, 0, 0) << QSizeF(375, 667) << phone
                                     << QMarginsF(0, 20, 0, 0);
        QTest::newRow("tablet") << QMarginsF() << QSizeF(820, 1180) << tablet << QMarginsF();
        // The size alone would pass for a tall phone; the device kind is what keeps the reported
        // zeros.
        QTest::newRow("desktop") << QMarginsF() << QSizeF(430, 880) << desktop << QMarginsF();
    }

    void safeAreaRule()
    {
        QFETCH(QMarginsF, reported);
        QFETCH(QSizeF, bounds);
        QFETCH(int, device);
        QFETCH(QMarginsF, expected);
        QCOMPARE(DloSafeArea::adjustedInsets(reported, bounds, DloSafeArea::DeviceKind(device)), expected);
    }

    void frontWindowPick()
    {
        // The windows are never shown; they serve only as distinct addresses to compare.
        QWindow a, b, c;
        using C = DloSafeArea::WindowCandidate;
        // Only the second scene is active; its key window wins.
        QCOMPARE(DloSafeArea::frontWindow({{C{&a, false, true}}, {C{&b, true, false}, C{&c, true, true}}}), &c);
        // No active scene: the first scene's first window when none is key.
        QCOMPARE(DloSafeArea::frontWindow({{C{&a, false, false}, C{&b, false, false}}}), &a);
        // No scenes at all, and then one scene without windows, both give null instead of reading
        // a first element that is not there.
        QCOMPARE(DloSafeArea::frontWindow({}), nullptr);
        QCOMPARE(DloSafeArea::frontWindow({{}}), nullptr);
    }

    void modalWait_data()
    {
        QTest::addColumn<int>("dismissAfterMs"); // -1: stays presented
        QTest::addColumn<int>("expectedDoneMs");
        // Expecting 0 means the callback must run inside the call itself: had it been deferred,
        // the loop below would have moved elapsed to at least 1.
        QTest::newRow("nothing presented") << 0 << 0;
        // The wait notices a dismissal at its next look, not at once: gone at 100 ms, seen at 105.
        // A modal that never leaves is given up on at 420 ms, and the callback still runs.
        QTest::newRow("dismissed after 100 ms") << 100 << 105;
        QTest::newRow("stays presented") << -1 << 420;
    }

    void modalWait()
    {
        QFETCH(int, dismissAfterMs);
        QFETCH(int, expectedDoneMs);
        FakeClock clock;
        Clock::setCurrent(&clock);
        QObject context;
        int elapsed = 0;
        int doneAt = -1;
        DloSafeArea::waitForModalDismissalIfNeeded(
            &context, [&] { doneAt = elapsed; },
            [&] { return dismissAfterMs < 0 || elapsed < dismissAfterMs; });
        // The bound of 1000 steps turns a callback that never comes into a failed comparison with
        // -1 instead of an endless loop.
        while (doneAt < 0 && elapsed < 1000) {
            ++elapsed; // callbacks due at this moment see it
            clock.advance(1);
        }
        // Cleared before the comparison, because a failing QCOMPARE returns at once and would
        // leave the global pointer aimed at a dead local clock.
        Clock::setCurrent(nullptr);
        QCOMPARE(doneAt, expectedDoneMs);
    }

    // The overlay follows the store's toast: up with its text, replaced in place, and gone after
    // 2.4 s with the text kept for the exit.
    void toastTimeline()
    {
        ShellFixture f(RudiruTest::runRoot());
        AppStateStore &s = f.start().state();
        DloToastModel toast;
        connect(&s, &AppStateStore::toastMessageChanged, &toast,
                [&] { toast.setMessage(s.toastMessageVariant()); });
        QVERIFY(!toast.shown());

        s.showToast(QStringLiteral("Saved"));
        QVERIFY(toast.shown());
        QCOMPARE(toast.text(), QStringLiteral("Saved"));
        QCOMPARE(toast.topPadding(), 12.0);

        f.clock.advance(1000);
        // The spy starts after the first toast is up, so it counts only what the replacement
        // emits.
        QSignalSpy shownSpy(&toast, &DloToastModel::shownChanged);
        s.showToast(QStringLiteral("Copied"));
        QCOMPARE(toast.text(), QStringLiteral("Copied"));
        QCOMPARE(shownSpy.count(), 0); // replaced in place

        // The second toast restarts the 2.4 s. It came at 1000 ms, so this moment is 3399 ms after
        // the first one, whose own end at 2400 ms must not have taken it down.
        f.clock.advance(2399);
        QVERIFY(toast.shown());
        f.clock.advance(1);
        QVERIFY(!toast.shown());
        QCOMPARE(toast.text(), QStringLiteral("Copied"));

        s.showToast(QString()); // an empty text is still a toast
        QVERIFY(toast.shown());
        QCOMPARE(toast.text(), QString());
    }

    void toastTopPadding_data()
    {
        QTest::addColumn<qreal>("topInset");
        QTest::addColumn<qreal>("expected");
        // The rows fit the larger of 12 and the inset plus 6: an inset of 6 just reaches 12, and
        // 20 gives 26.
        QTest::newRow("none") << 0.0 << 12.0;
        QTest::newRow("six") << 6.0 << 12.0;
        QTest::newRow("twenty") << 20.0 << 26.0;
        QTest::newRow("tall phone at launch") << 50.0 << 56.0;
    }

    void toastTopPadding()
    {
        QFETCH(qreal, topInset);
        QFETCH(qreal, expected);
        QCOMPARE(DloToastModel::topPaddingFor(QMarginsF(0, topInset, 0, 0)), expected);
    }

    void sheetSettle_data()
    {
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("velocity");
        // The index of the detent to settle on, counted from the lowest, or -1 to close the sheet.
        QTest::addColumn<int>("expected");
        // Detents of 448 and 788 points.
        QTest::newRow("rest near the low detent") << 470.0 << 0.0 << 0;
        QTest::newRow("rest near large") << 700.0 << 0.0 << 1;
        // Velocity is positive downwards. At rest, 500 is nearer to 448 than to 788, so only the
        // upward fling carries the sheet to the large detent.
        QTest::newRow("fling up") << 500.0 << -2000.0 << 1;
        QTest::newRow("pulled far down") << 200.0 << 0.0 << -1;
        QTest::newRow("flung down") << 400.0 << 2000.0 << -1;
    }

    void sheetSettle()
    {
        QFETCH(qreal, height);
        QFETCH(qreal, velocity);
        QFETCH(int, expected);
        QCOMPARE(DloSheetGeometry::settle(height, velocity, {448, 788}), expected);
    }

    void fillSourceRect()
    {
        // A square picture in a wide frame fills the width and loses equal parts top and bottom.
        QCOMPARE(DloClippedFillImage::fillSourceRect(QSizeF(100, 100), QSizeF(200, 100)),
                 QRectF(0, 25, 100, 50));
        // The result is in source pixels: scaling by 0.5 fills the height, the 100-wide frame then
        // shows 200 source pixels, and the other 200 are split as 100 on each side.
        QCOMPARE(DloClippedFillImage::fillSourceRect(QSizeF(400, 200), QSizeF(100, 100)),
                 QRectF(100, 0, 200, 200));
        QVERIFY(DloClippedFillImage::fillSourceRect(QSizeF(), QSizeF(10, 10)).isEmpty());
    }

    // A wrong codepoint would draw a blank box where an icon belongs.
    void symbolsExistInFont()
    {
        QFont font(DloSymbols::kFontFamily);
        // QFont silently substitutes another family when the requested one is missing; QFontInfo
        // reports the family really used, so the glyph checks below cannot run against the wrong
        // font.
        QVERIFY2(QFontInfo(font).family() == DloSymbols::kFontFamily, "Material Icons font missing");
        const QRawFont raw = QRawFont::fromFont(font);
        for (const DloSymbols::Entry &entry : DloSymbols::table()) {
            // QRawFont looks in this one font without fallback, so a glyph borrowed from another
            // font cannot hide a wrong codepoint. The symbol's name is the failure message.
            QVERIFY2(raw.supportsCharacter(QChar(entry.codepoint)), entry.symbol);
            QCOMPARE(DloSymbols::glyph(QString::fromLatin1(entry.symbol)), QString(QChar(entry.codepoint)));
        }
        // An unknown name yields an empty string, not some placeholder glyph.
        QCOMPARE(DloSymbols::glyph(QStringLiteral("no.such.symbol")), QString());
    }
};

RUDIRU_TEST(ShellControlsTest);

#include "tst_shell_controls.moc"
