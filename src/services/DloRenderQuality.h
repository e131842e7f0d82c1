#pragma once

// How much work a grade may spend: the live viewfinder needs speed, stills need the full treatment.
enum class DloRenderQuality {
    preview, // live frames, sample photo, deck thumbnails, editor preview
    video,   // recorded frames and graded video export
    full,    // stills: the only level with noise reduction
};
