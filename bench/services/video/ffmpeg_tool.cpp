// video_ffmpeg_tool prepare <dir> <frames>
//   writes frames.nv12 (the camera's 1280x720 frames, one second repeated), cube.cube (the
//   default look's colour cube) and prints our time for the same frames through the recorder
//   (scaled, graded, encoded at 1080x1920 with the same encoder settings, 8 grading threads).
#include "BenchVideoFrames.h"
#include "support/CubeFile.h"

#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

bool writeFrames(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::vector<QVideoFrame> &frames = benchvideo::cameraSecond();
    for (int i = 0; i < count; ++i) {
        QVideoFrame frame = frames[size_t(i) % frames.size()];
        if (!frame.map(QVideoFrame::ReadOnly))
            return false;
        const int w = frame.width(), h = frame.height();
        for (int y = 0; y < h; ++y)
            file.write(reinterpret_cast<const char *>(frame.bits(0) + y * frame.bytesPerLine(0)), w);
        for (int y = 0; y < h / 2; ++y)
            file.write(reinterpret_cast<const char *>(frame.bits(1) + y * frame.bytesPerLine(1)), w);
        frame.unmap();
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 || args[1] != QLatin1String("prepare")) {
        std::fprintf(stderr, "usage: video_ffmpeg_tool prepare <dir> <frames>\n");
        return 2;
    }
    const QDir dir(args[2]);
    QDir().mkpath(dir.path());
    const int frames = args[3].toInt();
    if (frames < 1 || !writeFrames(dir.filePath("frames.nv12"), frames) || !writeCubeFile(dir.filePath("cube.cube"), DloRecipe::defaultProductRecipe()))
        return 1;
    benchvideo::useThreads(8);
    FakeAppPaths paths(dir.path());
    FakePhotoLibrary library;
    AppPaths::setCurrent(&paths);
    PhotoLibrary::setCurrent(&library);
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        QString movie;
        const double seconds = benchvideo::recordFrames(frames, &movie);
        QFile::remove(movie);
        if (seconds < 0)
            return 1;
        best = std::min(best, seconds);
    }
    PhotoLibrary::setCurrent(nullptr);
    AppPaths::setCurrent(nullptr);
    std::printf("ours_s %.3f\n", best);
    return 0;
}
