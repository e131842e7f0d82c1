#pragma once

#include "screens/editor/EditorImagingEngine.h"
#include "screens/editor/EditorSourcePhoto.h"

#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class PhotoEditorController;

// The editor's full-size result: its inputs, the full-size render, the pre-render that starts
// after each preview so a save is instant, the save itself and the product code it stamps.
class EditorExport : public QObject
{
public:
    static constexpr int kPrewarmSettleMs = 320;
    static constexpr int kExportBaseEdge = 3200;
    static constexpr int kExportCanvasLong = 2400;

    explicit EditorExport(PhotoEditorController &editor);

    bool saving() const { return m_saving; }
    bool stampCode() const { return m_stampCode; }
    void setStampCode(bool on);
    QString customCode() const { return m_customCode; }
    void setCustomCode(const QString &text);
    // The code a save would stamp: the typed one, else the photo's, else the next one.
    QString skuDisplayText() const;
    // The watermark and code corner stamps over the card, as the save draws them.
    QImage cornerStamps() const;
    QString prewarmedKey() const { return m_prewarmedExportKey; }

    // Takes the photo's assigned code, or the camera's stamp setting (appear).
    void adoptStored();
    void forgetPhoto();
    void cancelPrewarm() { cancelAndRenew(m_prewarmToken); }
    // A preview handed back: pre-renders its export unless that one is ready already.
    void prewarmAfterRender(const QString &exportKey, const QString &imageID,
                            const std::optional<CutoutMaskSession> &usedSession,
                            const imagekit::Image &protectionMask);
    void save();

private:
    struct Inputs;

    Inputs inputs() const;
    void schedulePrewarm(const Inputs &inputs);
    static imagekit::Image fullSizeRender(EditorImagingEngine &engine, const Inputs &in,
                                          const EditorCancelToken &token);

    PhotoEditorController &m_editor;
    EditorCancelToken m_prewarmToken;
    QString m_prewarmedExportKey;
    imagekit::Image m_prewarmedExportImage;
    bool m_saving = false;
    bool m_stampCode = false;
    QString m_customCode;
};
