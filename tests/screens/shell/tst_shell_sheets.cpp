#include "RudiruTest.h"
#include "support/ScreenHarness.h"
#include "support/ShellFixture.h"

#include "platform/Pasteboard.h"
#include "platform/PhotoPicker.h"
#include "platform/ShareService.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

// The picker and share sheets in the real window: clicks on library tiles, a refused file, the
// counter, the mirrored order in Arabic.
class ShellSheetsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> f;
    std::unique_ptr<ScreenHarness> screen;
    QQuickWindow *window = nullptr;
    QTemporaryDir files;

    QQuickItem *item(const QString &name) const { return screen->anyItem(name); }

private slots:
    void init()
    {
        f = std::make_unique<ShellFixture>(RudiruTest::runRoot());
        f->cameraDevice.setHasCamera(false);
        const QStringList samples{"SamplePerfume", "SampleHandbag", "SampleSneaker", "SampleSerum",
                                  "SampleCardigan", "SampleCroissantLatte"};
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < samples.size(); ++i) {
            const QString path = files.filePath(samples[i] + ".jpg");
            QVERIFY(QFile::copy(":/assets/samples/" + samples[i] + ".jpg", path) || QFile::exists(path));
            f->library.insertAsset({samples[i], PhotoMediaType::Image, now.addSecs(-i), 0},
                                   QImage(path).scaled(240, 240, Qt::KeepAspectRatioByExpanding), path);
        }
        f->library.insertAsset({"clip", PhotoMediaType::Video, now.addSecs(-60), 75},
                               QImage(files.filePath("SampleSerum.jpg")).scaled(240, 240, Qt::KeepAspectRatioByExpanding));
        ZezidaVoz &app = f->start();
        QVERIFY(app.showWindow());
        window = app.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        screen = std::make_unique<ScreenHarness>(window);
        screen->resize(QSize(430, 932));
    }
    void cleanup()
    {
        screen.reset();
        f.reset();
        window = nullptr;
    }

    void pickerPicksByTapsAndShowsRefusals()
    {
        QFile notes(files.filePath("price-list.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a photo");
        notes.close();

        int calls = 0;
        QList<PickedMedia> picks;
        PhotoPicker::current().pick({PickerFilter::ImagesAndVideos, 5}, nullptr, [&](QList<PickedMedia> got) {
            ++calls;
            picks = got;
        });
        QTRY_VERIFY(item("pickerTile_6"));
        screen->click(item("pickerTile_1"));
        screen->click(item("pickerTile_0"));
        auto *sheet = qobject_cast<QObject *>(item("photoPickerSheet"));
        QVERIFY(sheet);
        QObject *picker = sheet->property("picker").value<QObject *>();
        QTRY_COMPARE(picker->property("selectionCount").toInt(), 2);
        QMetaObject::invokeMethod(picker, "addFiles", Q_ARG(QList<QUrl>, {QUrl::fromLocalFile(notes.fileName())}));
        QTRY_COMPARE(qobject_cast<SheetPhotoPicker *>(picker)->refusals().size(), 1);
        QCOMPARE(item("pickerCounter")->property("text").toString(), QStringLiteral("2 of 5 selected"));

        // Arabic mirrors the sheet: the newest photo sits at the right.
        f->state().setLanguage(DloLanguage::ar);
        screen->settle();
        QVERIFY(item("pickerTile_0")->mapToScene(QPointF(0, 0)).x() > window->width() / 2);
        QVERIFY(ScreenHarness::readsBefore(item("pickerTile_0"), item("pickerTile_1"), true));

        screen->click(item("pickerAdd"));
        QTRY_COMPARE(calls, 1);
        QCOMPARE(picks.size(), 2);
        QCOMPARE(picks[0].displayName, QStringLiteral("SampleHandbag"));
        QCOMPARE(picks[1].displayName, QStringLiteral("SamplePerfume"));
        QTRY_VERIFY(!item("photoPickerSheet")->isVisible());

        // Cancel returns nothing.
        PhotoPicker::current().pick({PickerFilter::Images, 1}, nullptr, [&](QList<PickedMedia> got) {
            ++calls;
            picks = got;
        });
        QTRY_VERIFY(item("photoPickerSheet")->isVisible());
        screen->click(item("pickerCancel"));
        QCOMPARE(calls, 2);
        QVERIFY(picks.isEmpty());
    }

    void shareSheetOffersItsActions()
    {
        FakePasteboard pasteboard;
        Pasteboard::setCurrent(&pasteboard);
        const QImage card(QStringLiteral(":/assets/samples/SampleSneaker.jpg"));
        ShareService::current().share({ShareItem::fromImage(card),
                                       ShareItem::fromText(QStringLiteral("rudiru://recipe?r=eyJwIjoic2hvcENyaXNwIn0"))});
        QTRY_VERIFY(item("shareSheet")->isVisible());
        screen->click(item("shareCopy"));
        QCOMPARE(pasteboard.writes().size(), 1);
        QCOMPARE(pasteboard.writes().first().text, QStringLiteral("rudiru://recipe?r=eyJwIjoic2hvcENyaXNwIn0"));
        QTRY_VERIFY(item("shareStatus")->isVisible());
        f->state().setLanguage(DloLanguage::ar);
        screen->click(item("shareDone"));
        QTRY_VERIFY(!item("shareSheet")->isVisible());
        Pasteboard::setCurrent(nullptr);
    }
};

RUDIRU_TEST(ShellSheetsTest);

#include "tst_shell_sheets.moc"
