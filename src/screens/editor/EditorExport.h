#pragma once

#include "models/BackdropCompositeConfig.h"
#include "models/DloRecipe.h"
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
    // Drops the running or waiting pre-render; a session job goes on and keeps its session.
    void cancelPrewarm()
    {
        cancelAndRenew(m_prewarmToken);
        m_prewarmAwaitsSession.reset();
    }
    // A preview handed back: pre-renders its export unless that one is ready already.
    void prewarmAfterRender(const QString &exportKey, const QString &imageID,
                            const std::optional<CutoutMaskSession> &usedSession,
                            const imagekit::Image &protectionMask);
    void save();

private:
    struct Inputs
    {
        QString exportKey;
        QString imageID;
        EditorSourcePhoto rawBase;
        bool useBackdrop = false;
        DloRecipe recipe;
        QList<QPointF> spots;
        BackdropCompositeConfig bgConfig;
        imagekit::Image customBg;
        DloAspectRatio aspect = DloAspectRatio::oneToOne;
        std::optional<CutoutMaskSession> shown; // the preview's session: what the user saw and picked
        imagekit::Image protectionMask;
        // The export-size mask session made for this photo and selection, when it is known.
        bool sessionMade = false;
        std::optional<CutoutMaskSession> session;
    };

    Inputs inputs() const;
    void schedulePrewarm(Inputs inputs);
    static imagekit::Image fullSizeRender(EditorImagingEngine &engine, const Inputs &in,
                                          const EditorCancelToken &token);
    // The layers bound to the live code show `taken` where they showed `shown`.
    void showTakenCode(const QString &shown, const QString &taken);
    // The photo and selection an export-size mask session is made for.
    static QString sessionKey(const Inputs &in);
    // Fills in the known session; false when a backdrop export has none yet.
    bool takeKnownSession(Inputs &in) const;
    void startSessionJob(const Inputs &in);
    void sessionHandedBack(const QString &key, const std::optional<CutoutMaskSession> &session);

    PhotoEditorController &m_editor;
    EditorCancelToken m_prewarmToken;
    QString m_prewarmedExportKey;
    imagekit::Image m_prewarmedExportImage;
    // One export-size mask session, kept for its photo and selection so edits that change
    // neither reuse it.
    QString m_sessionKey;
    bool m_sessionJobRunning = false;
    std::optional<CutoutMaskSession> m_session;
    std::optional<Inputs> m_prewarmAwaitsSession;
    bool m_saving = false;
    bool m_stampCode = false;
    QString m_customCode;
};
