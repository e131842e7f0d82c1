/*
 * Drives a text-art panel model on a real canvas controller through the calls its controls make,
 * then reads the layers, selection and toasts that result. For most tests start() builds a fresh
 * canvas and panel, wires them to the shared store and template store, and hands back the panel;
 * cleanup() drops both after each test or data row. The store fixture and the templates live for
 * the whole class, so settings, toasts and saved templates carry over from one test to the next.
 * The data tables pin thresholds, clamps and unit conversions, and the colour picker is also
 * tested alone.
 */
#include "RudiruTest.h"
#include "support/TestData.h"
#include "platform/BackgroundTask.h"

#include "support/ModelRows.h"
#include "support/StoreFixture.h"

#include "localization/DloLocaleFormatter.h"
#include "localization/L10n.h"
#include "services/TextTemplateStore.h"
#include "models/DloHexColor.h"
#include "screens/textart/ColorPickerSheetModel.h"
#include "screens/textart/TextArtCanvasController.h"
#include "screens/editor/TextArtPanelModel.h"

#include <QtTest>

namespace Ops = TextArtLayerOperations;

namespace {

// The panel takes a layer id as text; QUuid::toString() would add braces by default, so they are
// left off here.
QString idOf(const TextArtLayer &layer) { return layer.id.toString(QUuid::WithoutBraces); }

using TestData::textLayer;

} // namespace

// The text-art panel's rules on a real canvas controller, without QML.
class TextArtPanelTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    // Built once in initTestCase() and shared by all tests, so a template saved by one test is
    // still there for the next.
    std::unique_ptr<TextTemplateStore> templates;
    // Canvas and panel are made anew by start(). The panel holds a plain pointer to the canvas, so
    // the canvas has to outlive it; declared in this order, members are also destroyed panel
    // first.
    std::unique_ptr<TextArtCanvasController> canvas;
    std::unique_ptr<TextArtPanelModel> panel;

    // Call it once per test or data row, since it counts on cleanup() having emptied both
    // pointers. The reference it returns is good until that cleanup.
    TextArtPanelModel &start(const QList<TextArtLayer> &layers = {})
    {
        canvas = std::make_unique<TextArtCanvasController>();
        // The layers go in before a panel or a signal spy exists, so a test that counts edits sees
        // only what its own calls cause.
        canvas->setLayers(layers);
        panel = std::make_unique<TextArtPanelModel>();
        panel->setTemplateStore(templates.get());
        panel->setStore(f->store.get());
        panel->setCanvas(canvas.get());
        // The text a product code layer must show; layerAdds compares against this same string.
        panel->setSkuDisplayText(QStringLiteral("SKU-0042"));
        return *panel;
    }
    // The canvas keeps one selected layer and, apart from it, a set of selected ids. The two can
    // differ, as when the set is empty while a layer stays selected, so a plain selection has to
    // set both.
    void select(const TextArtLayer &layer)
    {
        canvas->setSelectedLayerID(layer.id);
        canvas->setSelectedLayerIDs({layer.id});
    }
    // Goes to the canvas on each call, so a check after an edit sees the list as it is then, not
    // an earlier snapshot.
    const TextArtLayer &at(int index) const { return canvas->layers().at(index); }
    // The sample text of a preset depends on the language, the currency set in the store and the
    // device's locale. Asking the formatter for the expected text keeps the checks valid on a
    // machine with another locale.
    QString sample(const char *presetId) const
    {
        return DloLocaleFormatter::presetSampleText(TextArtStylePreset::preset(QLatin1String(presetId)),
                                                    DloLanguage::en, f->store->currencyPreference(),
                                                    DeviceLocale::current());
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot() + QStringLiteral("/textartpanel"));
        f->start();
        // Toasts and titles are compared with English text further down, such as "Group (3)", so
        // the language is fixed once for the class.
        f->store->setLanguage(DloLanguage::en);
        templates = std::make_unique<TextTemplateStore>(RudiruTest::runRoot()
                                                        + QStringLiteral("/textartpanel/templates.json"));
    }
    void cleanup()
    {
        // Panel before canvas: the panel was given a bare pointer to the canvas and must not be
        // left holding it after the canvas is gone.
        panel.reset();
        canvas.reset();
    }
    void cleanupTestCase()
    {
        // Background work may still be running when the last test ends, so it is let finish before
        // the objects it could be using go away.
        BackgroundTask::waitForIdle();
        templates.reset();
        f.reset();
    }

    // A new text layer starts at 0.44 and drops 0.08 for each layer already there, starting over
    // after four: with 3 layers 0.44 + 3 * 0.08 = 0.68, with 4 it is 0.44 again. A product code
    // sits at 0.25, 0.14 however many layers exist.
    void layerAdds_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("layersBefore");
        QTest::addColumn<int>("badge");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<QString>("textColor");
        QTest::addColumn<QString>("plateColor");
        QTest::addColumn<double>("plateOpacity");
        // The text rows pass this style only to fill the column: their plate is #1E293B at 0.78,
        // not the #12161E at 0.88 that the same style gives a product code.
        const int dark = int(ProductCodeBadgeStyle::darkGlass);
        QTest::newRow("text-first") << "text" << 0 << dark << 0.5 << 0.44 << "#FFFFFF" << "#1E293B" << 0.78;
        QTest::newRow("text-second") << "text" << 1 << dark << 0.5 << 0.52 << "#FFFFFF" << "#1E293B" << 0.78;
        QTest::newRow("text-fourth") << "text" << 3 << dark << 0.5 << 0.68 << "#FFFFFF" << "#1E293B" << 0.78;
        QTest::newRow("text-fifth-wraps") << "text" << 4 << dark << 0.5 << 0.44 << "#FFFFFF" << "#1E293B" << 0.78;
        QTest::newRow("code-darkGlass") << "code" << 0 << dark << 0.25 << 0.14 << "#FFFFFF" << "#12161E" << 0.88;
        QTest::newRow("code-cleanWhite") << "code" << 2 << int(ProductCodeBadgeStyle::cleanWhite) << 0.25 << 0.14
                                         << "#111827" << "#FFFFFF" << 0.94;
        QTest::newRow("code-coralTag") << "code" << 0 << int(ProductCodeBadgeStyle::coralTag) << 0.25 << 0.14
                                       << "#FFFFFF" << "#FF6B35" << 0.88;
    }
    void layerAdds()
    {
        QFETCH(QString, button);
        QFETCH(int, layersBefore);
        QFETCH(int, badge);
        // The badge style is read from the store when the code layer is added, so it has to be set
        // before the button call. It stays in the shared store after this row.
        ProductCodeConfig config = f->store->productCodeConfig();
        config.badgeStyle = ProductCodeBadgeStyle(badge);
        f->store->setProductCodeConfig(config);
        QList<TextArtLayer> before;
        for (int i = 0; i < layersBefore; ++i)
            before.append(textLayer(QStringLiteral("L%1").arg(i)));
        TextArtPanelModel &p = start(before);
        // Switched on so that the check further down shows that adding a layer turns it off.
        canvas->setMultiSelectMode(true);
        // Created after start(), so one add must account for exactly one signal; adding and
        // selecting the layer may not count as two edits.
        QSignalSpy edited(canvas.get(), &TextArtCanvasController::layersEdited);
        button == QLatin1String("text") ? p.addText() : p.addProductCode();

        QCOMPARE(edited.count(), 1);
        QCOMPARE(canvas->layers().size(), layersBefore + 1);
        const TextArtLayer &added = canvas->layers().last();
        QFETCH(double, x);
        QFETCH(double, y);
        QCOMPARE(added.normalizedX, x);
        QVERIFY(qFuzzyCompare(added.normalizedY, y));
        QTEST(added.textColorHex, "textColor");
        QTEST(added.backgroundColorHex, "plateColor");
        QTEST(added.backgroundOpacity, "plateOpacity");
        // The new layer becomes both the selected layer and the sole member of the set, so the
        // panel's rows edit it at once.
        QCOMPARE(canvas->selectedLayerID(), added.id);
        QCOMPARE(canvas->selectedLayerIDs(), QSet<QUuid>{added.id});
        QVERIFY(!canvas->isMultiSelectMode());
        // The text came from the panel and not from the user, for both buttons.
        QVERIFY(!added.isCustomUserText);
        if (button == QLatin1String("text")) {
            QCOMPARE(added.text, QStringLiteral("NEW ARRIVAL"));
            QCOMPARE(added.activePresetId, QStringLiteral("boutique_minimal"));
            QCOMPARE(added.fontChoice, TextArtFontChoice::geometricClean);
            QCOMPARE(added.fontSizeRatio, 0.072);
            QCOMPARE(added.kerning, 2.0);
            QVERIFY(added.isUppercase && added.isBold && !added.bindsLiveSKU);
        } else {
            // A code layer follows the live SKU and carries no preset, while a text layer starts
            // from boutique_minimal and is bound to no SKU.
            QCOMPARE(added.kind, CanvasLayerKind::skuDecoration);
            QCOMPARE(added.text, QStringLiteral("SKU-0042"));
            QCOMPARE(added.backgroundStyle, TextArtBackgroundStyle::roundedPill);
            QCOMPARE(added.skuBadgeStyle, ProductCodeBadgeStyle(badge));
            QVERIFY(added.bindsLiveSKU && !added.activePresetId);
        }
    }

    // The watermark switch in the store governs something other than this button: with it off, the
    // logo layer is still added and selected.
    void logoLayerIgnoresWatermarkSwitch()
    {
        ShopWatermarkConfig mark = f->store->shopWatermark();
        mark.enabled = false;
        f->store->setShopWatermark(mark);
        TextArtPanelModel &p = start({textLayer(QStringLiteral("A"))});
        p.addLogo();
        QCOMPARE(canvas->layers().size(), 2);
        QCOMPARE(at(1).kind, CanvasLayerKind::logoDecoration);
        QCOMPARE(at(1).normalizedX, 0.78);
        QCOMPARE(at(1).normalizedY, 0.14);
        QCOMPARE(canvas->selectedLayerID(), at(1).id);
        // A logo layer has no edit button.
        QVERIFY(!p.showsEdit());
    }

    // The draft is trimmed before it is compared. If nothing is left, or it equals the present
    // text, both the text and the custom flag stay; "  Summer drop  " becomes "Summer drop" and
    // marks the layer as custom.
    void textCommit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("custom");
        QTest::newRow("only spaces") << "   \n " << "Sale" << false;
        QTest::newRow("same text padded") << "  Sale \n" << "Sale" << false;
        QTest::newRow("new text") << "  Summer drop  " << "Summer drop" << true;
    }
    void textCommit()
    {
        TextArtLayer layer = textLayer(QStringLiteral("Sale"));
        // Cleared by hand so that the "custom" column shows whether the commit itself set the
        // flag.
        layer.isCustomUserText = false;
        TextArtPanelModel &p = start({layer});
        // Opening copies the layer's text into the draft, which is what the sheet edits until it
        // closes.
        p.openTextEditor(idOf(layer));
        QVERIFY(p.textSheetShown());
        QCOMPARE(p.editingDraft(), QStringLiteral("Sale"));
        QFETCH(QString, typed);
        p.setEditingDraft(typed);
        // Typing alone never changes the layer.
        QCOMPARE(at(0).text, QStringLiteral("Sale"));
        // Closing the sheet is what commits the draft; there is no separate call to confirm it.
        p.textSheetClosed();
        QVERIFY(!p.textSheetShown());
        QTEST(at(0).text, "text");
        QTEST(at(0).isCustomUserText, "custom");
    }

    // The sheet keeps its layer by id. If that layer is deleted while the sheet is open, closing
    // finds no layer to write to and must neither bring it back nor put the text on another.
    void textCommitOnRemovedLayerChangesNothing()
    {
        const TextArtLayer keep = textLayer(QStringLiteral("Keep"));
        const TextArtLayer gone = textLayer(QStringLiteral("Gone"));
        TextArtPanelModel &p = start({keep, gone});
        p.openTextEditor(idOf(gone));
        p.setEditingDraft(QStringLiteral("Typed"));
        canvas->deleteLayer(idOf(gone));
        // Taken after the delete and compared as a whole list, so a write to the remaining layer
        // would show too.
        const QList<TextArtLayer> after = canvas->layers();
        p.textSheetClosed();
        QCOMPARE(canvas->layers(), after);
        // An unknown id opens nothing.
        p.openTextEditor(QUuid::createUuid().toString());
        QVERIFY(!p.textSheetShown());
    }

    // A to D stand at indexes 0 to 3, with B and C sharing the old group. Grouping A, B and D must
    // pull B out of that group and leave C in it.
    void groupingLayersAlreadyInGroups()
    {
        const QUuid old = QUuid::createUuid();
        const QList<TextArtLayer> layers = {textLayer(QStringLiteral("A")), textLayer(QStringLiteral("B"), old),
                                            textLayer(QStringLiteral("C"), old), textLayer(QStringLiteral("D"))};
        TextArtPanelModel &p = start(layers);
        // One id: nothing, no toast.
        f->store->setToastMessage(std::nullopt);
        // With one id in the set, group() has to leave both the layers and the toast alone, even
        // in multi-select mode.
        canvas->setMultiSelectMode(true);
        canvas->setSelectedLayerIDs({layers[0].id});
        p.group();
        QVERIFY(!at(0).groupId);
        QVERIFY(!f->store->toastMessage());

        // D is the selected layer and the set has no order of its own, so A being selected
        // afterwards can only come from the order of the list.
        canvas->setSelectedLayerID(layers[3].id);
        canvas->setSelectedLayerIDs({layers[3].id, layers[1].id, layers[0].id});
        QVERIFY(p.showsGroup());
        QCOMPARE(p.groupTitle(), QStringLiteral("Group (3)"));
        p.group();
        // Grouping makes a new id and does not reuse B's old one, which would have drawn C in as
        // well.
        const std::optional<QUuid> g = at(0).groupId;
        QVERIFY(g && *g != old);
        QCOMPARE(at(1).groupId, g);
        QCOMPARE(at(3).groupId, g);
        QCOMPARE(at(2).groupId, old); // the old group keeps only its unselected member
        QVERIFY(!canvas->isMultiSelectMode());
        QCOMPARE(canvas->selectedLayerID(), layers[0].id); // first member in list order
        QCOMPARE(canvas->selectedLayerIDs().size(), 3);
        QCOMPARE(f->store->toastMessage().value_or(QString()), QStringLiteral("Grouped 3 items together"));

        // C is now alone in its old group: no active group, so ungroup does nothing.
        select(layers[2]);
        QVERIFY(!p.showsUngroup());
        p.ungroup();
        QCOMPARE(at(2).groupId, old);
        // Ungrouping the new group clears all three and keeps the selected layer alone.
        select(layers[1]);
        // select() has just cut the set down to B, so the whole group is put back. That way the
        // check after ungroup() shows the set shrinking from three to the selected layer.
        canvas->setSelectedLayerIDs({layers[0].id, layers[1].id, layers[3].id});
        QVERIFY(p.showsUngroup());
        p.ungroup();
        QVERIFY(!at(0).groupId && !at(1).groupId && !at(3).groupId);
        QCOMPARE(canvas->selectedLayerIDs(), QSet<QUuid>{layers[1].id});
        QCOMPARE(f->store->toastMessage().value_or(QString()), QStringLiteral("Ungrouped items"));
    }

    // A new preset undoes the last preset's tilt only while the layer is less than 1.5 degrees
    // from it. From -12, a turn to -13.4 is 1.4 off and goes back to 0; -13.5 is exactly 1.5 off
    // and counts as the user's own angle.
    void rotationRule_data()
    {
        QTest::addColumn<double>("turnedTo");
        QTest::addColumn<double>("after");
        QTest::newRow("still tilted") << -12.0 << 0.0;
        QTest::newRow("within 1.5") << -13.4 << 0.0;
        QTest::newRow("exactly 1.5 off") << -13.5 << -13.5;
        QTest::newRow("turned by the user") << -30.0 << -30.0;
    }
    void rotationRule()
    {
        TextArtPanelModel &p = start();
        // On an empty canvas the tap adds a layer and selects it, so the second tap restyles that
        // layer and adds none.
        p.tapPreset(QStringLiteral("tilted_sale_stamp"));
        QCOMPARE(at(0).rotationDegrees, -12.0);
        QFETCH(double, turnedTo);
        // Stands in for the user turning the layer between the two taps.
        p.moveRotation(idOf(at(0)), turnedTo);
        p.tapPreset(QStringLiteral("boutique_minimal"));
        QTEST(at(0).rotationDegrees, "after");
        QCOMPARE(at(0).activePresetId, QStringLiteral("boutique_minimal"));
    }

    // The first tap finds nothing to restyle and adds a layer at 0.5, 0.46. The second finds it
    // selected, keeps its id and swaps the sample text, since the user never typed over it; the
    // tilt returns to 0 because it was left at -12.
    void tiltedSaleThenSaleCoralRestylesOneLayer()
    {
        TextArtPanelModel &p = start();
        p.tapPreset(QStringLiteral("tilted_sale_stamp"));
        QCOMPARE(canvas->layers().size(), 1);
        QCOMPARE(at(0).normalizedX, 0.5);
        QCOMPARE(at(0).normalizedY, 0.46);
        QCOMPARE(at(0).fontSizeRatio, 0.074);
        QCOMPARE(at(0).text, sample("tilted_sale_stamp"));
        QCOMPARE(canvas->selectedLayerID(), at(0).id);
        const QUuid id = at(0).id;
        p.tapPreset(QStringLiteral("sale_coral"));
        QCOMPARE(canvas->layers().size(), 1);
        QCOMPARE(at(0).id, id);
        QCOMPARE(at(0).text, sample("sale_coral"));
        QCOMPARE(at(0).rotationDegrees, 0.0);
        QCOMPARE(at(0).activePresetId, QStringLiteral("sale_coral"));
    }

    // A preset changes the style of a layer but not words of the user's own, in contrast to the
    // sample text that the test above sees replaced.
    void presetKeepsTypedTextAndSkipsLogos()
    {
        TextArtLayer typed = textLayer(QStringLiteral("My words"));
        TextArtPanelModel &p = start({typed});
        select(typed);
        p.tapPreset(QStringLiteral("neon_glow"));
        QCOMPARE(at(0).text, QStringLiteral("My words"));
        QCOMPARE(at(0).activePresetId, QStringLiteral("neon_glow"));
        // A selected logo is not restyled: a new text layer comes instead, at the second height.
        p.addLogo();
        // addLogo() has selected the logo, so this tap meets a layer it may not restyle. The new
        // layer lands at 0.62, lower than the 0.46 a preset gets on an empty canvas.
        p.tapPreset(QStringLiteral("sale_coral"));
        QCOMPARE(canvas->layers().size(), 3);
        QCOMPARE(at(1).kind, CanvasLayerKind::logoDecoration);
        QVERIFY(!at(1).activePresetId);
        QVERIFY(qFuzzyCompare(at(2).normalizedY, 0.62));
        QCOMPARE(canvas->selectedLayerID(), at(2).id);
    }

    // Font size is shown as the ratio times 1000 and kept between 0.03 and 0.22: 180 stores 0.18,
    // while 10 would be 0.01 and becomes 0.03. Opacity is a percentage with a floor of 0.15, so 5
    // stores 0.15. The outline width is stored as given.
    void sliderConversions_data()
    {
        QTest::addColumn<int>("slider");
        QTest::addColumn<double>("moveTo");
        QTest::addColumn<double>("stored");
        QTest::newRow("size top") << int(TextArtPanelModel::FontSize) << 180.0 << 0.18;
        QTest::newRow("size bottom") << int(TextArtPanelModel::FontSize) << 32.0 << 0.032;
        QTest::newRow("size clamp low") << int(TextArtPanelModel::FontSize) << 10.0 << 0.03;
        QTest::newRow("size clamp high") << int(TextArtPanelModel::FontSize) << 400.0 << 0.22;
        QTest::newRow("opacity bottom") << int(TextArtPanelModel::Opacity) << 15.0 << 0.15;
        QTest::newRow("opacity clamp") << int(TextArtPanelModel::Opacity) << 5.0 << 0.15;
        QTest::newRow("opacity half") << int(TextArtPanelModel::Opacity) << 50.0 << 0.5;
        QTest::newRow("outline as is") << int(TextArtPanelModel::StrokeWidth) << 4.25 << 4.25;
    }
    void sliderConversions()
    {
        TextArtLayer layer = textLayer(QStringLiteral("Size"));
        TextArtPanelModel &p = start({layer});
        select(layer);
        // The opposite direction of the same conversion: a ratio of 0.072 reads as 72 and full
        // opacity as 100.
        QCOMPARE(p.selected().value(QStringLiteral("fontSize")).toDouble(), 72.0);
        QCOMPARE(p.selected().value(QStringLiteral("opacity")).toDouble(), 100.0);
        QFETCH(int, slider);
        QFETCH(double, moveTo);
        p.moveSlider(idOf(layer), slider, moveTo);
        QFETCH(double, stored);
        const double value = slider == TextArtPanelModel::FontSize ? at(0).fontSizeRatio
                           : slider == TextArtPanelModel::Opacity  ? at(0).opacity
                                                                   : at(0).strokeWidth;
        QVERIFY2(qFuzzyCompare(value, stored), qPrintable(QString::number(value)));
    }

    // The rows name their layer by id: after the list moved, an edit still lands on that layer.
    void editsFollowTheLayerIdNotItsIndex()
    {
        const TextArtLayer a = textLayer(QStringLiteral("A"));
        const TextArtLayer b = textLayer(QStringLiteral("B"));
        TextArtPanelModel &p = start({a, b});
        select(b);
        // The id is read once and held, as a row would hold it, while the list changes beneath it.
        const QString held = p.selected().value(QStringLiteral("id")).toString();
        // The canvas removes A: B moves from index 1 to 0.
        canvas->deleteLayer(idOf(a));
        // Puts a new layer in front, so B is at index 1 again and index 0, where it stood a moment
        // ago, now belongs to another layer. An edit made by a remembered index 0 would hit the
        // new one.
        canvas->editLayers({textLayer(QStringLiteral("New")), canvas->layers().first()});
        p.moveSlider(held, TextArtPanelModel::Kerning, 7);
        p.toggleFormat(held, TextArtPanelModel::Bold);
        QCOMPARE(at(1).text, QStringLiteral("B"));
        QCOMPARE(at(1).kerning, 7.0);
        QVERIFY(at(1).isBold);
        QCOMPARE(at(0).kerning, 0.0);
        QVERIFY(!at(0).isBold);
        // An id that names no layer changes nothing.
        const QList<TextArtLayer> before = canvas->layers();
        // A was deleted above, so its id is well formed but matches nothing on the canvas.
        p.moveSlider(idOf(a), TextArtPanelModel::Kerning, 3);
        p.tapTextSwatch(idOf(a), QStringLiteral("#111827"));
        QCOMPARE(canvas->layers(), before);
    }

    // Tapping a chip puts the whole group in the set, yet the rows act on the layer named in the
    // call and do not spread the edit over the set.
    void rowsEditOnlyTheSelectedGroupMember()
    {
        const QUuid g = QUuid::createUuid();
        const TextArtLayer a = textLayer(QStringLiteral("A"), g);
        const TextArtLayer b = textLayer(QStringLiteral("B"), g);
        TextArtPanelModel &p = start({a, b});
        p.tapChip(idOf(a)); // single mode: the whole group in the multi-selection
        QCOMPARE(canvas->selectedLayerIDs().size(), 2);
        p.toggleFormat(idOf(a), TextArtPanelModel::Bold);
        p.tapTextSwatch(idOf(a), QStringLiteral("#EC4899"));
        p.tapPlateStyle(idOf(a), int(TextArtBackgroundStyle::editorialBox));
        p.tapStrokeSwatch(idOf(a), QStringLiteral("#10B981"));
        p.tapQuickAngle(idOf(a), -90);
        p.moveSlider(idOf(a), TextArtPanelModel::Shadow, 12);
        // Compares the entire layer, so one check covers all six edits above, whichever property
        // each of them touches.
        QCOMPARE(at(1), b);
        QVERIFY(at(0).isBold);
        QCOMPARE(at(0).rotationDegrees, -90.0);
        QCOMPARE(at(0).shadowRadius, 12.0);
    }

    // A plate or outline too faint to see is raised to a visible default when chosen: opacity 0.1
    // becomes 0.85 under a pill, width 0.49 becomes 3.5. Values of 0.2 and 0.5 are already enough
    // and stay. Choosing no plate leaves the opacity alone.
    void plateAndStrokeThresholds_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("after");
        QTest::newRow("pill over faint plate") << "pill" << 0.1 << 0.85;
        QTest::newRow("pill over 0.2") << "pill" << 0.2 << 0.2;
        QTest::newRow("no box keeps faint") << "none" << 0.1 << 0.1;
        QTest::newRow("stroke without outline") << "stroke" << 0.0 << 3.5;
        QTest::newRow("stroke just below") << "stroke" << 0.49 << 3.5;
        QTest::newRow("stroke at 0.5") << "stroke" << 0.5 << 0.5;
    }
    void plateAndStrokeThresholds()
    {
        QFETCH(QString, control);
        QFETCH(double, before);
        TextArtLayer layer = textLayer(QStringLiteral("Plate"));
        layer.backgroundStyle = TextArtBackgroundStyle::none;
        // One number seeds both the plate opacity and the outline width, as each row looks at only
        // one of them.
        layer.backgroundOpacity = before;
        layer.strokeWidth = before;
        TextArtPanelModel &p = start({layer});
        if (control == QLatin1String("stroke")) {
            p.tapStrokeSwatch(idOf(layer), QStringLiteral("#FFFFFF"));
            QCOMPARE(at(0).strokeColorHex, QStringLiteral("#FFFFFF"));
            QTEST(at(0).strokeWidth, "after");
            return;
        }
        const auto style = control == QLatin1String("pill") ? TextArtBackgroundStyle::roundedPill
                                                            : TextArtBackgroundStyle::none;
        p.tapPlateStyle(idOf(layer), int(style));
        QCOMPARE(at(0).backgroundStyle, style);
        QTEST(at(0).backgroundOpacity, "after");
    }

    void pickerPaintsTheLayerItWasOpenedFor()
    {
        TextArtLayer a = textLayer(QStringLiteral("A"));
        a.backgroundColorHex = QStringLiteral("#3366CC");
        const TextArtLayer b = textLayer(QStringLiteral("B"));
        TextArtPanelModel &p = start({a, b});
        ColorPickerSheetModel *picker = p.picker();
        // Only the selected layer's wells open it.
        select(b);
        // B is selected, so a request for A is refused. The second argument chooses the plate
        // colour, which is why the picker later opens on #3366CC.
        p.openPicker(idOf(a), true);
        QVERIFY(!picker->shown());
        select(a);
        p.openPicker(idOf(a), true);
        QVERIFY(picker->shown());
        QCOMPARE(picker->hex(), QStringLiteral("#3366CC"));
        // The selection moves while the sheet is up: Done still paints A's plate.
        select(b);
        // Accepted in lower case and stored in upper case, as the check on A's plate shows.
        QVERIFY(picker->editHex(QStringLiteral("#0a7f30")));
        picker->accept();
        QVERIFY(!picker->shown());
        QCOMPARE(at(0).backgroundColorHex, QStringLiteral("#0A7F30"));
        // Accepting writes only the colour the picker was opened for; A's text colour and all of B
        // stay as they were.
        QCOMPARE(at(0).textColorHex, a.textColorHex);
        QCOMPARE(at(1), b);
        // Cancel keeps the layer as it was.
        p.openPicker(idOf(b), false);
        // The bottom right corner is black, a real change in the picker, so an unchanged B proves
        // that cancel() dropped it.
        picker->pickInSquare(1, 1);
        picker->cancel();
        QCOMPARE(at(1), b);
    }

    // Spaces around the text and a missing # are forgiven, but it must have exactly six hex
    // digits. Refused input returns false and leaves the colour as it was.
    void pickerHexAndSquare_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("hex");
        QTest::newRow("with #") << QStringLiteral("#336699") << true << QStringLiteral("#336699");
        QTest::newRow("bare, lower case") << QStringLiteral(" ff6b35 ") << true << QStringLiteral("#FF6B35");
        QTest::newRow("three digits") << QStringLiteral("#ABC") << false << QStringLiteral("#FFFFFF");
        QTest::newRow("not hex") << QStringLiteral("#GG0000") << false << QStringLiteral("#FFFFFF");
        QTest::newRow("seven digits") << QStringLiteral("1234567") << false << QStringLiteral("#FFFFFF");
        QTest::newRow("empty") << QString() << false << QStringLiteral("#FFFFFF");
    }
    void pickerHexAndSquare()
    {
        QFETCH(QString, typed);
        ColorPickerSheetModel picker;
        // Opened on white, so the refused rows must still read #FFFFFF. The id belongs to no
        // layer, which does not matter as nothing is accepted here.
        picker.open(QStringLiteral("x"), false, Qt::white);
        QTEST(picker.editHex(typed), "taken");
        QTEST(picker.hex(), "hex");
    }

    // A grey has no hue of its own, so working the hue out again from the colour would lose it.
    // The picker has to keep hue apart, or dragging through the left edge would make the square
    // jump to another hue.
    void pickerKeepsHueThroughGreys()
    {
        ColorPickerSheetModel picker;
        picker.open(QStringLiteral("x"), false, QColor(QStringLiteral("#336699")));
        const qreal hue = picker.hue();
        // For #336699 blue is highest at 153, red lowest at 51 and green halfway between, which
        // gives 60 * (4 - 0.5) = 210 degrees.
        QVERIFY(qAbs(hue - 210.0 / 360) < 0.01);
        // Left edge: no saturation, a grey; the hue stays where it was.
        picker.pickInSquare(-0.5, 0.25);
        // x = -0.5 is clamped to 0, and the value is 1 minus y, so y = 0.25 gives 0.75 and a grey
        // of 191, which is BF.
        QCOMPARE(picker.saturation(), 0.0);
        QCOMPARE(picker.value(), 0.75);
        QCOMPARE(picker.hex(), QStringLiteral("#BFBFBF"));
        QCOMPARE(picker.hue(), hue);
        picker.pickInSquare(1, 0);
        QCOMPARE(picker.hex(), DloHexColor::fromColor(QColor::fromHsvF(hue, 1, 1)));
        // The hue strip's far end is red again, not an invalid hue.
        picker.pickHue(2);
        QCOMPARE(picker.hex(), QStringLiteral("#FF0000"));
        picker.pickHue(0.5);
        QCOMPARE(picker.hex(), QStringLiteral("#00FFFF"));
    }

    // Stored colours may be in lower case while the swatches are in upper case, so they must match
    // regardless of case. The plate's three-digit #ABC and an outline colour that is not among the
    // swatches must mark nothing.
    void hexComparisonsIgnoreCase()
    {
        TextArtLayer layer = textLayer(QStringLiteral("Hex"));
        layer.textColorHex = QStringLiteral("#ff6b35");
        layer.backgroundColorHex = QStringLiteral("#ABC");
        layer.strokeColorHex = QStringLiteral("#FDE68A");
        layer.strikethroughColorHex = QStringLiteral("#ef4444");
        TextArtPanelModel &p = start({layer});
        select(layer);
        // Each row fills while its sub-tab shows.
        const auto onEntries = [](const QAbstractItemModel *rows, const char *key) {
            // Collects the named field of the rows that are marked, so an empty list means that no
            // swatch matched.
            QStringList on;
            for (const QVariant &v : RudiruTest::modelRows(rows))
                if (v.toMap().value(QStringLiteral("on")).toBool())
                    on.append(v.toMap().value(QLatin1String(key)).toString());
            return on;
        };
        p.tapSubTab(3);
        QCOMPARE(onEntries(p.textSwatches(), "hex"), QStringList{QStringLiteral("#FF6B35")});
        QCOMPARE(onEntries(p.plateSwatches(), "hex"), QStringList());
        // #ABC is not read as a colour here, so the plate's well shows the fallback orange, 255,
        // 107, 53, which is #FF6B35.
        QCOMPARE(p.platePickerColor(), QColor(255, 107, 53));
        // The outline swatches belong to sub-tab 4 and stay empty until it is opened; the text
        // swatches empty in turn once it is.
        QCOMPARE(p.strokeSwatches()->count(), 0);
        p.tapSubTab(4);
        QCOMPARE(p.textSwatches()->count(), 0);
        QCOMPARE(p.strokeSwatches()->count(), 8);
        QCOMPARE(RudiruTest::modelRow(p.strokeSwatches(), 7).value(QStringLiteral("hex")).toString(), QStringLiteral("#8B5CF6"));
        QCOMPARE(onEntries(p.strokeSwatches(), "hex"), QStringList());
        p.tapSubTab(2);
        QCOMPARE(onEntries(p.strikeChips(), "entry"), QStringList{QStringLiteral("#EF4444")});
        // Marking a swatch never rewrites the stored text.
        QCOMPARE(at(0).textColorHex, QStringLiteral("#ff6b35"));
        // The "MATCH" chip removes the strike colour; a picked colour is six upper-case digits.
        p.tapStrikeChip(idOf(layer), QStringLiteral("MATCH"));
        QVERIFY(!at(0).strikethroughColorHex);
        QCOMPARE(onEntries(p.strikeChips(), "entry"), QStringList{QStringLiteral("MATCH")});
        // The half opacity of the picked colour is dropped, as the stored text has room for red,
        // green and blue only.
        p.pickTextColor(idOf(layer), QColor::fromRgbF(1, 0, 0, 0.5));
        QCOMPARE(at(0).textColorHex, QStringLiteral("#FF0000"));
    }

    // A chip is marked while the layer is less than 1.5 degrees from its angle: 14 is 1 off +15
    // and marks it, 13.5 is exactly 1.5 off and marks nothing.
    void quickAngleChips_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QString>("on");
        QTest::newRow("14") << 14.0 << "+15°";
        QTest::newRow("13.5") << 13.5 << "";
        QTest::newRow("-0.5") << -0.5 << "0°";
        QTest::newRow("-90") << -90.0 << "-90°";
    }
    void quickAngleChips()
    {
        TextArtLayer layer = textLayer(QStringLiteral("Turn"));
        QFETCH(double, rotation);
        layer.rotationDegrees = rotation;
        TextArtPanelModel &p = start({layer});
        select(layer);
        QStringList on;
        for (const QVariant &v : RudiruTest::modelRows(p.quickAngles()))
            if (v.toMap().value(QStringLiteral("on")).toBool())
                on.append(v.toMap().value(QStringLiteral("label")).toString());
        // The labels are joined without a separator, so no match gives an empty string and two
        // marked chips at once would fail the row.
        QTEST(on.join(QString()), "on");
    }

    void chipsAndSelectAll()
    {
        const QList<TextArtLayer> layers = {textLayer(QStringLiteral("one")), textLayer(QString())};
        TextArtPanelModel &p = start(layers);
        TextArtLayer upper = layers[0];
        upper.isUppercase = true;
        // The edit comes after the panel was built, so the chips have to follow the canvas and not
        // the list they began with. An upper-case layer is titled in capitals, and one without
        // text is called Logo.
        canvas->editLayers({upper, layers[1]});
        QCOMPARE(RudiruTest::modelRow(p.chips(), 0).value(QStringLiteral("title")).toString(), QStringLiteral("ONE"));
        QCOMPARE(RudiruTest::modelRow(p.chips(), 1).value(QStringLiteral("title")).toString(), QStringLiteral("Logo"));

        select(layers[1]);
        // Selecting all also turns multi-select on and moves the selected layer to the first in
        // the list, although the second was selected before.
        p.tapSelectAll();
        QVERIFY(p.allSelected() && canvas->isMultiSelectMode());
        QCOMPARE(canvas->selectedLayerID(), layers[0].id);
        select(layers[1]);
        canvas->setSelectedLayerIDs({layers[0].id, layers[1].id});
        p.tapSelectAll(); // all selected: empties, keeps the selected layer
        QVERIFY(canvas->selectedLayerIDs().isEmpty() && canvas->isMultiSelectMode());
        QCOMPARE(canvas->selectedLayerID(), layers[1].id);
        // Removing the selected layer's chip keeps it as the one the rows edit.
        p.tapChip(idOf(layers[1]));
        // The set was empty, so the first tap added this layer and this one takes it out again;
        // the selected layer must survive both.
        p.tapChip(idOf(layers[1]));
        QVERIFY(canvas->selectedLayerIDs().isEmpty());
        QCOMPARE(canvas->selectedLayerID(), layers[1].id);
        // Multi-select off leaves exactly the selected layer.
        p.toggleMultiSelect();
        // The set was empty before the switch, so this layer is filled in from the selected one.
        QCOMPARE(canvas->selectedLayerIDs(), QSet<QUuid>{layers[1].id});
    }

    // Applying a combo adds its items after the layers already there, and a second application
    // gets layer ids and a group of its own.
    void templatesAppendSelectAndToast()
    {
        const TextArtLayer mine = textLayer(QStringLiteral("Mine"));
        TextArtPanelModel &p = start({mine});
        p.tapSubTab(1);
        const QVariantList combos = RudiruTest::modelRows(p.combos());
        // Six rows come on top of the user's templates, which are counted from the store because
        // the file may already hold some.
        QCOMPARE(combos.size(), int(templates->userTemplates().size()) + 6);
        const QString firstId = combos.last().toMap().value(QStringLiteral("templateId")).toString();
        // comboTemplates() runs parallel to the rows, so its last entry is the template whose id
        // was just read.
        const TextTemplatePreset preset = p.comboTemplates().last();
        QVERIFY(preset.items.size() > 1);
        p.tapCombo(firstId);
        p.tapCombo(firstId);
        const int n = int(preset.items.size());
        QCOMPARE(canvas->layers().size(), 1 + 2 * n);
        QCOMPARE(at(0), mine);
        // With n items the first application fills indexes 1 to n and the second starts at 1 + n;
        // for n = 3 that is 1 to 3 and 4 to 6.
        QVERIFY(at(1).id != at(1 + n).id);
        QVERIFY(at(1).groupId && at(1 + n).groupId && at(1).groupId != at(1 + n).groupId);
        // Only the latest application is selected: its first layer as the selected one and all n
        // of its layers in the set.
        QCOMPARE(canvas->selectedLayerID(), at(1 + n).id);
        QCOMPARE(canvas->selectedLayerIDs().size(), n);
        QVERIFY(!canvas->isMultiSelectMode());
        QCOMPARE(f->store->toastMessage().value_or(QString()),
                 L10n::tf(QStringLiteral("tpl.appliedToast"), DloLanguage::en, preset.name));

        // A template saved a moment ago leads the row.
        const TextTemplatePreset saved = templates->saveTemplateFromLayers(QStringLiteral("Shop combo"), {mine});
        // Saving goes to the template store; this call tells the panel, which shows the toast and
        // has the new template at the head of the row.
        p.templateSaved(saved.id);
        QCOMPARE(RudiruTest::modelRow(p.combos(), 0).value(QStringLiteral("templateId")).toString(), saved.id);
        QCOMPARE(RudiruTest::modelRow(p.combos(), 0).value(QStringLiteral("symbol")).toString(), QStringLiteral("star.fill"));
        QCOMPARE(f->store->toastMessage().value_or(QString()),
                 L10n::tf(QStringLiteral("tpl.savedToast"), DloLanguage::en, QStringLiteral("Shop combo")));
    }
};

RUDIRU_TEST(TextArtPanelTest);
#include "tst_textartpanel.moc"
