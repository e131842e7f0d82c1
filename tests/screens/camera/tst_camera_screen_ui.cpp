#include "support/RudiruTest.h"
#include "platform/BackgroundTask.h"
#include "support/ScreenHarness.h"

#include "support/ShellFixture.h"

#include "localization/L10n.h"
#include "platform/PhotoPicker.h"
#include "services/CameraService.h"
#include "screens/camera/LiveCameraViewModel.h"
#include "screens/camera/LiveViewfinderModel.h"
#include "ui/DloTheme.h"

#include <QBuffer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

using Control = LiveCameraViewModel::Control;

} // namespace

// The real camera screen in the application window, headless with the sample-photo fallback:
// the top bar, the side deck and the four panels clicked through in both layouts and reading
// directions, and the quick cut-out into the editor.
class CameraScreenUiTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> f;
    ScreenHarness *screen = nullptr; // the fixture's
    FakePhotoPicker picker;

    AppStateStore &store() { return f->state(); }
    QQuickItem *item(const QString &name) const { return screen->item(name); }
    QQuickItem *control(Control c) const
    {
        const bool wide = f->window()->width() >= 600;
        return item((wide ? QStringLiteral("deckButton%1") : QStringLiteral("topControl%1")).arg(int(c)));
    }
    static QRectF sceneRect(QQuickItem *it) { return ScreenHarness::sceneRect(it); }
    void click(QQuickItem *target) { screen->click(target); }
    // Held until the press turns into a long press, then let go.
    void longPress(QQuickItem *target, CameraTopDropdown expected, bool opens = true)
    {
        QVERIFY(target);
        const QPoint at = sceneRect(target).center().toPoint();
        const int before = f->haptics.played().count(HapticFeedback::MediumImpact);
        QTest::mousePress(f->window(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(f->haptics.played().count(HapticFeedback::MediumImpact), before + 1);
        QTest::mouseRelease(f->window(), Qt::LeftButton, {}, at);
        screen->settle();
        QCOMPARE(store().activeCameraDropdown(), opens ? std::optional(expected) : std::nullopt);
    }

private slots:
    void init()
    {
        PhotoPicker::setCurrent(&picker);
        f = std::make_unique<ShellFixture>(RudiruTest::runRoot() + QStringLiteral("/camera-screen-ui"));
        QVERIFY((screen = f->showWindow()));
        QTRY_VERIFY(f->app->camera().isSimulatorFallback());
    }
    void cleanup()
    {
        screen = nullptr;
        f.reset();
        PhotoPicker::setCurrent(nullptr);
    }

    void layoutFollowsTheWidth()
    {
        screen->resize({599, 800});
        QVERIFY(item(QStringLiteral("portraitCameraLayout")));
        QVERIFY(!item(QStringLiteral("sideDeck")));
        screen->resize({600, 800});
        QVERIFY(item(QStringLiteral("wideSplitDeckLayout")));
        QCOMPARE(item(QStringLiteral("sideDeck"))->width(), LiveCameraViewModel::deckWidth(600));
        screen->resize({1280, 800});
        QCOMPARE(item(QStringLiteral("sideDeck"))->width(), 336.0);

        // Portrait: the viewfinder keeps the aspect ratio inside its region.
        screen->resize({430, 932});
        store().setAspectRatio(DloAspectRatio::fourToFive);
        screen->settle();
        QQuickItem *region = item(QStringLiteral("viewfinderRegion"));
        QQuickItem *canvas = item(QStringLiteral("liveViewfinderCanvas"));
        QVERIFY(region && canvas);
        const QSizeF fitted = LiveCameraViewModel::fittedViewfinderSize(region->size(), DloAspectRatio::fourToFive);
        QCOMPARE(canvas->size(), fitted);
        QCOMPARE(sceneRect(canvas).center(), sceneRect(region).center());
    }

    // Long presses open, replace and close panels; rows, the number buttons, Done and the
    // backdrop act as their rules say; a top-bar tap closes the panel before acting.
    void topBarAndPanels_data() { ScreenHarness::addSizeRows(); }
    void topBarAndPanels()
    {
        QFETCH(QSize, size);
        screen->resize(size);
        const bool wide = size.width() >= 600;

        longPress(control(Control::aspectRatio), CameraTopDropdown::aspectRatio);
        QQuickItem *panel = item(QStringLiteral("dropdownPanel"));
        QVERIFY(panel);
        QCOMPARE(panel->width(), wide ? 224.0 : 224.0);
        if (wide) // over the deck only
            QVERIFY(sceneRect(panel).left() >= sceneRect(item(QStringLiteral("sideDeck"))).left());
        click(item(QStringLiteral("aspectRow%1").arg(int(DloAspectRatio::nineToSixteen))));
        QCOMPARE(store().aspectRatio(), DloAspectRatio::nineToSixteen);
        QCOMPARE(store().activeCameraDropdown(), std::nullopt);

        longPress(control(Control::timer), CameraTopDropdown::timer);
        longPress(control(Control::codeStamp), CameraTopDropdown::productCode); // replaces
        const qint64 next = store().productCodeConfig().nextSequence;
        click(item(QStringLiteral("codeIncrease")));
        click(item(QStringLiteral("codeIncrease")));
        click(item(QStringLiteral("codeDecrease")));
        QCOMPARE(store().productCodeConfig().nextSequence, next + 1);
        QCOMPARE(store().activeCameraDropdown(), std::optional(CameraTopDropdown::productCode));
        click(item(QStringLiteral("codeReset")));
        QCOMPARE(store().productCodeConfig().nextSequence, 1);
        click(item(QStringLiteral("panelSwitch")));
        QVERIFY(store().cameraCodeStampEnabled());
        QCOMPARE(store().activeCameraDropdown(), std::optional(CameraTopDropdown::productCode));
        click(item(QStringLiteral("codeDone")));
        QCOMPARE(store().activeCameraDropdown(), std::nullopt);

        longPress(control(Control::textTemplate), CameraTopDropdown::textTemplate);
        longPress(control(Control::textTemplate), CameraTopDropdown::textTemplate, false); // closes
        longPress(control(Control::timer), CameraTopDropdown::timer);
        click(item(QStringLiteral("timerRow%1").arg(int(DloTimerOption::three))));
        QCOMPARE(store().timerOption(), DloTimerOption::three);
        QCOMPARE(store().activeCameraDropdown(), std::nullopt);

        // The dim backdrop closes a panel; below the card, so the card itself is not hit.
        longPress(control(Control::textTemplate), CameraTopDropdown::textTemplate);
        panel = item(QStringLiteral("dropdownPanel"));
        const QPointF below(sceneRect(panel).center().x(), sceneRect(panel).bottom() + 30);
        screen->clickAt(below);
        QCOMPARE(store().activeCameraDropdown(), std::nullopt);

        longPress(control(Control::textTemplate), CameraTopDropdown::textTemplate);
        click(item(QStringLiteral("templateRow1")));
        QVERIFY(store().cameraTemplateEnabled());
        QCOMPARE(store().activeCameraDropdown(), std::nullopt);
        QVERIFY(store().toastMessage().has_value());

        // The top bar's tap closes the panel first and opens settings; the deck's leaves it.
        longPress(control(Control::aspectRatio), CameraTopDropdown::aspectRatio);
        click(control(Control::settings));
        QCOMPARE(store().activeCameraDropdown(), wide ? std::optional(CameraTopDropdown::aspectRatio) : std::nullopt);
        QCOMPARE(store().activeSheet(), std::optional(DloActiveSheet::settings()));
        QTRY_VERIFY(item(QStringLiteral("bottomSheet")));
        store().setActiveSheet(std::nullopt);
        store().setActiveCameraDropdown(std::nullopt);
        screen->settle();

        // Manage templates clears the panel and opens the template library.
        longPress(control(Control::textTemplate), CameraTopDropdown::textTemplate);
        click(item(QStringLiteral("manageTemplates")));
        QCOMPARE(store().activeCameraDropdown(), std::nullopt);
        QCOMPARE(store().activeSheet(), std::optional(DloActiveSheet::templateManager()));
    }

    // Top-bar taps run the quick actions; the shutter takes a still of the sample photo, which
    // lands in the catalogue and on the studio button.
    void quickActionsAndShutter()
    {
        screen->resize({430, 932});
        store().setAspectRatio(DloAspectRatio::fourToThree);
        screen->settle();
        click(control(Control::aspectRatio));
        QCOMPARE(store().aspectRatio(), DloAspectRatio::oneToOne);
        QCOMPARE(control(Control::aspectRatio)->property("text").toString(), QStringLiteral("1:1"));
        click(control(Control::codeStamp));
        QVERIFY(store().cameraCodeStampEnabled());
        QCOMPARE(item(QStringLiteral("topControl%1").arg(int(Control::codeStamp)))->property("badge").toString(),
                 L10n::t(QStringLiteral("sku.shortBadge"), DloLanguage::en));

        const int items = store().catalogItems().size();
        click(item(QStringLiteral("shutterButton")));
        QTRY_VERIFY_WITH_TIMEOUT(store().catalogItems().size() == items + 1, RudiruTest::kWaitLimitMs);
        QTRY_VERIFY(!store().lastCapturedThumbnail().isNull());
    }

    // The controls under the viewfinder: zoom, mode and the studio and filters buttons.
    void lowerControls_data() { ScreenHarness::addSizeRows(); }
    void lowerControls()
    {
        QFETCH(QSize, size);
        screen->resize(size);
        click(item(QStringLiteral("zoomChip3")));
        QCOMPARE(store().selectedZoom(), 2.0);
        click(item(QStringLiteral("modeSegment1")));
        QCOMPARE(store().shootingMode(), DloShootingMode::foodCafe);
        QCOMPARE(store().selectedFilterCategory(), DloFilterCategory::dloFood);
        click(item(QStringLiteral("modeSegment0")));
        QCOMPARE(store().shootingMode(), DloShootingMode::product);
        if (size.width() < 600) { // the deck has no split button
            click(control(Control::split));
            QVERIFY(store().splitBeforeAfterEnabled());
        }
        click(item(QStringLiteral("filtersButton")));
        QCOMPARE(store().activeSheet(), std::optional(DloActiveSheet::filtersDeck()));
        store().setActiveSheet(std::nullopt);
        screen->settle();
        click(item(QStringLiteral("studioButton")));
        QCOMPARE(store().activeSheet(), std::optional(DloActiveSheet::batchStudio()));
        QTRY_VERIFY(item(QStringLiteral("fullScreenCover")));
    }

    // The viewfinder's quick cut-out hands the picked photo to the editor cover, on its
    // backdrop tab.
    void quickCutoutOpensTheEditor()
    {
        screen->resize({430, 932});
        click(item(QStringLiteral("cutoutChip")));
        QTRY_VERIFY(picker.pending());
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(QColor(200, 120, 60));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(photo.save(&buffer, "JPG"));
        PickedMedia picked;
        picked.data = bytes;
        picker.respond({picked});
        QTRY_COMPARE(store().activeSheet(), std::optional(DloActiveSheet::photoEditor(EditorBottomTab::backdrop)));
        screen->settle();
        QTRY_VERIFY(item(QStringLiteral("photoEditor")));
        QCOMPARE(store().currentEditingImage().size(), photo.size());
        QVERIFY(f->app->camera().previewSuspended());
    }

    // The dim lies over the whole portrait screen but only over the deck in the wide layout:
    // a viewfinder pixel darkens in portrait and stays as it was in the wide layout.
    void dimCoversOnlyTheDeckWhenWide_data() { ScreenHarness::addSizeRows(); }
    void dimCoversOnlyTheDeckWhenWide()
    {
        QFETCH(QSize, size);
        screen->resize(size);
        QQuickItem *canvas = item(QStringLiteral("liveViewfinderCanvas"));
        QVERIFY(canvas);
        // The sample render of the new layout's viewfinder has landed.
        auto *viewfinder = canvas->property("model").value<LiveViewfinderModel *>();
        QVERIFY(viewfinder);
        QTRY_VERIFY_WITH_TIMEOUT(!viewfinder->renderedPreview().isNull(), RudiruTest::kWaitLimitMs);
        BackgroundTask::waitForIdle();
        screen->settle();
        const QPoint probe = sceneRect(canvas).adjusted(0, 0, 0, -40).bottomRight().toPoint() - QPoint(60, 60);
        const QColor before = screen->grab().pixelColor(probe);
        store().setActiveCameraDropdown(CameraTopDropdown::timer);
        screen->settle();
        const QColor after = screen->grab().pixelColor(probe);
        if (size.width() >= 600)
            QCOMPARE(after, before);
        else
            QVERIFY2(after.lightness() < before.lightness() - 10,
                     qPrintable(QStringLiteral("%1 -> %2").arg(before.name(), after.name())));
    }

    // The focus ring and the exposure row show only after a tap, and leave when the camera
    // clears its indicator 2.6 s later: read from the window's pixels.
    void focusRingFollowsATap_data() { panelsStayInside_data(); }
    void focusRingFollowsATap()
    {
        QFETCH(QSize, size);
        QFETCH(DloLanguage, language);
        screen->resize(size);
        store().setLanguage(language);
        screen->settle();
        QQuickItem *canvas = item(QStringLiteral("liveViewfinderCanvas"));
        QVERIFY(canvas);
        const QColor coral(DloTheme::coralAccent());
        const auto coralPixels = [&](const QRectF &area) {
            const QImage shot = screen->grab();
            const QRect box = area.toAlignedRect() & shot.rect();
            int n = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    n += qAbs(c.red() - coral.red()) + qAbs(c.green() - coral.green())
                             + qAbs(c.blue() - coral.blue()) < 60;
                }
            return n;
        };
        const QRectF frame = sceneRect(canvas);
        const QRectF middle(frame.center() - QPointF(50, 50), QSizeF(100, 100));
        QCOMPARE(coralPixels(middle), 0);
        QVERIFY(!item(QStringLiteral("exposureRow")));

        const QPointF tap = canvas->mapToScene(QPointF(canvas->width() * 0.3, canvas->height() * 0.45));
        screen->clickAt(tap);
        QVERIFY(f->app->camera().focusIndicatorPoint());
        QQuickItem *ring = item(QStringLiteral("focusRing"));
        QVERIFY(ring);
        const QRectF around = sceneRect(ring).adjusted(-4, -4, 4, 4);
        QVERIFY(around.contains(tap));
        QVERIFY2(coralPixels(around) > 150, qPrintable(QString::number(coralPixels(around))));
        QVERIFY(item(QStringLiteral("exposureRow")));

        f->clock.advance(CameraService::kFocusIndicatorMs - 1);
        screen->settle();
        QVERIFY(item(QStringLiteral("focusRing")));
        f->clock.advance(1);
        screen->settle();
        QVERIFY(!item(QStringLiteral("focusRing")));
        QVERIFY(!item(QStringLiteral("exposureRow")));
        QCOMPARE(coralPixels(around), 0);
    }

    // Every panel lies inside the window (in the wide layout inside the deck), and the top bar reads
    // in the language's direction, in English, Arabic and Vietnamese.
    void panelsStayInside_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<DloLanguage>("language");
        for (const QSize size : {QSize(430, 932), QSize(1280, 800)})
            for (const DloLanguage language : {DloLanguage::en, DloLanguage::ar, DloLanguage::vi})
                QTest::addRow("%dx%d %s", size.width(), size.height(), qPrintable(Dlo::rawValue(language)))
                    << size << language;
    }
    void panelsStayInside()
    {
        QFETCH(QSize, size);
        QFETCH(DloLanguage, language);
        screen->resize(size);
        store().setLanguage(language);
        store().setTimerOption(DloTimerOption::five);
        store().setCameraCodeStampEnabled(true);
        store().setIndexedAnnotationCount(250);
        screen->settle();
        const bool wide = size.width() >= 600;
        if (!wide) // the deck stacks its buttons
            QVERIFY(ScreenHarness::readsBefore(control(Control::settings), control(Control::codeStamp),
                                               language == DloLanguage::ar));
        for (const CameraTopDropdown kind : Dlo::allCases<CameraTopDropdown>()) {
            store().setActiveCameraDropdown(kind);
            screen->settle();
            QQuickItem *panel = item(QStringLiteral("dropdownPanel"));
            QVERIFY(panel);
            const QRectF bounds = wide ? sceneRect(item(QStringLiteral("sideDeck"))) : QRectF(QPointF(0, 0), QSizeF(size));
            QVERIFY2(bounds.contains(sceneRect(panel)), qPrintable(Dlo::rawValue(kind)));
        }
        store().setActiveCameraDropdown(std::nullopt);
    }
};

RUDIRU_TEST(CameraScreenUiTest);

#include "tst_camera_screen_ui.moc"
