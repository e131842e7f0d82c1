#include <QGuiApplication>

int runGradingPlanTests(int argc, char **argv);
int runGradingRendererTests(int argc, char **argv);
int runGradingEngineTests(int argc, char **argv);
int runBandSchedulerTests(int argc, char **argv);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int failures = 0;
    failures += runGradingPlanTests(argc, argv);
    failures += runGradingRendererTests(argc, argv);
    failures += runGradingEngineTests(argc, argv);
    failures += runBandSchedulerTests(argc, argv);
    return failures;
}
