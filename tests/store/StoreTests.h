#pragma once

#include <QString>

class QObject;

// One data folder for the whole run: the photo index is opened once per process.
QString storeTestRoot();

QObject *makeStoreRulesTest();
QObject *makeStorePersistenceTest();
QObject *makeStoreActionsTest();
QObject *makeStoreCatalogueTest();
