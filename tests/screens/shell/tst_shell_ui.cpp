#include "RudiruTest.h"
#include "support/ScreenHarness.h"
#include "support/ShellWindowTest.h"

#include "localization/L10n.h"
#include "ui/ModalHandOver.h"
#include "ui/RootViewModel.h"
#include "screens/camera/LiveCameraViewModel.h"
#include "services/CameraService.h"
#include "ui/DloTheme.h"
#include "platform/ShareService.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QtTest>

namespace {

constexpr DloActiveSheetKind kAllKinds[] = {
    DloActiveSheetKind::photoEditor, DloActiveSheetKind::filtersDeck, DloActiveSheetKind::framingGuides,
    DloActiveSheetKind::batchStudio, DloActiveSheetKind::settings, DloActiveSheetKind::qrScannerShare,
    DloActiveSheetKind::templateManager};

} // namespace

// The real window, headless: every modal case routed and dismissed, presses inside sheets, the
// layout in both reading directions, toasts over sheets and covers, and the shared controls.
class ShellUiTest : public ShellWindowTest
{
    Q_OBJECT

    QQuickItem *item(const char *name) const { return screen->anyItem(QString::fromLatin1(name)); }
    static void addLayoutRows()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("arabic");
        for (const QSize size : {QSize(430, 932), QSize(1280, 800)})
            for (const bool arabic : {false, true})
                QTest::addRow("%dx%d %s", size.width(), size.height(), arabic ? "ar" : "en") << size << arabic;
    }

private slots:
    void rootScreenInEnglishAndArabic()
    {
        // The window came up and started the camera, which fell back to the sample photo.
        QTRY_VERIFY(f->app->camera().isSimulatorFallback());
        screen->settle();
        QVERIFY(ScreenHarness::isShown(item("liveCameraView")));
        // The tabletop screen is made only once it is asked for.
        QVERIFY(!item("tabletopView"));
        QCOMPARE(f->window()->color(), DloTheme::cameraBg());

        // The camera screen's first control (settings) starts the row on the reading side.
        QQuickItem *settings = item("topControl0");
        QVERIFY(settings);
        QVERIFY(ScreenHarness::sceneRect(settings).center().x() < f->window()->width() / 2);
        f->state().setLanguage(DloLanguage::ar);
        QVERIFY(f->router()->rightToLeft());
        QTRY_VERIFY(ScreenHarness::sceneRect(settings).center().x() > f->window()->width() / 2);

        f->state().setTabletopFlexMode(true);
        screen->settle();
        QVERIFY(ScreenHarness::isShown(item("tabletopView")));
        QVERIFY(!item("liveCameraView")->isVisible());
        QCOMPARE(f->window()->color(), DloTheme::studioBg());
    }

    void routesEveryCaseAndBack()
    {
        QQuickItem *sheet = item("bottomSheet");
        QQuickItem *cover = item("fullScreenCover");
        for (DloActiveSheetKind kind : kAllKinds) {
            const DloActiveSheet target{kind, EditorBottomTab::clean};
            f->router()->open(kind, EditorBottomTab::clean);
            screen->settle();
            QCOMPARE(sheet->isVisible(), !target.isCover());
            QCOMPARE(cover->isVisible(), target.isCover());
            QCOMPARE(f->app->camera().previewSuspended(), target.isCover());
            if (target.isCover())
                f->router()->dismissCover();
            else
                f->router()->dismissSheet();
            screen->settle();
            QVERIFY2(!sheet->isVisible() && !cover->isVisible(), qPrintable(target.identity()));
            QCOMPARE(f->state().activeSheet(), std::nullopt);
            QVERIFY(!f->app->camera().previewSuspended());
        }
    }

    // The editor cover shows the editor on the asked tab; its close button is the way out.
    void editorOpensFromTheShell()
    {
        f->router()->open(DloActiveSheetKind::photoEditor, EditorBottomTab::backdrop);
        screen->settle();
        QQuickItem *editor = item("photoEditor");
        QVERIFY(editor && ScreenHarness::isShown(editor));
        QCOMPARE(f->state().editorTab(), EditorBottomTab::backdrop);
        screen->click(screen->anyItem(QStringLiteral("editorClose"), editor));
        screen->settle();
        QCOMPARE(f->state().activeSheet(), std::nullopt);
        QVERIFY(!item("fullScreenCover")->isVisible());
    }

    // The user drags a sheet away while another screen already asked for a cover: the sheet's
    // late dismissal report leaves the cover alone.
    void draggedSheetKeepsLaterCover()
    {
        screen->resize(QSize(430, 932)); // the drag leaves part of the sheet to slide away
        f->router()->open(DloActiveSheetKind::framingGuides);
        screen->settle();
        QQuickItem *panel = item("sheetPanel");
        const QPoint start = panel->mapToScene(QPointF(panel->width() / 2, 8)).toPoint(); // the drag bar
        QTest::mousePress(f->window(), Qt::LeftButton, {}, start);
        for (int dy = 10; dy <= 400; dy += 10)
            QTest::mouseMove(f->window(), start + QPoint(0, dy), 5);
        QTest::mouseRelease(f->window(), Qt::LeftButton, {}, start + QPoint(0, 400), 5);
        QVERIFY(item("bottomSheet")->property("dismissing").toBool()); // reported after the slide
        QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::framingGuides()));
        f->state().setActiveSheet(DloActiveSheet::batchStudio());
        screen->settle();
        QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::batchStudio()));
        QVERIFY(item("fullScreenCover")->isVisible());
        QVERIFY(!item("bottomSheet")->isVisible());
    }

    // Presses inside a sheet never reach the screen underneath: its close button closes only the
    // sheet, and its blank parts do nothing.
    void sheetTakesEveryPressInside_data() { addLayoutRows(); }
    void sheetTakesEveryPressInside()
    {
        QFETCH(QSize, size);
        QFETCH(bool, arabic);
        screen->resize(size);
        if (arabic)
            f->state().setLanguage(DloLanguage::ar);
        QQuickItem *panel = item("sheetPanel");
        const auto openSheet = [&] {
            f->router()->open(DloActiveSheetKind::framingGuides);
            screen->settle();
            QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::framingGuides()));
        };
        const auto nothingUnderneath = [&] {
            QVERIFY(!f->state().tabletopFlexMode());
            QVERIFY(!item("fullScreenCover")->isVisible());
        };

        openSheet();
        const QRectF sheet = ScreenHarness::sceneRect(panel);
        // Blank places: the drag bar's sides, the line under the title, the page's side margin.
        const QList<QPointF> blanks{{12, 6}, {sheet.width() - 12, 6}, {sheet.width() - 24, 90},
                                    {8, sheet.height() * 0.5}, {sheet.width() - 8, sheet.height() * 0.7}};
        for (const QPointF &blank : blanks) {
            screen->click(panel, blank);
            screen->settle();
            QVERIFY2(f->state().activeSheet() == std::optional(DloActiveSheet::framingGuides()),
                     qPrintable(QStringLiteral("blank at %1,%2: %3 up")
                                    .arg(blank.x())
                                    .arg(blank.y())
                                    .arg(f->state().activeSheet() ? f->state().activeSheet()->identity()
                                                                  : QStringLiteral("nothing"))));
            nothingUnderneath();
        }

        screen->click(screen->anyItem(QStringLiteral("guidesClose"), panel));
        screen->settle();
        QCOMPARE(f->state().activeSheet(), std::nullopt);
        nothingUnderneath();
    }

    // Above a sheet resting at its live detent the screen underneath still takes taps.
    void screenAboveALowSheetStaysLive()
    {
        screen->resize(QSize(430, 932));
        f->router()->open(DloActiveSheetKind::framingGuides);
        screen->settle();
        QQuickItem *settings = screen->anyItem(QStringLiteral("topControl0"), item("liveCameraView"));
        QVERIFY(ScreenHarness::sceneRect(settings).bottom() < ScreenHarness::sceneRect(item("sheetPanel")).top());
        screen->click(settings);
        screen->settle();
        QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::settings()));
    }

    // A half-height sheet's last rows are reached by scrolling, then take a tap.
    void sheetContentScrolls()
    {
        screen->resize(QSize(1280, 800));
        f->router()->open(DloActiveSheetKind::framingGuides);
        screen->settle();
        QQuickItem *panel = item("sheetPanel");
        QQuickItem *last = screen->anyItem(QStringLiteral("guideCard%1").arg(int(FramingGuideType::guideOff)), panel);
        QVERIFY(last);
        QVERIFY(ScreenHarness::sceneRect(last).bottom() > f->window()->height());

        const QPoint start = panel->mapToScene(QPointF(panel->width() / 2, panel->height() * 0.6)).toPoint();
        QTest::mousePress(f->window(), Qt::LeftButton, {}, start);
        for (int dy = 10; dy <= 300; dy += 10)
            QTest::mouseMove(f->window(), start - QPoint(0, dy), 10);
        QTest::mouseRelease(f->window(), Qt::LeftButton, {}, start - QPoint(0, 300), 10);
        screen->settle();
        QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::framingGuides())); // still up
        const QRectF lastRow = ScreenHarness::sceneRect(last);
        QVERIFY2(lastRow.bottom() <= f->window()->height() && lastRow.top() >= ScreenHarness::sceneRect(panel).top(),
                 qPrintable(QStringLiteral("last card at %1..%2").arg(lastRow.top()).arg(lastRow.bottom())));
        screen->click(last);
        QTRY_COMPARE(f->state().selectedGuide(), FramingGuideType::guideOff);
        QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::framingGuides())); // stays open
    }

    // Escape closes the sheet or cover that is up, as its close button does.
    void escapeClosesTheModal_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("sheet") << int(DloActiveSheetKind::settings);
        QTest::newRow("half-height sheet") << int(DloActiveSheetKind::framingGuides);
        QTest::newRow("cover") << int(DloActiveSheetKind::batchStudio);
    }
    void escapeClosesTheModal()
    {
        QFETCH(int, kind);
        f->router()->open(DloActiveSheetKind(kind));
        screen->settle();
        QTest::keyClick(f->window(), Qt::Key_Escape);
        screen->settle();
        QCOMPARE(f->state().activeSheet(), std::nullopt);
        QVERIFY(!item("bottomSheet")->isVisible() && !item("fullScreenCover")->isVisible());
        QTest::keyClick(f->window(), Qt::Key_Escape); // nothing left to close
        QCOMPARE(f->state().activeSheet(), std::nullopt);
        QVERIFY(!f->state().tabletopFlexMode());
    }

    // An open drop-down panel goes first, before the sheet it was opened over, and a sheet raised
    // inside a sheet or a cover before its host: Escape peels the layers off one at a time.
    void escapeClosesTheLastLayerFirst_data()
    {
        ScreenHarness::addSizeRows();
    }
    void escapeClosesTheLastLayerFirst()
    {
        QFETCH(QSize, size);
        screen->resize(size);
        const auto escape = [&] { screen->key(Qt::Key_Escape); };

        // A panel over the bare camera screen, then one opened while the filter deck rests low.
        f->state().setActiveCameraDropdown(CameraTopDropdown::timer);
        escape();
        QCOMPARE(f->state().activeCameraDropdown(), std::nullopt);
        f->router()->open(DloActiveSheetKind::filtersDeck);
        screen->settle();
        f->state().setActiveCameraDropdown(CameraTopDropdown::aspectRatio);
        screen->settle();
        escape();
        QCOMPARE(f->state().activeCameraDropdown(), std::nullopt);
        QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::filtersDeck()));
        escape();
        QCOMPARE(f->state().activeSheet(), std::nullopt);

        // The template composer over the template library.
        f->router()->open(DloActiveSheetKind::templateManager);
        screen->settle();
        screen->click(QStringLiteral("templateCreateNew"));
        QVERIFY(item("composerInnerSheet")->isVisible());
        escape();
        QVERIFY(!item("composerInnerSheet")->isVisible());
        QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::templateManager()));
        escape();
        QCOMPARE(f->state().activeSheet(), std::nullopt);

        // The share sheet over the batch studio.
        f->router()->open(DloActiveSheetKind::batchStudio);
        screen->settle();
        ShareService::current().share({ShareItem::fromText(QStringLiteral("rudiru://recipe?r=abc"))});
        screen->settle();
        QVERIFY(item("shareSheetPanel")->isVisible());
        escape();
        QVERIFY(!item("shareSheet")->isVisible());
        QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::batchStudio()));
        escape();
        QCOMPARE(f->state().activeSheet(), std::nullopt);
        escape(); // nothing left
        QVERIFY(!f->state().tabletopFlexMode());
    }

    // Ctrl+Q, and the desktop's own quit shortcut, close the window: the application ends as
    // when the user closes it, through the save made on the way out.
    void quitShortcutClosesTheWindow_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QList<QKeySequence> all{QKeySequence(QStringLiteral("Ctrl+Q"))};
        for (const QKeySequence &binding : QKeySequence::keyBindings(QKeySequence::Quit))
            if (!all.contains(binding))
                all.append(binding);
        for (const QKeySequence &keys : all)
            QTest::newRow(qPrintable(keys.toString())) << keys;
    }
    void quitShortcutClosesTheWindow()
    {
        QFETCH(QKeySequence, keys);
        f->router()->open(DloActiveSheetKind::batchStudio); // from any screen
        screen->settle();
        QTest::keySequence(f->window(), keys);
        QTRY_VERIFY(!f->window()->isVisible());
    }

    // On a phone a sheet spans the width. On a wide window it keeps a readable width, centred on
    // the viewfinder's side, and never lies over the camera's side deck (the left in Arabic).
    void sheetWidthFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qreal>("width");
        for (const DloActiveSheetKind kind : {DloActiveSheetKind::filtersDeck, DloActiveSheetKind::framingGuides,
                                              DloActiveSheetKind::settings}) {
            const QString name = DloActiveSheet{kind}.identity();
            QTest::addRow("phone %s", qPrintable(name)) << QSize(430, 932) << false << int(kind) << 430.0;
            for (const bool arabic : {false, true})
                QTest::addRow("laptop %s %s", qPrintable(name), arabic ? "ar" : "en")
                    << QSize(1280, 800) << arabic << int(kind) << 640.0;
        }
    }
    void sheetWidthFollowsTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(bool, arabic);
        QFETCH(int, kind);
        QFETCH(qreal, width);
        screen->resize(size);
        f->state().setLanguage(arabic ? DloLanguage::ar : DloLanguage::en);
        f->router()->open(DloActiveSheetKind(kind));
        screen->settle();
        const QRectF sheet = ScreenHarness::sceneRect(item("sheetPanel"));
        QCOMPARE(sheet.width(), width);
        QVERIFY(sheet.left() >= 0 && sheet.right() <= size.width());
        QQuickItem *deck = screen->item(QStringLiteral("sideDeck"));
        if (size.width() < 600) {
            QVERIFY(!deck);
            QCOMPARE(sheet.center().x(), size.width() / 2.0);
            return;
        }
        QVERIFY(deck);
        const QRectF deckRect = ScreenHarness::sceneRect(deck);
        QVERIFY2(!sheet.intersects(deckRect), qPrintable(QStringLiteral("sheet %1..%2, deck %3..%4")
                                                             .arg(sheet.left()).arg(sheet.right())
                                                             .arg(deckRect.left()).arg(deckRect.right())));
        const qreal sideCentre = arabic ? (deckRect.right() + size.width()) / 2 : deckRect.left() / 2;
        QCOMPARE(sheet.center().x(), sideCentre);
        // Presses on the deck beside a low sheet still reach it.
        if (kind == int(DloActiveSheetKind::filtersDeck)) {
            QQuickItem *torch = screen->item(
                QStringLiteral("deckButton%1").arg(int(LiveCameraViewModel::Control::torch)), deck);
            const bool torchWas = f->state().torchEnabled();
            screen->click(torch);
            QCOMPARE(f->state().torchEnabled(), !torchWas);
        }
    }

    // The title runs to the edge opposite the close button, in both directions.
    void titleKeepsRoomOnlyBesideTheCloseButton_data() { addLayoutRows(); }
    void titleKeepsRoomOnlyBesideTheCloseButton()
    {
        QFETCH(QSize, size);
        QFETCH(bool, arabic);
        screen->resize(size);
        f->state().setLanguage(arabic ? DloLanguage::ar : DloLanguage::en);
        f->router()->open(DloActiveSheetKind::framingGuides);
        screen->settle();
        QQuickItem *panel = item("sheetPanel");
        QQuickItem *titleItem = screen->anyItem(QStringLiteral("guidesTitle"), panel);
        QQuickItem *closeItem = screen->anyItem(QStringLiteral("guidesClose"), panel);
        QVERIFY(titleItem && closeItem);
        const QRectF title = ScreenHarness::sceneRect(titleItem);
        const QRectF close = ScreenHarness::sceneRect(closeItem);
        const QRectF sheet = ScreenHarness::sceneRect(panel);
        QVERIFY(!title.intersects(close));
        if (arabic) {
            QVERIFY2(title.right() >= sheet.right() - 21, qPrintable(QString::number(sheet.right() - title.right())));
            QVERIFY(close.left() < sheet.left() + 40);
        } else {
            QVERIFY(title.left() <= sheet.left() + 21);
            QVERIFY(close.right() > sheet.right() - 40);
        }
    }

    // A toast under a tall sheet is drawn above it, and a cover shows its own.
    void toastsStayAboveSheetsAndCovers()
    {
        f->router()->open(DloActiveSheetKind::settings);
        screen->settle();
        f->state().showToast(QStringLiteral("Recipe imported & applied!"));
        screen->settle();
        QQuickItem *capsule = item("toastCapsule");
        QVERIFY(ScreenHarness::isShown(capsule));
        const QColor pixel = screen->colourAt(screen->grab(), capsule, QPointF(capsule->width() / 2, 4));
        QVERIFY2(pixel.lightness() < 80, qPrintable(pixel.name()));

        f->state().setLanguage(DloLanguage::ar);
        f->router()->open(DloActiveSheetKind::batchStudio);
        screen->settle();
        QVERIFY(ScreenHarness::isShown(item("coverToast")));
    }

    // The messages of failed saves and of the index are the longest toasts, and the reset one
    // carries a file path: on a phone-wide window they wrap within the capsule's two lines.
    void failureToastsFitOnANarrowWindow_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("language");
        for (const char *key : {"persist.saveFailedToast", "persist.indexDamagedToast", "persist.indexForeignToast",
                                "app.singleInstanceUnavailable", "app.stateReset"}) {
            for (const DloLanguage language : {DloLanguage::en, DloLanguage::vi})
                QTest::addRow("%s %s", key, qPrintable(Dlo::rawValue(language)))
                    << QString::fromLatin1(key) << int(language);
        }
    }
    void failureToastsFitOnANarrowWindow()
    {
        QFETCH(QString, key);
        QFETCH(int, language);
        screen->resize(QSize(430, 932));
        f->state().setLanguage(DloLanguage(language));
        const QString path = QStringLiteral("~/.config/Rudiru/defaults");
        f->state().showToast(key == QLatin1String("app.stateReset") ? L10n::tf(key, DloLanguage(language), path)
                                                                     : L10n::t(key, DloLanguage(language)));
        screen->settle();
        QQuickItem *text = item("toastText");
        QQuickItem *capsule = item("toastCapsule");
        QVERIFY(ScreenHarness::isShown(capsule));
        QVERIFY(screen->insideWindow(capsule));
        QVERIFY2(!text->property("truncated").toBool(), qPrintable(text->property("text").toString()));
        QVERIFY(text->property("lineCount").toInt() <= 2);
    }

    // The template manager opens the real template library; its Done button closes it.
    void templateManagerShowsTheLibrary_data() { addLayoutRows(); }
    void templateManagerShowsTheLibrary()
    {
        QFETCH(QSize, size);
        QFETCH(bool, arabic);
        screen->resize(size);
        f->state().setLanguage(arabic ? DloLanguage::ar : DloLanguage::en);
        f->router()->open(DloActiveSheetKind::templateManager);
        screen->settle();
        QQuickItem *library = item("templateLibrarySheet");
        QVERIFY(library);
        QTRY_VERIFY(ScreenHarness::isShown(library));
        QVERIFY(!item("templateCreateNew")->size().isEmpty());
        QQuickItem *done = item("sheetDoneButton");
        QVERIFY(done);
        screen->click(done);
        screen->settle();
        QTRY_COMPARE(f->state().activeSheet(), std::nullopt);
        QVERIFY(!item("bottomSheet")->isVisible());
    }

    // The shared controls round their values for display, and the shutter's tap plays its haptic.
    void sharedControls()
    {
        QQuickView view;
        view.setColor(DloTheme::studioBg());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(390, 420);
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(view.engine());
        component.setData(R"(
            import QtQuick
            import Rudiru
            Rectangle {
                color: DloTheme.studioBg
                Column {
                    anchors.fill: parent; anchors.margins: 16; spacing: 12
                    DloPrecisionSliderRow { width: parent.width; title: "Backdrop Bright"; value: 55.5; from: 0; to: 100; unit: "%"; labelWidth: 110 }
                    DloPrecisionSliderRow { width: parent.width; title: "A very long slider title that cannot fit"; value: -0.5; from: -10; to: 10; labelWidth: 110; darkSurface: true }
                    Rectangle {
                        width: parent.width; height: 100; color: DloTheme.cameraBg; radius: 12
                        Row {
                            anchors.centerIn: parent; spacing: 24
                            DloShutterButton { objectName: "photoShutter" }
                            DloShutterButton { isVideoMode: true }
                            DloShutterButton { isVideoMode: true; isRecording: true }
                        }
                    }
                    DloClippedFillImage { objectName: "fill"; width: parent.width; height: 120; cornerRadius: 18 }
                }
            })", QUrl(QStringLiteral("qrc:/controls.qml")));
        QObject *object = component.create();
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *rootItem = qobject_cast<QQuickItem *>(object);
        rootItem->setParentItem(view.contentItem());
        rootItem->setSize(QSizeF(390, 420));
        QImage photo(QStringLiteral(":/assets/samples/SampleHandbag.jpg"));
        QVERIFY(!photo.isNull());
        screen->anyItem(QStringLiteral("fill"), rootItem)->setProperty("image", photo);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, RudiruTest::kWaitLimitMs));
        QList<QQuickItem *> values;
        values = screen->items(QStringLiteral("sliderValue"), rootItem);
        QCOMPARE(values.size(), 2);
        QTRY_COMPARE(values[0]->property("text").toString(), QStringLiteral("56%"));
        QTRY_COMPARE(values[1]->property("text").toString(), QStringLiteral("-1"));

        // A completed tap plays the medium impact, then reports the tap.
        QQuickItem *shutter = screen->anyItem(QStringLiteral("photoShutter"), rootItem);
        QSignalSpy tapped(shutter, SIGNAL(tapped()));
        QTest::mouseClick(&view, Qt::LeftButton, {},
                          shutter->mapToScene(QPointF(37, 37)).toPoint());
        QCOMPARE(tapped.count(), 1);
        QCOMPARE(f->haptics.played(), QList<HapticFeedback>{HapticFeedback::MediumImpact});
        delete object;
    }
};

RUDIRU_TEST(ShellUiTest);

#include "tst_shell_ui.moc"
