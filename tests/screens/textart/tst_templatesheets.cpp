/*
 * Drives the view models behind the save, compose and library sheets and checks what they leave
 * behind in the stores. A fresh folder, app state and template store are built before each test
 * function and each data row. A test hands both stores to a model, calls it as a sheet would, then
 * reads the result from the model, the template store or the app state. A change to the catalogue
 * shows as a step of templateCatalogRevision, while the selected template, the camera switch and
 * the toast are shared app state. Language, currency and product code settings come from that
 * state too.
 */
#include "RudiruTest.h"
#include "support/TestData.h"
#include "platform/BackgroundTask.h"

#include "support/ModelRows.h"
#include "support/StoreFixture.h"

#include "localization/DloLocaleFormatter.h"
#include "localization/L10n.h"
#include "services/TextTemplateStore.h"
#include "screens/textart/SaveTextTemplateSheetModel.h"
#include "screens/textart/TemplateComposerModel.h"
#include "screens/textart/TemplateLibraryModel.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

using TestData::textLayer;

// Reduces a preset to its item texts in stored order, so one comparison covers both which layers
// were saved and their sequence.
QStringList texts(const TextTemplatePreset &preset) { return TestData::fieldOf(preset.items, &TextTemplateItem::text); }

} // namespace

// The three template sheets' view models over a real template store in a test folder.
class TemplateSheetsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    // Declared after the fixture on purpose: members are destroyed in reverse order, so this store
    // goes before the fixture whose folder it was given.
    std::unique_ptr<TextTemplateStore> templates;
    // Borrowed from the fixture, which owns it. It dangles between cleanup() and the next init(),
    // so nothing may use it there.
    AppStateStore *store = nullptr;
    // Counts init() calls across the whole class and is never reset, which keeps the folders of
    // different runs apart.
    int run = 0;

private slots:
    // Qt Test calls this before each test function and again before each data row, so saveNames
    // starts from an empty catalogue for every name it tries.
    void init()
    {
        // The counter is raised before use, so the folders are sheets1, sheets2 and so on, and no
        // test reads a templates.json left by the one before.
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot() + QStringLiteral("/sheets%1").arg(++run));
        store = &f->start();
        // English is fixed here because many expectations below are literal English strings. Tests
        // that need Vietnamese switch over themselves.
        store->setLanguage(DloLanguage::en);
        templates = std::make_unique<TextTemplateStore>(f->paths.dataDirectory() + QStringLiteral("/templates.json"));
    }
    void cleanup()
    {
        // The order matters: background work is waited out first, then the template store goes,
        // and last the fixture that supplied its path and the app state.
        BackgroundTask::waitForIdle();
        templates.reset();
        f.reset();
    }

    // Items follow the layer list, not the order of ticking; unticked layers are left out.
    void saveOrderFollowsLayerList()
    {
        // Each model needs both stores: the app state for language, revision and haptics, the
        // template store for the saved result.
        SaveTextTemplateSheetModel sheet;
        sheet.setStore(store);
        sheet.setTemplateStore(templates.get());
        const QList<TextArtLayer> layers{textLayer(QStringLiteral("A")), textLayer(QStringLiteral("B")),
                                         textLayer(QStringLiteral("C"))};
        sheet.setLayers(layers);
        // Handing over the layers ticks them all, hence 3 of 3 without a single toggle.
        QCOMPARE(sheet.saveLabel(), QStringLiteral("Save Template (3/3)"));
        // With everything ticked the same call clears the selection. The end of this test shows
        // the other half of the rule, where a partial selection becomes a full one.
        sheet.selectAll();
        QCOMPARE(sheet.selectedCount(), 0);
        // C is ticked before A so that the order of ticking and the order of the layers differ. A
        // model that appended on each toggle would save C, A.
        sheet.toggle(layers[2].id.toString());
        sheet.toggle(layers[0].id.toString());
        QCOMPARE(sheet.saveLabel(), QStringLiteral("Save Template (2/3)"));
        // The spies are attached just before saving, so their counts of one belong to this save
        // alone.
        QSignalSpy saved(&sheet, &SaveTextTemplateSheetModel::saved);
        QSignalSpy dismissed(&sheet, &SaveTextTemplateSheetModel::dismissRequested);
        // Taken before the save, because the check is for a step of exactly one. Two steps would
        // mean the catalogue had been announced twice for one template.
        const qint64 revision = store->templateCatalogRevision();
        QVERIFY(sheet.save());
        QCOMPARE(texts(sheet.savedTemplate()), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(dismissed.count(), 1);
        QCOMPARE(store->templateCatalogRevision(), revision + 1);
        // A new template is expected at the front of the user list, and the model must report the
        // same id that the store holds.
        QCOMPARE(templates->userTemplates().first().id, sheet.savedTemplate().id);
        QCOMPARE(f->haptics.played().last(), HapticFeedback::Success);

        // Two of three are ticked here, so the call completes the selection instead of clearing
        // it. The save has not reset the ticks or dropped the layers.
        sheet.selectAll(); // some ticked: all
        QCOMPARE(sheet.selectedCount(), 3);
    }

    // Each row gives the typed name, the app language and the name expected in the saved template.
    void saveNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<DloLanguage>("language");
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << QString() << DloLanguage::en << QStringLiteral("My Saved Templates");
        // The expected text is looked up in the translation table instead of being spelled out, so
        // rewording the Vietnamese entry does not break this row.
        QTest::newRow("empty, Vietnamese") << QString() << DloLanguage::vi
                                           << L10n::t(QStringLiteral("tpl.userSection"), DloLanguage::vi);
        // Spaces only get the same localised name as an empty one (not the store's English fallback).
        QTest::newRow("spaces, Vietnamese") << QStringLiteral("   ") << DloLanguage::vi
                                            << L10n::t(QStringLiteral("tpl.userSection"), DloLanguage::vi);
        // Outer spaces go, in contrast to the composer, which keeps them around a name that has
        // other characters.
        QTest::newRow("trimmed by the store") << QStringLiteral("  Autumn  ") << DloLanguage::en << QStringLiteral("Autumn");
    }
    void saveNames()
    {
        QFETCH(QString, typed);
        QFETCH(DloLanguage, language);
        QFETCH(QString, stored);
        store->setLanguage(language);
        SaveTextTemplateSheetModel sheet;
        sheet.setStore(store);
        sheet.setTemplateStore(templates.get());
        // One layer is enough and arrives ticked, so save() cannot fail for want of a selection
        // and only the name is under test.
        sheet.setLayers({textLayer(QStringLiteral("x"))});
        sheet.setTemplateName(typed);
        QVERIFY(sheet.save());
        QCOMPARE(sheet.savedTemplate().name, stored);
    }

    // Covers the sheet before any layers are set, then the derived texts of its rows for three
    // kinds of layer.
    void saveRowsAndEmptyList()
    {
        SaveTextTemplateSheetModel sheet;
        sheet.setStore(store);
        sheet.setTemplateStore(templates.get());
        // No layers were set, so both numbers are zero. Select-all has nothing to tick, and save()
        // must refuse without writing a template.
        QCOMPARE(sheet.saveLabel(), QStringLiteral("Save Template (0/0)"));
        sheet.selectAll();
        QCOMPARE(sheet.selectedCount(), 0);
        QVERIFY(!sheet.save());
        QVERIFY(templates->userTemplates().isEmpty());

        // The text is lower case while the flag asks for capitals, so the title BIG SALE proves
        // that the row shows the layer as it will look, not as it was typed.
        TextArtLayer upper = textLayer(QStringLiteral("big sale"));
        upper.isUppercase = true;
        upper.fontChoice = TextArtFontChoice::condensedPoster;
        upper.groupId = QUuid::createUuid();
        // The empty text is deliberate: the title then has to come from a fallback, while subtitle
        // and symbol are derived from the kind.
        TextArtLayer code = textLayer(QString());
        code.kind = CanvasLayerKind::skuDecoration;
        TextArtLayer logo = textLayer(QStringLiteral("Shop"));
        logo.kind = CanvasLayerKind::logoDecoration;
        sheet.setLayers({upper, code, logo});
        const QVariantList rows = RudiruTest::modelRows(sheet.rows());
        // A missing key gives an invalid QVariant, which reads as false or an empty string. The
        // negative check on "grouped" in row 1 therefore leans on row 0, where the same key must
        // be true.
        const auto row = [&](int i, const char *key) { return rows.at(i).toMap().value(QLatin1String(key)); };
        QCOMPARE(row(0, "title").toString(), QStringLiteral("BIG SALE"));
        QCOMPARE(row(0, "subtitle").toString(), QStringLiteral("Poster Pro"));
        QVERIFY(row(0, "grouped").toBool());
        // Title and subtitle are worked out separately. The empty text yields the title Logo even
        // for this SKU layer, and the subtitle names the real kind.
        QCOMPARE(row(1, "title").toString(), QStringLiteral("Logo"));
        QCOMPARE(row(1, "subtitle").toString(), QStringLiteral("SKU"));
        QCOMPARE(row(1, "symbol").toString(), QStringLiteral("number.square.fill"));
        QVERIFY(!row(1, "grouped").toBool());
        QCOMPARE(row(2, "subtitle").toString(), QStringLiteral("Logo"));
        // Checked on the last row to show that setLayers ticked the new list too, although the
        // sheet had been empty before.
        QVERIFY(row(2, "selected").toBool());
    }

    // Every field of the four composed items, as the composer's table gives them.
    void composerItemsMatchTheTable()
    {
        // Filled by position: the SKU switch comes first, then a switch and a text each for old
        // price, new price and spec. Reordering the fields of Inputs would change what these
        // values mean.
        TemplateComposerModel::Inputs inputs{true, true, QStringLiteral("$45"), true, QStringLiteral("$29"), true,
                                             QStringLiteral("Size M")};
        const QList<TextTemplateItem> items = TemplateComposerModel::buildItems(inputs, ProductCodeBadgeStyle::coralTag);
        QCOMPARE(items.size(), 4);

        // Holds what the four items share. Each expected item starts as a copy and sets only what
        // differs, so a changed common value is edited once.
        TextTemplateItem base;
        base.groupTag = QStringLiteral("combo");
        base.scale = 1;
        base.strokeColorHex = QStringLiteral("#111827");
        base.strokeWidth = 0;
        base.shadowRadius = 6;
        base.shadowOpacity = 0.3;
        base.shadowColorHex = QStringLiteral("#000000");
        base.alignment = TextArtAlignment::center;
        base.opacity = 1;
        base.logoBaseWidthRatio = 0.26;
        base.skuBadgeStyle = ProductCodeBadgeStyle::darkGlass;

        TextTemplateItem code = base;
        code.kind = CanvasLayerKind::skuDecoration;
        code.text = QStringLiteral("{{SKU}}");
        // Marks the text as a placeholder for the running product code. The other three items
        // leave this flag at its default.
        code.bindsLiveSKU = true;
        code.normalizedX = 0.25, code.normalizedY = 0.11, code.fontSizeRatio = 0.036;
        code.fontChoice = TextArtFontChoice::modernBold;
        code.textColorHex = QStringLiteral("#FFFFFF");
        code.backgroundStyle = TextArtBackgroundStyle::frostedDark;
        code.backgroundColorHex = QStringLiteral("#101215");
        code.backgroundOpacity = 0.72;
        // Of the four items only the code takes the badge style passed to buildItems. The rest
        // must keep darkGlass from the base, which is why the test passes a different style.
        code.skuBadgeStyle = ProductCodeBadgeStyle::coralTag;

        TextTemplateItem old = base;
        old.text = QStringLiteral("$45");
        old.normalizedX = 0.27, old.normalizedY = 0.77, old.fontSizeRatio = 0.044;
        old.fontChoice = TextArtFontChoice::geometricClean;
        old.textColorHex = QStringLiteral("#CBD5E1");
        old.backgroundStyle = TextArtBackgroundStyle::frostedDark;
        old.backgroundColorHex = QStringLiteral("#1E293B");
        old.backgroundOpacity = 0.68;
        // The crossed-out line is what sets the old price apart from the new one, and it has its
        // own colour, independent of the text colour.
        old.isStrikethrough = true;
        old.strikethroughColorHex = QStringLiteral("#EF4444");

        TextTemplateItem price = base;
        price.text = QStringLiteral("$29");
        price.normalizedX = 0.65, price.normalizedY = 0.77, price.fontSizeRatio = 0.068;
        price.fontChoice = TextArtFontChoice::modernBold;
        price.textColorHex = QStringLiteral("#111827");
        price.backgroundStyle = TextArtBackgroundStyle::highlightStrip;
        price.backgroundColorHex = QStringLiteral("#FFFFFF");
        price.backgroundOpacity = 0.96;
        price.isBold = true;

        TextTemplateItem spec = base;
        spec.text = QStringLiteral("Size M");
        spec.normalizedX = 0.5, spec.normalizedY = 0.89, spec.fontSizeRatio = 0.038;
        spec.fontChoice = TextArtFontChoice::geometricClean;
        spec.textColorHex = QStringLiteral("#FFFFFF");
        spec.backgroundStyle = TextArtBackgroundStyle::frostedDark;
        spec.backgroundColorHex = QStringLiteral("#111827");
        spec.backgroundOpacity = 0.76;

        // The order is part of the contract, as the loop below compares position by position.
        const QList<TextTemplateItem> expected{code, old, price, spec};
        QSet<QUuid> ids;
        for (int i = 0; i < 4; ++i) {
            TextTemplateItem got = items[i];
            // Ids are new on every build and cannot be predicted. The real one is recorded first,
            // then overwritten with the expected one so that the whole-item comparison covers the
            // remaining fields.
            ids.insert(got.id);
            got.id = expected[i].id;
            QCOMPARE(got, expected[i]);
        }
        // Four entries in the set mean four distinct ids; a shared id would shrink it.
        QCOMPARE(ids.size(), 4);
    }

    // An item is built only when its switch is on and its text is more than spaces; the three
    // cases below take these conditions in turn.
    void composerSwitchesAndTexts()
    {
        using Inputs = TemplateComposerModel::Inputs;
        // Returns the item texts, not their kinds. Texts alone identify the parts here because
        // every input uses a different one.
        const auto kinds = [](const Inputs &inputs) {
            QStringList list;
            for (const TextTemplateItem &item : TemplateComposerModel::buildItems(inputs, ProductCodeBadgeStyle::darkGlass))
                list.append(item.text);
            return list;
        };
        QCOMPARE(kinds({true, false, QStringLiteral("1"), false, QStringLiteral("2"), false, QStringLiteral("3")}),
                 QStringList{QStringLiteral("{{SKU}}")});
        // The SKU is switched off, the old price is only spaces and the new price is empty, so the
        // spec alone remains. It keeps its outer spaces, since blank text is filtered but other
        // text is not trimmed.
        QCOMPARE(kinds({false, true, QStringLiteral("   "), true, QString(), true, QStringLiteral(" M ")}),
                 QStringList{QStringLiteral(" M ")});
        QVERIFY(kinds({false, false, QStringLiteral("1"), false, QStringLiteral("2"), false, QStringLiteral("3")}).isEmpty());
    }

    // Follows one composer through a refused save, an English save and a Vietnamese one, with
    // reset() before each new round.
    void composerSaveAndSamples()
    {
        store->setCurrencyPreference(DloCurrencyPreference::usd);
        ProductCodeConfig config = store->productCodeConfig();
        // The number of x characters sets the padding: four of them turn 42 into 0042, so the
        // preview reads SKU-0042.
        config.codeTemplate = QStringLiteral("SKU-<xxxx>");
        config.nextSequence = 42;
        config.badgeStyle = ProductCodeBadgeStyle::cleanWhite;
        store->setProductCodeConfig(config);

        TemplateComposerModel composer;
        composer.setStore(store);
        composer.setTemplateStore(templates.get());
        composer.reset();
        QCOMPARE(composer.skuPreview(), QStringLiteral("SKU-0042"));
        // The sample is a bare 45 formatted in the chosen currency. Comparing with the formatter
        // keeps the test free of symbol and separator details.
        QCOMPARE(composer.property("oldPriceText").toString(),
                 DloLocaleFormatter::formatPrice(45, DloCurrencyCode::usd));
        QCOMPARE(composer.property("specText").toString(), DloLocaleFormatter::sampleFashionVariant(DloLanguage::en));

        // With all four parts off there is nothing to build, so save() must return false and leave
        // the store empty.
        for (const char *flag : {"includeSKU", "includeOldPrice", "includeNewPrice", "includeSpec"})
            composer.setProperty(flag, false);
        // Attached before the refused save, so the total of two at the end also proves that the
        // refusal did not emit the signal.
        QSignalSpy created(&composer, &TemplateComposerModel::created);
        QVERIFY(!composer.save());
        QVERIFY(templates->userTemplates().isEmpty());

        // Starts the form again. The SKU switch was just turned off, yet the next save contains
        // the SKU item, so reset() also restores that.
        composer.reset();
        composer.setProperty("name", QStringLiteral("   "));
        QVERIFY(composer.save());
        const TextTemplatePreset first = composer.createdTemplate();
        QCOMPARE(first.name, QStringLiteral("My Saved Templates"));
        // The badge style was never set on the composer; it has to come from the product code
        // settings in the app state.
        QCOMPARE(first.items.first().skuBadgeStyle, ProductCodeBadgeStyle::cleanWhite);
        QCOMPARE(first.items.first().text, QStringLiteral("{{SKU}}"));
        // Neither the preview nor the save uses up a product number. The counter still stands at
        // 42, and the template stores the placeholder instead of SKU-0042.
        QCOMPARE(store->productCodeConfig().nextSequence, 42);
        // A new id is the prefix user_ followed by exactly eight upper-case hexadecimal digits.
        QVERIFY(QRegularExpression(QStringLiteral("^user_[0-9A-F]{8}$")).match(first.id).hasMatch());

        // Language and currency are changed before reset(), so the sample texts of the second
        // round must follow the new settings and not those of the first.
        store->setLanguage(DloLanguage::vi);
        store->setCurrencyPreference(DloCurrencyPreference::vnd);
        composer.reset();
        QCOMPARE(composer.property("newPriceText").toString(), DloLocaleFormatter::formatPrice(29, DloCurrencyCode::vnd));
        composer.setProperty("name", QStringLiteral(" Kept "));
        QVERIFY(composer.save());
        QCOMPARE(composer.createdTemplate().name, QStringLiteral(" Kept "));
        QCOMPARE(created.count(), 2);
        const QList<TextTemplatePreset> stored = templates->userTemplates();
        QCOMPARE(stored.size(), 2);
        // The later template comes first. Its position and id together show that the second save
        // added an entry and did not replace the first.
        QCOMPARE(stored[0].id, composer.createdTemplate().id);
        QCOMPARE(stored[1].id, first.id);
    }

    // Looks at the library with no user templates: which card counts as default, what is locked,
    // and how language and selection changes reach the cards.
    void libraryCardsAndDefault()
    {
        TemplateLibraryModel library;
        library.setTemplateStore(templates.get());
        library.setStore(store);
        QVERIFY(RudiruTest::modelRows(library.userCards()).isEmpty());
        QCOMPARE(RudiruTest::modelRows(library.builtInCards()).size(), 6);
        // Applying is offered only once a handler has been set, and none has been set here.
        QVERIFY(!library.offersApply());
        for (const QVariant &card : RudiruTest::modelRows(library.builtInCards()))
            QVERIFY(!card.toMap().value(QStringLiteral("editable")).toBool());
        // The fresh app state already selects a template, and the first shipped card is the one
        // marked.
        QCOMPARE(RudiruTest::modelRows(library.builtInCards()).first().toMap().value(QStringLiteral("isDefault")).toBool(), true);

        // Built-in cards can never be renamed or deleted.
        const QString builtIn = library.builtInTemplates().at(1).id;
        // Both calls are ignored for a shipped id, so neither dialogue flag may become true.
        library.beginRename(builtIn);
        library.beginDelete(builtIn);
        QVERIFY(!library.renaming() && !library.deleting());

        // Turned off first so that the later check proves setDefault() switches the camera
        // template back on. Without this line it could have been on all along.
        store->setCameraTemplateEnabled(false);
        library.setDefault(builtIn);
        QCOMPARE(store->selectedTemplateID(), builtIn);
        QVERIFY(store->cameraTemplateEnabled());
        QVERIFY(RudiruTest::modelRows(library.builtInCards()).at(1).toMap().value(QStringLiteral("isDefault")).toBool());

        // An id that matches no template leaves every shipped card unmarked; the model does not
        // quietly mark the first one instead.
        store->setSelectedTemplateID(QStringLiteral("nothing"));
        for (const QVariant &card : RudiruTest::modelRows(library.builtInCards()))
            QVERIFY(!card.toMap().value(QStringLiteral("isDefault")).toBool());

        // The name is kept before the language changes. The same model object must then give a
        // different name without being reset or rebuilt.
        const QString englishName = library.builtInTemplates().first().name;
        store->setLanguage(DloLanguage::vi);
        QVERIFY(library.builtInTemplates().first().name != englishName);
    }

    // One long scenario in which each step needs the list left by the previous one: two copies, a
    // rename, then both deletions.
    void libraryDuplicateRenameDelete()
    {
        TemplateLibraryModel library;
        library.setTemplateStore(templates.get());
        library.setStore(store);
        const TextTemplatePreset builtIn = library.builtInTemplates().at(2);

        // Duplicating counts as one change of the catalogue, so the revision may rise by one only.
        const qint64 revision = store->templateCatalogRevision();
        library.duplicate(builtIn.id);
        QCOMPARE(store->templateCatalogRevision(), revision + 1);
        QCOMPARE(RudiruTest::modelRows(library.userCards()).size(), 1);
        QVariantMap copy = RudiruTest::modelRows(library.userCards()).first().toMap();
        QCOMPARE(copy.value(QStringLiteral("name")).toString(), builtIn.name + QStringLiteral(" (Copy)"));
        QCOMPARE(copy.value(QStringLiteral("symbol")).toString(), QStringLiteral("star.fill"));
        QVERIFY(copy.value(QStringLiteral("editable")).toBool());
        // A user copy can be copied again and simply gains another suffix. The new copy is on top
        // of the list, which the following steps rely on when they take the first entry.
        library.duplicate(copy.value(QStringLiteral("templateId")).toString());
        QCOMPARE(RudiruTest::modelRows(library.userCards()).first().toMap().value(QStringLiteral("name")).toString(),
                 builtIn.name + QStringLiteral(" (Copy) (Copy)"));

        // The id is kept because the name is about to change; the id must stay valid through the
        // rename.
        const QString id = library.userTemplates().first().id;
        library.beginRename(id);
        QVERIFY(library.renaming());
        // The draft starts as the current name, so confirming without typing would not blank it.
        QCOMPARE(library.renameDraft(), builtIn.name + QStringLiteral(" (Copy) (Copy)"));
        // The outer spaces are dropped on commit, giving Spring.
        library.setRenameDraft(QStringLiteral("  Spring  "));
        library.commitRename();
        QVERIFY(!library.renaming());
        QCOMPARE(library.userTemplates().first().name, QStringLiteral("Spring"));
        // Only spaces: the name stays, the sheet still closes and the list is re-read.
        library.beginRename(id);
        library.setRenameDraft(QStringLiteral("   "));
        // Read after the first rename, so the step of one belongs to the blank commit alone.
        const qint64 beforeBlank = store->templateCatalogRevision();
        library.commitRename();
        QVERIFY(!library.renaming());
        QCOMPARE(store->templateCatalogRevision(), beforeBlank + 1);
        QCOMPARE(library.userTemplates().first().name, QStringLiteral("Spring"));

        // Deleting the default falls back to the shipped default; the camera switch stays.
        library.setDefault(id);
        // This has to follow setDefault(), which turns the switch on. Only then does the later
        // check show that deleting the default leaves the switch as the user set it.
        store->setCameraTemplateEnabled(false);
        library.beginDelete(id);
        // The text quotes the name current at this moment, so it also confirms that the rename
        // reached the delete dialogue.
        QCOMPARE(library.deleteBody(), QStringLiteral("Remove \"Spring\" from your saved templates?"));
        library.confirmDelete();
        QCOMPARE(store->selectedTemplateID(), QStringLiteral("builtin_ecom_price_sku"));
        QVERIFY(!store->cameraTemplateEnabled());
        QCOMPARE(store->toastMessage(), QStringLiteral("Template deleted"));
        // Two copies existed and one was removed, so the first copy is still there for the next
        // step.
        QCOMPARE(RudiruTest::modelRows(library.userCards()).size(), 1);

        // Deleting another template leaves the default alone.
        library.setDefault(builtIn.id);
        // The remaining copy is not the selected template now, so its removal must not trigger the
        // fallback to the shipped default.
        library.beginDelete(library.userTemplates().first().id);
        library.confirmDelete();
        QCOMPARE(store->selectedTemplateID(), builtIn.id);
        QVERIFY(RudiruTest::modelRows(library.userCards()).isEmpty());
    }

    // Covers the preview chips of a card, applying a template, and what the library does when its
    // composer reports a new one.
    void libraryChipsApplyAndComposer()
    {
        TextTemplatePreset preset;
        preset.id = QStringLiteral("user_TWICE001");
        preset.name = QStringLiteral("Twice");
        TextTemplateItem item;
        // Two placeholders in one text show that each is replaced, and that both get the same
        // number instead of counting up within the text.
        item.text = QStringLiteral("{{SKU}} / {{SKU}}");
        item.isBold = true;
        preset.items = {item};
        preset.createdAt = QDateTime::currentDateTimeUtc();
        templates->upsertUserTemplate(preset);
        ProductCodeConfig config = store->productCodeConfig();
        // Three x characters pad 7 to 007, so the chip reads A007 / A007.
        config.codeTemplate = QStringLiteral("A<xxx>");
        config.nextSequence = 7;
        store->setProductCodeConfig(config);

        TemplateLibraryModel library;
        library.setTemplateStore(templates.get());
        library.setStore(store);
        const QVariantMap chip =
            RudiruTest::modelRows(library.userCards()).first().toMap().value(QStringLiteral("chips")).toList().first().toMap();
        QCOMPARE(chip.value(QStringLiteral("text")).toString(), QStringLiteral("A007 / A007"));
        QVERIFY(chip.value(QStringLiteral("bold")).toBool());
        // Rendering a card is only a preview: the next number is still 7 after the chips were
        // built.
        QCOMPARE(store->productCodeConfig().nextSequence, 7);
        QCOMPARE(RudiruTest::modelRows(library.userCards()).first().toMap().value(QStringLiteral("itemCountText")).toString(),
                 QStringLiteral("1 item"));

        library.apply(preset.id); // no handler: nothing
        QStringList applied;
        library.setApplyHandler([&](const TextTemplatePreset &p) { applied.append(p.id); });
        // The answer changes on the same model as soon as a handler is set, with no new list or
        // reload needed.
        QVERIFY(library.offersApply());
        // Attached after the call without a handler, so the single dismissal counted below belongs
        // to the apply that follows.
        QSignalSpy dismissed(&library, &TemplateLibraryModel::dismissRequested);
        library.apply(library.builtInTemplates().first().id);
        QCOMPARE(applied, QStringList{library.builtInTemplates().first().id});
        QCOMPARE(dismissed.count(), 1);

        // Switched off to show the contrast with setDefault(): a template fresh from the composer
        // becomes the selected one, but the camera switch stays off.
        store->setCameraTemplateEnabled(false);
        library.openComposer();
        QVERIFY(library.composerShown());
        // This id was never put into the template store. Selection and toast are built from the
        // two arguments alone.
        library.composerCreated(QStringLiteral("user_NEW00001"), QStringLiteral("Fresh"));
        QCOMPARE(store->selectedTemplateID(), QStringLiteral("user_NEW00001"));
        QCOMPARE(store->toastMessage(), QStringLiteral("Saved template \"Fresh\""));
        QVERIFY(!store->cameraTemplateEnabled());
        library.composerClosed();
        QVERIFY(!library.composerShown());
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated moc code has to be included after
// it.
RUDIRU_TEST(TemplateSheetsTest);

#include "tst_templatesheets.moc"
