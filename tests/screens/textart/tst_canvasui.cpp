/*
 * Drives the text art canvas through synthesized touch, mouse, wheel and key events and checks
 * what comes out in the controller, the visible items and the template store. One store fixture
 * serves the whole run, while each test gets a new controller and a new window harness. A test
 * prepares layers and language, calls show() to load the harness QML around the controller and
 * store, sends events to the window and then reads the state back. Single taps take effect only
 * once the fixture's clock has been moved on. Saved templates outlive a test, so template counts
 * are compared with a count read beforehand.
 */
#include "RudiruTest.h"
#include "platform/BackgroundTask.h"

#include "support/ScreenHarness.h"
#include "support/StoreFixture.h"

#include "localization/L10n.h"
#include "services/TextTemplateStore.h"
#include "screens/textart/TextArtBadgeImageProvider.h"
#include "screens/textart/TextArtCanvasController.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Position and scale stay at their defaults, and tests build on that: a layer starts at 0.5 on
// both axes, and its scale is read as a plain factor from 1.
TextArtLayer saleLayer()
{
    TextArtLayer layer;
    layer.text = QStringLiteral("SALE 50%");
    layer.fontSizeRatio = 0.1;
    return layer;
}

} // namespace

// The real canvas and library QML, headless: touch and mouse reach the controller; a selected
// group, the library and its sheets in both reading directions and window sizes.
class CanvasUiTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    // Borrowed from what f->start() returns, so it may be used only until cleanupTestCase() resets
    // f.
    AppStateStore *store = nullptr;
    // Declared before screen so that it is destroyed after it: the loaded QML holds a raw pointer
    // to this controller.
    std::unique_ptr<TextArtCanvasController> canvas;
    std::unique_ptr<ScreenHarness> screen;
    QPointingDevice *touch = nullptr;

    // Layers and store language are set before this call, so the QML is built with them in place.
    // Only the sheet named by the last argument or the library is asked for; the defaults give the
    // bare canvas, left to right.
    void show(QSize size, bool library = false, bool rightToLeft = false, const QString &sheet = QString())
    {
        QVERIFY(screen->show(QStringLiteral(RUDIRU_TEST_SOURCE_DIR "/CanvasHarness.qml"),
                             {{QStringLiteral("store"), QVariant::fromValue(store)},
                              {QStringLiteral("controller"), QVariant::fromValue(canvas.get())},
                              {QStringLiteral("showLibrary"), library},
                              {QStringLiteral("rightToLeft"), rightToLeft},
                              {QStringLiteral("sheet"), sheet}},
                             size, [](QQmlEngine *engine) { TextArtBadgeImageProvider::installOn(engine); }));
    }
    QQuickItem *item(const QString &name) const { return screen->anyItem(name); }
    // Callers use the same index here as in the controller's layer list, so the items must come in
    // layer order. An index past the end gives a null pointer; a negative one is not checked for.
    QQuickItem *layerItem(int index) const
    {
        const QList<QQuickItem *> layers = screen->items(QStringLiteral("textArtLayer"));
        return index < layers.size() ? layers.at(index) : nullptr;
    }
    // A first click could still become a double tap, so the clock is stepped over the waiting time
    // to let it count as a single one. No real time is spent.
    void tapAndSettle(QPointF point)
    {
        screen->clickAt(point);
        f->clock.advance(TextArtCanvasController::kDoubleTapWaitMs);
    }
    // Touch moves are merged until the window's next frame: each move is let through before the next.
    void touchMove(QPointF a, QPointF b)
    {
        // The event goes out when the temporary sequence is destroyed at the end of this
        // statement, so it is already on its way when the next frame is awaited. Positions are
        // rounded to whole pixels, which is why results of touch gestures are checked with some
        // tolerance.
        QTest::touchEvent(screen->window(), touch).move(0, a.toPoint()).move(1, b.toPoint());
        screen->nextFrame();
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot() + QStringLiteral("/ui"));
        store = &f->start();
        touch = QTest::createTouchDevice();
    }
    // Runs before every test and every data row. The language is put back because several tests
    // change it on the shared store; the new controller drops the previous layers, selection and
    // mode.
    void init()
    {
        store->setLanguage(DloLanguage::en);
        canvas = std::make_unique<TextArtCanvasController>();
        screen = std::make_unique<ScreenHarness>();
    }
    void cleanup()
    {
        // The window goes first, since its QML still refers to the controller.
        screen.reset();
        canvas.reset();
    }
    void cleanupTestCase()
    {
        // Background work has to end before the fixture is torn down, or it could run on against a
        // store that is gone.
        BackgroundTask::waitForIdle();
        f.reset();
    }

    // Two fingers spreading and then turning on a layer reach the controller's pinch and turn.
    void twoPointTouchReachesController()
    {
        canvas->setLayers({saleLayer()});
        show(QSize(430, 932));
        QQuickItem *layer = layerItem(0);
        QVERIFY(layer);
        const QPointF c = ScreenHarness::sceneCentre(layer);
        QObject *pinch = layer->findChild<QObject *>(QStringLiteral("layerPinch"));
        QVERIFY(pinch);
        // The fingers land 50 points apart, level with the layer's centre, so the spread that
        // follows is symmetric and has no sideways drift.
        QTest::touchEvent(screen->window(), touch).press(0, (c - QPointF(25, 0)).toPoint()).press(1, (c + QPointF(25, 0)).toPoint());
        // The pinch counts from the move that starts it.
        for (int i = 1; i <= 10; ++i) {
            // Step 1 puts the fingers 60 points apart and step 10 puts them 150 apart, so the
            // expected scale is 150 / 60 = 2.5. Were the pinch to start one step later, at 70
            // points, the result would be about 2.14 and miss the limit of 2.3, hence the check
            // that it is active after the first move.
            touchMove(c - QPointF(25 + 5 * i, 0), c + QPointF(25 + 5 * i, 0));
            if (i == 1)
                QVERIFY(pinch->property("active").toBool());
        }
        QVERIFY(canvas->layers().first().scale > 2.3); // 150 / 50 points, less the first move
        QTest::touchEvent(screen->window(), touch).release(0, (c - QPointF(75, 0)).toPoint()).release(1, (c + QPointF(75, 0)).toPoint());

        // Kept because the turn below starts from this scale, not from 1.
        const double scaleAfterPinch = canvas->layers().first().scale;
        QTest::touchEvent(screen->window(), touch).press(0, (c - QPointF(40, 0)).toPoint()).press(1, (c + QPointF(40, 0)).toPoint());
        // The turn counts from the first move (10°): ten steps reach 90° from there.
        for (int i = 1; i <= 10; ++i) {
            // Degrees to radians. With a whole-numbered centre, step 1 rounds to an offset of (39,
            // 7) and step 10, at 100°, to (-7, 39): exactly a quarter turn apart even after
            // rounding.
            const double a = i * 10 / 57.29577951308232;
            const QPointF d(40 * std::cos(a), 40 * std::sin(a));
            touchMove(c - d, c + d);
            if (i == 1)
                QVERIFY(pinch->property("active").toBool());
        }
        QCOMPARE(canvas->layers().first().rotationDegrees, 90.0);
        QCOMPARE(canvas->angleText(), QStringLiteral("90°"));
        QVERIFY(item(QStringLiteral("angleReadout"))->isVisible());
        QTest::touchEvent(screen->window(), touch).release(0, (c - QPointF(0, 40)).toPoint()).release(1, (c + QPointF(0, 40)).toPoint());
        // The angle is shown only during the gesture; lifting the fingers must empty it.
        QVERIFY(canvas->angleText().isEmpty());
        // The fingers keep a radius of 40 points, so only pixel rounding may alter the scale
        // during the turn.
        QVERIFY(qAbs(canvas->layers().first().scale - scaleAfterPinch) < 0.05);
    }

    void mouseTapsHandlesAndDoubleTap()
    {
        canvas->setLayers({saleLayer()});
        show(QSize(430, 932));
        QQuickItem *layer = layerItem(0);
        const QPointF c = ScreenHarness::sceneCentre(layer);
        tapAndSettle(c);
        QCOMPARE(canvas->selectedLayerID(), canvas->layers().first().id);
        QQuickItem *handle = item(QStringLiteral("layerScaleHandle"));
        QVERIFY(handle && handle->isVisible());

        // The scale handle measures from the layer's centre.
        const QPointF h = ScreenHarness::sceneCentre(handle);
        // The target lies on the line from the centre through the handle, at 1.5 times the
        // distance, so the scale should go from 1 to about 1.5.
        screen->drag(h, c + (h - c) * 1.5, 6);
        QVERIFY(qAbs(canvas->layers().first().scale - 1.5) < 0.1);
        QCOMPARE(canvas->layers().first().normalizedX, 0.5); // the handle does not drag the layer

        // Dragging the layer moves it and shows the guide while it sits on the centre line.
        QTest::mousePress(screen->window(), Qt::LeftButton, {}, c.toPoint());
        // The pointer moves straight down, 60 points in five steps, so the layer never leaves the
        // vertical centre line. The button stays down while the guide is checked, because the
        // guide disappears on release.
        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(screen->window(), (c + QPointF(0, 12 * i)).toPoint());
        QVERIFY(canvas->isSnappedX());
        QVERIFY(item(QStringLiteral("verticalGuide"))->isVisible());
        QTest::mouseRelease(screen->window(), Qt::LeftButton, {}, (c + QPointF(0, 60)).toPoint());
        screen->settle();
        QVERIFY(!item(QStringLiteral("verticalGuide"))->isVisible());
        QVERIFY(canvas->layers().first().normalizedY > 0.5);

        QSignalSpy edits(canvas.get(), &TextArtCanvasController::editLayerTextRequested);
        // Read again, since the drag has moved the layer away from c.
        const QPointF moved = ScreenHarness::sceneCentre(layerItem(0));
        QTest::mouseDClick(screen->window(), Qt::LeftButton, {}, moved.toPoint());
        QCOMPARE(edits.count(), 1);

        QQuickItem *canvasItem = item(QStringLiteral("textArtCanvas"));
        // A point near the canvas's corner, clear of the layer: a tap on empty canvas drops the
        // selection and its handle.
        tapAndSettle(canvasItem->mapToScene(QPointF(8, 8)));
        QVERIFY(!canvas->selectedLayerID());
        QVERIFY(!handle->isVisible());
    }

    // In multi-select every click toggles, however quickly the next one follows.
    void quickClicksInMultiSelectEachToggle()
    {
        QList<TextArtLayer> layers;
        // Spread along a diagonal so that the layers do not cover each other and each click hits
        // the one it is meant for.
        for (const QPointF at : {QPointF(0.3, 0.2), QPointF(0.5, 0.5), QPointF(0.7, 0.8)}) {
            TextArtLayer layer = saleLayer();
            layer.normalizedX = at.x();
            layer.normalizedY = at.y();
            layers.append(layer);
        }
        canvas->setLayers(layers);
        show(QSize(430, 932));
        const QUuid a = layers[0].id, b = layers[1].id, c = layers[2].id;
        // Called on the controller directly, which enters multi-select with the first layer
        // already selected and needs no real waiting for a press.
        canvas->longPressLayer(a.toString(QUuid::WithoutBraces));
        QVERIFY(canvas->isMultiSelectMode());
        const QPointF atB = ScreenHarness::sceneCentre(layerItem(1));
        const QPointF atC = ScreenHarness::sceneCentre(layerItem(2));
        // No time passes between the clicks.
        screen->clickAt(atB);
        screen->clickAt(atC);
        // Only now does the clock move, so a click held back as a possible double tap, or lost to
        // the next click, would show up as a missing id.
        f->clock.advance(TextArtCanvasController::kDoubleTapWaitMs);
        QCOMPARE(canvas->selectedLayerIDs(), (QSet<QUuid>{a, b, c}));
        screen->clickAt(atB);
        screen->clickAt(atC);
        f->clock.advance(TextArtCanvasController::kDoubleTapWaitMs);
        // The second round takes b and c out again. The mode must survive, as one layer is still
        // selected.
        QCOMPARE(canvas->selectedLayerIDs(), QSet<QUuid>{a});
        QVERIFY(canvas->isMultiSelectMode());
    }

    // A mouse press held past the long press and then moved drags the layer; held and let go
    // without moving, it turns multi-select on.
    void heldMousePress_data()
    {
        QTest::addColumn<bool>("drags");
        QTest::newRow("held, then dragged") << true;
        QTest::newRow("held and let go") << false;
    }
    void heldMousePress()
    {
        QFETCH(bool, drags);
        canvas->setLayers({saleLayer()});
        show(QSize(430, 932));
        QQuickItem *layer = layerItem(0);
        QObject *tap = layer->findChild<QObject *>(QStringLiteral("layerTap"));
        QVERIFY(tap);
        // The handler is known only as a QObject, so its signal has to be named by string.
        QSignalSpy held(tap, SIGNAL(longPressed()));
        const QPointF c = ScreenHarness::sceneCentre(layer);
        QTest::mousePress(screen->window(), Qt::LeftButton, {}, c.toPoint());
        // The long press runs on real time, not on the fixture's clock, so this polls while the
        // button stays down.
        QTRY_COMPARE(held.count(), 1);
        QPointF end = c;
        if (drags) {
            for (int i = 1; i <= 6; ++i)
                QTest::mouseMove(screen->window(), (c + QPointF(0, 15 * i)).toPoint());
            end = c + QPointF(0, 90);
        }
        QTest::mouseRelease(screen->window(), Qt::LeftButton, {}, end.toPoint());
        // Checked after the release, since only then is it settled whether the press was a hold or
        // the start of a drag.
        QCOMPARE(canvas->isMultiSelectMode(), !drags);
        if (drags) {
            // The pointer travels 90 points, nearly 0.1 of the 932-point window height, which
            // leaves room above 0.55 for the distance used up before a drag begins.
            QVERIFY(canvas->layers().first().normalizedY > 0.55);
        } else {
            QCOMPARE(canvas->layers().first().normalizedY, 0.5);
            QVERIFY(canvas->selectedLayerIDs().contains(canvas->layers().first().id));
        }
    }

    // The wheel over a layer scales it as a pinch does, within the pinch's limits.
    void wheelScalesALayer()
    {
        canvas->setLayers({saleLayer()});
        show(QSize(430, 932));
        // The centre is looked up on every call because the layer changes size between wheel
        // steps.
        const auto wheelOnLayer = [&](int delta) {
            screen->wheel(ScreenHarness::sceneCentre(layerItem(0)), delta);
        };
        wheelOnLayer(120);
        QVERIFY(qAbs(canvas->layers().first().scale - 1.1) < 1e-9);
        // One notch of 120 multiplies by 1.1, so two notches back divide by 1.1 * 1.1 = 1.21 and
        // leave about 0.909.
        wheelOnLayer(-240);
        QVERIFY(qAbs(canvas->layers().first().scale - 1.1 / 1.21) < 1e-9);
        // Unlimited, 30 notches would multiply the scale by about 17, and the 60 back divide it by
        // about 300. Both runs overshoot, so the scale must stop exactly on each limit.
        for (int i = 0; i < 30; ++i)
            wheelOnLayer(120);
        QCOMPARE(canvas->layers().first().scale, TextArtLayer::kMaxScale);
        for (int i = 0; i < 60; ++i)
            wheelOnLayer(-120);
        QCOMPARE(canvas->layers().first().scale, TextArtLayer::kMinScale);
    }

    // Three languages by two window sizes give six rows, with names such as "ar-430x932". The
    // library test reuses them, so a change here alters its rows too.
    void groupBoxOutlinesTheGroup_data()
    {
        QTest::addColumn<DloLanguage>("language");
        QTest::addColumn<QSize>("size");
        for (const auto &[name, language] : {std::pair{"en", DloLanguage::en}, std::pair{"vi", DloLanguage::vi},
                                             std::pair{"ar", DloLanguage::ar}}) {
            QTest::newRow(qPrintable(QStringLiteral("%1-1280x800").arg(QLatin1String(name)))) << language << QSize(1280, 800);
            QTest::newRow(qPrintable(QStringLiteral("%1-430x932").arg(QLatin1String(name)))) << language << QSize(430, 932);
        }
    }
    // A tap on a grouped layer outlines the whole group and counts its members.
    void groupBoxOutlinesTheGroup()
    {
        QFETCH(DloLanguage, language);
        QFETCH(QSize, size);
        store->setLanguage(language);
        canvas->setLanguage(language);
        const QList<TextTemplatePreset> builtIns =
            TextTemplateStore::builtInTemplates(language, DloCurrencyPreference::autoDevice, ProductCodeBadgeStyle::darkGlass);
        QList<TextArtLayer> layers = builtIns.first().instantiateLayers(QStringLiteral("SKU: 0042"), true);
        // An ungrouped, tilted layer beside the group: it must not be counted as a member.
        TextArtLayer single = saleLayer();
        single.normalizedY = 0.35;
        single.rotationDegrees = -8;
        layers.append(single);
        canvas->setLayers(layers);
        show(size, false, language == DloLanguage::ar);

        std::optional<QUuid> group;
        int members = 0;
        // The first group id met is adopted, and from then on only layers with that id are
        // counted.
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
        tapAndSettle(ScreenHarness::sceneCentre(layerItem(memberIndex)));
        QVERIFY(canvas->groupBoxShown());
        QQuickItem *box = item(QStringLiteral("textArtGroupBox"));
        QVERIFY(box->isVisible());
        // The count is expected in the plain digits of QString::number in every language, Arabic
        // included.
        QCOMPARE(item(QStringLiteral("groupCountText"))->property("text").toString(), QString::number(members));
        // The outline is drawn in the lock green on the box's left edge.
        const QPointF edge = box->mapToScene(QPointF(1, box->height() / 2));
        const QColor probe = screen->grab().pixelColor(edge.toPoint());
        // Compares channels instead of an exact colour, so blending at the edge does not matter.
        QVERIFY2(probe.green() > probe.red() + 40, qPrintable(probe.name()));
        QVERIFY(screen->insideWindow(item(QStringLiteral("groupCountText"))));
    }

    // The text entry sheet takes focus by itself and writes every keystroke through.
    void textEntryWritesThrough()
    {
        show(QSize(430, 932), false, false, QStringLiteral("input"));
        QQuickItem *editor = item(QStringLiteral("textArtInputEditor"));
        QVERIFY(editor);
        // Focus may arrive after the sheet is shown, so it is waited for; keys sent earlier could
        // miss the editor.
        QTRY_VERIFY(editor->hasActiveFocus());
        for (char c : QByteArrayLiteral("Sale"))
            QTest::keyClick(screen->window(), c);
        QTest::keyClick(screen->window(), Qt::Key_Return);
        QTest::keyClick(screen->window(), ' ');
        QTest::keyClick(screen->window(), ' ');
        // Return becomes a line break, and the two trailing spaces must be kept: the text is
        // passed on untrimmed.
        QCOMPARE(screen->root()->property("typedText").toString(), QStringLiteral("Sale\n  "));
    }

    // Clicking rows and the save button of the save sheet stores the ticked layers.
    void saveSheetClicks()
    {
        QList<TextArtLayer> layers{saleLayer(), saleLayer(), saleLayer()};
        layers[1].text = QStringLiteral("Second");
        // A decoration layer without text still has to get its own row.
        layers[2].kind = CanvasLayerKind::skuDecoration;
        layers[2].text.clear();
        canvas->setLayers(layers);
        store->setLanguage(DloLanguage::vi);
        show(QSize(430, 932), false, false, QStringLiteral("save"));
        const QList<QQuickItem *> rows = screen->items(QStringLiteral("saveTemplateRow"));
        QCOMPARE(rows.size(), 3);
        // All rows start ticked, so this click unticks the second layer and two of the three are
        // left to save.
        screen->click(rows[1]);
        const int before = int(TextTemplateStore::shared().userTemplates().size());
        screen->click(item(QStringLiteral("saveTemplateButton")));
        const QList<TextTemplatePreset> stored = TextTemplateStore::shared().userTemplates();
        QCOMPARE(stored.size(), before + 1);
        // The newest template stands first in the list, which is how the one just saved is found.
        QCOMPARE(stored.first().items.size(), 2);
        // No name was typed, so the template takes the localized default in the store's language,
        // here Vietnamese.
        QCOMPARE(stored.first().name, L10n::t(QStringLiteral("tpl.userSection"), DloLanguage::vi));
    }

    void composerClicks()
    {
        show(QSize(430, 932), false, false, QStringLiteral("composer"));
        const int before = int(TextTemplateStore::shared().userTemplates().size());
        screen->click(item(QStringLiteral("composerSaveButton")));
        const QList<TextTemplatePreset> stored = TextTemplateStore::shared().userTemplates();
        QCOMPARE(stored.size(), before + 1);
        // Saved without any edit, so the composer's own starting content makes up the four items.
        QCOMPARE(stored.first().items.size(), 4);
    }

    void libraryEditsOnlyTheUsersCards_data() { groupBoxOutlinesTheGroup_data(); }
    // Built-in cards never offer rename or delete; a delete asks first, over the library.
    void libraryEditsOnlyTheUsersCards()
    {
        QFETCH(DloLanguage, language);
        QFETCH(QSize, size);
        store->setLanguage(language);
        const QList<TextTemplatePreset> existing = TextTemplateStore::shared().userTemplates();
        // Templates persist between data rows, so the card is saved only when it is not already
        // the newest one.
        if (existing.isEmpty() || existing.first().name != QStringLiteral("Autumn Cardigan Card")) {
            TextArtLayer layer = saleLayer();
            TextTemplatePreset saved = TextTemplateStore::shared().saveTemplateFromLayers(QStringLiteral("Autumn Cardigan Card"), {layer, layer});
            store->setSelectedTemplateID(saved.id);
        }
        show(size, true, language == DloLanguage::ar);
        QVERIFY(item(QStringLiteral("templateLibrarySheet")));
        const QList<QQuickItem *> cards = screen->items(QStringLiteral("templateCard"));
        const int userCount = int(TextTemplateStore::shared().userTemplates().size());
        // Six built-in cards come on top of the user's own.
        QCOMPARE(cards.size(), 6 + userCount);
        const QList<QQuickItem *> deletes = screen->items(QStringLiteral("templateDelete"));
        // Hidden delete buttons are in the list as well, so visibility is what tells user cards
        // from built-in ones.
        int visibleDeletes = 0;
        for (QQuickItem *button : deletes)
            visibleDeletes += button->isVisible() ? 1 : 0;
        QCOMPARE(visibleDeletes, userCount);

        // The delete confirmation raised over the library.
        const auto userDelete = std::find_if(deletes.begin(), deletes.end(), [](QQuickItem *b) { return b->isVisible(); });
        // Must hold before the iterator is dereferenced in the click below.
        QVERIFY(userDelete != deletes.end());
        screen->click(*userDelete);
        QVERIFY(item(QStringLiteral("deleteInnerSheet"))->isVisible());
        QVERIFY(screen->insideWindow(item(QStringLiteral("deleteInnerSheet"))));
        // Invoked by name through the meta-object, as the sheet is a QML type without a C++ class
        // here. Nothing in this test confirms the delete.
        QVERIFY(QMetaObject::invokeMethod(screen->root()->findChild<QObject *>(QStringLiteral("templateLibrarySheet")),
                                          "dismissRequested"));
    }
};

RUDIRU_TEST(CanvasUiTest);

#include "tst_canvasui.moc"
