/*
 * Turns detent fractions into heights, picks the detent a released sheet settles on, and places
 * the sheet beside the deck. The functions keep no state.
 */
#include "ui/DloSheetGeometry.h"

#include <algorithm>
#include <cmath>

qreal DloSheetGeometry::detentHeight(qreal fraction, qreal windowHeight)
{
    const qreal large = std::max<qreal>(0, windowHeight - kLargeTopGap);
    // A fraction of 0.5 in a window 800 high gives 400; 1 gives 788, which also caps the smaller
    // fractions.
    return fraction >= 1 ? large : std::min(large, windowHeight * fraction);
}

int DloSheetGeometry::settle(qreal height, qreal downwardVelocity, const QList<qreal> &detentHeights)
{
    if (detentHeights.isEmpty())
        return -1;
    // With detents 400 and 788, releasing at 420 with velocity 1000 projects to 270 and settles on
    // 400; velocity 1600 projects to 180, below 200, and dismisses. A tie keeps the earlier index.
    const qreal projected = height - downwardVelocity * kFlingProjection;
    const qreal lowest = *std::min_element(detentHeights.begin(), detentHeights.end());
    if (projected < lowest / 2)
        return -1;
    int best = 0;
    for (int i = 1; i < detentHeights.size(); ++i)
        if (std::abs(detentHeights[i] - projected) < std::abs(detentHeights[best] - projected))
            best = i;
    return best;
}

qreal DloSheetGeometry::sheetLeft(qreal windowWidth, qreal deckWidth, bool rightToLeft)
{
    // Width 1000 and deck 200 leave 800, so the 640 sheet starts at 80, or at 280 right-to-left.
    const qreal deck = std::clamp<qreal>(deckWidth, 0, windowWidth);
    const qreal side = windowWidth - deck;
    // The deck is on the trailing edge: the right, or the left in a right-to-left layout.
    return (rightToLeft ? deck : 0) + (side - sheetWidth(side)) / 2;
}
