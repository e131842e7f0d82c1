#include "data/FilterPresetCatalog.h"

#include <array>

namespace FilterPresetCatalog {

namespace {

// One table row, in the column order of the catalogue tables.
auto rowMaker(DloFilterCategory category)
{
    return [category](const char* id, const char* name, const char* sample, std::array<double, 3> gains,
                      std::array<double, 2> warmthTint, std::array<double, 2> liftSoft,
                      std::array<double, 4> satConMicroTcw, std::array<double, 5> curve,
                      std::array<double, 3> shadowRGB, std::array<double, 3> highlightRGB,
                      std::array<double, 3> splitGrainHalation, double strength) {
        DloFilterPreset p;
        p.id = QString::fromLatin1(id);
        p.name = QString::fromLatin1(name);
        p.category = category;
        p.rGain = gains[0];
        p.gGain = gains[1];
        p.bGain = gains[2];
        p.warmthBias = warmthTint[0];
        p.tintBias = warmthTint[1];
        p.shadowLift = liftSoft[0];
        p.highlightSoftness = liftSoft[1];
        p.saturation = satConMicroTcw[0];
        p.contrast = satConMicroTcw[1];
        p.microClarity = satConMicroTcw[2];
        p.trueColorWeight = satConMicroTcw[3];
        p.sampleAssetName = QString::fromLatin1(sample);
        p.toneProfile.curve = QList<double>(curve.begin(), curve.end());
        p.toneProfile.shadowRGB = QList<double>(shadowRGB.begin(), shadowRGB.end());
        p.toneProfile.highlightRGB = QList<double>(highlightRGB.begin(), highlightRGB.end());
        p.toneProfile.splitAmount = splitGrainHalation[0];
        p.toneProfile.grain = splitGrainHalation[1];
        p.toneProfile.halation = splitGrainHalation[2];
        p.toneProfile.defaultStrength = strength;
        return p;
    };
}

// clang-format off
QList<DloFilterPreset> shopCrispPresets()
{
    const auto row = rowMaker(DloFilterCategory::shopCrisp);
    return {
        row("shop_pure_flagship", "Pure Flagship", "SampleSerum", {1.01, 1.02, 1.04}, {-4, 1}, {0.14, 0.14}, {1.06, 1.08, 0.78, 0.94},
            {0.012, 0.285, 0.552, 0.795, 0.992}, {-0.005, 0, 0.008}, {0.004, 0.004, 0.008}, {0.35, 0, 0}, 90),
        row("shop_true_apparel", "True Apparel", "SampleCardigan", {1, 1.01, 1.02}, {-2, 0}, {0.12, 0.15}, {1.03, 1.06, 0.72, 0.98},
            {0.015, 0.275, 0.532, 0.778, 0.99}, {0, 0.002, 0.004}, {0.003, 0.003, 0.003}, {0.2, 0, 0}, 85),
        row("shop_crisp_daylight", "Crisp Daylight", "SampleHandbag", {0.99, 1.02, 1.07}, {-10, 1}, {0.15, 0.14}, {1.07, 1.1, 0.82, 0.9},
            {0.008, 0.27, 0.558, 0.812, 0.996}, {-0.01, 0.002, 0.014}, {-0.004, 0.004, 0.012}, {0.45, 0, 0}, 92),
        row("shop_clean_white", "Clean White", "SamplePerfume", {1, 1.02, 1.08}, {-13, 2}, {0.18, 0.16}, {1.01, 1.09, 0.76, 0.92},
            {0.02, 0.312, 0.585, 0.835, 1}, {-0.008, 0.002, 0.015}, {0.006, 0.008, 0.014}, {0.4, 0, 0}, 95),
        row("shop_soft_boutique", "Soft Boutique", "SampleHandbag", {1.05, 1.02, 0.97}, {9, 2}, {0.14, 0.2}, {1.05, 1.04, 0.62, 0.88},
            {0.036, 0.3, 0.56, 0.8, 0.982}, {0.012, 0.006, -0.008}, {0.015, 0.01, -0.006}, {0.5, 0, 0}, 82),
        row("shop_silk_ivory", "Silk Ivory", "SampleCardigan", {1.06, 1.03, 0.96}, {12, 3}, {0.15, 0.22}, {1.02, 1.05, 0.64, 0.86},
            {0.042, 0.315, 0.575, 0.81, 0.98}, {0.014, 0.008, -0.01}, {0.018, 0.012, -0.008}, {0.55, 0, 0}, 84),
        row("shop_glass_serum", "Glass Serum", "SampleSerum", {1, 1.03, 1.07}, {-9, 0}, {0.11, 0.1}, {1.08, 1.13, 0.9, 0.9},
            {0.004, 0.24, 0.535, 0.82, 0.996}, {-0.012, 0.004, 0.014}, {0.006, 0.008, 0.012}, {0.45, 0, 0}, 90),
        row("shop_marble_luxe", "Marble Luxe", "SamplePerfume", {0.99, 1.01, 1.05}, {-8, 2}, {0.1, 0.15}, {0.96, 1.11, 0.82, 0.92},
            {0.01, 0.248, 0.525, 0.798, 0.992}, {-0.008, -0.002, 0.012}, {0.002, 0.004, 0.01}, {0.45, 0, 0}, 86),
        row("shop_jewelry_spark", "Jewelry Spark", "SamplePerfume", {1.01, 1.02, 1.06}, {-6, 2}, {0.08, 0.06}, {1.08, 1.18, 0.96, 0.88},
            {0, 0.21, 0.52, 0.825, 0.996}, {-0.01, 0, 0.015}, {0.01, 0.01, 0.012}, {0.42, 0, 0}, 88),
        row("shop_sneaker_pop", "Sneaker Pop", "SampleSneaker", {1.03, 1.02, 1.04}, {-4, 0}, {0.12, 0.1}, {1.12, 1.15, 0.9, 0.86},
            {0.005, 0.232, 0.542, 0.828, 0.998}, {-0.008, 0.002, 0.012}, {0.008, 0.006, 0}, {0.45, 0, 0}, 92),
        row("shop_linen_neutral", "Linen Neutral", "SampleCardigan", {1.03, 1.01, 0.99}, {5, 0}, {0.14, 0.18}, {0.94, 1.04, 0.68, 0.95},
            {0.025, 0.285, 0.54, 0.785, 0.985}, {0.008, 0.005, -0.005}, {0.01, 0.008, -0.004}, {0.35, 0, 0}, 80),
        row("shop_catalog_pro", "Catalog Pro", "SampleHandbag", {1, 1.01, 1.03}, {-4, 0}, {0.15, 0.14}, {1.05, 1.1, 0.84, 0.98},
            {0.01, 0.28, 0.555, 0.805, 0.995}, {-0.004, 0, 0.006}, {0.004, 0.004, 0.006}, {0.25, 0, 0}, 90),
        row("shop_nordic_flat", "Nordic Flat", "SampleSneaker", {0.98, 1.01, 1.07}, {-14, 1}, {0.16, 0.18}, {0.92, 1.05, 0.7, 0.9},
            {0.028, 0.295, 0.552, 0.798, 0.99}, {-0.012, 0.002, 0.016}, {-0.006, 0.002, 0.012}, {0.55, 0, 0}, 85),
        row("shop_velvet_craft", "Velvet Craft", "SampleHandbag", {1.05, 1, 0.96}, {10, 3}, {0.07, 0.15}, {1.08, 1.14, 0.78, 0.85},
            {0.012, 0.215, 0.505, 0.785, 0.985}, {0.014, -0.004, -0.01}, {0.016, 0.008, -0.008}, {0.55, 0, 0}, 86),
        row("shop_pearl_studio", "Pearl Studio", "SampleSerum", {1.03, 1.02, 1.06}, {-3, 5}, {0.16, 0.21}, {1.02, 1.05, 0.72, 0.89},
            {0.032, 0.308, 0.578, 0.822, 0.992}, {0.008, -0.002, 0.014}, {0.014, 0.008, 0.014}, {0.5, 0, 0}, 84),
        row("shop_atelier_sharp", "Atelier Sharp", "SamplePerfume", {1.02, 1.01, 1.03}, {-2, 0}, {0.11, 0.1}, {1.06, 1.15, 0.94, 0.93},
            {0.004, 0.228, 0.53, 0.818, 0.996}, {-0.006, 0, 0.01}, {0.006, 0.006, 0.004}, {0.35, 0, 0}, 92),
    };
}

QList<DloFilterPreset> dloFoodPresets()
{
    const auto row = rowMaker(DloFilterCategory::dloFood);
    return {
        row("food_dlo_fresh", "Dlo Fresh", "SampleCroissantLatte", {1.06, 1.03, 0.95}, {14, 3}, {0.13, 0.12}, {1.24, 1.1, 0.76, 0.65},
            {0.01, 0.245, 0.555, 0.815, 1}, {-0.022, 0.012, 0.02}, {0.032, 0.018, -0.024}, {0.75, 0, 0}, 90),
        row("food_bakery_glaze", "Bakery Glaze", "SampleCroissantLatte", {1.09, 1.03, 0.9}, {22, 5}, {0.11, 0.14}, {1.26, 1.11, 0.74, 0.6},
            {0.014, 0.23, 0.54, 0.81, 0.995}, {0.024, 0.005, -0.026}, {0.04, 0.022, -0.032}, {0.82, 0, 0}, 88),
        row("food_citrus_pop", "Citrus Pop", "SampleCroissantLatte", {1.05, 1.03, 0.95}, {13, -2}, {0.13, 0.14}, {1.22, 1.11, 0.8, 0.62},
            {0.004, 0.232, 0.552, 0.824, 0.996}, {-0.02, 0.014, 0.022}, {0.03, 0.016, -0.022}, {0.76, 0, 0}, 84),
        row("food_matcha_garden", "Matcha Garden", "SampleCroissantLatte", {0.95, 1.09, 0.98}, {-4, -10}, {0.14, 0.16}, {1.22, 1.07, 0.7, 0.64},
            {0.022, 0.27, 0.55, 0.805, 0.992}, {-0.024, 0.03, 0.008}, {0.012, 0.02, -0.016}, {0.8, 0, 0}, 84),
        row("food_brunch_sun", "Brunch Sun", "SampleCroissantLatte", {1.08, 1.04, 0.92}, {20, 3}, {0.16, 0.18}, {1.2, 1.06, 0.68, 0.65},
            {0.03, 0.295, 0.578, 0.832, 0.995}, {0.016, 0.012, -0.022}, {0.038, 0.028, -0.024}, {0.78, 0, 0.03}, 86),
        row("food_bistro_gold", "Bistro Gold", "SampleCroissantLatte", {1.1, 1.03, 0.89}, {24, 4}, {0.08, 0.13}, {1.26, 1.15, 0.78, 0.56},
            {0.01, 0.2, 0.515, 0.8, 0.992}, {0.02, -0.004, -0.024}, {0.044, 0.026, -0.036}, {0.86, 0, 0.04}, 90),
        row("food_bbq_sizzle", "BBQ Sizzle", "SampleCroissantLatte", {1.07, 1.01, 0.91}, {20, 6}, {0.06, 0.14}, {1.22, 1.16, 0.84, 0.56},
            {0.008, 0.205, 0.505, 0.798, 0.992}, {0.024, -0.008, -0.014}, {0.034, 0.016, -0.026}, {0.78, 0, 0.03}, 86),
        row("food_sushi_pure", "Sushi Pure", "SampleCroissantLatte", {1.04, 1.02, 1.05}, {-6, 4}, {0.12, 0.12}, {1.25, 1.12, 0.86, 0.72},
            {0.005, 0.238, 0.545, 0.822, 0.998}, {-0.016, 0.004, 0.024}, {0.022, 0.008, 0.01}, {0.68, 0, 0}, 86),
        row("food_ramen_steam", "Ramen Steam", "SampleCroissantLatte", {1.09, 1.02, 0.91}, {20, 2}, {0.1, 0.16}, {1.28, 1.14, 0.78, 0.58},
            {0.018, 0.225, 0.53, 0.805, 0.99}, {0.026, 0.008, -0.02}, {0.036, 0.024, -0.026}, {0.82, 0, 0.05}, 92),
        row("food_gelato_pastel", "Gelato Pastel", "SampleCroissantLatte", {1.05, 1.02, 1.07}, {2, 10}, {0.18, 0.22}, {1.16, 1, 0.56, 0.66},
            {0.052, 0.335, 0.605, 0.84, 0.992}, {0.016, -0.006, 0.03}, {0.03, 0.014, 0.022}, {0.76, 0, 0}, 82),
        row("food_berry_tart", "Berry Tart", "SampleCroissantLatte", {1.09, 0.98, 1.06}, {5, 14}, {0.1, 0.13}, {1.3, 1.13, 0.76, 0.6},
            {0.012, 0.225, 0.535, 0.815, 0.995}, {0.028, -0.016, 0.026}, {0.034, 0.008, 0.018}, {0.84, 0, 0}, 88),
        row("food_espresso_rich", "Espresso Rich", "SampleCroissantLatte", {1.08, 1, 0.9}, {20, 2}, {0.04, 0.12}, {1.18, 1.22, 0.82, 0.62},
            {0.006, 0.172, 0.468, 0.768, 0.988}, {0.024, 0.002, -0.024}, {0.034, 0.02, -0.024}, {0.84, 0.008, 0}, 90),
        row("food_pho_bright", "Pho Bright", "SampleCroissantLatte", {1.05, 1.05, 0.95}, {11, -3}, {0.15, 0.14}, {1.24, 1.09, 0.8, 0.68},
            {0.018, 0.278, 0.572, 0.828, 0.998}, {-0.014, 0.018, 0.006}, {0.028, 0.022, -0.018}, {0.72, 0, 0}, 88),
        row("food_dimsum_glow", "Dimsum Glow", "SampleCroissantLatte", {1.08, 1.03, 0.93}, {18, 4}, {0.13, 0.16}, {1.22, 1.1, 0.74, 0.64},
            {0.02, 0.265, 0.558, 0.818, 0.992}, {0.018, 0.008, -0.018}, {0.036, 0.022, -0.024}, {0.76, 0, 0.04}, 86),
        row("food_salad_crisp", "Salad Crisp", "SampleCroissantLatte", {0.97, 1.09, 1.03}, {-8, -8}, {0.13, 0.11}, {1.28, 1.12, 0.88, 0.7},
            {0.006, 0.252, 0.558, 0.826, 0.998}, {-0.026, 0.028, 0.016}, {-0.006, 0.018, 0.008}, {0.78, 0, 0}, 88),
        row("food_truffle_mood", "Truffle Mood", "SampleCroissantLatte", {1.05, 1.01, 0.93}, {14, 0}, {0.03, 0.11}, {1.08, 1.24, 0.86, 0.64},
            {0.004, 0.16, 0.455, 0.762, 0.985}, {-0.014, 0.006, 0.012}, {0.03, 0.022, -0.018}, {0.8, 0.01, 0}, 92),
    };
}

QList<DloFilterPreset> cafeSkinPresets()
{
    const auto row = rowMaker(DloFilterCategory::cafeSkin);
    return {
        row("cafe_seoul_milk", "Seoul Milk", "SampleCardigan", {1.03, 1.02, 1.07}, {-7, 7}, {0.18, 0.22}, {0.95, 1, 0.5, 0.76},
            {0.06, 0.335, 0.595, 0.835, 0.99}, {0.014, 0.002, 0.028}, {0.02, 0.016, 0.012}, {0.75, 0, 0}, 85),
        row("cafe_oat_latte", "Oat Latte", "SampleCroissantLatte", {1.07, 1.03, 0.95}, {15, 3}, {0.15, 0.2}, {0.96, 1.03, 0.54, 0.74},
            {0.048, 0.31, 0.568, 0.805, 0.98}, {0.02, 0.012, -0.018}, {0.028, 0.02, -0.016}, {0.78, 0, 0}, 84),
        row("cafe_peach_dew", "Peach Dew", "SampleSerum", {1.08, 1.01, 1.02}, {10, 11}, {0.16, 0.2}, {1.08, 1.03, 0.52, 0.7},
            {0.04, 0.305, 0.582, 0.815, 0.99}, {0.026, -0.004, 0.014}, {0.032, 0.014, 0.004}, {0.82, 0, 0}, 90),
        row("cafe_tokyo_morning", "Tokyo Morning", "SamplePerfume", {0.98, 1.03, 1.09}, {-14, 2}, {0.16, 0.18}, {0.93, 1.04, 0.6, 0.78},
            {0.042, 0.308, 0.578, 0.825, 0.992}, {-0.018, 0.01, 0.032}, {-0.006, 0.008, 0.022}, {0.82, 0, 0}, 88),
        row("cafe_vanilla_soft", "Vanilla Soft", "SampleHandbag", {1.05, 1.03, 0.97}, {12, 4}, {0.17, 0.22}, {0.98, 1, 0.46, 0.76},
            {0.056, 0.328, 0.588, 0.82, 0.985}, {0.018, 0.012, -0.01}, {0.026, 0.02, -0.01}, {0.7, 0, 0}, 82),
        row("cafe_hannam_cream", "Hannam Cream", "SampleHandbag", {1.06, 1.03, 0.96}, {14, 5}, {0.17, 0.22}, {0.94, 1.03, 0.5, 0.74},
            {0.055, 0.32, 0.575, 0.808, 0.978}, {0.016, 0.008, -0.014}, {0.03, 0.022, -0.012}, {0.76, 0.006, 0}, 86),
        row("cafe_kyoto_linen", "Kyoto Linen", "SampleCardigan", {1, 1.04, 1.03}, {-2, -4}, {0.14, 0.18}, {0.9, 1.06, 0.62, 0.78},
            {0.038, 0.288, 0.548, 0.798, 0.982}, {-0.012, 0.018, 0.012}, {0.012, 0.014, 0.004}, {0.72, 0.006, 0}, 84),
        row("cafe_rose_milk", "Rose Milk", "SamplePerfume", {1.08, 0.99, 1.05}, {4, 14}, {0.17, 0.21}, {1.04, 1.01, 0.48, 0.7},
            {0.058, 0.33, 0.592, 0.828, 0.988}, {0.028, -0.01, 0.024}, {0.034, 0.006, 0.018}, {0.84, 0, 0}, 88),
        row("cafe_sunbeam_skin", "Sunbeam Skin", "SampleSerum", {1.09, 1.03, 0.94}, {18, 6}, {0.14, 0.17}, {1.1, 1.06, 0.58, 0.72},
            {0.032, 0.295, 0.574, 0.822, 0.992}, {0.022, 0.008, -0.02}, {0.036, 0.024, -0.02}, {0.8, 0, 0.04}, 86),
        row("cafe_cloud_porcelain", "Cloud Porcelain", "SampleSerum", {1, 1.03, 1.1}, {-14, 7}, {0.19, 0.23}, {0.9, 1, 0.5, 0.76},
            {0.065, 0.348, 0.612, 0.848, 0.995}, {0.006, 0.006, 0.034}, {0.012, 0.012, 0.028}, {0.82, 0, 0}, 85),
        row("cafe_butter_breeze", "Butter Breeze", "SampleCroissantLatte", {1.07, 1.05, 0.92}, {19, 2}, {0.16, 0.19}, {1.06, 1.04, 0.54, 0.72},
            {0.044, 0.315, 0.58, 0.818, 0.986}, {0.016, 0.016, -0.024}, {0.034, 0.03, -0.026}, {0.78, 0, 0}, 86),
        row("cafe_paris_terrace", "Paris Terrace", "SampleHandbag", {1.05, 1.01, 0.98}, {10, 3}, {0.1, 0.16}, {1.04, 1.1, 0.64, 0.75},
            {0.024, 0.255, 0.535, 0.798, 0.985}, {-0.012, 0.004, 0.016}, {0.028, 0.018, -0.012}, {0.75, 0.008, 0}, 88),
        row("cafe_cotton_glow", "Cotton Glow", "SampleCardigan", {1.03, 1.03, 1.05}, {-2, 5}, {0.18, 0.23}, {0.94, 0.98, 0.44, 0.78},
            {0.064, 0.34, 0.6, 0.832, 0.988}, {0.014, 0.008, 0.02}, {0.022, 0.018, 0.018}, {0.68, 0, 0.03}, 80),
        row("cafe_apricot_tea", "Apricot Tea", "SampleCroissantLatte", {1.1, 1.03, 0.92}, {20, 8}, {0.13, 0.18}, {1.14, 1.06, 0.58, 0.68},
            {0.036, 0.29, 0.562, 0.812, 0.986}, {0.028, 0.006, -0.022}, {0.038, 0.02, -0.024}, {0.84, 0, 0}, 88),
        row("cafe_mist_atelier", "Mist Atelier", "SampleSneaker", {0.99, 1.03, 1.07}, {-10, 0}, {0.16, 0.2}, {0.88, 1.04, 0.58, 0.78},
            {0.05, 0.312, 0.565, 0.805, 0.984}, {-0.016, 0.008, 0.026}, {-0.004, 0.008, 0.018}, {0.76, 0.006, 0}, 84),
        row("cafe_honey_blush", "Honey Blush", "SamplePerfume", {1.08, 1.01, 0.97}, {15, 10}, {0.15, 0.19}, {1.1, 1.04, 0.52, 0.7},
            {0.042, 0.305, 0.576, 0.818, 0.988}, {0.026, 0.002, -0.004}, {0.036, 0.018, -0.008}, {0.82, 0, 0}, 86),
    };
}

QList<DloFilterPreset> filmDigicamPresets()
{
    const auto row = rowMaker(DloFilterCategory::filmDigicam);
    return {
        row("film_portra_soft", "Portra Soft", "SampleHandbag", {1.06, 1.03, 0.94}, {16, 4}, {0.14, 0.2}, {1.06, 1.06, 0.52, 0.62},
            {0.06, 0.285, 0.542, 0.775, 0.962}, {-0.014, 0.024, 0.008}, {0.044, 0.024, -0.022}, {0.88, 0.016, 0.04}, 86),
        row("film_ccd_2006", "CCD 2006", "SampleSneaker", {0.99, 1.04, 1.11}, {-16, 4}, {0.09, 0.1}, {1.16, 1.16, 0.72, 0.58},
            {0.02, 0.2, 0.525, 0.842, 1}, {-0.036, 0.024, 0.056}, {0.024, 0.028, 0.04}, {0.92, 0.02, 0.06}, 95),
        row("film_fuji_day", "Fuji Day", "SampleCardigan", {0.96, 1.07, 1.05}, {-8, -10}, {0.12, 0.15}, {1.14, 1.1, 0.62, 0.62},
            {0.032, 0.242, 0.538, 0.808, 0.985}, {-0.03, 0.04, 0.024}, {0.018, 0.022, -0.01}, {0.88, 0.018, 0.03}, 90),
        row("film_kodak_warm", "Kodak Warm", "SampleCroissantLatte", {1.1, 1.03, 0.88}, {26, 4}, {0.11, 0.16}, {1.18, 1.12, 0.6, 0.55},
            {0.038, 0.248, 0.532, 0.798, 0.978}, {0.022, 0.012, -0.032}, {0.054, 0.034, -0.044}, {0.92, 0.02, 0.06}, 90),
        row("film_mono_chic", "Mono Chic", "SamplePerfume", {1.02, 1, 0.96}, {4, 0}, {0.08, 0.14}, {0, 1.24, 0.78, 0.4},
            {0.018, 0.195, 0.502, 0.818, 0.992}, {0.008, 0.004, -0.004}, {0.01, 0.008, 0}, {0.35, 0.024, 0}, 100),
        row("film_leica_rich", "Leica Rich", "SampleHandbag", {1.05, 1.01, 0.96}, {9, 2}, {0.04, 0.1}, {1.15, 1.24, 0.84, 0.64},
            {0.004, 0.175, 0.492, 0.808, 0.995}, {-0.018, 0.004, 0.016}, {0.028, 0.018, -0.014}, {0.76, 0.014, 0.03}, 92),
        row("film_ricoh_gr", "GR Positive", "SampleSneaker", {1.04, 1.01, 1.04}, {3, 2}, {0.02, 0.08}, {1.24, 1.28, 0.88, 0.58},
            {0, 0.155, 0.495, 0.835, 1}, {-0.024, -0.004, 0.03}, {0.028, 0.016, -0.01}, {0.84, 0.018, 0.04}, 94),
        row("film_cinestill_cool", "Night Halation", "SamplePerfume", {0.95, 1.03, 1.14}, {-22, -4}, {0.07, 0.14}, {1.2, 1.2, 0.68, 0.5},
            {0.025, 0.15, 0.445, 0.755, 0.982}, {-0.046, 0.024, 0.064}, {0.068, 0.014, -0.036}, {0.96, 0.026, 0.16}, 100),
        row("film_polaroid_98", "Instant 98", "SampleCroissantLatte", {1.05, 1.05, 0.95}, {14, -8}, {0.18, 0.22}, {0.88, 0.95, 0.42, 0.56},
            {0.08, 0.3, 0.545, 0.768, 0.945}, {-0.02, 0.034, 0.022}, {0.044, 0.036, -0.028}, {0.92, 0.028, 0.08}, 90),
        row("film_contax_sun", "Contax Sun", "SampleCardigan", {1.08, 1.03, 0.93}, {20, 6}, {0.12, 0.18}, {1.14, 1.12, 0.64, 0.6},
            {0.038, 0.268, 0.548, 0.805, 0.98}, {0.018, 0.01, -0.016}, {0.048, 0.028, -0.03}, {0.88, 0.018, 0.09}, 88),
        row("film_pro400h", "Airy 400H", "SampleSerum", {0.98, 1.05, 1.08}, {-12, -4}, {0.18, 0.22}, {0.94, 1.02, 0.54, 0.68},
            {0.062, 0.33, 0.592, 0.822, 0.978}, {-0.024, 0.028, 0.036}, {0.016, 0.024, 0.018}, {0.85, 0.016, 0.04}, 86),
        row("film_gold_200", "Gold 200", "SampleCroissantLatte", {1.07, 1.03, 0.9}, {22, 3}, {0.1, 0.18}, {1.18, 1.12, 0.62, 0.56},
            {0.03, 0.244, 0.535, 0.802, 0.982}, {0.022, 0.01, -0.03}, {0.048, 0.03, -0.038}, {0.86, 0.02, 0.07}, 90),
        row("film_velvia_vivid", "Vivid Slide", "SampleSneaker", {1.04, 1.03, 1.04}, {5, 4}, {0.04, 0.12}, {1.28, 1.2, 0.82, 0.54},
            {0.002, 0.19, 0.515, 0.832, 0.996}, {0.014, -0.01, 0.028}, {0.03, 0.016, -0.014}, {0.78, 0.014, 0.04}, 88),
        row("film_silver_noir", "Silver Noir", "SamplePerfume", {0.98, 1, 1.04}, {-6, 0}, {0.02, 0.1}, {0, 1.32, 0.86, 0.35},
            {0, 0.155, 0.46, 0.825, 1}, {-0.004, 0, 0.01}, {0.004, 0.004, 0.008}, {0.3, 0.028, 0}, 100),
        row("film_pocket_flash", "Pocket Flash", "SampleHandbag", {1.04, 1.03, 1.08}, {-8, 4}, {0.06, 0.06}, {1.18, 1.24, 0.82, 0.62},
            {0.008, 0.185, 0.52, 0.86, 1}, {-0.028, 0.012, 0.042}, {0.036, 0.034, 0.04}, {0.88, 0.022, 0.1}, 95),
        row("film_warm_sepia", "Editorial Warm", "SampleCardigan", {1.09, 1.01, 0.88}, {24, 6}, {0.12, 0.18}, {0.78, 1.12, 0.64, 0.56},
            {0.045, 0.245, 0.515, 0.775, 0.962}, {0.036, 0.014, -0.028}, {0.056, 0.034, -0.044}, {0.94, 0.024, 0.06}, 88),
    };
}
// clang-format on

StudioBackdropPreset backdropRow(const char* id, const char* nameKey, const char* primaryHex,
                                 const char* secondaryHex, const char* styleKind, double warmthKelvinOffset)
{
    StudioBackdropPreset b;
    b.id = QString::fromLatin1(id);
    b.nameKey = QString::fromLatin1(nameKey);
    b.primaryHex = QString::fromLatin1(primaryHex);
    b.secondaryHex = QString::fromLatin1(secondaryHex);
    b.styleKind = QString::fromLatin1(styleKind);
    b.warmthKelvinOffset = warmthKelvinOffset;
    return b;
}

} // namespace

const QList<DloFilterPreset>& allPresets()
{
    // Function-local statics: initialised once, safely across threads.
    static const QList<DloFilterPreset> presets = [] {
        QList<DloFilterPreset> all = shopCrispPresets();
        all += dloFoodPresets();
        all += cafeSkinPresets();
        all += filmDigicamPresets();
        return all;
    }();
    return presets;
}

QList<DloFilterPreset> presets(DloFilterCategory category)
{
    QList<DloFilterPreset> result;
    for (const DloFilterPreset& p : allPresets())
        if (p.category == category)
            result.append(p);
    return result;
}

const DloFilterPreset& preset(const QString& id)
{
    const QList<DloFilterPreset>& all = allPresets();
    for (const DloFilterPreset& p : all)
        if (p.id == id)
            return p;
    return all.first();
}

const QList<StudioBackdropPreset>& studioBackdrops()
{
    static const QList<StudioBackdropPreset> backdrops = {
        backdropRow("studio_pure_white", "bg.white", "#FFFFFF", "#FFFFFF", "solid", 0),
        backdropRow("studio_oat_cream", "bg.cream", "#F7F1E7", "#E8DDD0", "solid", 220),
        backdropRow("studio_marble_podium", "bg.marble", "#F2F4F7", "#DCE2EA", "marble_podium", -90),
        backdropRow("studio_travertine", "bg.travertine", "#EFE6D8", "#D7C8B3", "travertine", 280),
        backdropRow("studio_light_oak", "bg.oak", "#EBD9C3", "#D2B38F", "oak_wood", 340),
        backdropRow("studio_sunlit_window", "bg.window", "#F5F1E9", "#DDD4C5", "sunlit_window", 290),
        backdropRow("studio_minimal_grey", "bg.grey", "#E9ECEF", "#CFD4DC", "solid", -140),
        backdropRow("studio_blush_silk", "bg.blush", "#F8E7E5", "#E7C5C2", "silk", 170),
        backdropRow("studio_sage_studio", "bg.sage", "#E3ECE4", "#C5D6C8", "solid", -40),
        backdropRow("studio_soft_bokeh", "bg.bokeh", "#F2ECE3", "#D8CBB8", "bokeh", 240),
        backdropRow("studio_espresso_wood", "bg.espresso", "#61493B", "#392920", "oak_wood", 360),
        backdropRow("studio_terrazzo", "bg.terrazzo", "#F2F0EB", "#DCD8CF", "terrazzo", 90),
    };
    return backdrops;
}

const StudioBackdropPreset& backdrop(const QString& id)
{
    const QList<StudioBackdropPreset>& all = studioBackdrops();
    for (const StudioBackdropPreset& b : all)
        if (b.id == id)
            return b;
    return all[2];
}

} // namespace FilterPresetCatalog
