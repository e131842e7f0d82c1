#include <QGuiApplication>

int runBackdropPainterTests(int argc, char **argv);
int runMaskSessionTests(int argc, char **argv);
int runExtractionTests(int argc, char **argv);
int runCompositingTests(int argc, char **argv);
int runThumbnailCacheTests(int argc, char **argv);
int runLearnedFinderTests(int argc, char **argv);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int failures = 0;
    failures += runBackdropPainterTests(argc, argv);
    failures += runMaskSessionTests(argc, argv);
    failures += runExtractionTests(argc, argv);
    failures += runCompositingTests(argc, argv);
    failures += runThumbnailCacheTests(argc, argv);
    failures += runLearnedFinderTests(argc, argv);
    return failures;
}
