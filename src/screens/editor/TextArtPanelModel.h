#pragma once

#include "state/AppStateStore.h"
#include "screens/textart/ColorPickerSheetModel.h"
#include "screens/textart/TemplateLibraryModel.h"
#include "screens/textart/TextArtLayerOperations.h"
#include "ui/DloListModel.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class TextArtCanvasController;
class TextTemplateStore;

// The photo editor's text-art panel: the action bar, the layer chips, the five sub-tabs with their
// rows and sliders, and the three text-art sheets it raises. The canvas holds the layers and the
// selection; every edit here is read from it and written back to it in one step. Controls name
// the layer they act on by its id, so an edit never lands on another layer after the list moved.
class TextArtPanelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(TextArtCanvasController *canvas READ canvas WRITE setCanvas NOTIFY canvasChanged)
    // The editor's current product-code text, used by product-code layers and templates.
    Q_PROPERTY(QString skuDisplayText READ skuDisplayText WRITE setSkuDisplayText NOTIFY skuDisplayTextChanged)
    Q_PROPERTY(int subTab READ subTab NOTIFY changed)
    Q_PROPERTY(int layerCount READ layerCount NOTIFY changed)
    Q_PROPERTY(bool multiSelect READ multiSelect NOTIFY changed)
    // The selected layer's values (empty map when none): id, kind, fontChoice, the format flags,
    // alignment, colours, plate style and the slider values as shown.
    Q_PROPERTY(QVariantMap selected READ selected NOTIFY changed)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(bool showsEdit READ showsEdit NOTIFY changed)
    Q_PROPERTY(bool showsGroup READ showsGroup NOTIFY changed)
    Q_PROPERTY(bool showsUngroup READ showsUngroup NOTIFY changed)
    // The selected layer belongs to a group of two or more.
    Q_PROPERTY(bool hasActiveGroup READ hasActiveGroup NOTIFY changed)
    Q_PROPERTY(QString groupTitle READ groupTitle NOTIFY changed)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY changed)
    // The rows of the chips and the sub-tabs. A sub-tab's rows are filled only while it shows (the
    // quick angles on the styles and fonts tabs), so an edit builds only what is on screen.
    // {layerId, title, grouped, selected} per layer, in list order.
    Q_PROPERTY(DloListModel *chips READ chips CONSTANT)
    // {presetId, title, sample, font, textColor, plateColor, plateOpacity, plateRadius, hasPlate,
    //  previewFill, underline, strike, strikeColor, rotation}.
    Q_PROPERTY(DloListModel *presets READ presets CONSTANT)
    // {templateId, name, symbol, builtIn, itemsText, previews}.
    Q_PROPERTY(DloListModel *combos READ combos CONSTANT)
    // {fontChoice, label, labelFont, on}.
    Q_PROPERTY(DloListModel *fonts READ fonts CONSTANT)
    // {hex, on, ringed} for the text, plate and stroke rows; {entry, match, on} for the strike row.
    Q_PROPERTY(DloListModel *textSwatches READ textSwatches CONSTANT)
    Q_PROPERTY(DloListModel *plateSwatches READ plateSwatches CONSTANT)
    Q_PROPERTY(DloListModel *strokeSwatches READ strokeSwatches CONSTANT)
    Q_PROPERTY(DloListModel *strikeChips READ strikeChips CONSTANT)
    // {style, label, on}.
    Q_PROPERTY(DloListModel *plateStyles READ plateStyles CONSTANT)
    // {angle, label, on}.
    Q_PROPERTY(DloListModel *quickAngles READ quickAngles CONSTANT)
    Q_PROPERTY(QColor textPickerColor READ textPickerColor NOTIFY changed)
    Q_PROPERTY(QColor platePickerColor READ platePickerColor NOTIFY changed)
    Q_PROPERTY(bool textSheetShown READ textSheetShown NOTIFY sheetsChanged)
    Q_PROPERTY(bool saveSheetShown READ saveSheetShown NOTIFY sheetsChanged)
    Q_PROPERTY(bool librarySheetShown READ librarySheetShown NOTIFY sheetsChanged)
    Q_PROPERTY(ColorPickerSheetModel *picker READ picker CONSTANT)
    Q_PROPERTY(QString editingDraft READ editingDraft WRITE setEditingDraft NOTIFY editingDraftChanged)

public:
    enum Slider { FontSize, Kerning, StrokeWidth, Shadow, Opacity };
    Q_ENUM(Slider)
    enum Format { Bold, Italic, Underline, Strikethrough, Uppercase };
    Q_ENUM(Format)

    explicit TextArtPanelModel(QObject *parent = nullptr);

    AppStateStore *store() const { return m_store; }
    void setStore(AppStateStore *store);
    TextArtCanvasController *canvas() const { return m_canvas; }
    void setCanvas(TextArtCanvasController *canvas);
    // Defaults to the shared template store.
    void setTemplateStore(TextTemplateStore *templates);
    QString skuDisplayText() const { return m_sku; }
    void setSkuDisplayText(const QString &text);

    // The canvas's layers and selection as one value.
    TextArtSelection state() const;

    int subTab() const { return m_subTab; }
    int layerCount() const;
    bool multiSelect() const;
    QVariantMap selected() const;
    bool hasSelection() const { return state().selectedIndex().has_value(); }
    bool showsEdit() const;
    bool showsGroup() const;
    bool showsUngroup() const;
    bool hasActiveGroup() const { return state().activeGroupID().has_value(); }
    QString groupTitle() const;
    bool allSelected() const { return state().allSelected(); }
    DloListModel *chips() const { return m_chips; }
    DloListModel *presets() const { return m_presets; }
    DloListModel *combos() const { return m_combos; }
    QList<TextTemplatePreset> comboTemplates() const;
    DloListModel *fonts() const { return m_fonts; }
    DloListModel *textSwatches() const { return m_textSwatches; }
    DloListModel *plateSwatches() const { return m_plateSwatches; }
    DloListModel *strokeSwatches() const { return m_strokeSwatches; }
    DloListModel *strikeChips() const { return m_strikeChips; }
    DloListModel *plateStyles() const { return m_plateStyles; }
    DloListModel *quickAngles() const { return m_quickAngles; }
    QColor textPickerColor() const;
    QColor platePickerColor() const;
    bool textSheetShown() const { return m_textSheet; }
    bool saveSheetShown() const { return m_saveSheet; }
    bool librarySheetShown() const { return m_librarySheet; }
    ColorPickerSheetModel *picker() const { return m_picker; }
    QString editingDraft() const { return m_draft; }
    void setEditingDraft(const QString &draft);
    std::optional<QUuid> editingLayerID() const { return m_editingID; }

    // ---- Action bar and chips ----
    Q_INVOKABLE void addText();
    Q_INVOKABLE void addLogo();
    Q_INVOKABLE void addProductCode();
    Q_INVOKABLE void editSelected();
    Q_INVOKABLE void toggleMultiSelect();
    Q_INVOKABLE void group();
    Q_INVOKABLE void ungroup();
    Q_INVOKABLE void saveCombo();
    Q_INVOKABLE void tapSelectAll();
    Q_INVOKABLE void tapChip(const QString &layerId);
    Q_INVOKABLE void tapSubTab(int index);

    // ---- Styles, combos, fonts ----
    Q_INVOKABLE void tapPreset(const QString &presetId);
    Q_INVOKABLE void tapCombo(const QString &templateId);
    Q_INVOKABLE void manageCombos();
    void applyTemplate(const TextTemplatePreset &preset);
    Q_INVOKABLE void tapFont(const QString &layerId, int fontChoice);

    // ---- Format, colours, plate, rotation, sliders: each on the layer with that id ----
    Q_INVOKABLE void toggleFormat(const QString &layerId, int format);
    Q_INVOKABLE void setAlignment(const QString &layerId, int alignment);
    Q_INVOKABLE void tapStrikeChip(const QString &layerId, const QString &entry);
    Q_INVOKABLE void tapTextSwatch(const QString &layerId, const QString &hex);
    Q_INVOKABLE void pickTextColor(const QString &layerId, const QColor &color);
    Q_INVOKABLE void tapPlateStyle(const QString &layerId, int style);
    Q_INVOKABLE void tapPlateSwatch(const QString &layerId, const QString &hex);
    Q_INVOKABLE void pickPlateColor(const QString &layerId, const QColor &color);
    Q_INVOKABLE void tapStrokeSwatch(const QString &layerId, const QString &hex);
    Q_INVOKABLE void tapQuickAngle(const QString &layerId, int angle);
    Q_INVOKABLE void moveRotation(const QString &layerId, double degrees);
    Q_INVOKABLE void moveSlider(const QString &layerId, int slider, double shown);

    // ---- Sheets ----
    Q_INVOKABLE void openTextEditor(const QString &layerId);
    // The colour picker for that layer's text or plate, starting from its current colour.
    Q_INVOKABLE void openPicker(const QString &layerId, bool plate);
    // The text sheet went away (done or swiped): commits the draft.
    Q_INVOKABLE void textSheetClosed();
    Q_INVOKABLE void saveSheetClosed();
    Q_INVOKABLE void librarySheetClosed();
    // The save sheet stored a template.
    Q_INVOKABLE void templateSaved(const QString &templateId);
    // The library raised by the combos tab applies its templates here.
    Q_INVOKABLE void attachLibrary(TemplateLibraryModel *library);

signals:
    void storeChanged();
    void canvasChanged();
    void skuDisplayTextChanged();
    void changed();
    void sheetsChanged();
    void editingDraftChanged();

private:
    DloLanguage language() const;
    DloCurrencyPreference currency() const;
    // Writes the layers and selection back to the canvas in one step.
    void commit(const TextArtSelection &next);
    // Changes the one layer with that id; nothing when no layer has it.
    template <typename Edit>
    void editLayer(const QString &layerId, Edit edit);
    std::optional<TextArtLayer> selectedLayer() const;
    std::optional<TextArtFontChoice> selectedFont() const;
    QVariantList swatches(const QStringList &entries, const QString &stored, bool ringWhiteOnly) const;
    // The rows that follow every change: the chips and the shown sub-tab's swatches and choices.
    void refreshRows();
    // The preset and combo rows: they follow the store and the sub-tab, never a layer edit, so a
    // drag on the canvas or a slider move does not read them again. The font row with them.
    void refreshLists();
    // The font row: only when the selected layer's font (or the language, or the sub-tab) changes.
    void refreshFonts();
    QVariantList chipRows() const;
    QVariantList presetRows() const;
    QVariantList comboRows() const;
    QVariantList fontRows() const;
    QVariantList strikeChipRows() const;
    QVariantList plateStyleRows() const;
    QVariantList quickAngleRows() const;
    void toast(const QString &text);

    QPointer<AppStateStore> m_store;
    QPointer<TextArtCanvasController> m_canvas;
    TextTemplateStore *m_templates = nullptr;
    QList<QMetaObject::Connection> m_connections;
    QString m_sku;
    int m_subTab = 0;
    bool m_textSheet = false;
    bool m_saveSheet = false;
    bool m_librarySheet = false;
    ColorPickerSheetModel *m_picker = nullptr;
    // The selected font the font row was last listed with.
    std::optional<TextArtFontChoice> m_listedFont;
    std::optional<QUuid> m_editingID;
    QString m_draft;
    QString m_originalText;

    DloListModel *const m_chips = new DloListModel({"layerId", "title", "grouped", "selected"}, this);
    DloListModel *const m_presets = new DloListModel(
        {"presetId", "title", "sample", "font", "textColor", "plateColor", "plateOpacity", "plateRadius", "hasPlate",
         "previewFill", "underline", "strike", "strikeColor", "rotation"},
        this);
    DloListModel *const m_combos =
        new DloListModel({"templateId", "name", "symbol", "builtIn", "itemsText", "previews"}, this);
    DloListModel *const m_fonts = new DloListModel({"fontChoice", "label", "labelFont", "on"}, this);
    DloListModel *const m_textSwatches = new DloListModel({"hex", "on", "ringed"}, this);
    DloListModel *const m_plateSwatches = new DloListModel({"hex", "on", "ringed"}, this);
    DloListModel *const m_strokeSwatches = new DloListModel({"hex", "on", "ringed"}, this);
    DloListModel *const m_strikeChips = new DloListModel({"entry", "match", "on"}, this);
    DloListModel *const m_plateStyles = new DloListModel({"style", "label", "on"}, this);
    DloListModel *const m_quickAngles = new DloListModel({"angle", "label", "on"}, this);
};
