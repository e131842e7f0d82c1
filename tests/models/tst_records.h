#pragma once

#include <QObject>

class RecordsTest : public QObject
{
    Q_OBJECT
private slots:
    void tolerantDefaultsFromEmptyObject();
    void productCodeTemplateFollowsTheDevice();
    void nextSequenceFloor_data();
    void nextSequenceFloor();
    void tolerantDecodingFailures_data();
    void tolerantDecodingFailures();
    void nullTakesTheDefault();
    void roundTrips();
    void logoBytes();
    void strictRecords_data();
    void strictRecords();
    void catalogItemEqualityAndHashing();
};
