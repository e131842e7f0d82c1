#pragma once

#include "platform/SubjectSegmenter.h"

#include <QString>

#include <memory>

// The subject found by IS-Net, a learned salient-object model (converted for OpenCV's DNN module
// by tools/cutout-model), run at a smaller input for glances and quick looks. Instances are the
// connected parts of the model's mask; their soft masks come from the model's own confidence.
// Where the model is unsure over a wide area it looks again at the photo fitted inside a margin.
// Except for a glance it also looks closer at what it found, a full look also asks the quick network,
// and a look whose subject touches the frame also sees the photo fitted inside a margin; the
// looks are then decided object by object (SubjectMaskParts::fusedLooks) and drawn on a grid twice
// as fine, where the closer look keeps its detail; a part that hangs off a larger one (a mug's
// handle) takes its label. The OpenCV finder takes over where the model is missing, cannot be
// loaded or finds nothing.
//
// Threads: any thread may call; looks run one at a time (one lock). One network is in memory at
// a time: a look at the other input side replaces it, and releaseLookMemory drops it.
class DnnSubjectSegmenter final : public SubjectSegmenter
{
public:
    struct Options
    {
        int quickSide = 640;    // model input side for glances and quick looks
        int fullSide = 768;     // model input side otherwise
        bool letterbox = false; // fit into a square with a margin instead of stretching to it
        bool combine = true;    // the second looks, and the OpenCV finder when the model finds nothing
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

    std::optional<SubjectInstanceMap> findInstances(const imagekit::Image &photo, Look look = Look::full) const override;
    QImage maskForInstances(const SubjectInstanceMap &map, const QSet<int> &instances,
                            const imagekit::Image &photo) const override;
    // The network's weights and layer buffers (some 400 MB) go; it is read again from its file
    // on the next look.
    void releaseLookMemory() const override;

    // One look of the model: its foreground confidence for the photo (Format_Grayscale8, at the
    // quick or full input side along the photo's longer edge, in the photo's aspect), the photo
    // stretched to the model's square or fitted inside a margin of its mean colour. Null when the
    // model cannot run.
    QImage look(const imagekit::Image &photo, bool quick, bool letterbox) const;

private:

    struct Network;
    // With the network's lock held: whether the net of `side` is the one in memory, loading it
    // in place of another when needed.
    bool hold(int side) const;

    QString m_dir;
    Options m_options;
    std::unique_ptr<Network> m_network;
    OpenCvSubjectSegmenter m_openCv;
};
