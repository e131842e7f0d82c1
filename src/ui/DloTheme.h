#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The one palette. Dark colours serve the camera screens on the dark window; light ones serve
// sheets, covers and the tabletop screen.
namespace DloTheme {

QColor cameraBg();      // dark screens; the toast capsule
QColor cameraSurface(); // panels and rows on dark screens
QColor cameraGlass();   // translucent panels over the live picture
QColor cameraBorder();  // hairlines on dark surfaces
QColor studioBg();      // light screens, the filter-deck and framing-guide sheets
QColor studioCard();    // cards and rows on light screens
QColor studioBorder();  // hairlines on light surfaces
QColor inkPrimary();
QColor inkSecondary();
QColor coralAccent();   // slider tint, shutter ring, video shutter
QColor coralTint();
QColor emeraldLock();   // success green; the toast's check mark
QColor emeraldTint();
QColor amberBadge();    // the macro badge

// The background a sheet gets when it names none, and the system red of the recording shutter.
QColor platformSheetBackground();
QColor systemRed();

// Six hex digits, with or without "#"; anything that is not a letter or digit is trimmed from
// both ends first. Any other length gives the accent coral. Never fails.
QColor fromHex(const QString &text);

} // namespace DloTheme

class DloThemeQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DloTheme)
    QML_SINGLETON
    Q_PROPERTY(QColor cameraBg READ cameraBg CONSTANT)
    Q_PROPERTY(QColor cameraSurface READ cameraSurface CONSTANT)
    Q_PROPERTY(QColor cameraGlass READ cameraGlass CONSTANT)
    Q_PROPERTY(QColor cameraBorder READ cameraBorder CONSTANT)
    Q_PROPERTY(QColor studioBg READ studioBg CONSTANT)
    Q_PROPERTY(QColor studioCard READ studioCard CONSTANT)
    Q_PROPERTY(QColor studioBorder READ studioBorder CONSTANT)
    Q_PROPERTY(QColor inkPrimary READ inkPrimary CONSTANT)
    Q_PROPERTY(QColor inkSecondary READ inkSecondary CONSTANT)
    Q_PROPERTY(QColor coralAccent READ coralAccent CONSTANT)
    Q_PROPERTY(QColor coralTint READ coralTint CONSTANT)
    Q_PROPERTY(QColor emeraldLock READ emeraldLock CONSTANT)
    Q_PROPERTY(QColor emeraldTint READ emeraldTint CONSTANT)
    Q_PROPERTY(QColor amberBadge READ amberBadge CONSTANT)
    Q_PROPERTY(QColor platformSheetBackground READ platformSheetBackground CONSTANT)
    Q_PROPERTY(QColor systemRed READ systemRed CONSTANT)

public:
    using QObject::QObject;

    static QColor cameraBg() { return DloTheme::cameraBg(); }
    static QColor cameraSurface() { return DloTheme::cameraSurface(); }
    static QColor cameraGlass() { return DloTheme::cameraGlass(); }
    static QColor cameraBorder() { return DloTheme::cameraBorder(); }
    static QColor studioBg() { return DloTheme::studioBg(); }
    static QColor studioCard() { return DloTheme::studioCard(); }
    static QColor studioBorder() { return DloTheme::studioBorder(); }
    static QColor inkPrimary() { return DloTheme::inkPrimary(); }
    static QColor inkSecondary() { return DloTheme::inkSecondary(); }
    static QColor coralAccent() { return DloTheme::coralAccent(); }
    static QColor coralTint() { return DloTheme::coralTint(); }
    static QColor emeraldLock() { return DloTheme::emeraldLock(); }
    static QColor emeraldTint() { return DloTheme::emeraldTint(); }
    static QColor amberBadge() { return DloTheme::amberBadge(); }
    static QColor platformSheetBackground() { return DloTheme::platformSheetBackground(); }
    static QColor systemRed() { return DloTheme::systemRed(); }

    Q_INVOKABLE QColor fromHex(const QString &text) const { return DloTheme::fromHex(text); }
};
