#pragma once

#include <QString>

class QObject;

// One data folder for the whole run: the photo index is opened once per process.
QString settingsTestRoot();

QObject *makeSettingsViewModelTest();
QObject *makeSettingsUiTest();
