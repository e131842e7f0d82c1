#pragma once

#include <QObject>

class LocaleFormatterTest : public QObject
{
    Q_OBJECT
private slots:
    void defaultTemplates_data();
    void defaultTemplates();
    void untouchedTemplatesAreRecognised();
    void priceTiers_data();
    void priceTiers();
    void priceTextsUsePlainSpaces();
    void effectiveCurrency_data();
    void effectiveCurrency();
    void sampleTexts_data();
    void sampleTexts();
};
