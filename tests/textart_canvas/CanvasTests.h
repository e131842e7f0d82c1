#pragma once

#include <QString>

class QObject;

// One data folder for the whole run (the template store and the state store write there).
QString canvasTestRoot();

QObject *makeCanvasControllerTest();
QObject *makeTemplateSheetsTest();
QObject *makeCanvasUiTest();
