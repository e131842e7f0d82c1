#include "RudiruTest.h"
#include "platform/BackgroundTask.h"

#include "support/StoreFixture.h"

#include "EditorWindow.h"
#include "screens/editor/PhotoEditorController.h"
#include "screens/textart/TextArtCanvasController.h"

#include <QQuickItem>
#include <QtTest>

namespace {

TextArtLayer textLayer(const QString &text, std::optional<QUuid> group = std::nullopt)
{
    TextArtLayer layer;
    layer.text = text;
    layer.groupId = group;
    return layer;
}

} // namespace

// The editor from the keyboard and the mouse wheel in its real window: Ctrl+S saves, Delete
// removes the selected layer, the wheel scales the cut-out subject, the photo card keeps its
// size while a tab is open, and the subject's two buttons stay whole and apart.
class EditorDesktopInputTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    std::unique_ptr<ScreenHarness> screen;

    void show(QSize size, EditorBottomTab tab, bool rightToLeft = false)
    {
        QVERIFY(showEditor(*screen, f->store.get(), size, tab, rightToLeft));
        screen->window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(screen->window()));
        waitForEditorIdle(*screen);
    }
    QQuickItem *item(const QString &name) const { return screen->item(name); }
    PhotoEditorController *editor() const { return editorIn(*screen); }
    TextArtCanvasController *canvas() const
    {
        return screen->root()->findChild<TextArtCanvasController *>(QStringLiteral("textArtCanvasController"));
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot() + QStringLiteral("/editor-desktop"));
        f->useFakeFinder(); // about the keys and the layout, not the finder
        f->start();
    }
    void init()
    {
        screen = std::make_unique<ScreenHarness>();
        f->store->setLanguage(DloLanguage::en);
        f->store->setAspectRatio(DloAspectRatio::oneToOne);
        f->store->setCurrentEditingTextLayers({});
        f->store->setBackdropConfig(BackdropCompositeConfig{});
    }
    void cleanup() { screen.reset(); }
    void cleanupTestCase()
    {
        BackgroundTask::waitForIdle();
        f.reset();
    }

    // Ctrl+S runs the save button's save: the edited photo reaches the library.
    void ctrlSSaves()
    {
        show(QSize(1280, 800), EditorBottomTab::autoCrisp);
        const qsizetype before = f->library.fetchNewestAssets(0).size();
        screen->key(Qt::Key_S, Qt::ControlModifier);
        waitForEditorIdle(*screen);
        QVERIFY(!editor()->saving());
        QCOMPARE(f->library.fetchNewestAssets(0).size(), before + 1);
    }

    // Delete does what the delete button on screen does: the selected layer goes, a selected
    // group goes whole; off the text-art tab, where the canvas takes no edits, nothing goes.
    void deleteRemovesTheSelection_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<int>("left");
        QTest::newRow("a layer") << int(EditorBottomTab::textArt) << false << 2;
        QTest::newRow("a group") << int(EditorBottomTab::textArt) << true << 1;
        QTest::newRow("logo tab") << int(EditorBottomTab::logo) << false << 3;
    }
    void deleteRemovesTheSelection()
    {
        QFETCH(int, tab);
        QFETCH(bool, grouped);
        QFETCH(int, left);
        const QUuid group = QUuid::createUuid();
        f->store->setCurrentEditingTextLayers({textLayer(QStringLiteral("SALE")),
                                               textLayer(QStringLiteral("NEW"), grouped ? std::optional(group) : std::nullopt),
                                               textLayer(QStringLiteral("50%"), grouped ? std::optional(group) : std::nullopt)});
        show(QSize(1280, 800), EditorBottomTab(tab));
        QTRY_COMPARE(canvas()->layers().size(), 3);
        canvas()->setSelectedLayerID(canvas()->layers().last().id);
        screen->key(Qt::Key_Delete);
        QCOMPARE(canvas()->layers().size(), left);
        if (left < 3)
            QVERIFY(std::none_of(canvas()->layers().begin(), canvas()->layers().end(),
                                 [](const TextArtLayer &l) { return l.text == QLatin1String("50%"); }));
    }

    // The wheel over the subject scales it as a pinch does, within 0.6…1.45, and commits it.
    void wheelScalesTheSubject()
    {
        show(QSize(430, 932), EditorBottomTab::backdrop);
        QQuickItem *card = item(QStringLiteral("editorCard"));
        QVERIFY(card);
        const QPointF at = ScreenHarness::sceneCentre(card);
        const double start = f->store->backdropConfig().subjectScale;
        screen->wheel(at, 120);
        QVERIFY(qAbs(f->store->backdropConfig().subjectScale - std::clamp(start * 1.1, 0.6, 1.45)) < 1e-9);
        for (int i = 0; i < 20; ++i)
            screen->wheel(at, 120);
        QCOMPARE(f->store->backdropConfig().subjectScale, 1.45);
        for (int i = 0; i < 40; ++i)
            screen->wheel(at, -120);
        QCOMPARE(f->store->backdropConfig().subjectScale, 0.6);
    }

    // While a tab is open the photo card keeps its size, whatever the panel below it shows.
    void cardKeepsItsSizeWithinATab_data()
    {
        ScreenHarness::addSizeRows();
    }
    void cardKeepsItsSizeWithinATab()
    {
        QFETCH(QSize, size);
        f->store->setCurrentEditingTextLayers({textLayer(QStringLiteral("SALE")), textLayer(QStringLiteral("NEW"))});
        show(size, EditorBottomTab::textArt);
        QQuickItem *card = item(QStringLiteral("editorCard"));
        QVERIFY(card);
        const QRectF shown = ScreenHarness::sceneRect(card);
        const auto unmoved = [&](const char *after) {
            QVERIFY2(ScreenHarness::sceneRect(card) == shown, after);
        };
        for (int subTab = 0; subTab < 5; ++subTab) {
            QQuickItem *button = item(QStringLiteral("textArtSubTab_%1").arg(subTab));
            if (!button)
                continue;
            screen->click(button);
            unmoved("a sub-tab");
        }
        canvas()->setSelectedLayerID(std::nullopt);
        screen->settle();
        unmoved("no selection");
        canvas()->setSelectedLayerID(canvas()->layers().first().id);
        screen->settle();
        unmoved("a selection");
    }

    // The snap switch and the centring button at the foot of the subject never overlap nor
    // lose text, in every language and window and on the narrowest card (9:16).
    void subjectButtonsStayWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<DloLanguage>("language");
        QTest::addColumn<DloAspectRatio>("aspect");
        for (const QSize size : {QSize(1280, 800), QSize(430, 932)})
            for (const DloLanguage language :
                 {DloLanguage::en, DloLanguage::ar, DloLanguage::vi, DloLanguage::de, DloLanguage::ru})
                for (const DloAspectRatio aspect : {DloAspectRatio::oneToOne, DloAspectRatio::nineToSixteen})
                    QTest::addRow("%dx%d %s %s", size.width(), size.height(), qPrintable(Dlo::rawValue(language)),
                                  qPrintable(Dlo::rawValue(aspect)))
                        << size << language << aspect;
    }
    void subjectButtonsStayWhole()
    {
        QFETCH(QSize, size);
        QFETCH(DloLanguage, language);
        QFETCH(DloAspectRatio, aspect);
        f->store->setLanguage(language);
        f->store->setAspectRatio(aspect);
        show(size, EditorBottomTab::backdrop, language == DloLanguage::ar);
        QQuickItem *card = item(QStringLiteral("editorCard"));
        QQuickItem *snap = item(QStringLiteral("snapToggle"));
        QQuickItem *reset = item(QStringLiteral("resetPosition"));
        QVERIFY(card && snap && reset);
        const QRectF bounds = ScreenHarness::sceneRect(card);
        for (QQuickItem *button : {snap, reset}) {
            QVERIFY(bounds.contains(ScreenHarness::sceneRect(button)));
            QVERIFY2(!button->property("textCut").toBool(), qPrintable(button->property("text").toString()));
        }
        QVERIFY(!ScreenHarness::sceneRect(snap).intersects(ScreenHarness::sceneRect(reset)));
    }
};

RUDIRU_TEST(EditorDesktopInputTest);
#include "tst_editordesktop.moc"
