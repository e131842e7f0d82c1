#pragma once

#include <QObject>

class EnumsTest : public QObject
{
    Q_OBJECT
private slots:
    void systemDefaultLanguage_data();
    void systemDefaultLanguage();
    void systemDefaultLanguageReadsTheDevice();
    void casesInListedOrder_data();
    void casesInListedOrder();
    void rawValuesRoundTrip();
    void rawValueMatchIsExact();
    void perCaseTables();
    void enumerationsInJson_data();
    void enumerationsInJson();
    void activeSheetIdentityAndEquality();
    void enumsReachQml();
};
