/*
 * Turns an optional message into toast state. `setMessage` updates the padding first, then the
 * text, and `shown` last, so a handler of `shownChanged` finds the other two ready.
 */
#include "ui/DloToastModel.h"

#include "ui/DloSafeArea.h"

#include <algorithm>

DloToastModel::DloToastModel(QObject *parent) : QObject(parent) {}

qreal DloToastModel::topPaddingFor(const QMarginsF &windowInsets)
{
    // An inset of 0 gives 12; an inset of 50 gives 56.
    return std::max(kMinimumTopPadding, windowInsets.top() + kGapBelowInset);
}

void DloToastModel::setMessage(const QVariant &message)
{
    const bool present = message.isValid() && !message.isNull();
    const QString text = present ? message.toString() : QString();
    // Repeating the visible text, or clearing a hidden toast, emits nothing.
    if (present == m_shown && (!present || text == m_text))
        return;
    m_message = present ? QVariant(text) : QVariant();
    emit messageChanged();

    if (present && !m_shown) {
        // The capsule's place is settled each time it comes in.
        const qreal padding = topPaddingFor(DloSafeArea::hardwareWindowInsets());
        if (!qFuzzyCompare(padding, m_topPadding)) {
            m_topPadding = padding;
            emit topPaddingChanged();
        }
    }
    // Clearing skips this, leaving the old words in place for the exit.
    if (present && text != m_text) {
        m_text = text;
        emit textChanged();
    }
    if (present != m_shown) {
        m_shown = present;
        emit shownChanged();
    }
}
