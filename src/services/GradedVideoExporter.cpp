#include "services/GradedVideoExporter.h"

#include "platform/AppPaths.h"
#include "platform/MovieTranscoder.h"
#include "platform/PhotoLibrary.h"
#include "services/AutoCrispGradingEngine.h"

#include <QDir>
#include <QFile>
#include <QUuid>

GradedVideoExporter::Outcome GradedVideoExporter::exportGradedVideo(const QString &movieFile, const DloRecipe &recipe,
                                                                    PhotoLibrary &library, const Grader &grader)
{
    const QString temporary = QDir(AppPaths::current().temporaryDirectory())
                                  .filePath(QLatin1String(kTemporaryPrefix)
                                            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                                            + QStringLiteral(".mov"));
    QFile::remove(temporary);
    const Grader grade = grader ? grader : [](const imagekit::Image &frame, const DloRecipe &r, float seed) {
        return AutoCrispGradingEngine::shared().gradeImage(frame, r, DloRenderQuality::video, {}, std::nullopt, seed,
                                                           kP95Luminance);
    };
    MovieTranscoder::Settings settings;
    settings.filterLanes = kGradingLanes;
    const MovieTranscoder::Result encoded = MovieTranscoder::transcode(
        movieFile, temporary,
        [&](const imagekit::Image &frame, double seconds) { return grade(frame, recipe, frameSeed(seconds)); },
        settings);
    Outcome outcome;
    if (!encoded.ok) {
        QFile::remove(temporary);
        return outcome;
    }
    if (!PhotoLibrary::allowsReading(library.requestAuthorization(PhotoAccessLevel::AddOnly))) {
        QFile::remove(temporary);
        outcome.permissionDenied = true;
        return outcome;
    }
    outcome.saved = library.addVideo(temporary).succeeded();
    QFile::remove(temporary);
    return outcome;
}
