#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

// Where the window was when the application last quit, kept in the user defaults. A place is
// taken back only while it still fits a screen: a monitor unplugged or a smaller resolution since
// then must not leave the window off screen or larger than the desktop.
namespace WindowPlacement {

inline constexpr const char *kKey = "rudiru.window.v1";

// {"x", "y", "width", "height"} in whole device-independent pixels.
QByteArray encode(const QRect &geometry);
// Nothing for bytes that are not such an object or have a size below one pixel.
std::optional<QRect> decode(const QByteArray &bytes);

// The saved place when it lies wholly inside one of the screens' available areas and is not
// smaller than the window's minimum; nothing otherwise.
std::optional<QRect> restorable(const std::optional<QRect> &saved, const QList<QRect> &availableAreas,
                                QSize minimum);

} // namespace WindowPlacement
