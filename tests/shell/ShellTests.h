#pragma once

#include <QString>

class QObject;

// One data folder for the whole run: the photo index is opened once per process.
QString shellTestRoot();

QObject *makeShellControlsTest();
QObject *makeShellAppTest();
QObject *makeShellServicesTest();
QObject *makeShellUiTest();
QObject *makeShellSheetsTest();
