
/*
 * Exercises the store that keeps user templates in memory and mirrors them to a JSON file. Changes
 * show at once in userTemplates, while the file is written in the background, so tests wait for
 * idle before looking at the disk. Many checks compare the store's list with what a second store
 * reads from the same path, which turns a lost or late write into a visible difference. Each test
 * run gets an empty folder of its own.
 */
#include "RudiruTest.h"
#include "support/TestData.h"
#include "platform/AppPaths.h"
#include "services/TextTemplateStore.h"
#include "platform/BackgroundTask.h"

#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtConcurrent>

namespace {

using TestData::textLayer;

QStringList idsOf(const QList<TextTemplatePreset> &list) { return TestData::fieldOf(list, &TextTemplatePreset::id); }

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TemplateStoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path() const { return m_dir->filePath(QStringLiteral("user_text_templates.json")); }

    // What a fresh start of the application would read from the file.
    QList<TextTemplatePreset> reloaded() const
    {
        // Lets pending saves reach the file before the second store reads it; without the wait the
        // comparison could see an older list.
        BackgroundTask::waitForIdle();
        return TextTemplateStore(path()).userTemplates();
    }

private slots:
    // QTest calls this before each test function and each data row. Replacing the pointer destroys
    // the former folder, so no file carries over to the next run.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void fileLivesInDataFolder()
    {
        FakeAppPaths paths(m_dir->path());
        AppPaths::setCurrent(&paths);
        const QString file = TextTemplateStore::defaultFilePath();
        // Reset before the comparisons: a failing QCOMPARE returns at once, and the global pointer
        // would then outlive the local paths object.
        AppPaths::setCurrent(nullptr);
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("user_text_templates.json"));
        QCOMPARE(QFileInfo(file).absolutePath(), QDir(paths.dataDirectory()).absolutePath());
    }

    void saveFromLayersTagsGroups_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("groups"); // 0: no group, n: group n
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QStringList>("expectedTags"); // "" for no tag
        // The name is trimmed, and several layers without groups are taken as one combo, so all
        // get the same tag. A single layer gets none.
        QTest::newRow("ungrouped combo") << "  Summer  " << QList<int>{0, 0, 0} << "Summer"
                                         << QStringList{"grp_combo", "grp_combo", "grp_combo"};
        QTest::newRow("single layer") << "One" << QList<int>{0} << "One" << QStringList{""};
        QTest::newRow("blank name") << " \n " << QList<int>{0, 0} << "My Combo"
                                    << QStringList{"grp_combo", "grp_combo"};
        // Once a layer has a group, the real groups decide, and the second layer stays untagged.
        // The store sees random ids, so the numbers follow the order in which groups first appear,
        // and the last layer reuses grp_1.
        QTest::newRow("mixed groups") << "Mix" << QList<int>{1, 0, 2, 1} << "Mix"
                                      << QStringList{"grp_1", "", "grp_2", "grp_1"};
        QTest::newRow("no layers") << "Empty" << QList<int>{} << "Empty" << QStringList{};
    }
    void saveFromLayersTagsGroups()
    {
        QFETCH(QString, name);
        QFETCH(QList<int>, groups);
        QFETCH(QString, expectedName);
        QFETCH(QStringList, expectedTags);
        QHash<int, QUuid> uuids;
        QList<TextArtLayer> layers;
        for (int g : groups) {
            if (g && !uuids.contains(g))
                uuids.insert(g, QUuid::createUuid());
            layers.append(textLayer(QStringLiteral("t"), g ? std::optional(uuids[g]) : std::nullopt));
        }
        TextTemplateStore store(path());
        const TextTemplatePreset saved = store.saveTemplateFromLayers(name, layers);
        QCOMPARE(saved.name, expectedName);
        QVERIFY(saved.id.startsWith(QStringLiteral("user_")));
        // "user_" is five characters, which leaves eight for the generated part; the next check
        // requires that part to have no lower-case letters.
        QCOMPARE(saved.id.size(), 13);
        QCOMPARE(saved.id.mid(5), saved.id.mid(5).toUpper());
        QCOMPARE(saved.category, TextTemplateCategory::custom);
        QVERIFY(!saved.isBuiltIn);
        QStringList tags;
        for (const TextTemplateItem &item : saved.items)
            tags << item.groupTag.value_or(QString());
        QCOMPARE(tags, expectedTags);
        QCOMPARE(reloaded(), QList<TextTemplatePreset>{saved});
    }

    void upsertKeepsPlaceAndClearsBuiltIn()
    {
        TextTemplateStore store(path());
        const TextTemplatePreset a = store.saveTemplateFromLayers("A", {textLayer("a")});
        const TextTemplatePreset b = store.saveTemplateFromLayers("B", {textLayer("b")});
        // A new template goes to the front, so the list runs from newest to oldest.
        QCOMPARE(idsOf(store.userTemplates()), (QStringList{b.id, a.id}));

        TextTemplatePreset changed = a;
        changed.name = QStringLiteral("A2");
        // The store must drop this flag from anything it keeps as a user template, both in the
        // returned copy and in its list.
        changed.isBuiltIn = true;
        const TextTemplatePreset stored = store.upsertUserTemplate(changed);
        QVERIFY(!stored.isBuiltIn);
        // The changed template is the older entry; replacing it by id must leave it in second
        // place rather than move it to the front.
        QCOMPARE(idsOf(store.userTemplates()), (QStringList{b.id, a.id}));
        QCOMPARE(store.userTemplates().at(1).name, QStringLiteral("A2"));
        QVERIFY(!store.userTemplates().at(1).isBuiltIn);
        QCOMPARE(reloaded(), store.userTemplates());
    }

    void renameDuplicateDelete()
    {
        TextTemplateStore store(path());
        const TextTemplatePreset a = store.saveTemplateFromLayers("Card", {textLayer("a"), textLayer("b")});

        store.renameUserTemplate(a.id, QStringLiteral("  Shop card "));
        QCOMPARE(store.userTemplates().first().name, QStringLiteral("Shop card"));

        const TextTemplatePreset copy = store.duplicateTemplate(store.userTemplates().first(), "Copy");
        const TextTemplatePreset copy2 = store.duplicateTemplate(copy, "Copy");
        QCOMPARE(copy2.name, QStringLiteral("Shop card (Copy) (Copy)"));
        QCOMPARE(copy.items, a.items); // items keep their ids and tags
        QCOMPARE(idsOf(store.userTemplates()), (QStringList{copy2.id, copy.id, a.id}));

        store.deleteUserTemplate(copy.id);
        QCOMPARE(idsOf(store.userTemplates()), (QStringList{copy2.id, a.id}));
        QCOMPARE(reloaded(), store.userTemplates());
    }

    void blankRenameWritesNothing()
    {
        TextTemplateStore store(path());
        const TextTemplatePreset a = store.saveTemplateFromLayers("Card", {textLayer("a")});
        BackgroundTask::waitForIdle();
        // With earlier saves finished, deleting the file turns it into a marker: if it exists
        // again after the blank rename, something was written.
        QFile::remove(path());
        store.renameUserTemplate(a.id, QStringLiteral("   "));
        BackgroundTask::waitForIdle();
        QVERIFY(!QFile::exists(path()));
        QCOMPARE(store.userTemplates().first().name, QStringLiteral("Card"));

        // An unknown id still rewrites the file with the unchanged list.
        store.renameUserTemplate(QStringLiteral("user_NOPE"), QStringLiteral("X"));
        QCOMPARE(reloaded(), store.userTemplates());
    }

    void deleteRemovesEveryCopyOfAnId()
    {
        TextTemplateStore store(path());
        TextTemplatePreset t = store.saveTemplateFromLayers("T", {textLayer("a")});
        TextTemplatePreset other = store.saveTemplateFromLayers("O", {textLayer("o")});
        // A file written by another build may hold one id twice.
        BackgroundTask::waitForIdle();
        // Puts the same template on both sides of another one, written directly because the
        // store's own upsert replaces an entry with the same id.
        QJsonArray array = TextTemplatePreset::listToJson({t, other, t});
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(array).toJson());
        file.close();

        TextTemplateStore again(path());
        // Loading keeps duplicates as they are; deletion is what removes them, here both copies at
        // once.
        QCOMPARE(again.userTemplates().size(), 3);
        again.deleteUserTemplate(t.id);
        QCOMPARE(idsOf(again.userTemplates()), QStringList{other.id});
        QCOMPARE(reloaded(), again.userTemplates());
    }

    void damagedFileIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not json") << QByteArray("{{{ not json");
        QTest::newRow("object, not array") << QByteArray("{\"id\":\"x\"}");
        // Here createdAt is absent. One unreadable template is enough to reject the file, rather
        // than loading it with a default value.
        QTest::newRow("template missing a key")
            << QByteArray("[{\"id\":\"user_1\",\"name\":\"n\",\"category\":\"custom\",\"isBuiltIn\":false,\"items\":[]}]");
        QTest::newRow("unknown category")
            << QByteArray("[{\"id\":\"user_1\",\"name\":\"n\",\"category\":\"shoes\",\"isBuiltIn\":false,"
                          "\"items\":[],\"createdAt\":1}]");
    }
    void damagedFileIsKeptAside()
    {
        QFETCH(QByteArray, contents);
        {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        TextTemplateStore store(path());
        QVERIFY(store.userTemplates().isEmpty());
        QCOMPARE(readAll(path()), contents); // untouched until a change

        const TextTemplatePreset saved = store.saveTemplateFromLayers("New", {textLayer("n")});
        QCOMPARE(reloaded(), QList<TextTemplatePreset>{saved});

        const QStringList aside = QDir(m_dir->path()).entryList({"user_text_templates.json.damaged-*"});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(m_dir->filePath(aside.first())), contents);

        // Only the file found damaged at start is moved aside, once.
        store.saveTemplateFromLayers("More", {textLayer("m")});
        BackgroundTask::waitForIdle();
        QCOMPARE(QDir(m_dir->path()).entryList({"user_text_templates.json.damaged-*"}).size(), 1);
    }

    void validFileLoadsInOrder()
    {
        QList<TextTemplatePreset> written;
        {
            TextTemplateStore store(path());
            store.saveTemplateFromLayers("first", {textLayer("1")});
            store.saveTemplateFromLayers("second", {textLayer("2"), textLayer("3")});
            written = store.userTemplates();
        }
        // No wait here: the first store has been destroyed, and its saves must be on disk by then.
        QCOMPARE(TextTemplateStore(path()).userTemplates(), written);
        QCOMPARE(QDir(m_dir->path()).entryList({"*.damaged-*"}).size(), 0);
    }

    void concurrentCallersEndWithNewestList()
    {
        TextTemplateStore store(path());
        constexpr int kThreads = 8;
        constexpr int kPerThread = 25;
        QList<QFuture<void>> futures;
        for (int t = 0; t < kThreads; ++t) {
            futures << QtConcurrent::run([&store, t] {
                for (int i = 0; i < kPerThread; ++i) {
                    const TextTemplatePreset saved = store.saveTemplateFromLayers(
                        QStringLiteral("t%1-%2").arg(t).arg(i), {textLayer("x")});
                    // Of the 25 values of i, five (0, 5, 10, 15, 20) delete. Testing 5 before 3
                    // matters for 0 and 15, which divide by both: they are deleted, not renamed.
                    if (i % 5 == 0)
                        store.deleteUserTemplate(saved.id);
                    else if (i % 3 == 0)
                        store.renameUserTemplate(saved.id, QStringLiteral("renamed"));
                    (void)store.userTemplates();
                }
            });
        }
        // The workers hold a reference to store, so they must finish before it can go out of
        // scope, and before the final count.
        for (QFuture<void> &f : futures)
            f.waitForFinished();

        const QList<TextTemplatePreset> inMemory = store.userTemplates();
        // Each thread keeps 25 - 5 = 20 templates, so 8 threads leave 160. Fewer would mean that
        // one thread's update overwrote another's.
        QCOMPARE(inMemory.size(), kThreads * (kPerThread - kPerThread / 5));
        // Catches writes that land out of order: an older list saved last would differ from the
        // one in memory.
        QCOMPARE(reloaded(), inMemory);
    }
};

RUDIRU_TEST(TemplateStoreTest);
#include "tst_templatestore.moc"
