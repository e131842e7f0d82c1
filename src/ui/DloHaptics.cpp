/*
 * Hands out shared generators, each a function-local static built on first use with a fixed kind
 * of feedback. They store only that kind; the backend is looked up each time one fires.
 */
#include "ui/DloHaptics.h"

namespace DloHaptics {

const DloFeedbackGenerator &lightGen()
{
    static const DloFeedbackGenerator generator(HapticFeedback::LightImpact);
    return generator;
}

const DloFeedbackGenerator &mediumGen()
{
    static const DloFeedbackGenerator generator(HapticFeedback::MediumImpact);
    return generator;
}

const DloFeedbackGenerator &notifyGen()
{
    static const DloFeedbackGenerator generator(HapticFeedback::Success);
    return generator;
}

const DloFeedbackGenerator &selectionGen()
{
    static const DloFeedbackGenerator generator(HapticFeedback::Selection);
    return generator;
}

} // namespace DloHaptics
