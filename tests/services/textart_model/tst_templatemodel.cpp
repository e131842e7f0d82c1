
/*
 * Tests the round trip between saved template items and canvas layers. An item becomes a layer
 * through materialize, with the {{SKU}} placeholder filled by the current code, and fromLayer
 * turns a layer back into an item. A template's instantiateLayers makes the layers for a whole
 * list and also decides which of them share a group. Items hold group tags as text while layers
 * hold generated group ids, so the grouping test compares which layers belong together, not the
 * ids themselves.
 */
#include "RudiruTest.h"
#include "models/TextTemplatePreset.h"

#include <QtTest>

#include <QSet>

namespace {

// Leaving out the tag gives an item with no tag at all, which differs from an item with an empty
// tag; the grouping rows rely on this.
TextTemplateItem makeItem(const QString &text, std::optional<QString> tag = {}, bool binds = false)
{
    TextTemplateItem item;
    item.text = text;
    item.groupTag = std::move(tag);
    item.bindsLiveSKU = binds;
    return item;
}

TextTemplatePreset makeTemplate(const QList<TextTemplateItem> &items)
{
    TextTemplatePreset preset;
    preset.id = QStringLiteral("user_TEST0001");
    preset.name = QStringLiteral("Test");
    preset.items = items;
    preset.createdAt = QDateTime::currentDateTimeUtc();
    return preset;
}

} // namespace

class TemplateModelTest : public QObject
{
    Q_OBJECT
private slots:
    void materializeText_data()
    {
        QTest::addColumn<QString>("itemText");
        QTest::addColumn<bool>("binds");
        QTest::addColumn<CanvasLayerKind>("kind");
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("layerText");
        QTest::addColumn<bool>("layerBinds");
        // The code is inserted as given, with its own prefix, so "Code: {{SKU}}" and "SKU: 0042"
        // give "Code: SKU: 0042". The layer ends up bound although the item's flag is false: the
        // placeholder alone is enough.
        QTest::newRow("placeholder inside text")
            << "Code: {{SKU}}" << false << CanvasLayerKind::text << "SKU: 0042" << "Code: SKU: 0042" << true;
        QTest::newRow("every placeholder replaced")
            << "{{SKU}} / {{SKU}}" << false << CanvasLayerKind::text << "7" << "7 / 7" << true;
        // An empty code replaces the placeholder with nothing, and the layer still counts as
        // bound. The blank code below is inserted untrimmed.
        QTest::newRow("placeholder with empty code")
            << "{{SKU}}" << false << CanvasLayerKind::text << "" << "" << true;
        QTest::newRow("placeholder with blank code")
            << "{{SKU}}" << false << CanvasLayerKind::text << "  " << "  " << true;
        // Without a placeholder, a bound item shows the code when its own text is blank. The next
        // row keeps "Fixed" because it isn't blank.
        QTest::newRow("bound blank text shows code")
            << "   " << true << CanvasLayerKind::skuDecoration << "SKU: 0007" << "SKU: 0007" << true;
        QTest::newRow("bound text without placeholder kept")
            << "Fixed" << true << CanvasLayerKind::text << "SKU: 0007" << "Fixed" << true;
        // One pair of braces is no placeholder, so the text and the unbound state stay.
        QTest::newRow("plain text untouched")
            << "Hello {SKU}" << false << CanvasLayerKind::text << "SKU: 1" << "Hello {SKU}" << false;
    }
    void materializeText()
    {
        QFETCH(QString, itemText);
        QFETCH(bool, binds);
        QFETCH(CanvasLayerKind, kind);
        QFETCH(QString, sku);
        QFETCH(QString, layerText);
        QFETCH(bool, layerBinds);
        TextTemplateItem item = makeItem(itemText, {}, binds);
        item.kind = kind;
        const TextArtLayer layer = item.materialize(sku, {}, std::nullopt);
        QCOMPARE(layer.text, layerText);
        QCOMPARE(layer.bindsLiveSKU, layerBinds);
        QCOMPARE(layer.kind, kind);
        QVERIFY(!layer.isCustomUserText);
        QVERIFY(!layer.activePresetId);
    }

    void materializeCopiesLookAndClampsScale()
    {
        TextTemplateItem item = makeItem(QStringLiteral("Sale"));
        // Scale is limited to the range 0.35 to 3.5 when the layer is made: 5 comes out as 3.5,
        // and 0.1 further down as 0.35.
        item.scale = 5;
        item.rotationDegrees = -12;
        item.fontChoice = TextArtFontChoice::cafeChalk;
        item.textColorHex = QStringLiteral("#abc");
        item.strikethroughColorHex = QStringLiteral("#EF4444");
        item.opacity = 0.92;
        item.customLogoPNGData = QByteArray("png");
        item.skuBadgeStyle = ProductCodeBadgeStyle::coralTag;
        const TextArtLayer layer = item.materialize(QString(), {}, std::nullopt);
        QCOMPARE(layer.scale, 3.5);
        // Two calls on one item must give different layer ids, so the same item can be placed more
        // than once.
        QCOMPARE(item.materialize({}, {}, {}).id == layer.id, false);
        QCOMPARE(layer.rotationDegrees, -12.0);
        QCOMPARE(layer.fontChoice, TextArtFontChoice::cafeChalk);
        QCOMPARE(layer.textColorHex, QStringLiteral("#abc"));
        QCOMPARE(layer.strikethroughColorHex, std::optional<QString>(QStringLiteral("#EF4444")));
        QCOMPARE(layer.opacity, 0.92);
        QCOMPARE(layer.customLogoPNGData, std::optional<QByteArray>("png"));
        QCOMPARE(layer.skuBadgeStyle, ProductCodeBadgeStyle::coralTag);

        item.scale = 0.1;
        QCOMPARE(item.materialize({}, {}, {}).scale, 0.35);

        // Saving the clamped layer back keeps the clamped value.
        QCOMPARE(TextTemplateItem::fromLayer(layer, std::nullopt).scale, 3.5);
    }

    void itemFromLayer_data()
    {
        QTest::addColumn<CanvasLayerKind>("kind");
        QTest::addColumn<bool>("layerBinds");
        QTest::addColumn<QString>("itemText");
        QTest::addColumn<bool>("itemBinds");
        // Every row starts from the same layer text, so the outcome depends on kind and flag. A
        // bound text layer saves the placeholder instead of "SKU: 0042", so a later use shows the
        // code of that time.
        QTest::newRow("bound text layer") << CanvasLayerKind::text << true << "{{SKU}}" << true;
        // A code badge is saved as bound even with the layer's flag off, but its text stays
        // literal, unlike that of a bound text layer.
        QTest::newRow("code badge keeps its code") << CanvasLayerKind::skuDecoration << false << "SKU: 0042" << true;
        QTest::newRow("plain text") << CanvasLayerKind::text << false << "SKU: 0042" << false;
        QTest::newRow("logo") << CanvasLayerKind::logoDecoration << false << "SKU: 0042" << false;
    }
    void itemFromLayer()
    {
        QFETCH(CanvasLayerKind, kind);
        QFETCH(bool, layerBinds);
        QFETCH(QString, itemText);
        QFETCH(bool, itemBinds);
        TextArtLayer layer;
        layer.kind = kind;
        layer.text = QStringLiteral("SKU: 0042");
        layer.bindsLiveSKU = layerBinds;
        // Set so that the check on grp_1 shows the item's tag coming from the argument, not from
        // the layer's own group.
        layer.groupId = QUuid::createUuid();
        layer.kerning = 1.4;
        const TextTemplateItem item = TextTemplateItem::fromLayer(layer, QStringLiteral("grp_1"));
        QCOMPARE(item.text, itemText);
        QCOMPARE(item.bindsLiveSKU, itemBinds);
        QCOMPARE(item.groupTag, std::optional<QString>(QStringLiteral("grp_1")));
        QCOMPARE(item.kerning, 1.4);
        QVERIFY(item.id != layer.id);
    }

    // Tags of the items; the expected grouping written as one letter per layer ('-' ungrouped,
    // equal letters share one group).
    void grouping_data()
    {
        QTest::addColumn<QList<std::optional<QString>>>("tags");
        QTest::addColumn<bool>("groupAll");
        QTest::addColumn<QString>("expected");
        using Tags = QList<std::optional<QString>>;
        const std::optional<QString> none;
        const QString A = QStringLiteral("A"), B = QStringLiteral("B");
        QTest::newRow("untagged, group all") << Tags{none, none, none} << true << "aaa";
        QTest::newRow("untagged, separate") << Tags{none, none, none} << false << "---";
        QTest::newRow("single item never grouped") << Tags{none} << true << "-";
        // Once items carry tags, the tags decide alone: groupAll no longer matters, and the
        // untagged item stays out. The next row gives the same result with the flag off.
        QTest::newRow("tags win over group all") << Tags{A, A, B, none} << true << "aab-";
        QTest::newRow("tags without group all") << Tags{A, A, B, none} << false << "aab-";
        // QString() inside the optional is a value, so these two items share a group, while the
        // item holding no value stays out.
        QTest::newRow("empty tag is a tag") << Tags{QString(), QString(), none} << true << "aa-";
        QTest::newRow("interleaved tags") << Tags{A, B, A} << false << "aba";
    }
    void grouping()
    {
        QFETCH(QList<std::optional<QString>>, tags);
        QFETCH(bool, groupAll);
        QFETCH(QString, expected);
        QList<TextTemplateItem> items;
        for (const auto &tag : tags)
            items.append(makeItem(QStringLiteral("t"), tag));
        const QList<TextArtLayer> layers = makeTemplate(items).instantiateLayers({}, groupAll);
        QCOMPARE(layers.size(), expected.size());

        QHash<QChar, QUuid> byLetter;
        QSet<QUuid> seen;
        for (qsizetype i = 0; i < layers.size(); ++i) {
            // The size check above ends the test on a mismatch, so this index stays in range.
            const QChar letter = expected[i];
            if (letter == u'-') {
                QVERIFY2(!layers[i].groupId, qPrintable(QString::number(i)));
                continue;
            }
            QVERIFY(layers[i].groupId);
            if (byLetter.contains(letter)) {
                QCOMPARE(*layers[i].groupId, byLetter.value(letter));
            } else {
                // A letter seen for the first time must bring an id no other letter has. Without
                // this, "aab-" would also pass if A and B were merged into one group.
                QVERIFY2(!seen.contains(*layers[i].groupId), "distinct groups share an id");
                byLetter.insert(letter, *layers[i].groupId);
                seen.insert(*layers[i].groupId);
            }
        }
    }

    void eachApplicationMakesNewIdentities()
    {
        const TextTemplatePreset preset =
            makeTemplate({makeItem("a", QStringLiteral("combo")), makeItem("b", QStringLiteral("combo"))});
        const QList<TextArtLayer> first = preset.instantiateLayers(QStringLiteral("1"), true);
        const QList<TextArtLayer> second = preset.instantiateLayers(QStringLiteral("1"), true);
        QVERIFY(first[0].id != second[0].id);
        QVERIFY(first[0].id != first[1].id);
        // Both sides are optionals, and two empty ones would compare equal, so this also fails if
        // neither application made a group.
        QVERIFY(first[0].groupId != second[0].groupId);
    }

    void usesLiveSKU_data()
    {
        QTest::addColumn<QList<TextTemplateItem>>("items");
        QTest::addColumn<bool>("expected");
        // The text has no placeholder and the flag is off, so the kind alone must make the
        // template count as using the code.
        TextTemplateItem badge = makeItem(QStringLiteral("plain"));
        badge.kind = CanvasLayerKind::skuDecoration;
        QTest::newRow("no items") << QList<TextTemplateItem>{} << false;
        QTest::newRow("plain texts") << QList<TextTemplateItem>{makeItem("a"), makeItem("b")} << false;
        // The plain item comes first, so looking at the first item alone would give the wrong
        // answer.
        QTest::newRow("bound item") << QList<TextTemplateItem>{makeItem("a"), makeItem("x", {}, true)} << true;
        QTest::newRow("placeholder") << QList<TextTemplateItem>{makeItem("No. {{SKU}}")} << true;
        QTest::newRow("code badge") << QList<TextTemplateItem>{badge} << true;
    }
    void usesLiveSKU()
    {
        QFETCH(QList<TextTemplateItem>, items);
        QFETCH(bool, expected);
        QCOMPARE(makeTemplate(items).usesLiveSKU(), expected);
    }
};

RUDIRU_TEST(TemplateModelTest);
#include "tst_templatemodel.moc"
