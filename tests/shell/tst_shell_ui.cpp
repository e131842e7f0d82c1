#include "RudiruTest.h"
#include "ShellFixture.h"

#include "localization/L10n.h"
#include "views/RootViewModel.h"
#include "services/CameraService.h"
#include "theme/DloTheme.h"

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
    const QString dir = QDir::temp().filePath(QStringLiteral("rudiru-shell-shots"));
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

        QQuickItem *row = item("route_FiltersCrispQRDeckSheet");
        QVERIFY(row);
        const QQuickItem *label = row->childItems().value(0);
        QVERIFY(label);
        f->state().setLanguage(DloLanguage::ar);
        QVERIFY(router->rightToLeft());
        QTRY_VERIFY(row->childItems().value(0)->property("effectiveHorizontalAlignment").toInt() == Qt::AlignRight);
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

    // The user drags a sheet away while another screen already asked for a cover: the sheet's
    // late dismissal report leaves the cover alone.
    void draggedSheetKeepsLaterCover()
    {
        router->open(DloActiveSheetKind::filtersDeck);
        animations->settle();
        QQuickItem *panel = item("sheetPanel");
        const QPoint start = panel->mapToScene(QPointF(panel->width() / 2, 60)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        for (int dy = 10; dy <= 400; dy += 10)
            QTest::mouseMove(window, start + QPoint(0, dy), 5);
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, 400), 5);
        QVERIFY(item("bottomSheet")->property("dismissing").toBool()); // reported after the slide
        QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::filtersDeck()));
        f->state().setActiveSheet(DloActiveSheet::batchStudio());
        animations->settle();
        QCOMPARE(f->state().activeSheet(), std::optional(DloActiveSheet::batchStudio()));
        QVERIFY(item("fullScreenCover")->isVisible());
        QVERIFY(!item("bottomSheet")->isVisible());
    }

    void sheetCoverAndToastPictures()
    {
        router->open(DloActiveSheetKind::filtersDeck);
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
