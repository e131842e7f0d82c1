/*
 * Checks text-layer editing end to end: a test opens an editor window over a shared store, finds
 * controls by name, acts on them, then compares what is on screen with the layers the controller
 * reports. The store lives for the whole class and has its layers emptied before each test, while
 * the window harness is new for each one. A test has to call show() before the lookup and click
 * helpers, since they all read that window. QTRY checks wait for changes that may arrive late;
 * plain checks expect the result at once.
 */
#include "RudiruTest.h"
#include "platform/BackgroundTask.h"

#include "support/StoreFixture.h"

#include "EditorWindow.h"

#include "models/DloHexColor.h"

#include <QQuickItem>
#include <QtTest>

// The text-art panel inside the real editor: taps, typing and drags on the window.
class TextArtPanelUiTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    // Declared after the store, so it is also destroyed before it if the class goes away with a
    // window still held.
    std::unique_ptr<ScreenHarness> screen;

    // A failed QVERIFY in this helper or in click() returns from the helper only. The test is
    // marked as failed but its body runs on, so later lines can fail as a consequence; read the
    // first failure.
    void show(QSize size, EditorBottomTab tab, bool rightToLeft)
    {
        QVERIFY(showEditor(*screen, f->store.get(), size, tab, rightToLeft));
    }
    // The visible one first: the phone layout keeps a hidden copy of some rows.
    QQuickItem *item(const QString &name) const
    {
        // The fallback can hand back a hidden item, or null when neither lookup finds one, so
        // callers that need a visible control check for it themselves.
        QQuickItem *it = screen->item(name);
        return it ? it : screen->anyItem(name);
    }
    // Skips the fallback of item() on purpose: a hidden copy must count as not shown, or the
    // visibility checks below would pass on it.
    bool shown(const QString &name) const { return screen->item(name) != nullptr; }
    PhotoEditorController *editor() const { return editorIn(*screen); }
    QList<TextArtLayer> layers() const { return editor()->textLayers(); }
    // Scrolls the panel so the control is on screen, then taps it.
    void click(const QString &name)
    {
        QQuickItem *it = item(name);
        QVERIFY2(it && it->isVisible(), qPrintable(name));
        auto *panel = item(QStringLiteral("editorPanel"));
        if (panel) {
            // The position is relative to the panel's visible frame, so a negative y is above it
            // and y plus height past the panel's height is below it. A control only partly in view
            // also counts as outside.
            const QPointF inPanel = it->mapToItem(panel, QPointF(0, 0));
            if (inPanel.y() < 0 || inPanel.y() + it->height() > panel->height()) {
                // Adding the current scroll offset turns the frame position into a content
                // position, less a 10 pixel margin. With contentY 200 and the control at y 650 in
                // a 600 high panel, the new offset is 840 and the control ends up 10 pixels below
                // the top edge.
                const qreal y = panel->property("contentY").toReal() + inPanel.y() - 10;
                // Near the top of the content the margin would give a negative offset, hence the
                // floor at zero.
                panel->setProperty("contentY", std::max<qreal>(0, y));
                // The new offset has to take effect before the click, which aims at where the
                // control is now.
                screen->settle();
            }
        }
        screen->click(it);
    }

    // Makes six rows, two window sizes for each of three languages. The language travels as an int
    // and the test casts it back, so the column needs no metatype for the enum.
    static void languagesAndSizes()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        const QList<std::pair<const char *, DloLanguage>> langs = {
            {"en", DloLanguage::en}, {"ar", DloLanguage::ar}, {"vi", DloLanguage::vi}};
        for (const auto &[name, lang] : langs) {
            QTest::addRow("wide-%s", name) << QSize(1280, 800) << int(lang);
            QTest::addRow("phone-%s", name) << QSize(430, 932) << int(lang);
        }
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot() + QStringLiteral("/textartpanelui"));
        f->start();
    }
    void init()
    {
        // The store outlives each test, so a language or layers left by the previous one would
        // leak into this one without these two resets.
        f->store->setLanguage(DloLanguage::en);
        f->store->setCurrentEditingTextLayers({});
        screen = std::make_unique<ScreenHarness>();
    }
    void cleanup() { screen.reset(); }
    void cleanupTestCase()
    {
        // Background work is given time to finish before the store is destroyed.
        BackgroundTask::waitForIdle();
        f.reset();
    }

    // Editing and saving need one layer; multi-select and the chips need two, as they only matter
    // when there is a choice between layers.
    void visibilityFor0To2Layers_data()
    {
        QTest::addColumn<int>("adds");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("chips");
        QTest::newRow("0 layers") << 0 << false << false << false << false;
        QTest::newRow("1 layer") << 1 << true << false << true << false;
        QTest::newRow("2 layers") << 2 << true << true << true << true;
    }
    void visibilityFor0To2Layers()
    {
        // Opened on another tab, so no first layer is placed.
        show(QSize(430, 932), EditorBottomTab::clean, false);
        click(QStringLiteral("editorTab_") + QString::number(int(EditorBottomTab::textArt)));
        QTRY_VERIFY(shown(QStringLiteral("textArtPanel")));
        QFETCH(int, adds);
        for (int i = 0; i < adds; ++i)
            click(QStringLiteral("textArtAddText"));
        QCOMPARE(layers().size(), adds);
        QVERIFY(shown(QStringLiteral("textArtAddLogo")) && shown(QStringLiteral("textArtAddCode")));
        // QTEST compares with the named column of the current row, so the same four lines serve
        // all three rows.
        QTEST(shown(QStringLiteral("textArtEdit")), "edit");
        QTEST(shown(QStringLiteral("textArtMultiSelect")), "multi");
        QTEST(shown(QStringLiteral("textArtSaveCombo")), "save");
        QTEST(shown(QStringLiteral("textArtChips")), "chips");
        QVERIFY(!shown(QStringLiteral("textArtGroup")) && !shown(QStringLiteral("textArtUngroup")));
        // Styles: rotation only with a selected layer; the selection-bound tabs: the hint without one.
        QCOMPARE(shown(QStringLiteral("textArtRotation")), adds > 0);
        // These three sub-tabs act on the selected layer, so with no layers they show the hint in
        // place of their controls.
        for (int tab : {2, 3, 4}) {
            click(QStringLiteral("textArtSubTab_%1").arg(tab));
            QCOMPARE(shown(QStringLiteral("textArtEmptyHint")), adds == 0);
        }
        // The combos sub-tab works without a selection, so the hint must stay away even in the row
        // with 0 layers.
        click(QStringLiteral("textArtSubTab_1"));
        QVERIFY(shown(QStringLiteral("textArtCombos")) && !shown(QStringLiteral("textArtGroupHint")));
        QVERIFY(!shown(QStringLiteral("textArtEmptyHint")));
    }

    void tapTypeAndDrag()
    {
        show(QSize(1280, 800), EditorBottomTab::textArt, false);
        // Opening straight on this tab places a first layer by itself, unlike the visibility test
        // above, which starts elsewhere to avoid that.
        QTRY_COMPARE(layers().size(), 1);
        // Kept to prove later that index 0 is still the same layer after a second one is added.
        const QUuid first = layers().first().id;
        // The layer stands on the photo.
        waitForEditorIdle(*screen);
        QVERIFY(shown(QStringLiteral("textArtLayer")));

        // Retype through the text sheet.
        click(QStringLiteral("textArtEdit"));
        QTRY_VERIFY(shown(QStringLiteral("textArtInputEditor")));
        QQuickItem *field = item(QStringLiteral("textArtInputEditor"));
        // Typed keys go to the item with focus, so typing earlier could lose them.
        QTRY_VERIFY(field->hasActiveFocus());
        // The outer spaces are there to show that Done trims the text: "  Hello shop " is stored
        // as "Hello shop".
        screen->retype(QStringLiteral("  Hello shop "));
        QCOMPARE(layers().first().text, QStringLiteral("NEW ARRIVAL")); // typing alone changes nothing
        click(QStringLiteral("sheetDoneButton"));
        QTRY_VERIFY(!shown(QStringLiteral("textArtInputEditor")));
        QCOMPARE(layers().first().text, QStringLiteral("Hello shop"));
        QVERIFY(layers().first().isCustomUserText);

        // A second layer; then back to the first through its chip, bold it on the fonts tab.
        click(QStringLiteral("textArtAddText"));
        QCOMPARE(layers().size(), 2);
        click(QStringLiteral("textArtChip_0"));
        click(QStringLiteral("textArtSubTab_2"));
        click(QStringLiteral("textArtBold"));
        QCOMPARE(layers()[0].id, first);
        QCOMPARE(layers()[0].isBold, false); // the boutique look was bold
        // The second layer keeps its bold, which shows that the button acts on the selected layer
        // alone.
        QCOMPARE(layers()[1].isBold, true);
        QVERIFY(!shown(QStringLiteral("textArtStrikeRow")));
        click(QStringLiteral("textArtStrike"));
        QTRY_VERIFY(shown(QStringLiteral("textArtStrikeRow")));
        click(QStringLiteral("textArtStrikeChip_1"));
        // An unset colour becomes an empty string here, so the check fails cleanly instead of
        // reading an empty optional.
        QCOMPARE(layers()[0].strikethroughColorHex.value_or(QString()), QStringLiteral("#EF4444"));
        click(QStringLiteral("textArtFont_1"));
        QCOMPARE(layers()[0].fontChoice, TextArtFontChoice::roundedPop);

        // No Box hides the plate colours.
        click(QStringLiteral("textArtSubTab_3"));
        QVERIFY(shown(QStringLiteral("textArtPlateColors")));
        click(QStringLiteral("textArtPlate_0"));
        QTRY_VERIFY(!shown(QStringLiteral("textArtPlateColors")));
        QCOMPARE(layers()[0].backgroundStyle, TextArtBackgroundStyle::none);
        click(QStringLiteral("textArtTextSwatch_6"));
        QCOMPARE(layers()[0].textColorHex, QStringLiteral("#EC4899"));
        // The picker well opens the colour picker; a typed hex lands as six upper-case digits.
        click(QStringLiteral("textArtTextPicker"));
        QTRY_VERIFY(shown(QStringLiteral("textArtColorPicker")));
        click(QStringLiteral("colorPickerHexField"));
        QTRY_VERIFY(item(QStringLiteral("colorPickerHexField"))->hasActiveFocus());
        // Typed without the leading #, which the stored value has to gain.
        screen->retype(QStringLiteral("336699"));
        click(QStringLiteral("sheetDoneButton"));
        QTRY_VERIFY(!shown(QStringLiteral("textArtColorPicker")));
        QCOMPARE(layers()[0].textColorHex, QStringLiteral("#336699"));
        QCOMPARE(layers()[1].textColorHex, QStringLiteral("#FFFFFF"));

        // Drag the opacity slider to its far end: the clamp's low end.
        click(QStringLiteral("textArtSubTab_4"));
        QQuickItem *opacity = item(QStringLiteral("textArtOpacitySlider"));
        // This click mainly brings the slider into view. The drag points are mapped afterwards
        // because scrolling changes the slider's scene position.
        click(QStringLiteral("textArtOpacitySlider"));
        // The drag starts at 60% of the width and ends 200 pixels left of the slider, well past
        // its end, so the value must stop at 0.15 and not run on to zero.
        screen->drag(opacity->mapToScene(QPointF(opacity->width() * 0.6, opacity->height() / 2)),
                     opacity->mapToScene(QPointF(-200, opacity->height() / 2)));
        QCOMPARE(layers()[0].opacity, 0.15);
        QCOMPARE(layers()[1].opacity, 1.0);

        // Select, group, toast.
        click(QStringLiteral("textArtMultiSelect"));
        click(QStringLiteral("textArtChip_1"));
        QTRY_VERIFY(shown(QStringLiteral("textArtGroup")));
        click(QStringLiteral("textArtGroup"));
        // The first operand matters: two layers without a group would also compare equal.
        QVERIFY(layers()[0].groupId && layers()[0].groupId == layers()[1].groupId);
        QCOMPARE(f->store->toastMessage().value_or(QString()), QStringLiteral("Grouped 2 items together"));
        QTRY_VERIFY(shown(QStringLiteral("textArtUngroup")));

        // The library raised from the combos tab inserts its template here and closes.
        click(QStringLiteral("textArtSubTab_1"));
        click(QStringLiteral("textArtManageCombos"));
        QTRY_VERIFY(shown(QStringLiteral("templateApplyButton")));
        click(QStringLiteral("templateApplyButton"));
        QTRY_VERIFY(!shown(QStringLiteral("templateLibrarySheet")));
        // The two existing layers must survive the insert, so any template with at least one layer
        // gives more than two.
        QVERIFY(layers().size() > 2);
        QVERIFY(f->store->toastMessage().value_or(QString()).startsWith(QStringLiteral("Inserted template: ")));

        // Save Combo raises the save sheet with every layer offered.
        click(QStringLiteral("textArtSaveCombo"));
        QTRY_VERIFY(shown(QStringLiteral("saveTemplateSheet")));
        click(QStringLiteral("sheetCancelButton"));
        QTRY_VERIFY(!shown(QStringLiteral("saveTemplateSheet")));
    }

    // The square is painted (the software scene graph has no shader for it) and a tap in it sets
    // saturation across and value upwards; the hue strip recolours it. The panel's sub-tabs read
    // in the language's direction.
    void colorPickerSquare_data() { languagesAndSizes(); }
    void colorPickerSquare()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        f->store->setLanguage(DloLanguage(language));
        TextArtLayer layer;
        layer.text = QStringLiteral("Sale");
        layer.textColorHex = QStringLiteral("#FF0000");
        // Seeded before the editor opens, so the picker starts from pure red, hue 0, with full
        // saturation and value. The corner colours below depend on that.
        f->store->setCurrentEditingTextLayers({layer});
        const bool rightToLeft = language == int(DloLanguage::ar);
        show(size, EditorBottomTab::textArt, rightToLeft);
        // Checks the four neighbouring pairs of the five sub-tabs, which fixes the order of the
        // whole row.
        for (int tab = 0; tab < 4; ++tab)
            QVERIFY(ScreenHarness::readsBefore(item(QStringLiteral("textArtSubTab_%1").arg(tab)),
                                               item(QStringLiteral("textArtSubTab_%1").arg(tab + 1)), rightToLeft));
        click(QStringLiteral("textArtSubTab_3"));
        QTRY_VERIFY(shown(QStringLiteral("textArtTextPicker")));
        click(QStringLiteral("textArtTextPicker"));
        QTRY_VERIFY(shown(QStringLiteral("colorPickerSquare")));
        QVERIFY(screen->insideWindow(item(QStringLiteral("colorPickerSquare"))));

        QQuickItem *square = item(QStringLiteral("colorPickerSquare"));
        QVERIFY(square->width() > 100 && square->height() > 100);
        // Takes fractions of the square's width and height and reads that pixel of the screenshot.
        // Scene points are logical while the image is in device pixels: at a ratio of 2, point
        // (100, 50) is pixel (200, 100).
        const auto at = [&](const QImage &shot, qreal fx, qreal fy) {
            const QPointF p = square->mapToScene(QPointF(square->width() * fx, square->height() * fy));
            return shot.pixelColor((p * shot.devicePixelRatio()).toPoint());
        };
        // The margin covers sampling slightly inside the edges. At (0.03, 0.03) saturation is 0.03
        // and value 0.97, roughly (247, 240, 240), which is 15 off white at most and so under 24.
        const auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
        };
        // Red's square: white top left, red top right, black along the bottom.
        QImage shot = screen->grab();
        QVERIFY2(near(at(shot, 0.03, 0.03), Qt::white), qPrintable(at(shot, 0.03, 0.03).name()));
        QVERIFY2(near(at(shot, 0.97, 0.03), Qt::red), qPrintable(at(shot, 0.97, 0.03).name()));
        QVERIFY2(near(at(shot, 0.5, 0.97), Qt::black), qPrintable(at(shot, 0.5, 0.97).name()));

        QObject *picker = item(QStringLiteral("textArtColorPicker"))->property("picker").value<QObject *>();
        QVERIFY(picker);
        // Value grows upwards while y grows downwards, so a tap a quarter of the way down means a
        // value of 0.75.
        const QPointF tap = square->mapToScene(QPointF(square->width() * 0.75, square->height() * 0.25));
        screen->clickAt(tap);
        QTRY_VERIFY(qAbs(picker->property("saturation").toReal() - 0.75) < 0.02);
        QVERIFY(qAbs(picker->property("value").toReal() - 0.75) < 0.02);
        // Hue 0 with saturation and value 0.75 is about (191, 48, 48).
        QVERIFY2(near(item(QStringLiteral("colorPickerPreview"))->property("color").value<QColor>(),
                      QColor::fromHsvF(0, 0.75, 0.75)),
                 qPrintable(picker->property("hex").toString()));

        // Half way along the strip is cyan, whatever the language's direction.
        QQuickItem *hue = item(QStringLiteral("colorPickerHue"));
        screen->click(hue);
        QVERIFY(qAbs(picker->property("hue").toReal() - 0.5) < 0.02);
        // Only the saturated corner takes the new hue; the corner beside it has almost no
        // saturation and stays white.
        QVERIFY(near(at(screen->grab(), 0.97, 0.03), Qt::cyan));
        QVERIFY(near(at(screen->grab(), 0.03, 0.03), Qt::white));

        // Cancel leaves the layer red; Done paints it.
        click(QStringLiteral("sheetCancelButton"));
        QTRY_VERIFY(!shown(QStringLiteral("textArtColorPicker")));
        QCOMPARE(layers().first().textColorHex, QStringLiteral("#FF0000"));
        click(QStringLiteral("textArtTextPicker"));
        QTRY_VERIFY(shown(QStringLiteral("colorPickerSquare")));
        // The scene point from the first opening is reused, which relies on the sheet reopening in
        // the same place in the window.
        screen->clickAt(tap);
        click(QStringLiteral("sheetDoneButton"));
        QTRY_VERIFY(!shown(QStringLiteral("textArtColorPicker")));
        // The expected colour has hue 0, so this also shows that the cyan hue from the cancelled
        // visit was dropped and the picker started again from the layer's red.
        QCOMPARE(layers().first().textColorHex, DloHexColor::fromColor(QColor::fromHsvF(0, 0.75, 0.75)));
    }
};

// The .moc include below is needed because a Q_OBJECT class declared in a .cpp file gets its
// meta-object code from there.
RUDIRU_TEST(TextArtPanelUiTest);
#include "tst_textartpanelui.moc"
