#pragma once

#include <QObject>

// Each test class of this executable; main.cpp runs them one after another.
QObject *createPhotoLibraryTest();
QObject *createPhotoExporterTest();
QObject *createOverlayStamperTest();
