#include "QuickItems.h"
#include "RudiruTest.h"
#include "support/ShellFixture.h"

#include "platform/Pasteboard.h"
#include "platform/PhotoPicker.h"
#include "platform/ShareService.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString shotPath(const QString &name)
{
    return QuickItems::shotPath(QStringLiteral("rudiru-shell-shots"), name);
}

// The first item under `root` whose property holds `value` (shown ones only, when asked).
QQuickItem *withProperty(QQuickItem *root, const char *property, const QVariant &value, bool shownOnly = false)
{
    if (!root || (shownOnly && !root->isVisible()))
        return nullptr;
    if (root->property(property) == value)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = withProperty(child, property, value, shownOnly))
            return found;
    return nullptr;
}

// The shown texts under `root`.
QList<QQuickItem *> shownTexts(QQuickItem *root)
{
    QList<QQuickItem *> texts;
    if (!root->isVisible())
        return texts;
    if (root->inherits("QQuickText") && !root->property("text").toString().isEmpty())
        texts.append(root);
    for (QQuickItem *child : root->childItems())
        texts += shownTexts(child);
    return texts;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

// The picker and share sheets in the real window: clicks on library tiles, a refused file, the
// counter, English and Arabic pictures.
class ShellSheetsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> f;
    QQuickWindow *window = nullptr;
    QTemporaryDir files;

    QQuickItem *item(const QString &name) const { return QuickItems::find(window->contentItem(), name); }
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        QuickItems::clickCentre(window, target);
    }
    void save(const QString &name)
    {
        QTest::qWait(150);
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(shotPath(name)));
    }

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
        window->resize(430, 932);
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanup()
    {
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
        QTest::qWait(300); // thumbnails arrive from their pool
        click(item("pickerTile_1"));
        click(item("pickerTile_0"));
        auto *sheet = qobject_cast<QObject *>(item("photoPickerSheet"));
        QVERIFY(sheet);
        QObject *picker = sheet->property("picker").value<QObject *>();
        QTRY_COMPARE(picker->property("selectionCount").toInt(), 2);
        QMetaObject::invokeMethod(picker, "addFiles", Q_ARG(QList<QUrl>, {QUrl::fromLocalFile(notes.fileName())}));
        QTRY_COMPARE(picker->property("refusals").toList().size(), 1);
        QCOMPARE(item("pickerCounter")->property("text").toString(), QStringLiteral("2 of 5 selected"));
        save("picker_en");

        // Arabic mirrors the sheet: the newest photo sits at the right.
        f->state().setLanguage(DloLanguage::ar);
        QTRY_VERIFY(item("pickerTile_0")->mapToScene(QPointF(0, 0)).x() > window->width() / 2);
        save("picker_ar");

        click(item("pickerAdd"));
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
        click(item("pickerCancel"));
        QCOMPARE(calls, 2);
        QVERIFY(picks.isEmpty());
    }

    // Both file dialogs open in the window (as narrow as a phone) and hand over what is chosen
    // there: a photo from a folder joins the pick, a copy is saved under the typed name. Their
    // rows show size and date apart.
    void fileDialogsOpenAndHandOverTheirChoice()
    {
        QList<PickedMedia> picks;
        int calls = 0;
        PhotoPicker::current().pick({PickerFilter::Images, 1}, nullptr, [&](QList<PickedMedia> got) {
            ++calls;
            picks = got;
        });
        QTRY_VERIFY(item("photoPickerSheet")->isVisible());
        QObject *folderDialog = window->findChild<QObject *>(QStringLiteral("pickerFolderDialog"));
        QVERIFY(folderDialog);
        folderDialog->setProperty("currentFolder", QUrl::fromLocalFile(files.path()));
        click(item("pickerChooseFromFolder"));
        QTRY_VERIFY(folderDialog->property("visible").toBool());
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = withProperty(window->contentItem(), "fileName", QStringLiteral("SampleHandbag.jpg"))));
        QTRY_VERIFY(row->isVisible() && row->width() > 0);
        save("picker_folder_dialog");
        const QList<QQuickItem *> texts = shownTexts(row);
        QVERIFY(texts.size() >= 3); // name, size, date
        for (qsizetype i = 0; i < texts.size(); ++i)
            for (qsizetype j = i + 1; j < texts.size(); ++j)
                QVERIFY2(!sceneRect(texts[i]).intersects(sceneRect(texts[j])),
                         qPrintable(texts[i]->property("text").toString() + " / " + texts[j]->property("text").toString()));
        click(row);
        click(withProperty(window->contentItem(), "text", QStringLiteral("Open"), true));
        QTRY_COMPARE(calls, 1);
        QCOMPARE(picks.size(), 1);
        QCOMPARE(picks.first().displayName, QStringLiteral("SampleHandbag.jpg"));
        QTRY_VERIFY(!item("photoPickerSheet")->isVisible());

        ShareService::current().share({ShareItem::fromImage(QImage(QStringLiteral(":/assets/samples/SampleSneaker.jpg")))});
        QTRY_VERIFY(item("shareSheet")->isVisible());
        QObject *saveDialog = window->findChild<QObject *>(QStringLiteral("shareSaveDialog"));
        QVERIFY(saveDialog);
        click(item("shareSave"));
        QTRY_VERIFY(saveDialog->property("visible").toBool());
        saveDialog->setProperty("currentFolder", QUrl::fromLocalFile(files.path()));
        QQuickItem *name = nullptr;
        QTRY_VERIFY((name = QuickItems::findVisible(window->contentItem(), QStringLiteral("fileNameTextField"))));
        click(name);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const char key : QByteArrayLiteral("sneaker-copy.png"))
            QTest::keyClick(window, key);
        QTRY_COMPARE(name->property("text").toString(), QStringLiteral("sneaker-copy.png"));
        QTest::keyClick(window, Qt::Key_Return); // the name is taken when its editing ends
        save("share_save_dialog");
        QQuickItem *saveButton = withProperty(window->contentItem(), "text", QStringLiteral("Open"), true);
        QVERIFY(saveButton); // Qt 6.4 names it so in a save dialog too
        QTRY_VERIFY(saveButton->isEnabled());
        click(saveButton);
        QTRY_VERIFY(QFileInfo(files.filePath(QStringLiteral("sneaker-copy.png"))).size() > 0);
        QTRY_COMPARE(item("shareStatus")->property("text").toString(), QStringLiteral("Copy saved"));
        QCOMPARE(QImage(files.filePath(QStringLiteral("sneaker-copy.png"))).size(), QSize(2000, 1500));
        click(item("shareDone"));
        QTRY_VERIFY(!item("shareSheet")->isVisible());
    }

    void shareSheetOffersItsActions()
    {
        FakePasteboard pasteboard;
        Pasteboard::setCurrent(&pasteboard);
        const QImage card(QStringLiteral(":/assets/samples/SampleSneaker.jpg"));
        ShareService::current().share({ShareItem::fromImage(card),
                                       ShareItem::fromText(QStringLiteral("rudiru://recipe?r=eyJwIjoic2hvcENyaXNwIn0"))});
        QTRY_VERIFY(item("shareSheet")->isVisible());
        save("share_en");
        click(item("shareCopy"));
        QCOMPARE(pasteboard.writes().size(), 1);
        QCOMPARE(pasteboard.writes().first().text, QStringLiteral("rudiru://recipe?r=eyJwIjoic2hvcENyaXNwIn0"));
        QTRY_VERIFY(item("shareStatus")->isVisible());
        f->state().setLanguage(DloLanguage::ar);
        save("share_ar");
        click(item("shareDone"));
        QTRY_VERIFY(!item("shareSheet")->isVisible());
        Pasteboard::setCurrent(nullptr);
    }
};

RUDIRU_TEST(ShellSheetsTest);

#include "tst_shell_sheets.moc"
