#include "RudiruTest.h"
#include "support/QuickItems.h"
#include "support/ShellFixture.h"

#include "localization/L10n.h"
#include "ui/ModalHandOver.h"
#include "ui/RootViewModel.h"
#include "screens/camera/LiveCameraViewModel.h"
#include "services/CameraService.h"
#include "ui/DloTheme.h"
#include "platform/ShareService.h"

#include <QDir>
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

QString shotPath(const QString &name)
{
    // Beside the test executable, in the build folder.
    const QString dir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("shots"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(name + QStringLiteral(".png"));
}

// Repeater rows have no QObject parent, so the item tree is walked instead.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

void collectItems(QQuickItem *root, const QString &name, QList<QQuickItem *> &found)
{
    if (root->objectName() == name)
        found.append(root);
    for (QQuickItem *child : root->childItems())
        collectItems(child, name, found);
}

bool shown(QQuickItem *item)
{
    return item && item->isVisible() && item->opacity() > 0.99;
}

} // namespace

// The real window, headless: every modal case routed and dismissed, and pictures of the root
// screen in English and Arabic, a sheet, a cover, a toast and the shared controls.
class ShellUiTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> f;
    std::unique_ptr<RudiruTest::InstantAnimations> animations;
    QQuickWindow *window = nullptr;
    RootViewModel *router = nullptr;

    QQuickItem *item(const char *name) const
    {
        return findItem(window->contentItem(), QString::fromLatin1(name));
    }
    void save(const QString &name)
    {
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(shotPath(name)));
    }
    void resize(QSize size)
    {
        window->resize(size);
        QTRY_COMPARE(window->contentItem()->size(), QSizeF(size));
    }
    void click(QQuickItem *target, QPointF local)
    {
        QTest::mouseClick(window, Qt::LeftButton, {}, target->mapToScene(local).toPoint());
    }
    void click(QQuickItem *target) { click(target, QPointF(target->width() / 2, target->height() / 2)); }
    QRectF sceneRect(QQuickItem *target) const
    {
        return target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
    }
    static void addLayoutRows()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("arabic");
        for (const QSize size : {QSize(430, 932), QSize(1280, 800)})
            for (const bool arabic : {false, true})
                QTest::addRow("%dx%d %s", size.width(), size.height(), arabic ? "ar" : "en") << size << arabic;
    }

private slots:
    void init()
    {
        f = std::make_unique<ShellFixture>(RudiruTest::runRoot());
        f->cameraDevice.setHasCamera(false);
        ZezidaVoz &app = f->start();
        QVERIFY(app.showWindow());
        window = app.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        animations = std::make_unique<RudiruTest::InstantAnimations>();
        router = window->findChild<RootViewModel *>(QStringLiteral("rootViewModel"));
        QVERIFY(router);
    }
    void cleanup()
    {
        animations.reset();
        f.reset();
        window = nullptr;
        router = nullptr;
    }

    void rootScreenInEnglishAndArabic()
    {
        // The window came up and started the camera, which fell back to the sample photo.
        QTRY_VERIFY(f->app->camera().isSimulatorFallback());
        animations->settle();
        QVERIFY(shown(item("liveCameraView")));
        QVERIFY(!item("tabletopView")->isVisible());
        QCOMPARE(window->color(), DloTheme::cameraBg());
        save(QStringLiteral("root_en"));

        // The camera screen's first control (settings) starts the row on the reading side.
        QQuickItem *settings = item("topControl0");
        QVERIFY(settings);
        QVERIFY(sceneRect(settings).center().x() < window->width() / 2);
        f->state().setLanguage(DloLanguage::ar);
        QVERIFY(router->rightToLeft());
        QTRY_VERIFY(sceneRect(settings).center().x() > window->width() / 2);
        save(QStringLiteral("root_ar"));

        f->state().setTabletopFlexMode(true);
        animations->settle();
        QVERIFY(shown(item("tabletopView")));
        QVERIFY(!item("liveCameraView")->isVisible());
        QCOMPARE(window->color(), DloTheme::studioBg());
    }

    void routesEveryCaseAndBack()
    {
        QQuickItem *sheet = item("bottomSheet");
        QQuickItem *cover = item("fullScreenCover");
        for (DloActiveSheetKind kind : kAllKinds) {
            const DloActiveSheet target{kind, EditorBottomTab::clean};
            router->open(kind, EditorBottomTab::clean);
            animations->settle();
            QCOMPARE(sheet->isVisible(), !target.isCover());
            QCOMPARE(cover->isVisible(), target.isCover());
            QCOMPARE(f->app->camera().previewSuspended(), target.isCover());
            if (target.isCover())
                router->dismissCover();
            else
                router->dismissSheet();
            animations->settle();
            QVERIFY2(!sheet->isVisible() && !cover->isVisible(), qPrintable(target.identity()));
            QCOMPARE(f->state().activeSheet(), std::nullopt);
            QVERIFY(!f->app->camera().previewSuspended());
        }
    }

    // The editor cover shows the editor on the asked tab; its close button is the way out.
    void editorOpensFromTheShell()
    {
        router->open(DloActiveSheetKind::photoEditor, EditorBottomTab::backdrop);
        animations->settle();
        QQuickItem *editor = item("photoEditor");
        QVERIFY(editor && shown(editor));
        QCOMPARE(f->state().editorTab(), EditorBottomTab::backdrop);
        click(findItem(editor, QStringLiteral("editorClose")));
        animations->settle();
        QCOMPARE(f->state().activeSheet(), std::nullopt);
        QVERIFY(!item("fullScreenCover")->isVisible());
    }

    // The user drags a sheet away while another screen already asked for a cover: the sheet's
    // late dismissal report leaves the cover alone.
    void draggedSheetKeepsLaterCover()
    {
        resize(QSize(430, 932)); // the drag leaves part of the sheet to slide away
        router->open(DloActiveSheetKind::framingGuides);
        animations->settle();
        QQuickItem *panel = item("sheetPanel");
        const QPoint start = panel->mapToScene(QPointF(panel->width() / 2, 8)).toPoint(); // the drag bar
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        for (int dy = 10; dy <= 400; dy += 10)
            QTest::mouseMove(window, start + QPoint(0, dy), 5);
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, 400), 5);
        QVERIFY(item("bottomSheet")->property("dismissing").toBool()); // reported after the slide
        QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::framingGuides()));
        f->state().setActiveSheet(DloActiveSheet::batchStudio());
        animations->settle();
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
        resize(size);
        if (arabic)
            f->state().setLanguage(DloLanguage::ar);
        QQuickItem *panel = item("sheetPanel");
        const auto openSheet = [&] {
            router->open(DloActiveSheetKind::framingGuides);
            animations->settle();
            QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::framingGuides()));
        };
        const auto nothingUnderneath = [&] {
            QVERIFY(!f->state().tabletopFlexMode());
            QVERIFY(!item("fullScreenCover")->isVisible());
        };

        openSheet();
        const QRectF sheet = sceneRect(panel);
        // Blank places: the drag bar's sides, the line under the title, the page's side margin.
        const QList<QPointF> blanks{{12, 6}, {sheet.width() - 12, 6}, {sheet.width() - 24, 90},
                                    {8, sheet.height() * 0.5}, {sheet.width() - 8, sheet.height() * 0.7}};
        for (const QPointF &blank : blanks) {
            click(panel, blank);
            animations->settle();
            QVERIFY2(f->state().activeSheet() == std::optional(DloActiveSheet::framingGuides()),
                     qPrintable(QStringLiteral("blank at %1,%2: %3 up")
                                    .arg(blank.x())
                                    .arg(blank.y())
                                    .arg(f->state().activeSheet() ? f->state().activeSheet()->identity()
                                                                  : QStringLiteral("nothing"))));
            nothingUnderneath();
        }

        click(findItem(panel, QStringLiteral("guidesClose")));
        animations->settle();
        QCOMPARE(f->state().activeSheet(), std::nullopt);
        nothingUnderneath();
    }

    // Above a sheet resting at its live detent the screen underneath still takes taps.
    void screenAboveALowSheetStaysLive()
    {
        resize(QSize(430, 932));
        router->open(DloActiveSheetKind::framingGuides);
        animations->settle();
        QQuickItem *settings = findItem(item("liveCameraView"), QStringLiteral("topControl0"));
        QVERIFY(sceneRect(settings).bottom() < sceneRect(item("sheetPanel")).top());
        click(settings);
        animations->settle();
        QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::settings()));
    }

    // A half-height sheet's last rows are reached by scrolling, then take a tap.
    void sheetContentScrolls()
    {
        resize(QSize(1280, 800));
        router->open(DloActiveSheetKind::framingGuides);
        animations->settle();
        QQuickItem *panel = item("sheetPanel");
        QQuickItem *last = findItem(
            panel, QStringLiteral("guideCard%1").arg(int(FramingGuideType::guideOff)));
        QVERIFY(last);
        QVERIFY(sceneRect(last).bottom() > window->height());

        const QPoint start = panel->mapToScene(QPointF(panel->width() / 2, panel->height() * 0.6)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        for (int dy = 10; dy <= 300; dy += 10)
            QTest::mouseMove(window, start - QPoint(0, dy), 10);
        QTest::mouseRelease(window, Qt::LeftButton, {}, start - QPoint(0, 300), 10);
        animations->settle();
        QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::framingGuides())); // still up
        const QRectF lastRow = sceneRect(last);
        QVERIFY2(lastRow.bottom() <= window->height() && lastRow.top() >= sceneRect(panel).top(),
                 qPrintable(QStringLiteral("last card at %1..%2").arg(lastRow.top()).arg(lastRow.bottom())));
        click(last);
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
        router->open(DloActiveSheetKind(kind));
        animations->settle();
        QTest::keyClick(window, Qt::Key_Escape);
        animations->settle();
        QCOMPARE(f->state().activeSheet(), std::nullopt);
        QVERIFY(!item("bottomSheet")->isVisible() && !item("fullScreenCover")->isVisible());
        QTest::keyClick(window, Qt::Key_Escape); // nothing left to close
        QCOMPARE(f->state().activeSheet(), std::nullopt);
        QVERIFY(!f->state().tabletopFlexMode());
    }

    // An open drop-down panel goes first, before the sheet it was opened over, and a sheet raised
    // inside a sheet or a cover before its host: Escape peels the layers off one at a time.
    void escapeClosesTheLastLayerFirst_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone") << QSize(430, 932);
        QTest::newRow("laptop") << QSize(1280, 800);
    }
    void escapeClosesTheLastLayerFirst()
    {
        QFETCH(QSize, size);
        resize(size);
        const auto escape = [&] {
            QTest::keyClick(window, Qt::Key_Escape);
            animations->settle();
        };

        // A panel over the bare camera screen, then one opened while the filter deck rests low.
        f->state().setActiveCameraDropdown(CameraTopDropdown::timer);
        escape();
        QCOMPARE(f->state().activeCameraDropdown(), std::nullopt);
        router->open(DloActiveSheetKind::filtersDeck);
        animations->settle();
        f->state().setActiveCameraDropdown(CameraTopDropdown::aspectRatio);
        animations->settle();
        escape();
        QCOMPARE(f->state().activeCameraDropdown(), std::nullopt);
        QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::filtersDeck()));
        escape();
        QCOMPARE(f->state().activeSheet(), std::nullopt);

        // The template composer over the template library.
        router->open(DloActiveSheetKind::templateManager);
        animations->settle();
        QTRY_VERIFY(item("templateCreateNew") && shown(item("templateCreateNew")));
        click(item("templateCreateNew"));
        animations->settle();
        QVERIFY(item("composerInnerSheet")->isVisible());
        escape();
        QVERIFY(!item("composerInnerSheet")->isVisible());
        QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::templateManager()));
        escape();
        QCOMPARE(f->state().activeSheet(), std::nullopt);

        // The share sheet over the batch studio.
        router->open(DloActiveSheetKind::batchStudio);
        animations->settle();
        ShareService::current().share({ShareItem::fromText(QStringLiteral("rudiru://recipe?r=abc"))});
        animations->settle();
        QVERIFY(item("shareSheetPanel")->isVisible());
        escape();
        QVERIFY(!item("shareSheetPanel")->isVisible());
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
        router->open(DloActiveSheetKind::batchStudio); // from any screen
        animations->settle();
        QTest::keySequence(window, keys);
        QTRY_VERIFY(!window->isVisible());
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
        resize(size);
        f->state().setLanguage(arabic ? DloLanguage::ar : DloLanguage::en);
        router->open(DloActiveSheetKind(kind));
        animations->settle();
        const QRectF sheet = sceneRect(item("sheetPanel"));
        QCOMPARE(sheet.width(), width);
        QVERIFY(sheet.left() >= 0 && sheet.right() <= size.width());
        QQuickItem *deck = QuickItems::findVisible(window->contentItem(), QStringLiteral("sideDeck"));
        if (size.width() < 600) {
            QVERIFY(!deck);
            QCOMPARE(sheet.center().x(), size.width() / 2.0);
            return;
        }
        QVERIFY(deck);
        const QRectF deckRect = sceneRect(deck);
        QVERIFY2(!sheet.intersects(deckRect), qPrintable(QStringLiteral("sheet %1..%2, deck %3..%4")
                                                             .arg(sheet.left()).arg(sheet.right())
                                                             .arg(deckRect.left()).arg(deckRect.right())));
        const qreal sideCentre = arabic ? (deckRect.right() + size.width()) / 2 : deckRect.left() / 2;
        QCOMPARE(sheet.center().x(), sideCentre);
        // Presses on the deck beside a low sheet still reach it.
        if (kind == int(DloActiveSheetKind::filtersDeck)) {
            QQuickItem *torch = QuickItems::findVisible(
                deck, QStringLiteral("deckButton%1").arg(int(LiveCameraViewModel::Control::torch)));
            const bool torchWas = f->state().torchEnabled();
            click(torch);
            animations->settle();
            QCOMPARE(f->state().torchEnabled(), !torchWas);
        }
    }

    // The title runs to the edge opposite the close button, in both directions.
    void titleKeepsRoomOnlyBesideTheCloseButton_data() { addLayoutRows(); }
    void titleKeepsRoomOnlyBesideTheCloseButton()
    {
        QFETCH(QSize, size);
        QFETCH(bool, arabic);
        resize(size);
        f->state().setLanguage(arabic ? DloLanguage::ar : DloLanguage::en);
        router->open(DloActiveSheetKind::framingGuides);
        animations->settle();
        QQuickItem *panel = item("sheetPanel");
        QQuickItem *titleItem = findItem(panel, QStringLiteral("guidesTitle"));
        QQuickItem *closeItem = findItem(panel, QStringLiteral("guidesClose"));
        QVERIFY(titleItem && closeItem);
        const QRectF title = sceneRect(titleItem);
        const QRectF close = sceneRect(closeItem);
        const QRectF sheet = sceneRect(panel);
        QVERIFY(!title.intersects(close));
        if (arabic) {
            QVERIFY2(title.right() >= sheet.right() - 21, qPrintable(QString::number(sheet.right() - title.right())));
            QVERIFY(close.left() < sheet.left() + 40);
        } else {
            QVERIFY(title.left() <= sheet.left() + 21);
            QVERIFY(close.right() > sheet.right() - 40);
        }
    }

    // The root screen with a half-height sheet up, to look at.
    void halfSheetPictures_data() { addLayoutRows(); }
    void halfSheetPictures()
    {
        QFETCH(QSize, size);
        QFETCH(bool, arabic);
        resize(size);
        f->state().setLanguage(arabic ? DloLanguage::ar : DloLanguage::en);
        router->open(DloActiveSheetKind::framingGuides);
        animations->settle();
        save(QStringLiteral("sheet_half_%1x%2_%3").arg(size.width()).arg(size.height()).arg(arabic ? "ar" : "en"));
        // The sheet's bottom rows scrolled into view.
        auto *scroll = qobject_cast<QQuickItem *>(findItem(item("sheetPanel"), QStringLiteral("sheetScroll")));
        QVERIFY(scroll);
        scroll->setProperty("contentY", std::max(0.0, scroll->property("contentHeight").toDouble() - scroll->height()));
        QTest::qWait(50);
        save(QStringLiteral("sheet_half_%1x%2_%3_scrolled").arg(size.width()).arg(size.height()).arg(arabic ? "ar" : "en"));
    }

    // The settings-reset toast carries a file path: it must stay readable on a phone.
    void settingsResetToastPicture_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("en") << int(DloLanguage::en);
        QTest::newRow("vi") << int(DloLanguage::vi);
    }
    void settingsResetToastPicture()
    {
        QFETCH(int, language);
        resize(QSize(430, 932));
        f->state().setLanguage(DloLanguage(language));
        f->state().showToast(L10n::tf(QStringLiteral("app.stateReset"), DloLanguage(language),
                                      QStringLiteral("~/.config/Rudiru/defaults")));
        animations->settle();
        QQuickItem *capsule = item("toastCapsule");
        QVERIFY(shown(capsule));
        QVERIFY(sceneRect(capsule).left() >= 0 && sceneRect(capsule).right() <= 430);
        save(QStringLiteral("toast_state_reset_%1").arg(language == int(DloLanguage::vi) ? "vi" : "en"));
    }

    void sheetCoverAndToastPictures()
    {
        router->open(DloActiveSheetKind::framingGuides);
        animations->settle();
        save(QStringLiteral("sheet_filters_medium"));

        // A toast under a tall sheet is drawn above it.
        router->open(DloActiveSheetKind::settings);
        animations->settle();
        f->state().showToast(QStringLiteral("Recipe imported & applied!"));
        animations->settle();
        QQuickItem *capsule = item("toastCapsule");
        QVERIFY(shown(capsule));
        const QImage withToast = window->grabWindow();
        withToast.save(shotPath(QStringLiteral("toast_over_sheet")));
        const QPointF centre = capsule->mapToScene(QPointF(capsule->width() / 2, 4));
        const QColor pixel = withToast.pixelColor(centre.toPoint() * window->devicePixelRatio());
        QVERIFY2(pixel.lightness() < 80, qPrintable(pixel.name()));

        f->state().setLanguage(DloLanguage::ar);
        router->open(DloActiveSheetKind::batchStudio);
        animations->settle();
        QVERIFY(shown(item("coverToast")));
        save(QStringLiteral("cover_batch_ar"));
    }

    // The messages of failed saves and of the index are the longest toasts: on a phone-wide
    // window they wrap within the capsule's two lines.
    void failureToastsFitOnANarrowWindow_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("language");
        for (const char *key : {"persist.saveFailedToast", "persist.indexDamagedToast",
                                "persist.indexForeignToast", "app.singleInstanceUnavailable"}) {
            for (const DloLanguage language : {DloLanguage::en, DloLanguage::vi})
                QTest::addRow("%s %s", key, qPrintable(Dlo::rawValue(language)))
                    << QString::fromLatin1(key) << int(language);
        }
    }
    void failureToastsFitOnANarrowWindow()
    {
        QFETCH(QString, key);
        QFETCH(int, language);
        window->resize(430, 932);
        f->state().setLanguage(DloLanguage(language));
        f->state().showToast(L10n::t(key, DloLanguage(language)));
        animations->settle();
        QQuickItem *text = item("toastText");
        QVERIFY(shown(item("toastCapsule")));
        QVERIFY2(!text->property("truncated").toBool(), qPrintable(text->property("text").toString()));
        QVERIFY(text->property("lineCount").toInt() <= 2);
        save(QStringLiteral("toast_%1_%2").arg(key, Dlo::rawValue(DloLanguage(language))));
    }

    // The template manager opens the real template library; its Done button closes it.
    void templateManagerShowsTheLibrary_data() { addLayoutRows(); }
    void templateManagerShowsTheLibrary()
    {
        QFETCH(QSize, size);
        QFETCH(bool, arabic);
        resize(size);
        f->state().setLanguage(arabic ? DloLanguage::ar : DloLanguage::en);
        router->open(DloActiveSheetKind::templateManager);
        animations->settle();
        QQuickItem *library = item("templateLibrarySheet");
        QVERIFY(library);
        QTRY_VERIFY(shown(library));
        QVERIFY(!item("templateCreateNew")->size().isEmpty());
        save(QStringLiteral("templates_%1x%2_%3").arg(size.width()).arg(size.height()).arg(arabic ? "ar" : "en"));
        QQuickItem *done = item("sheetDoneButton");
        QVERIFY(done);
        click(done);
        animations->settle();
        QTRY_COMPARE(f->state().activeSheet(), std::nullopt);
        QVERIFY(!item("bottomSheet")->isVisible());
    }

    void sharedControlsPicture()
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
        findItem(rootItem, QStringLiteral("fill"))->setProperty("image", photo);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QList<QQuickItem *> values;
        collectItems(rootItem, QStringLiteral("sliderValue"), values);
        QCOMPARE(values.size(), 2);
        QTRY_COMPARE(values[0]->property("text").toString(), QStringLiteral("56%"));
        QTRY_COMPARE(values[1]->property("text").toString(), QStringLiteral("-1"));
        QVERIFY(view.grabWindow().save(shotPath(QStringLiteral("controls"))));

        // A completed tap plays the medium impact, then reports the tap.
        QQuickItem *shutter = findItem(rootItem, QStringLiteral("photoShutter"));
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
