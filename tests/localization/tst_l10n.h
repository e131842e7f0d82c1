#pragma once

#include <QObject>

class L10nTest : public QObject
{
    Q_OBJECT
private slots:
    void concurrentFirstLookupsAgree();
    void keySetIsCoverageClass_data();
    void keySetIsCoverageClass();
    void placeholdersMatchEnglish_data();
    void placeholdersMatchEnglish();
    void lookupFallsBack_data();
    void lookupFallsBack();
    void everyLanguageKeepsFixedTexts_data();
    void everyLanguageKeepsFixedTexts();
    void formatFillsInOrder_data();
    void formatFillsInOrder();
    void neverFormattedTextsStayAsWritten();
    void countsOfOneReadInTheSingular_data();
    void countsOfOneReadInTheSingular();
};
