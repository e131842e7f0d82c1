#pragma once

#include <QObject>

class RecipeTest : public QObject
{
    Q_OBJECT
private slots:
    void builtInRecipes();
    void recipeRoundTripsThroughText();
    void strictRecipeDecoding_data();
    void strictRecipeDecoding();
    void hslArrayRules();
    void equalityAndHashing();
    void presetRoundTrip();
    void strictPresetDecoding_data();
    void strictPresetDecoding();
    void referenceDates();
};
