#include "RudiruTest.h"
#include "support/QuickItems.h"

#include "support/StoreFixture.h"

#include "localization/L10n.h"
#include "services/TextTemplateStore.h"
#include "screens/textart/TextArtBadgeImageProvider.h"
#include "screens/textart/TextArtCanvasController.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

namespace {

QList<QQuickItem *> findItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (root->objectName() == name)
        found.append(root);
    for (QQuickItem *child : root->childItems())
        found += findItems(child, name);
    return found;
}

TextArtLayer saleLayer()
{
    TextArtLayer layer;
    layer.text = QStringLiteral("SALE 50%");
    layer.fontSizeRatio = 0.1;
    return layer;
}

} // namespace

// The real canvas and library QML, headless: touch and mouse reach the controller, and pictures
// of a selected group and of the library in three languages at two window sizes.
class CanvasUiTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    AppStateStore *store = nullptr;
    std::unique_ptr<TextArtCanvasController> canvas;
    std::unique_ptr<QQuickView> view;
    QPointingDevice *touch = nullptr;

    void show(QSize size, bool library = false, bool rightToLeft = false, const QString &sheet = QString())
    {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        TextArtBadgeImageProvider::installOn(view->engine());
        view->setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(store)},
                                    {QStringLiteral("controller"), QVariant::fromValue(canvas.get())},
                                    {QStringLiteral("showLibrary"), library},
                                    {QStringLiteral("rightToLeft"), rightToLeft},
                                    {QStringLiteral("sheet"), sheet}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(size);
        view->setSource(QUrl::fromLocalFile(QStringLiteral(RUDIRU_TEST_SOURCE_DIR "/CanvasHarness.qml")));
        QVERIFY2(view->status() == QQuickView::Ready, qPrintable(view->errors().isEmpty() ? QString()
                                                                 : view->errors().first().toString()));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTest::qWait(50);
    }
    QQuickItem *item(const QString &name) const { return QuickItems::find(view->rootObject(), name); }
    QQuickItem *layerItem(int index) const
    {
        const QList<QQuickItem *> layers = findItems(view->rootObject(), QStringLiteral("textArtLayer"));
        return index < layers.size() ? layers.at(index) : nullptr;
    }
    void save(const QString &name)
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/grabs");
        QDir().mkpath(dir);
        const QImage image = view->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
    void tapAndSettle(QPointF point)
    {
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, point.toPoint());
        f->clock.advance(TextArtCanvasController::kDoubleTapWaitMs);
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot() + QStringLiteral("/ui"));
        store = &f->start();
        touch = QTest::createTouchDevice();
    }
    void init()
    {
        store->setLanguage(DloLanguage::en);
        canvas = std::make_unique<TextArtCanvasController>();
    }
    void cleanup()
    {
        view.reset();
        canvas.reset();
    }
    void cleanupTestCase()
    {
        TextTemplateStore::shared().waitForPendingWrites();
        f.reset();
    }

    // Two fingers spreading and then turning on a layer reach the controller's pinch and turn.
    void twoPointTouchReachesController()
    {
        canvas->setLayers({saleLayer()});
        show(QSize(430, 932));
        QQuickItem *layer = layerItem(0);
        QVERIFY(layer);
        const QPointF c = QuickItems::sceneCentre(layer);
        QObject *pinch = layer->findChild<QObject *>(QStringLiteral("layerPinch"));
        QVERIFY(pinch);
        QTest::touchEvent(view.get(), touch).press(0, (c - QPointF(25, 0)).toPoint()).press(1, (c + QPointF(25, 0)).toPoint());
        // A frame between moves, as real touches arrive (moves within one frame are merged). The
        // pinch counts from the move that starts it, so the next moves wait until it has started.
        for (int i = 1; i <= 10; ++i) {
            QTest::touchEvent(view.get(), touch)
                .move(0, (c - QPointF(25 + 5 * i, 0)).toPoint())
                .move(1, (c + QPointF(25 + 5 * i, 0)).toPoint());
            if (i == 1)
                QTRY_VERIFY(pinch->property("active").toBool());
            QTest::qWait(16);
        }
        // Touch moves are delivered with the next frame: wait for the last one.
        QTRY_VERIFY(canvas->layers().first().scale > 2.3); // 150 / 50 points, less the first move
        QTest::touchEvent(view.get(), touch).release(0, (c - QPointF(75, 0)).toPoint()).release(1, (c + QPointF(75, 0)).toPoint());

        const double scaleAfterPinch = canvas->layers().first().scale;
        QTest::touchEvent(view.get(), touch).press(0, (c - QPointF(40, 0)).toPoint()).press(1, (c + QPointF(40, 0)).toPoint());
        // The turn counts from the first move (10°): ten steps reach 90° from there.
        for (int i = 1; i <= 10; ++i) {
            const double a = i * 10 / 57.29577951308232;
            const QPointF d(40 * std::cos(a), 40 * std::sin(a));
            QTest::touchEvent(view.get(), touch).move(0, (c - d).toPoint()).move(1, (c + d).toPoint());
            if (i == 1)
                QTRY_VERIFY(pinch->property("active").toBool());
            QTest::qWait(16);
        }
        QTRY_COMPARE(canvas->layers().first().rotationDegrees, 90.0);
        QCOMPARE(canvas->angleText(), QStringLiteral("90°"));
        QVERIFY(item(QStringLiteral("angleReadout"))->isVisible());
        QTest::touchEvent(view.get(), touch).release(0, (c - QPointF(0, 40)).toPoint()).release(1, (c + QPointF(0, 40)).toPoint());
        QVERIFY(canvas->angleText().isEmpty());
        QVERIFY(qAbs(canvas->layers().first().scale - scaleAfterPinch) < 0.05);
    }

    void mouseTapsHandlesAndDoubleTap()
    {
        canvas->setLayers({saleLayer()});
        show(QSize(430, 932));
        QQuickItem *layer = layerItem(0);
        const QPointF c = QuickItems::sceneCentre(layer);
        tapAndSettle(c);
        QCOMPARE(canvas->selectedLayerID(), canvas->layers().first().id);
        QQuickItem *handle = item(QStringLiteral("layerScaleHandle"));
        QVERIFY(handle && handle->isVisible());

        // The scale handle measures from the layer's centre.
        const QPointF h = QuickItems::sceneCentre(handle);
        QTest::mousePress(view.get(), Qt::LeftButton, {}, h.toPoint());
        const QPointF out = c + (h - c) * 1.5;
        for (int i = 1; i <= 6; ++i)
            QTest::mouseMove(view.get(), (h + (out - h) * (i / 6.0)).toPoint());
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, out.toPoint());
        QVERIFY(qAbs(canvas->layers().first().scale - 1.5) < 0.1);
        QCOMPARE(canvas->layers().first().normalizedX, 0.5); // the handle does not drag the layer

        // Dragging the layer moves it and shows the guide while it sits on the centre line.
        QTest::mousePress(view.get(), Qt::LeftButton, {}, c.toPoint());
        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(view.get(), (c + QPointF(0, 12 * i)).toPoint());
        QVERIFY(canvas->isSnappedX());
        QVERIFY(item(QStringLiteral("verticalGuide"))->isVisible());
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, (c + QPointF(0, 60)).toPoint());
        QVERIFY(!item(QStringLiteral("verticalGuide"))->isVisible());
        QVERIFY(canvas->layers().first().normalizedY > 0.5);

        QSignalSpy edits(canvas.get(), &TextArtCanvasController::editLayerTextRequested);
        const QPointF moved = QuickItems::sceneCentre(layerItem(0));
        QTest::mouseDClick(view.get(), Qt::LeftButton, {}, moved.toPoint());
        QCOMPARE(edits.count(), 1);

        QQuickItem *canvasItem = item(QStringLiteral("textArtCanvas"));
        tapAndSettle(canvasItem->mapToScene(QPointF(8, 8)));
        QVERIFY(!canvas->selectedLayerID());
        QVERIFY(!handle->isVisible());
    }

    // In multi-select every click toggles, however quickly the next one follows.
    void quickClicksInMultiSelectEachToggle()
    {
        QList<TextArtLayer> layers;
        for (const QPointF at : {QPointF(0.3, 0.2), QPointF(0.5, 0.5), QPointF(0.7, 0.8)}) {
            TextArtLayer layer = saleLayer();
            layer.normalizedX = at.x();
            layer.normalizedY = at.y();
            layers.append(layer);
        }
        canvas->setLayers(layers);
        show(QSize(430, 932));
        const QUuid a = layers[0].id, b = layers[1].id, c = layers[2].id;
        canvas->longPressLayer(a.toString(QUuid::WithoutBraces));
        QVERIFY(canvas->isMultiSelectMode());
        const QPointF atB = QuickItems::sceneCentre(layerItem(1));
        const QPointF atC = QuickItems::sceneCentre(layerItem(2));
        // No time passes between the clicks.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, atB.toPoint());
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, atC.toPoint());
        f->clock.advance(TextArtCanvasController::kDoubleTapWaitMs);
        QCOMPARE(canvas->selectedLayerIDs(), (QSet<QUuid>{a, b, c}));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, atB.toPoint());
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, atC.toPoint());
        f->clock.advance(TextArtCanvasController::kDoubleTapWaitMs);
        QCOMPARE(canvas->selectedLayerIDs(), QSet<QUuid>{a});
        QVERIFY(canvas->isMultiSelectMode());
    }

    void grabCanvasWithGroup_data()
    {
        QTest::addColumn<DloLanguage>("language");
        QTest::addColumn<QSize>("size");
        for (const auto &[name, language] : {std::pair{"en", DloLanguage::en}, std::pair{"vi", DloLanguage::vi},
                                             std::pair{"ar", DloLanguage::ar}}) {
            QTest::newRow(qPrintable(QStringLiteral("%1-1280x800").arg(QLatin1String(name)))) << language << QSize(1280, 800);
            QTest::newRow(qPrintable(QStringLiteral("%1-430x932").arg(QLatin1String(name)))) << language << QSize(430, 932);
        }
    }
    void grabCanvasWithGroup()
    {
        QFETCH(DloLanguage, language);
        QFETCH(QSize, size);
        store->setLanguage(language);
        canvas->setLanguage(language);
        const QList<TextTemplatePreset> builtIns =
            TextTemplateStore::builtInTemplates(language, DloCurrencyPreference::autoDevice, ProductCodeBadgeStyle::darkGlass);
        QList<TextArtLayer> layers = builtIns.first().instantiateLayers(QStringLiteral("SKU: 0042"), true);
        TextArtLayer single = saleLayer();
        single.normalizedY = 0.35;
        single.rotationDegrees = -8;
        layers.append(single);
        canvas->setLayers(layers);
        show(size, false, language == DloLanguage::ar);

        std::optional<QUuid> group;
        int members = 0;
        for (const TextArtLayer &layer : layers)
            if (layer.groupId && (!group || group == layer.groupId)) {
                group = layer.groupId;
                ++members;
            }
        QVERIFY(group && members > 1);
        int memberIndex = -1;
        for (int i = 0; i < layers.size() && memberIndex < 0; ++i)
            if (layers[i].groupId == group)
                memberIndex = i;
        tapAndSettle(QuickItems::sceneCentre(layerItem(memberIndex)));
        QVERIFY(canvas->groupBoxShown());
        QQuickItem *box = item(QStringLiteral("textArtGroupBox"));
        QVERIFY(box->isVisible());
        QCOMPARE(item(QStringLiteral("groupCountText"))->property("text").toString(), QString::number(members));
        // The outline is drawn in the lock green on the box's left edge.
        const QPointF edge = box->mapToScene(QPointF(1, box->height() / 2));
        QColor probe;
        QTRY_VERIFY2((probe = view->grabWindow().pixelColor(edge.toPoint())).green() > probe.red() + 40,
                     qPrintable(probe.name()));
        save(QStringLiteral("canvas-group-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // The text entry sheet takes focus by itself and writes every keystroke through.
    void textEntryWritesThrough()
    {
        show(QSize(430, 932), false, false, QStringLiteral("input"));
        QQuickItem *editor = item(QStringLiteral("textArtInputEditor"));
        QVERIFY(editor);
        QTRY_VERIFY(editor->hasActiveFocus());
        for (char c : QByteArrayLiteral("Sale"))
            QTest::keyClick(view.get(), c);
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTest::keyClick(view.get(), ' ');
        QTest::keyClick(view.get(), ' ');
        QCOMPARE(view->rootObject()->property("typedText").toString(), QStringLiteral("Sale\n  "));
        save(QStringLiteral("input-en-430x932"));
    }

    // Clicking rows and the save button of the save sheet stores the ticked layers.
    void saveSheetClicks()
    {
        QList<TextArtLayer> layers{saleLayer(), saleLayer(), saleLayer()};
        layers[1].text = QStringLiteral("Second");
        layers[2].kind = CanvasLayerKind::skuDecoration;
        layers[2].text.clear();
        canvas->setLayers(layers);
        store->setLanguage(DloLanguage::vi);
        show(QSize(430, 932), false, false, QStringLiteral("save"));
        const QList<QQuickItem *> rows = findItems(view->rootObject(), QStringLiteral("saveTemplateRow"));
        QCOMPARE(rows.size(), 3);
        QuickItems::clickCentre(view.get(), rows[1]);
        save(QStringLiteral("save-vi-430x932"));
        const int before = int(TextTemplateStore::shared().userTemplates().size());
        QuickItems::clickCentre(view.get(), item(QStringLiteral("saveTemplateButton")));
        const QList<TextTemplatePreset> stored = TextTemplateStore::shared().userTemplates();
        QCOMPARE(stored.size(), before + 1);
        QCOMPARE(stored.first().items.size(), 2);
        QCOMPARE(stored.first().name, L10n::t(QStringLiteral("tpl.userSection"), DloLanguage::vi));
    }

    void composerClicks()
    {
        show(QSize(430, 932), false, false, QStringLiteral("composer"));
        save(QStringLiteral("composer-en-430x932"));
        const int before = int(TextTemplateStore::shared().userTemplates().size());
        QuickItems::clickCentre(view.get(), item(QStringLiteral("composerSaveButton")));
        const QList<TextTemplatePreset> stored = TextTemplateStore::shared().userTemplates();
        QCOMPARE(stored.size(), before + 1);
        QCOMPARE(stored.first().items.size(), 4);
    }

    void grabLibrary_data()
    {
        grabCanvasWithGroup_data();
    }
    void grabLibrary()
    {
        QFETCH(DloLanguage, language);
        QFETCH(QSize, size);
        store->setLanguage(language);
        const QList<TextTemplatePreset> existing = TextTemplateStore::shared().userTemplates();
        if (existing.isEmpty() || existing.first().name != QStringLiteral("Autumn Cardigan Card")) {
            TextArtLayer layer = saleLayer();
            TextTemplatePreset saved = TextTemplateStore::shared().saveTemplateFromLayers(QStringLiteral("Autumn Cardigan Card"), {layer, layer});
            store->setSelectedTemplateID(saved.id);
        }
        show(size, true, language == DloLanguage::ar);
        QVERIFY(item(QStringLiteral("templateLibrarySheet")));
        const QList<QQuickItem *> cards = findItems(view->rootObject(), QStringLiteral("templateCard"));
        const int userCount = int(TextTemplateStore::shared().userTemplates().size());
        QCOMPARE(cards.size(), 6 + userCount);
        // Built-in cards never offer rename or delete.
        const QList<QQuickItem *> deletes = findItems(view->rootObject(), QStringLiteral("templateDelete"));
        int visibleDeletes = 0;
        for (QQuickItem *button : deletes)
            visibleDeletes += button->isVisible() ? 1 : 0;
        QCOMPARE(visibleDeletes, userCount);
        save(QStringLiteral("library-%1").arg(QString::fromLatin1(QTest::currentDataTag())));

        // The delete confirmation raised over the library.
        QuickItems::clickCentre(view.get(), deletes.first());
        QTest::qWait(400);
        QVERIFY(item(QStringLiteral("deleteInnerSheet"))->isVisible());
        save(QStringLiteral("library-delete-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(QMetaObject::invokeMethod(view->rootObject()->findChild<QObject *>(QStringLiteral("templateLibrarySheet")),
                                          "dismissRequested"));
    }
};

RUDIRU_TEST(CanvasUiTest);

#include "tst_canvasui.moc"
