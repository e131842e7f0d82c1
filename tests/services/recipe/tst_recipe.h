/*
 * Declares two Qt Test classes whose private slots the runner calls in order of declaration; a
 * slot ending in _data fills the table for the slot named without that suffix, which then runs
 * once per row.
 */
#pragma once

#include <QObject>

class RecipeLinkTest : public QObject
{
    Q_OBJECT
private slots:
    void encodesKeysInOrder();
    void encodesValues_data();
    void encodesValues();
    void shortensNamesByCharacter_data();
    void shortensNamesByCharacter();
    void roundTripsRecipe();
    void acceptsInputForms_data();
    void acceptsInputForms();
    void rejectsBadInput_data();
    void rejectsBadInput();
    void readsAndClampsValues_data();
    void readsAndClampsValues();
    void readsBands();
    void unknownPresetFallsBack();
    void eachDecodeIsANewRecipe();
};

/* Works on drawn and photographed codes, where the class above checks just the text of the link. */
class RecipeImagesTest : public QObject
{
    Q_OBJECT
private slots:
    void qrImageGeometry_data();
    void qrImageGeometry();
    void qrRoundTrip();
    void detectsRecipeAmongOtherCodes();
    void detectsInOrientedPhoto();
    void damagedCodeGivesNothing();
    void detectsSmallTiltedCode_data();
    void detectsSmallTiltedCode();
    void twoRecipesGiveTheTopLeftOne();
    void albumScanIsBounded_data();
    void albumScanIsBounded();
    void cardTexts_data();
    void cardTexts();
    void cardLayout();
    void cardWithEmptyNameAndNoPhoto();
};
