#pragma once

#include "models/DloEnums.h"

#include <QPainter>
#include <QSizeF>

// Draws one framing guide as thin green line art. The viewfinder's overlay and the guide cards
// both draw through here, and the tests probe its pixels directly.
namespace FramingGuidePainter {

inline constexpr double kFaintFactor = 0.45;

// The lines alone over `size` (origin top-left). Only the flat-lay guide reads `levelAligned`.
void paintLines(QPainter &painter, QSizeF size, FramingGuideType guide, bool levelAligned, double lineOpacity);
// The lines over their soft shadow, as the overlay shows them.
void paint(QPainter &painter, QSizeF size, FramingGuideType guide, bool levelAligned, double lineOpacity);

} // namespace FramingGuidePainter
