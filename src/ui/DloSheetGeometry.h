#pragma once

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <algorithm>

// Where a bottom sheet comes to rest when the finger lets go.
class DloSheetGeometry : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DloSheetGeometry)
    QML_SINGLETON
    Q_PROPERTY(qreal largeTopGap READ largeTopGap CONSTANT)

public:
    // Room left above a sheet at its large detent, so the screen behind still shows.
    static constexpr qreal kLargeTopGap = 12;
    // How far ahead a fling carries the sheet, in seconds of its release speed.
    static constexpr qreal kFlingProjection = 0.15;
    // A sheet on a wide window keeps about a phone's reading width, centred.
    static constexpr qreal kReadableWidth = 640;

    using QObject::QObject;
    static qreal largeTopGap() { return kLargeTopGap; }

    // Height of a detent given as a fraction of the window (1 = large).
    Q_INVOKABLE static qreal detentHeight(qreal fraction, qreal windowHeight);
    Q_INVOKABLE static qreal sheetWidth(qreal windowWidth) { return windowWidth < kReadableWidth ? windowWidth : kReadableWidth; }
    // A sheet beside the camera's side deck (`deckWidth` wide on the trailing edge, 0 for none)
    // stays on the viewfinder's side, centred there: the deck and the sheet are used together.
    Q_INVOKABLE static qreal sheetWidthBeside(qreal windowWidth, qreal deckWidth)
    {
        return sheetWidth(std::max<qreal>(0, windowWidth - deckWidth));
    }
    Q_INVOKABLE static qreal sheetLeft(qreal windowWidth, qreal deckWidth, bool rightToLeft);
    // Index of the detent nearest to where the release would carry the sheet, or -1 when that
    // lies below half the lowest detent (the sheet is dismissed). `downwardVelocity` is in
    // points per second, positive when the finger moves down.
    Q_INVOKABLE static int settle(qreal height, qreal downwardVelocity, const QList<qreal> &detentHeights);
};
