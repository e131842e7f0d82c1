// Pictures of every screen at both window sizes and in five languages, for people to look at
// (`./dev grabs [DIR]`). Nothing here is a test: the window tests check what these show.
#include "support/ScreenHarness.h"
#include "support/ShellFixture.h"

#include "localization/L10n.h"
#include "platform/ShareService.h"
#include "platform/SubjectSegmenter.h"
#include "screens/editor/EditorImagingEngine.h"
#include "services/CameraService.h"
#include "ui/RootViewModel.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(RudiruPlugin)

namespace {

const QList<QSize> kSizes{QSize(1280, 800), QSize(430, 932)};
const QList<DloLanguage> kLanguages{DloLanguage::en, DloLanguage::ar, DloLanguage::vi, DloLanguage::de,
                                    DloLanguage::ru};

QString outputFolder()
{
    const QString dir = qEnvironmentVariable("RUDIRU_GRABS_DIR", QDir::current().filePath(QStringLiteral("grabs")));
    QDir().mkpath(dir);
    return dir;
}

} // namespace

// Each function goes through one screen in every size and language; a picture is named
// "<screen>_<state>_<width>x<height>_<language>.png".
class ScreenGrabs : public QObject
{
    Q_OBJECT
    QTemporaryDir data;
    std::unique_ptr<ShellFixture> f;
    std::unique_ptr<ScreenHarness> screen;
    RootViewModel *router = nullptr;
    QString suffix;

    AppStateStore &store() { return f->state(); }
    QQuickItem *item(const QString &name) const { return screen->item(name); }

    // Until every background job has handed back what it made and the window shows it.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            BackgroundTask::waitForIdle();
            QCoreApplication::sendPostedEvents();
            screen->settle();
        }
    }
    void save(const QString &name)
    {
        settle();
        const QString path = QDir(outputFolder()).filePath(name + suffix + QStringLiteral(".png"));
        QVERIFY2(screen->grab().save(path), qPrintable(path));
    }
    // Saves the scrolled content of `flickable` a screenful at a time.
    void saveScrolled(const QString &name, QQuickItem *flickable)
    {
        QVERIFY(flickable);
        const qreal end = std::max<qreal>(0, flickable->property("contentHeight").toReal() - flickable->height());
        const int parts = end <= 0 ? 1 : int(std::ceil(end / (flickable->height() * 0.85))) + 1;
        for (int part = 0; part < parts; ++part) {
            flickable->setProperty("contentY", parts == 1 ? 0.0 : end * part / (parts - 1));
            save(parts == 1 ? name : QStringLiteral("%1_%2").arg(name).arg(part));
        }
        flickable->setProperty("contentY", 0);
    }
    // Runs `shoot` once for every window size and language.
    void everyLayout(const std::function<void()> &shoot)
    {
        for (const QSize size : kSizes) {
            for (const DloLanguage language : kLanguages) {
                suffix = QStringLiteral("_%1x%2_%3").arg(size.width()).arg(size.height()).arg(Dlo::rawValue(language));
                store().setActiveSheet(std::nullopt);
                store().setActiveCameraDropdown(std::nullopt);
                store().setUseSystemLanguage(false);
                store().setLanguage(language);
                screen->resize(size);
                settle();
                shoot();
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }
    void open(DloActiveSheetKind kind, EditorBottomTab tab = EditorBottomTab::autoCrisp)
    {
        router->open(kind, tab);
        settle();
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<ShellFixture>(data.path());
        // The pictures show what a user sees: the learned finder when its model is in place.
        SubjectSegmenter::setCurrent(nullptr);
        f->cameraDevice.setHasCamera(false);
        ZezidaVoz &app = f->start();
        QVERIFY(app.showWindow());
        QVERIFY(QTest::qWaitForWindowExposed(app.window(), RudiruTest::kWaitLimitMs));
        screen = std::make_unique<ScreenHarness>(app.window());
        router = app.window()->findChild<RootViewModel *>(QStringLiteral("rootViewModel"));
        QVERIFY(router);
        QTRY_VERIFY(app.camera().isSimulatorFallback());
    }
    void cleanupTestCase()
    {
        screen.reset();
        f.reset();
    }

    void camera()
    {
        everyLayout([&] {
            store().setCameraCodeStampEnabled(true);
            save(QStringLiteral("camera_root"));
            // The focus ring and exposure row after a tap, until the camera clears them.
            QQuickItem *viewfinder = item(QStringLiteral("liveViewfinderCanvas"));
            QVERIFY(viewfinder);
            screen->clickAt(viewfinder->mapToScene(QPointF(viewfinder->width() * 0.3, viewfinder->height() * 0.45)));
            save(QStringLiteral("camera_focus"));
            f->clock.advance(CameraService::kFocusIndicatorMs);
            for (const CameraTopDropdown kind : Dlo::allCases<CameraTopDropdown>()) {
                store().setActiveCameraDropdown(kind);
                save(QStringLiteral("camera_") + Dlo::rawValue(kind));
            }
            store().setActiveCameraDropdown(std::nullopt);
            store().setTabletopFlexMode(true);
            save(QStringLiteral("camera_tabletop"));
            store().setTabletopFlexMode(false);
        });
    }

    void framingGuides()
    {
        everyLayout([&] {
            open(DloActiveSheetKind::framingGuides);
            saveScrolled(QStringLiteral("guides"), screen->anyItem(QStringLiteral("sheetScroll")));
        });
    }

    void filtersDeck()
    {
        everyLayout([&] {
            open(DloActiveSheetKind::filtersDeck);
            for (int tab = 0; tab < 3; ++tab) {
                screen->click(QStringLiteral("deckTab_%1").arg(tab));
                f->clock.advance(1000); // the recipe tab's code comes after a pause
                save(QStringLiteral("deck_tab%1").arg(tab));
            }
            open(DloActiveSheetKind::qrScannerShare);
            save(QStringLiteral("qr_card"));
            screen->click(QStringLiteral("qrMode_1"));
            save(QStringLiteral("qr_live"));
        });
    }

    void editor()
    {
        everyLayout([&] {
            TextArtLayer a;
            a.text = QStringLiteral("Summer");
            TextArtLayer b;
            b.text = QStringLiteral("Linen shirt");
            b.isStrikethrough = true;
            store().setCurrentEditingTextLayers({a, b});
            open(DloActiveSheetKind::photoEditor, EditorBottomTab::backdrop);
            // The cut-out held past the card's top right, while the finger is still down.
            QQuickItem *card = item(QStringLiteral("editorCard"));
            QVERIFY(card);
            const QPointF from = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
            const QPointF to = from + QPointF(card->width(), -card->height());
            QTest::mousePress(screen->window(), Qt::LeftButton, {}, from.toPoint());
            for (int i = 1; i <= 8; ++i)
                QTest::mouseMove(screen->window(), (from + (to - from) * (i / 8.0)).toPoint());
            save(QStringLiteral("editor_cutoutDrag"));
            QTest::mouseRelease(screen->window(), Qt::LeftButton, {}, to.toPoint());
            screen->click(QStringLiteral("resetPosition"));
            for (const EditorBottomTab tab : Dlo::allCases<EditorBottomTab>()) {
                screen->click(QStringLiteral("editorTab_%1").arg(int(tab)));
                save(QStringLiteral("editor_") + Dlo::rawValue(tab));
            }
            // The tab loop ends on the logo tab; the sub-tabs are the text-art tab's.
            screen->click(QStringLiteral("editorTab_%1").arg(int(EditorBottomTab::textArt)));
            for (int sub = 0; sub < 5; ++sub) {
                screen->click(QStringLiteral("textArtSubTab_%1").arg(sub));
                save(QStringLiteral("editor_textArt_tab%1").arg(sub));
            }
            screen->click(QStringLiteral("textArtSubTab_3"));
            screen->click(QStringLiteral("textArtTextPicker"));
            save(QStringLiteral("editor_colorpicker"));
            screen->click(QStringLiteral("sheetCancelButton"));
            screen->click(QStringLiteral("textArtEdit"));
            save(QStringLiteral("editor_textsheet"));
        });
    }

    void batchStudio()
    {
        everyLayout([&] {
            store().setCatalogItems({});
            open(DloActiveSheetKind::batchStudio);
            save(QStringLiteral("batch_empty"));
            screen->click(QStringLiteral("batchTrySamples"));
            save(QStringLiteral("batch_samples"));
            screen->click(QStringLiteral("archiveIndexedPill"));
            save(QStringLiteral("batch_archive"));
        });
    }

    void settings()
    {
        everyLayout([&] {
            open(DloActiveSheetKind::settings);
            saveScrolled(QStringLiteral("settings"), screen->anyItem(QStringLiteral("settingsScroll")));
        });
    }

    void templates()
    {
        everyLayout([&] {
            open(DloActiveSheetKind::templateManager);
            save(QStringLiteral("templates"));
        });
    }

    void sheetsAndToasts()
    {
        everyLayout([&] {
            store().showToast(L10n::t(QStringLiteral("persist.saveFailedToast"), store().language()));
            save(QStringLiteral("toast"));
            store().setToastMessage(std::nullopt);
            ShareService::current().share({ShareItem::fromImage(QImage(QStringLiteral(":/assets/samples/SampleSneaker.jpg"))),
                                           ShareItem::fromText(QStringLiteral("rudiru://recipe?r=eyJwIjoic2hvcENyaXNwIn0"))});
            save(QStringLiteral("share"));
            screen->click(QStringLiteral("shareDone"));
        });
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    ScreenGrabs grabs;
    const int failed = QTest::qExec(&grabs, argc, argv);
    std::printf("Pictures in %s\n", qPrintable(outputFolder()));
    return failed;
}

#include "ScreenGrabs.moc"
