/*
 * Drives the photo picker and the share sheet as a user would: a request goes to the service, the
 * test waits for the sheet, clicks items found by name, then checks what the callback, the
 * pasteboard or the disk received. Each test gets a new fixture, library and window from init(),
 * while the folder of sample files is shared by all of them. Sheets and dialogs react through the
 * event loop, so steps that may take a while are polled with the QTRY macros before the next
 * click. The two helpers search the visual item tree for controls inside the file dialogs, which
 * are found by a property value instead.
 */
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

namespace {

// The first item under `root` whose property holds `value` (shown ones only, when asked).
QQuickItem *withProperty(QQuickItem *root, const char *property, const QVariant &value, bool shownOnly = false)
{
    // With shownOnly, a hidden item ends the search of its whole branch. A null root is accepted
    // and gives null.
    if (!root || (shownOnly && !root->isVisible()))
        return nullptr;
    if (root->property(property) == value)
        return root;
    // Depth first, parent before children, along visual children; these can differ from QObject
    // children.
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
    // The class is matched by name, since QQuickText belongs to Qt's private headers; inherits()
    // also accepts types derived from it.
    if (root->inherits("QQuickText") && !root->property("text").toString().isEmpty())
        texts.append(root);
    for (QQuickItem *child : root->childItems())
        texts += shownTexts(child);
    return texts;
}

} // namespace

// The picker and share sheets in the real window: clicks on library tiles, a refused file, the
// counter, the mirrored order in Arabic.
class ShellSheetsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> f;
    // Not owned, and valid only as long as the fixture is, so cleanup() clears it before the
    // fixture goes.
    ScreenHarness *screen = nullptr; // the fixture's
    // QTest runs all slots on one object, so files written by one test are still here for the
    // next.
    QTemporaryDir files;

    // Looks the item up afresh on each call. The result may be null before the item is created,
    // and it may be hidden, which is why callers check isVisible() separately.
    QQuickItem *item(const QString &name) const { return screen->anyItem(name); }

private slots:
    void init()
    {
        f = std::make_unique<ShellFixture>(RudiruTest::runRoot());
        const QStringList samples{"SamplePerfume", "SampleHandbag", "SampleSneaker", "SampleSerum",
                                  "SampleCardigan", "SampleCroissantLatte"};
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < samples.size(); ++i) {
            const QString path = files.filePath(samples[i] + ".jpg");
            // QFile::copy refuses to overwrite, so from the second test on it fails and the
            // existing file is accepted instead.
            QVERIFY(QFile::copy(":/assets/samples/" + samples[i] + ".jpg", path) || QFile::exists(path));
            // Each sample is one second older than the one before. The picker lists the newest
            // first, so pickerTile_0 is SamplePerfume and pickerTile_1 is SampleHandbag.
            f->library.insertAsset({samples[i], PhotoMediaType::Image, now.addSecs(-i), 0},
                                   QImage(path).scaled(240, 240, Qt::KeepAspectRatioByExpanding), path);
        }
        // The samples reach back only 5 seconds, so at 60 seconds the clip sorts last and becomes
        // pickerTile_6.
        f->library.insertAsset({"clip", PhotoMediaType::Video, now.addSecs(-60), 75},
                               QImage(files.filePath("SampleSerum.jpg")).scaled(240, 240, Qt::KeepAspectRatioByExpanding));
        QVERIFY((screen = f->showWindow()));
        screen->resize(QSize(430, 932));
    }
    void cleanup()
    {
        screen = nullptr;
        f.reset();
    }

    void pickerPicksByTapsAndShowsRefusals()
    {
        QFile notes(files.filePath("price-list.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a photo");
        notes.close();

        int calls = 0;
        QList<PickedMedia> picks;
        // The callback runs later, from the event loop, and writes to these locals by reference.
        // Counting the calls shows both a missing answer and a repeated one.
        PhotoPicker::current().pick({PickerFilter::ImagesAndVideos, 5}, nullptr, [&](QList<PickedMedia> got) {
            ++calls;
            picks = got;
        });
        // The seventh and last tile; once it exists, the tiles clicked next exist too.
        QTRY_VERIFY(item("pickerTile_6"));
        // Tapped out of library order on purpose: the result below must follow the taps,
        // SampleHandbag first, not the dates.
        screen->click(item("pickerTile_1"));
        screen->click(item("pickerTile_0"));
        auto *sheet = qobject_cast<QObject *>(item("photoPickerSheet"));
        QVERIFY(sheet);
        QObject *picker = sheet->property("picker").value<QObject *>();
        QTRY_COMPARE(picker->property("selectionCount").toInt(), 2);
        // Hands the file straight to the picker's own method, without going through the folder
        // dialog.
        QMetaObject::invokeMethod(picker, "addFiles", Q_ARG(QList<QUrl>, {QUrl::fromLocalFile(notes.fileName())}));
        QTRY_COMPARE(qobject_cast<SheetPhotoPicker *>(picker)->refusals().size(), 1);
        // The refused file takes no place in the selection: two tiles stay chosen out of the limit
        // of five.
        QCOMPARE(item("pickerCounter")->property("text").toString(), QStringLiteral("2 of 5 selected"));

        // Arabic mirrors the sheet: the newest photo sits at the right.
        f->state().setLanguage(DloLanguage::ar);
        // The mirrored layout has to be in place before positions are measured.
        screen->settle();
        QVERIFY(item("pickerTile_0")->mapToScene(QPointF(0, 0)).x() > f->window()->width() / 2);
        QVERIFY(ScreenHarness::readsBefore(item("pickerTile_0"), item("pickerTile_1"), true));

        screen->click(item("pickerAdd"));
        QTRY_COMPARE(calls, 1);
        QCOMPARE(picks.size(), 2);
        QCOMPARE(picks[0].displayName, QStringLiteral("SampleHandbag"));
        QCOMPARE(picks[1].displayName, QStringLiteral("SamplePerfume"));
        // The closed sheet stays in the item tree and is merely hidden, so its visibility is
        // tested, not its absence.
        QTRY_VERIFY(!item("photoPickerSheet")->isVisible());

        // Cancel returns nothing.
        PhotoPicker::current().pick({PickerFilter::Images, 1}, nullptr, [&](QList<PickedMedia> got) {
            ++calls;
            picks = got;
        });
        QTRY_VERIFY(item("photoPickerSheet")->isVisible());
        screen->click(item("pickerCancel"));
        // Cancelling answers the callback with an empty list instead of staying silent, and does
        // so before click() returns, as nothing is polled here. The list held two entries before,
        // so an empty one proves it was overwritten.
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
        // Looked up by object name as a plain QObject and driven through its properties, so the
        // test needs no C++ type for the dialog.
        QObject *folderDialog = f->window()->findChild<QObject *>(QStringLiteral("pickerFolderDialog"));
        QVERIFY(folderDialog);
        folderDialog->setProperty("currentFolder", QUrl::fromLocalFile(files.path()));
        screen->click(item("pickerChooseFromFolder"));
        QVERIFY(folderDialog->property("visible").toBool());
        QQuickItem *row = nullptr;
        // The folder is listed in the background, so the row is polled for; its visibility and
        // width are checked only after the layout settles.
        QTRY_VERIFY((row = withProperty(screen->root(), "fileName", QStringLiteral("SampleHandbag.jpg"))));
        screen->settle();
        QVERIFY(row->isVisible() && row->width() > 0);
        const QList<QQuickItem *> texts = shownTexts(row);
        QVERIFY(texts.size() >= 3); // name, size, date
        for (qsizetype i = 0; i < texts.size(); ++i) {
            QVERIFY(screen->insideWindow(texts[i]));
            // Compares each pair of texts once, in scene coordinates, so columns that run into
            // each other in the 430-wide window are caught. The failure message names both texts.
            for (qsizetype j = i + 1; j < texts.size(); ++j)
                QVERIFY2(!ScreenHarness::sceneRect(texts[i]).intersects(ScreenHarness::sceneRect(texts[j])),
                         qPrintable(texts[i]->property("text").toString() + " / " + texts[j]->property("text").toString()));
        }
        screen->click(row);
        // Restricted to shown items, because a hidden control with the same text would otherwise
        // be accepted and clicked in vain.
        screen->click(withProperty(screen->root(), "text", QStringLiteral("Open"), true));
        // With a limit of one, choosing the file completes the pick without a click on pickerAdd.
        // The name keeps its extension here, unlike that of a library photo.
        QTRY_COMPARE(calls, 1);
        QCOMPARE(picks.size(), 1);
        QCOMPARE(picks.first().displayName, QStringLiteral("SampleHandbag.jpg"));
        QTRY_VERIFY(!item("photoPickerSheet")->isVisible());

        ShareService::current().share({ShareItem::fromImage(QImage(QStringLiteral(":/assets/samples/SampleSneaker.jpg")))});
        QTRY_VERIFY(item("shareSheet")->isVisible());
        QObject *saveDialog = f->window()->findChild<QObject *>(QStringLiteral("shareSaveDialog"));
        QVERIFY(saveDialog);
        screen->click(item("shareSave"));
        QVERIFY(saveDialog->property("visible").toBool());
        saveDialog->setProperty("currentFolder", QUrl::fromLocalFile(files.path()));
        QQuickItem *name = nullptr;
        QTRY_VERIFY((name = screen->item(QStringLiteral("fileNameTextField"))));
        screen->click(name);
        screen->retype(QStringLiteral("sneaker-copy.png"));
        QCOMPARE(name->property("text").toString(), QStringLiteral("sneaker-copy.png"));
        screen->key(Qt::Key_Return); // the name is taken when its editing ends
        QQuickItem *saveButton = withProperty(screen->root(), "text", QStringLiteral("Open"), true);
        QVERIFY(saveButton); // Qt 6.4 names it so in a save dialog too
        // The button becomes usable only once the typed name has been taken, so clicking without
        // this wait could do nothing.
        QTRY_VERIFY(saveButton->isEnabled());
        screen->click(saveButton);
        // The status line is awaited first, so the file is complete by the time it is read back.
        QTRY_COMPARE(item("shareStatus")->property("text").toString(), QStringLiteral("Copy saved"));
        // The copy must have the picture's full pixel size; a missing or unreadable file would
        // load as a null image and fail here too.
        QCOMPARE(QImage(files.filePath(QStringLiteral("sneaker-copy.png"))).size(), QSize(2000, 1500));
        screen->click(item("shareDone"));
        QTRY_VERIFY(!item("shareSheet")->isVisible());
    }

    void shareSheetOffersItsActions()
    {
        // Records the writes in memory, so the test neither reads nor changes the system
        // clipboard.
        FakePasteboard pasteboard;
        Pasteboard::setCurrent(&pasteboard);
        const QImage card(QStringLiteral(":/assets/samples/SampleSneaker.jpg"));
        ShareService::current().share({ShareItem::fromImage(card),
                                       ShareItem::fromText(QStringLiteral("rudiru://recipe?r=eyJwIjoic2hvcENyaXNwIn0"))});
        QTRY_VERIFY(item("shareSheet")->isVisible());
        screen->click(item("shareCopy"));
        // Image and link are shared together, yet copying makes a single write, and that write
        // carries the link as its text.
        QCOMPARE(pasteboard.writes().size(), 1);
        QCOMPARE(pasteboard.writes().first().text, QStringLiteral("rudiru://recipe?r=eyJwIjoic2hvcENyaXNwIn0"));
        QTRY_VERIFY(item("shareStatus")->isVisible());
        // The language changes while the sheet is open; its button is found by object name, not by
        // caption, and must still close the sheet.
        f->state().setLanguage(DloLanguage::ar);
        screen->click(item("shareDone"));
        QTRY_VERIFY(!item("shareSheet")->isVisible());
        Pasteboard::setCurrent(nullptr);
    }
};

RUDIRU_TEST(ShellSheetsTest);

#include "tst_shell_sheets.moc"
