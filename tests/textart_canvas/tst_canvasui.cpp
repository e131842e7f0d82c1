#include "CanvasTests.h"
#include <QObject>
QObject *makeCanvasUiTest() { return new QObject; }
