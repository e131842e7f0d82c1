#pragma once

#include "screens/editor/EditorImagingEngine.h"
#include "screens/editor/EditorRenderKeys.h"
#include "screens/editor/EditorSourcePhoto.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class PhotoEditorController;

// The editor's preview: the render key of the current inputs, the one mask-session job per photo,
// the render jobs (a newer one cancels the older) and the caches they fill, each tagged by image
// id or key. A render copies its inputs and hands its result back on the UI thread.
class EditorRenderPipeline : public QObject
{
public:
    static constexpr int kRenderSettleMs = 16;
    static constexpr int kPreviewBaseEdge = 1080;
    static constexpr int kPreviewCanvasLong = 780;

    explicit EditorRenderPipeline(PhotoEditorController &editor);

    EditorKeyInputs keyInputs() const;
    // Starts a render now if the key changed since the last one.
    void refreshRenderKey();

    const std::optional<CutoutMaskSession> &session() const { return m_session; }
    void setSession(std::optional<CutoutMaskSession> session) { m_session = std::move(session); }
    bool extractingMask() const { return m_extractingMask; }
    const imagekit::Image &renderedImage() const { return m_renderedImage; }
    const imagekit::Image &beforePreview() const { return m_beforePreviewImage; }
    const imagekit::Image &harmonizedCutout() const { return m_cachedHarmonizedCutout; }
    // The placement-free layers of the composite the preview drew (the live cut-out draws them).
    const std::optional<StudioSubject> &studio() const { return m_cachedStudio; }
    // A render was started (or waits for the mask) and has not handed back.
    bool renderPending() const { return m_renderPending; }
    // The subject-protection mask made for `imageID`, if any.
    imagekit::Image protectionMaskFor(const QString &imageID) const;

    // Drops everything made for the previous photo; keeps the preview base when it is `imageID`'s.
    void forgetPhoto(const QString &imageID);
    // A picked photo under its new id: its preview base is known already.
    void adoptPickedPhoto(const QString &imageID, const imagekit::Image &previewBase);

private:
    struct RenderSnapshot;
    struct RenderResult;

    void scheduleRender();
    void startMaskJob(const QString &imageID, const EditorSourcePhoto &source);
    void maskJobHandedBack(const QString &imageID, const std::optional<CutoutMaskSession> &session);
    void handBack(const EditorCancelToken &token, const RenderResult &result);
    static RenderResult runRender(EditorImagingEngine &engine, EditorTaskRunner &runner, const RenderSnapshot &snap,
                                  const EditorCancelToken &token, QPointer<EditorRenderPipeline> pipeline);

    PhotoEditorController &m_editor;
    imagekit::Image m_renderedImage;
    imagekit::Image m_beforePreviewImage;
    imagekit::Image m_cachedPreviewBase;
    QString m_cachedPreviewBaseID;
    imagekit::Image m_cachedProtectionMask;
    QString m_cachedProtectionMaskID;
    std::optional<CutoutMaskSession> m_session;
    bool m_extractingMask = false;
    imagekit::Image m_cachedTrimmedCutout;
    imagekit::Image m_cachedHarmonizedCutout;
    QString m_cachedCutoutFingerprint;
    // The composite's placement-free layers, valid with the two cut-outs.
    std::optional<StudioSubject> m_cachedStudio;
    imagekit::Image m_cachedBackdropPreview;
    QString m_cachedBackdropFingerprint;
    EditorCancelToken m_renderToken;
    QString m_lastRenderKey;
    // One mask-session job per photo; a composite render waits for its hand-back instead of
    // segmenting again.
    QString m_maskJobImageID;
    bool m_maskJobDone = false;
    std::optional<CutoutMaskSession> m_maskJobResult;
    bool m_renderAwaitsMask = false;
    bool m_renderPending = false;
};
