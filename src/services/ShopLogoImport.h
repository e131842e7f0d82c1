#pragma once

#include <QByteArray>
#include <QString>

// A picked picture made into the shop logo: decoded through the application's bounded photo
// reader (any format it reads, within its pixel bound), reduced to at most kMaxSide on its long
// side while or after decoding, and stored as PNG with its transparency. A refusal says why. Decodes
// and encodes: any thread but the UI thread.
struct ShopLogoImport
{
    static constexpr int kMaxSide = 1024;

    QByteArray png;     // empty when refused
    QString refusalKey; // set when refused: an L10n key whose "%@" is the picked file's name

    static ShopLogoImport fromPicked(const QByteArray &bytes);
};
