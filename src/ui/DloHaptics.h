#pragma once

#include "platform/Haptics.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// One shared feedback generator. The desktop has no actuator to warm up, so there is nothing to
// prepare between uses; firing goes to the installed Haptics.
class DloFeedbackGenerator
{
public:
    explicit constexpr DloFeedbackGenerator(HapticFeedback feedback) : m_feedback(feedback) {}
    void fire() const { Haptics::current().play(m_feedback); }
    HapticFeedback feedback() const { return m_feedback; }

private:
    HapticFeedback m_feedback;
};

namespace DloHaptics {
const DloFeedbackGenerator &lightGen();     // light impact
const DloFeedbackGenerator &mediumGen();    // medium impact
const DloFeedbackGenerator &notifyGen();    // notification; the application only fires success
const DloFeedbackGenerator &selectionGen(); // selection changed
} // namespace DloHaptics

class DloHapticsQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DloHaptics)
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE void light() const { DloHaptics::lightGen().fire(); }
    Q_INVOKABLE void medium() const { DloHaptics::mediumGen().fire(); }
    Q_INVOKABLE void success() const { DloHaptics::notifyGen().fire(); }
    Q_INVOKABLE void selection() const { DloHaptics::selectionGen().fire(); }
};
