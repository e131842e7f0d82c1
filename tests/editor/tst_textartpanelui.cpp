#include "RudiruTest.h"

#include "../store/StoreFixture.h"

#include "support/QuickItems.h"
#include "views/PhotoEditorController.h"
#include "views/TextArtBadgeImageProvider.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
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
    QQuickItem *item(const QString &name) const { return QuickItems::find(view->rootObject(), name); }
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
        const QPoint centre = it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre);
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
        ThreadPoolTaskRunner::waitForAll();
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
        // The picker well opens the colour dialog; a pick lands as six upper-case digits.
        click(QStringLiteral("textArtTextPicker"));
        QObject *dialog = view->rootObject()->findChild<QObject *>(QStringLiteral("textArtColorDialog"));
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        grab(QStringLiteral("wide-en-colordialog"));
        dialog->setProperty("selectedColor", QColor::fromRgbF(0.2, 0.4, 0.6, 0.5));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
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

    void grabEverySubTab_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        const QList<std::pair<const char *, DloLanguage>> langs = {
            {"en", DloLanguage::en}, {"ar", DloLanguage::ar}, {"vi", DloLanguage::vi}};
        for (const auto &[name, lang] : langs) {
            QTest::addRow("wide-%s", name) << QSize(1280, 800) << int(lang);
            QTest::addRow("phone-%s", name) << QSize(430, 932) << int(lang);
        }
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
