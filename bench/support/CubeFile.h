/*
 * Builds the cube from the recipe's preset, colour lock and active hue bands, then writes it as
 * text: a size line followed by one line per entry.
 */
#pragma once

#include "data/FilterPresetCatalog.h"
#include "models/DloRecipe.h"
#include "services/ColorCubeBuilder.h"

#include <QFile>
#include <QString>
#include <QTextStream>

// Writes a recipe's colour cube as a .cube file, for the ffmpeg command line's lut3d filter.
inline bool writeCubeFile(const QString &path, const DloRecipe &recipe)
{
    const imagekit::ColorCube cube = ColorCubeBuilder::build(FilterPresetCatalog::preset(recipe.presetId),
                                                             recipe.trueColorLock,
                                                             ColorCubeBuilder::activeBands(recipe.hsl));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << "LUT_3D_SIZE " << cube.dimension << "\n";
    const auto &d = *cube.data;
    // Entries lie four values apart and the fourth is skipped, since a .cube line holds three:
    // d[4] to d[6] make the second line.
    for (std::size_t i = 0; i < d.size(); i += 4)
        out << QString::number(d[i], 'f', 7) << ' ' << QString::number(d[i + 1], 'f', 7) << ' '
            << QString::number(d[i + 2], 'f', 7) << "\n";
    return true;
}
