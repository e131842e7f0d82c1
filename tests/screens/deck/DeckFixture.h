/*
 * Makes input for the deck tests: QR images of any text, a plain screenshot that holds several of
 * them, and recipes based on the product default.
 */
#pragma once

#include "support/StoreFixture.h"

#include "localization/L10n.h"
#include "models/DloRecipe.h"

#include <QImage>
#include <QPainter>
#include <QString>

// Has to stand before the ZXing headers, since a macro defined after an include cannot affect it.
#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

namespace DeckFixture {

// A QR code of any text, black on white, `side` pixels with a quiet zone.
inline QImage qrOf(const QString &text, int side = 300)
{
    const auto matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                            .setEncoding(ZXing::CharacterSet::UTF8)
                            .setMargin(0)
                            .encode(text.toStdString(), 0, 0);
    const int modules = matrix.width();
    const int quiet = 4;
    // A code of 21 modules becomes 29 by 29 pixels here, with four light modules on each side.
    QImage code(modules + 2 * quiet, modules + 2 * quiet, QImage::Format_RGB32);
    code.fill(Qt::white);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            if (matrix.get(x, y))
                code.setPixel(x + quiet, y + quiet, qRgb(0, 0, 0));
    // Fast scaling picks the nearest pixel, so the modules stay pure black or white without grey
    // edges.
    return code.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// A grey "screenshot" with the given codes side by side.
inline QImage screenshotWith(const QList<QImage> &codes, QSize size = QSize(1280, 720))
{
    QImage shot(size, QImage::Format_RGB32);
    shot.fill(QColor(90, 96, 104));
    QPainter painter(&shot);
    int x = 60;
    for (const QImage &code : codes) {
        painter.drawImage(x, (size.height() - code.height()) / 2, code);
        // Two codes of 300 pixels land at x = 60 and x = 440. Codes beyond the right edge are cut
        // off.
        x += code.width() + 80;
    }
    return shot;
}

inline DloRecipe recipeWith(const QString &presetId, double strength, const QString &name = QStringLiteral("Window Light"))
{
    DloRecipe recipe = DloRecipe::defaultProductRecipe();
    recipe.presetId = presetId;
    recipe.strength = strength;
    recipe.name = name;
    return recipe;
}

} // namespace DeckFixture
