#pragma once

#include "platform/SubjectSegmenter.h"

#include <QString>

#include <memory>

// The subject found by IS-Net, a learned salient-object model (converted for OpenCV's DNN module
// by tools/cutout-model), run at a smaller input for quick looks. Instances are the connected
// parts of the model's mask; their soft masks come from the model's own confidence. Where the
// model is unsure over a wide area it looks again at the photo fitted inside a margin. The
// OpenCV finder takes over where the model is missing, cannot be loaded or finds nothing.
//
// Threads: any thread may call; each loaded network runs one image at a time (a lock per
// network), loaded on first use and kept until releaseFullLookMemory drops the full one.
class DnnSubjectSegmenter final : public SubjectSegmenter
{
public:
    struct Options
    {
        int quickSide = 640;    // model input side for quick looks
        int fullSide = 1024;    // model input side otherwise
        bool letterbox = false; // fit into a square with a margin instead of stretching to it
        bool combine = true;    // the second look, and the OpenCV finder when the model finds nothing
    };

    // Model files "isnet-<side>.onnx" are looked for in modelDir.
    explicit DnnSubjectSegmenter(const QString &modelDir, Options options);
    explicit DnnSubjectSegmenter(const QString &modelDir);
    ~DnnSubjectSegmenter() override;

    // $RUDIRU_MODEL_DIR, else rudiru/models in the user's cache folder (~/.cache).
    static QString defaultModelDir();
    // Whether the model files of both input sides are in modelDir.
    static bool modelFilesPresent(const QString &modelDir, const Options &options);
    static bool modelFilesPresent(const QString &modelDir);

    std::optional<SubjectInstanceMap> findInstances(const imagekit::Image &photo, bool quick = false) const override;
    QImage maskForInstances(const SubjectInstanceMap &map, const QSet<int> &instances,
                            const imagekit::Image &photo) const override;
    // The full network's weights and layer buffers (some 600 MB at its input side) go; it is
    // read again from its file on the next full look.
    void releaseFullLookMemory() const override;

    // The model's foreground confidence for the photo (Format_Grayscale8, at the model's
    // resolution in the photo's aspect); null when the model cannot run.
    QImage confidence(const imagekit::Image &photo, bool quick) const;

private:
    QImage confidence(const imagekit::Image &photo, bool quick, bool letterbox) const;

    struct Network;
    Network *network(bool quick) const;

    QString m_dir;
    Options m_options;
    std::unique_ptr<Network> m_quick;
    std::unique_ptr<Network> m_full;
    OpenCvSubjectSegmenter m_openCv;
};
