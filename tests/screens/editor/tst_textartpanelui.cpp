#include "RudiruTest.h"
#include "platform/BackgroundTask.h"

#include "support/StoreFixture.h"

#include "models/DloHexColor.h"
#include "support/QuickItems.h"
#include "screens/editor/PhotoEditorController.h"
#include "screens/textart/TextArtBadgeImageProvider.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

// The text-art panel inside the real editor: taps, typing and drags on the window.
class TextArtPanelUiTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    std::unique_ptr<QQuickView> view;

    void show(QSize size, EditorBottomTab tab, bool rightToLeft)
    {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        TextArtBadgeImageProvider::installOn(view->engine());
        view->setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(f->store.get())},
                                    {QStringLiteral("initialTab"), int(tab)},
                                    {QStringLiteral("rightToLeft"), rightToLeft}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(size);
        view->setSource(QUrl::fromLocalFile(QStringLiteral(RUDIRU_TEST_SOURCE_DIR "/EditorHarness.qml")));
        QVERIFY2(view->status() == QQuickView::Ready,
                 qPrintable(view->errors().isEmpty() ? QString() : view->errors().first().toString()));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    // The visible one first: the phone layout keeps a hidden copy of some rows.
    QQuickItem *item(const QString &name) const
    {
        QQuickItem *it = QuickItems::findVisible(view->rootObject(), name);
        return it ? it : QuickItems::find(view->rootObject(), name);
    }
    bool shown(const QString &name) const
    {
        QQuickItem *it = item(name);
        return it && it->isVisible();
    }
    PhotoEditorController *editor() const
    {
        return view->rootObject()->findChild<PhotoEditorController *>(QStringLiteral("photoEditorController"));
    }
    QList<TextArtLayer> layers() const { return editor()->textLayers(); }
    void click(const QString &name)
    {
        QQuickItem *it = item(name);
        QVERIFY2(it && it->isVisible(), qPrintable(name));
        // Scroll the panel so the control is on screen before tapping it.
        auto *panel = qobject_cast<QQuickItem *>(item(QStringLiteral("editorPanel")));
        if (panel) {
            const QPointF inPanel = it->mapToItem(panel, QPointF(0, 0));
            if (inPanel.y() < 0 || inPanel.y() + it->height() > panel->height()) {
                const qreal y = panel->property("contentY").toReal() + inPanel.y() - 10;
                panel->setProperty("contentY", std::max<qreal>(0, y));
            }
        }
        // A row just shown may not be laid out yet.
        QVERIFY(QQuickTest::qWaitForPolish(view.get()));
        QuickItems::clickCentre(view.get(), it);
    }
    void grab(const QString &name)
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/grabs/textart");
        QDir().mkpath(dir);
        QVERIFY(view->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
    void scrollPanel(bool toEnd)
    {
        QQuickItem *panel = item(QStringLiteral("editorPanel"));
        const qreal end = panel->property("contentHeight").toReal() - panel->height();
        panel->setProperty("contentY", toEnd ? std::max<qreal>(0, end) : 0);
    }
    void waitForRender()
    {
        PhotoEditorController *e = editor();
        QTRY_VERIFY_WITH_TIMEOUT(!e->extractingMask() && !e->photoImage().isNull(), 20000);
    }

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
        f->store->setLanguage(DloLanguage::en);
        f->store->setCurrentEditingTextLayers({});
    }
    void cleanup() { view.reset(); }
    void cleanupTestCase()
    {
        BackgroundTask::waitForIdle();
        f.reset();
    }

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
        QTEST(shown(QStringLiteral("textArtEdit")), "edit");
        QTEST(shown(QStringLiteral("textArtMultiSelect")), "multi");
        QTEST(shown(QStringLiteral("textArtSaveCombo")), "save");
        QTEST(shown(QStringLiteral("textArtChips")), "chips");
        QVERIFY(!shown(QStringLiteral("textArtGroup")) && !shown(QStringLiteral("textArtUngroup")));
        // Styles: rotation only with a selected layer; the selection-bound tabs: the hint without one.
        QCOMPARE(shown(QStringLiteral("textArtRotation")), adds > 0);
        for (int tab : {2, 3, 4}) {
            click(QStringLiteral("textArtSubTab_%1").arg(tab));
            QCOMPARE(shown(QStringLiteral("textArtEmptyHint")), adds == 0);
        }
        click(QStringLiteral("textArtSubTab_1"));
        QVERIFY(shown(QStringLiteral("textArtCombos")) && !shown(QStringLiteral("textArtGroupHint")));
        QVERIFY(!shown(QStringLiteral("textArtEmptyHint")));
    }

    void tapTypeAndDrag()
    {
        show(QSize(1280, 800), EditorBottomTab::textArt, false);
        QTRY_COMPARE(layers().size(), 1);
        const QUuid first = layers().first().id;

        // Retype through the text sheet.
        click(QStringLiteral("textArtEdit"));
        QTRY_VERIFY(shown(QStringLiteral("textArtInputEditor")));
        QQuickItem *field = item(QStringLiteral("textArtInputEditor"));
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
        for (char c : QByteArrayLiteral("  Hello shop "))
            QTest::keyClick(view.get(), c);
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
        QCOMPARE(layers()[1].isBold, true);
        QVERIFY(!shown(QStringLiteral("textArtStrikeRow")));
        click(QStringLiteral("textArtStrike"));
        QTRY_VERIFY(shown(QStringLiteral("textArtStrikeRow")));
        click(QStringLiteral("textArtStrikeChip_1"));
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
        grab(QStringLiteral("wide-en-colorpicker"));
        click(QStringLiteral("colorPickerHexField"));
        QTRY_VERIFY(item(QStringLiteral("colorPickerHexField"))->hasActiveFocus());
        QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
        for (char c : QByteArrayLiteral("336699"))
            QTest::keyClick(view.get(), c);
        click(QStringLiteral("sheetDoneButton"));
        QTRY_VERIFY(!shown(QStringLiteral("textArtColorPicker")));
        QCOMPARE(layers()[0].textColorHex, QStringLiteral("#336699"));
        QCOMPARE(layers()[1].textColorHex, QStringLiteral("#FFFFFF"));

        // Drag the opacity slider to its far end: the clamp's low end.
        click(QStringLiteral("textArtSubTab_4"));
        QQuickItem *opacity = item(QStringLiteral("textArtOpacitySlider"));
        click(QStringLiteral("textArtOpacitySlider"));
        const QPointF a = opacity->mapToScene(QPointF(opacity->width() * 0.6, opacity->height() / 2));
        const QPointF b = opacity->mapToScene(QPointF(-200, opacity->height() / 2));
        QTest::mousePress(view.get(), Qt::LeftButton, {}, a.toPoint());
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(view.get(), (a + (b - a) * (i / 8.0)).toPoint());
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, b.toPoint());
        QCOMPARE(layers()[0].opacity, 0.15);
        QCOMPARE(layers()[1].opacity, 1.0);

        // Select, group, toast.
        click(QStringLiteral("textArtMultiSelect"));
        click(QStringLiteral("textArtChip_1"));
        QTRY_VERIFY(shown(QStringLiteral("textArtGroup")));
        click(QStringLiteral("textArtGroup"));
        QVERIFY(layers()[0].groupId && layers()[0].groupId == layers()[1].groupId);
        QCOMPARE(f->store->toastMessage().value_or(QString()), QStringLiteral("Grouped 2 items together"));
        QTRY_VERIFY(shown(QStringLiteral("textArtUngroup")));

        // The library raised from the combos tab inserts its template here and closes.
        click(QStringLiteral("textArtSubTab_1"));
        click(QStringLiteral("textArtManageCombos"));
        QTRY_VERIFY(shown(QStringLiteral("templateApplyButton")));
        grab(QStringLiteral("wide-en-library"));
        click(QStringLiteral("templateApplyButton"));
        QTRY_VERIFY(!shown(QStringLiteral("templateLibrarySheet")));
        QVERIFY(layers().size() > 2);
        QVERIFY(f->store->toastMessage().value_or(QString()).startsWith(QStringLiteral("Inserted template: ")));

        // Save Combo raises the save sheet with every layer offered.
        click(QStringLiteral("textArtSaveCombo"));
        QTRY_VERIFY(shown(QStringLiteral("saveTemplateSheet")));
        grab(QStringLiteral("wide-en-savecombo"));
        click(QStringLiteral("sheetCancelButton"));
        QTRY_VERIFY(!shown(QStringLiteral("saveTemplateSheet")));
    }

    // The square is painted (the software scene graph has no shader for it) and a tap in it sets
    // saturation across and value upwards; the hue strip recolours it.
    void colorPickerSquare_data() { languagesAndSizes(); }
    void colorPickerSquare()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        f->store->setLanguage(DloLanguage(language));
        TextArtLayer layer;
        layer.text = QStringLiteral("Sale");
        layer.textColorHex = QStringLiteral("#FF0000");
        f->store->setCurrentEditingTextLayers({layer});
        show(size, EditorBottomTab::textArt, language == int(DloLanguage::ar));
        click(QStringLiteral("textArtSubTab_3"));
        QTRY_VERIFY(shown(QStringLiteral("textArtTextPicker")));
        click(QStringLiteral("textArtTextPicker"));
        QTRY_VERIFY(shown(QStringLiteral("colorPickerSquare")));
        QVERIFY(QQuickTest::qWaitForPolish(view.get()));
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        grab(tag + QStringLiteral("-colorpicker"));

        QQuickItem *square = item(QStringLiteral("colorPickerSquare"));
        QVERIFY(square->width() > 100 && square->height() > 100);
        const auto at = [&](const QImage &shot, qreal fx, qreal fy) {
            const QPointF p = square->mapToScene(QPointF(square->width() * fx, square->height() * fy));
            return shot.pixelColor((p * shot.devicePixelRatio()).toPoint());
        };
        const auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
        };
        // Red's square: white top left, red top right, black along the bottom.
        QImage shot = view->grabWindow();
        QVERIFY2(near(at(shot, 0.03, 0.03), Qt::white), qPrintable(at(shot, 0.03, 0.03).name()));
        QVERIFY2(near(at(shot, 0.97, 0.03), Qt::red), qPrintable(at(shot, 0.97, 0.03).name()));
        QVERIFY2(near(at(shot, 0.5, 0.97), Qt::black), qPrintable(at(shot, 0.5, 0.97).name()));

        QObject *picker = item(QStringLiteral("textArtColorPicker"))->property("picker").value<QObject *>();
        QVERIFY(picker);
        const QPoint tap = square->mapToScene(QPointF(square->width() * 0.75, square->height() * 0.25)).toPoint();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, tap);
        QTRY_VERIFY(qAbs(picker->property("saturation").toReal() - 0.75) < 0.02);
        QVERIFY(qAbs(picker->property("value").toReal() - 0.75) < 0.02);
        QVERIFY2(near(item(QStringLiteral("colorPickerPreview"))->property("color").value<QColor>(),
                      QColor::fromHsvF(0, 0.75, 0.75)),
                 qPrintable(picker->property("hex").toString()));

        // Half way along the strip is cyan, whatever the language's direction.
        QQuickItem *hue = item(QStringLiteral("colorPickerHue"));
        QuickItems::clickCentre(view.get(), hue);
        QTRY_VERIFY(qAbs(picker->property("hue").toReal() - 0.5) < 0.02);
        QTRY_VERIFY(near(at(view->grabWindow(), 0.97, 0.03), Qt::cyan));
        QVERIFY(near(at(view->grabWindow(), 0.03, 0.03), Qt::white));
        grab(tag + QStringLiteral("-colorpicker-cyan"));

        // Cancel leaves the layer red; Done paints it.
        click(QStringLiteral("sheetCancelButton"));
        QTRY_VERIFY(!shown(QStringLiteral("textArtColorPicker")));
        QCOMPARE(layers().first().textColorHex, QStringLiteral("#FF0000"));
        click(QStringLiteral("textArtTextPicker"));
        QTRY_VERIFY(shown(QStringLiteral("colorPickerSquare")));
        QVERIFY(QQuickTest::qWaitForPolish(view.get()));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, tap);
        click(QStringLiteral("sheetDoneButton"));
        QTRY_VERIFY(!shown(QStringLiteral("textArtColorPicker")));
        QCOMPARE(layers().first().textColorHex, DloHexColor::fromColor(QColor::fromHsvF(0, 0.75, 0.75)));
    }

    void grabEverySubTab_data()
    {
        languagesAndSizes();
        QTest::newRow("wide-de") << QSize(1280, 800) << int(DloLanguage::de);
        QTest::newRow("wide-ru") << QSize(1280, 800) << int(DloLanguage::ru);
    }
    void grabEverySubTab()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        f->store->setLanguage(DloLanguage(language));
        // A grouped pair, the selected one struck through on a plate.
        const QUuid g = QUuid::createUuid();
        TextArtLayer a;
        a.text = QStringLiteral("Summer");
        a.groupId = g;
        TextArtLayer b;
        b.text = QStringLiteral("Linen shirt");
        b.groupId = g;
        b.isStrikethrough = true;
        f->store->setCurrentEditingTextLayers({a, b});
        show(size, EditorBottomTab::textArt, language == int(DloLanguage::ar));
        waitForRender();
        // The layers stand on the photo.
        QTRY_VERIFY(shown(QStringLiteral("textArtLayer")));
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        for (int tab = 0; tab < 5; ++tab) {
            click(QStringLiteral("textArtSubTab_%1").arg(tab));
            scrollPanel(false);
            QTest::qWait(50);
            grab(QStringLiteral("%1-tab%2").arg(tag).arg(tab));
            if (tab == 2 || tab == 4) {
                scrollPanel(true);
                QTest::qWait(50);
                grab(QStringLiteral("%1-tab%2-end").arg(tag).arg(tab));
            }
        }
        click(QStringLiteral("textArtEdit"));
        QTRY_VERIFY(shown(QStringLiteral("textArtInputEditor")));
        grab(tag + QStringLiteral("-textsheet"));
    }
};

RUDIRU_TEST(TextArtPanelUiTest);
#include "tst_textartpanelui.moc"
