/*
 * Builds the texts that tell whether two sets of editor inputs would give the same picture. Each
 * function reads only its arguments and joins fields in a fixed order, so equal inputs give equal
 * text. The render key wraps the export key and adds the tab and watermark, while the two
 * fingerprints take fewer fields, so that a cut-out or backdrop outlives changes that don't touch
 * it. A setting that alters a cached layer must be in that layer's key, or a stale layer is
 * reused.
 */
#include "screens/editor/EditorRenderKeys.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace EditorRenderKeys {
namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Presence of the custom backdrop photo; a picked photo also carries its generation so that a
// replacement changes the key while the no-photo text stays "false".
QString customBackdropText(const EditorKeyInputs &in)
{
    // Without a photo the generation is ignored. With one, generation 0 gives "true" and
    // generation 2 gives "true#2".
    if (!in.customBackdropPresent)
        return boolText(false);
    if (in.customBackdropGeneration <= 0)
        return boolText(true);
    return QStringLiteral("true#") + QString::number(in.customBackdropGeneration);
}

// Fields 2 to 13 of the export key.
QStringList photoAndRecipeFields(const EditorKeyInputs &in)
{
    // Shared by the export key and the cut-out fingerprint, so a new photo or a changed grading
    // setting outdates both.
    const DloRecipe &r = in.recipe;
    return {in.imageID,
            in.assetName,
            r.presetId,
            integerText(r.strength),
            boolText(r.autoCrispEnabled),
            boolText(r.trueColorLock),
            integerText(r.backdropBright),
            integerText(r.crispClarity),
            integerText(r.smoothPolish),
            integerText(r.deYellow),
            integerText(r.shadowErase),
            QString::number(in.spotCleanCount)};
}

} // namespace

// Changes below one step keep the key: with factor 10, 1.24 and 1.27 both give "12". Binary
// rounding counts too, as 0.29 times 100 is just under 29 and gives "28".
QString integerText(double value, double factor)
{
    const double scaled = std::trunc(value * factor);
    // NaN and infinity have no integer value, and casting them would be undefined behaviour, so
    // they read as "0".
    if (!std::isfinite(scaled))
        return QStringLiteral("0");
    return QString::number(qint64(scaled));
}

QString hueSignature(const DloRecipe &recipe)
{
    // Hue 5, saturation -10 and luminance 0 give the group "5_-10_0". The groups follow the order
    // of the enum's cases.
    QStringList groups;
    for (HSLChannel channel : Dlo::allCases<HSLChannel>()) {
        const HSLAdjustment adj = recipe.hsl.value(channel);
        groups << integerText(adj.hue) + u'_' + integerText(adj.saturation) + u'_' + integerText(adj.luminance);
    }
    return groups.join(u'|');
}

QString selectionSignature(const std::optional<QSet<int>> &selected)
{
    if (!selected)
        return QStringLiteral("auto");
    // QSet has no fixed iteration order, so the labels are sorted: 3 and 1 always give "1,3". An
    // empty selection gives an empty text, which stays distinct from "auto".
    QList<int> sorted(selected->begin(), selected->end());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (int label : sorted)
        parts << QString::number(label);
    return parts.join(u',');
}

QString baseExportKey(const EditorKeyInputs &in)
{
    const BackdropCompositeConfig &b = in.backdrop;
    QStringList fields;
    fields << boolText(in.compositeEnabled);
    fields << photoAndRecipeFields(in);
    // The factors keep fractional settings apart: a scale of 1.25 becomes "125" and 1.5 becomes
    // "150", where plain truncation would make both "1".
    fields << Dlo::rawValue(b.sourceType) << b.presetId << integerText(b.contactShadow) << integerText(b.lightMatch)
           << integerText(b.mirrorReflection) << integerText(b.edgeShrink, 10) << integerText(b.edgeFeather, 10)
           << integerText(b.subjectScale, 100) << integerText(b.subjectOffsetX, 100)
           << integerText(b.subjectOffsetY, 100) << Dlo::rawValue(in.aspect) << hueSignature(in.recipe)
           << customBackdropText(in) << selectionSignature(in.selectedInstances);
    return fields.join(u'_');
}

// Leaves out the composite switch, contact shadow, mirror reflection, scale and offsets, so moving
// or resizing the subject keeps the cached cut-out.
QString cutoutSubjectFingerprint(const EditorKeyInputs &in)
{
    const BackdropCompositeConfig &b = in.backdrop;
    QStringList fields = photoAndRecipeFields(in);
    fields << Dlo::rawValue(b.sourceType) << b.presetId << integerText(b.lightMatch) << integerText(b.edgeShrink, 10)
           << integerText(b.edgeFeather, 10) << Dlo::rawValue(in.aspect) << hueSignature(in.recipe)
           << customBackdropText(in) << selectionSignature(in.selectedInstances);
    return fields.join(u'_');
}

// These four fields are also in the cut-out fingerprint, so an equal cut-out fingerprint implies
// an equal backdrop.
QString backdropLayerFingerprint(const EditorKeyInputs &in)
{
    return QStringList{Dlo::rawValue(in.backdrop.sourceType), in.backdrop.presetId, Dlo::rawValue(in.aspect),
                       customBackdropText(in)}
        .join(u'_');
}

// The tab and watermark appear only here: changing them starts a new preview render but leaves the
// export key and both fingerprints as they were.
QString renderKey(const EditorKeyInputs &in)
{
    const ShopWatermarkConfig &w = in.watermark;
    return QStringList{Dlo::rawValue(in.activeTab),
                       baseExportKey(in),
                       boolText(w.enabled),
                       w.shopName,
                       Dlo::rawValue(w.position),
                       integerText(w.opacity),
                       boolText(w.useCustomLogoImage),
                       QString::number(w.customLogoPNGData ? w.customLogoPNGData->size() : 0)}
        .join(u'_');
}

} // namespace EditorRenderKeys
