#pragma once

#include "services/DloRenderQuality.h"

#include <optional>

// The numbers a grade needs, taken once from the recipe and its preset so the
// decisions below never look at either type again.
struct GradingInputs {
    double strength = 0;        // percent 0-100
    bool autoCrispEnabled = false;
    bool trueColorLock = false;
    double backdropBright = 0;  // percent
    double crispClarity = 0;
    double smoothPolish = 0;
    double deYellow = 0;
    double shadowErase = 0;
    double exposure = 0;        // EV
    double warmth = 0;

    bool lockablePreset = false;    // only shop presets honour the true-colour lock
    double presetSkinProtection = 0;
    double warmthBias = 0;
    double tintBias = 0;
    double microClarity = 0;
    double trueColorWeight = 0;
    double grain = 0;
    double halation = 0;
};

// Every decision of one grade: which steps run and with which constants.
// Built once per call; the pixel loops only read it.
struct GradingPlan {
    struct WhiteBalance {
        // The neutral the source is moved to: daylight, no tint.
        static constexpr double kTargetTemperature = 6500.0;
        static constexpr double kTargetTint = 0.0;
        double temperature; // kelvin of the source neutral
        double tint;        // already clamped to -20 ... 20
    };
    struct Shadow {
        double amount;
        double blurRadius; // at the reduced reference size
    };
    struct NoiseReduction {
        double noiseLevel;
        double sharpness;
    };
    struct Clarity {
        float strength;
        float skinProtection;
        double blurRadius;
    };
    struct Halation {
        // A look channel above kThreshold glows by kRampGain x v - kRampOffset (clamped to 0 ... 1);
        // the blurred glow is tinted red-orange, each channel scaled by glowGain.
        static constexpr float kThreshold = 0.82f;
        static constexpr float kRampGain = 5.5f;
        static constexpr float kRampOffset = 4.52f;
        static constexpr float kTint[3] = {1.12f, 0.38f, 0.12f};
        double amount;
        double blurRadius;
        float glowGain; // 0.85 x amount, at most 0.18
    };
    struct Grain {
        float amount; // clamped to 0 ... 0.05
        int dx;
        int dy;
    };
    enum class Mix { base, look, dissolve };

    bool passThrough = false; // too small to grade: the source comes back as is
    double strength = 0;
    bool effectiveTrueColorLock = false;
    double trueColorDamping = 1;
    std::optional<WhiteBalance> whiteBalance;
    std::optional<double> exposureEV; // clamped to -1.5 ... 1.5
    std::optional<Shadow> shadow;
    std::optional<NoiseReduction> noiseReduction;
    std::optional<Clarity> clarity;
    float shoulderKnee = 0.84f;
    bool look = false; // cube (and halation/grain) only when the strength shows it
    bool lookOnBytes = false; // preview and video: the cube reads the base's bytes, not its floats
    std::optional<Halation> halation;
    std::optional<Grain> grain;
    Mix mix = Mix::base;
    std::optional<double> splitRatio; // clamped to 0.02 ... 0.98

    static GradingPlan make(const GradingInputs &in, DloRenderQuality quality, int width, int height,
                            std::optional<double> splitBeforeAfterRatio, float frameSeed,
                            double p95Luminance);

    // Offset of the grain noise for a frame seed; consecutive frames move the grain.
    static void grainOffset(float frameSeed, int &dx, int &dy);
};
