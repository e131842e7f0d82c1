/*
 * Turns symbol names into one-character strings for the icon font. `table` owns the mapping and
 * `glyph` searches it row by row, so a new icon needs only a new row. The result is plain text
 * holding a private-use character, which means it shows the intended icon only when drawn in
 * `kFontFamily`. Nothing changes after the list is built, so lookups share it without locking.
 */
#include "ui/DloSymbols.h"

namespace DloSymbols {

// The list is built on the first call, and C++ makes that initialisation thread-safe. Several
// names may share a codepoint: `photo.stack` and `photo.stack.fill` both give 0xE413, and
// `sun.max` and `sun.max.fill` both give 0xE430, so switching between such names does not change
// the picture. Other pairs do differ, such as `tag` and `tag.fill`. The name in the row is what
// callers must match, while the trailing note only tells which font icon the number selects. A
// codepoint has to fit `char16_t`, so icons beyond 0xFFFF cannot be entered.
const QList<Entry> &table()
{
    // Codepoints of Debian's fonts-material-design-icons-iconfont.
    static const QList<Entry> entries = {
        {"checkmark.circle.fill", 0xE86C}, // check_circle
        {"qrcode.viewfinder", 0xF206},     // qr_code_scanner
        {"qrcode", 0xEF6B},                // qr_code
        {"plus.circle.fill", 0xE147},      // add_circle
        {"paintpalette", 0xE40A},          // palette
        {"drop.halffull", 0xE91C},         // opacity
        {"sun.max", 0xE430},               // wb_sunny
        {"camera.viewfinder", 0xE3B4},     // center_focus_strong
        {"photo.on.rectangle.angled", 0xE413}, // photo_library
        {"photo.stack", 0xE413},           // photo_library
        {"photo.stack.fill", 0xE413},      // photo_library
        {"aspectratio", 0xE85B},           // aspect_ratio
        {"checkmark.square.fill", 0xE834}, // check_box
        {"square", 0xE835},                // check_box_outline_blank
        {"cylinder.split.1x2", 0xE8ED},    // view_day
        {"shadow", 0xE427},                // tonality
        {"bandage", 0xE3F3},               // healing
        {"number.square", 0xE638},         // confirmation_number
        {"play.fill", 0xE037},             // play_arrow
        {"checkmark.seal.fill", 0xE8E8},   // verified_user
        {"square.and.arrow.down.on.square", 0xE2C4}, // file_download
        {"xmark", 0xE5CD},                 // close
        {"checkmark", 0xE5CA},             // check
        {"chevron.up.chevron.down", 0xE5D7}, // unfold_more
        {"folder", 0xE2C7},                // folder
        {"square.and.arrow.down", 0xE171}, // save_alt
        {"doc.on.doc", 0xE14D},            // content_copy
        {"arrow.up.forward.app", 0xE89E},  // open_in_new
        {"square.and.arrow.up", 0xE80D},   // share
        {"camera.aperture", 0xE3AF},       // camera
        {"tag.fill", 0xE54E},              // local_offer
        {"number.square.fill", 0xE638},    // confirmation_number
        {"rectangle.3.group.fill", 0xE871}, // dashboard
        {"globe", 0xE894},                 // language
        {"minus", 0xE15B},                 // remove
        {"plus", 0xE145},                  // add
        {"photo.badge.plus", 0xE43E},      // add_photo_alternate
        {"slider.horizontal.3", 0xE429},   // tune
        {"plus.square.on.square", 0xE02E}, // library_add
        {"arrow.triangle.2.circlepath", 0xE863}, // autorenew
        {"arrow.up.left.and.arrow.down.right", 0xF1CE}, // open_in_full
        {"rectangle.3.group", 0xE8F1},     // view_quilt
        {"circle", 0xE836},                // radio_button_unchecked
        {"textformat", 0xE262},            // text_fields
        {"square.and.arrow.down.fill", 0xE171}, // save_alt
        {"tshirt.fill", 0xF19E},           // checkroom
        {"sparkles", 0xE65F},              // auto_awesome
        {"cup.and.saucer.fill", 0xE541},   // local_cafe
        {"bolt.fill", 0xE3E7},             // flash_on
        {"star.fill", 0xE838},             // star
        {"plus.rectangle.on.rectangle", 0xE39D}, // add_to_photos
        {"chevron.right", 0xE5CC},         // chevron_right
        {"pencil", 0xE3C9},                // edit
        {"trash", 0xE872},                 // delete
        {"trash.circle.fill", 0xE92B},     // delete_forever
        {"sun.max.fill", 0xE430},          // wb_sunny
        {"sun.min", 0xE1AD},               // brightness_low
        {"arrow.left.and.right", 0xE8D4},  // swap_horiz
        {"level", 0xE41C},                 // straighten
        {"square.stack.3d.up.fill", 0xE53B}, // layers
        {"camera.macro", 0xE545},          // local_florist
        {"viewfinder", 0xE3B4},            // center_focus_strong
        {"flask", 0xE544},                 // local_drink
        {"handbag", 0xE54C},               // local_mall
        {"square.grid.2x2", 0xE5C3},       // apps
        {"cup.and.saucer", 0xE541},        // local_cafe
        {"nosign", 0xE14B},                // block
        {"lock.rotation", 0xE1C0},         // screen_lock_rotation
        {"chevron.left", 0xE5CB},          // chevron_left
        {"wand.and.rays", 0xE663},         // healing
        {"square.stack.3d.up", 0xE53B},    // layers
        {"camera.filters", 0xE3D3},        // filter_vintage
        {"tag", 0xE892},                   // label
        {"eye.fill", 0xE8F4},              // visibility
        {"hand.tap.fill", 0xE913},         // touch_app
        {"scope", 0xE55C},                 // my_location
        {"arrow.counterclockwise", 0xE042}, // replay
        {"magnifyingglass", 0xE8B6},       // search
        {"magnifyingglass.circle", 0xE8B6}, // search
        {"xmark.circle.fill", 0xE5C9},     // cancel
        {"doc.text.magnifyingglass", 0xE880}, // find_in_page
        {"photo", 0xE410},                 // photo
        {"flashlight.on.fill", 0xE3E7},    // flash_on
        {"flashlight.off.fill", 0xE3E6},   // flash_off
        {"timer", 0xE425},                 // timer
        {"speaker.slash.fill", 0xE04F},    // volume_off
        {"speaker.wave.2", 0xE050},        // volume_up
        {"rectangle.split.1x2.fill", 0xE947}, // horizontal_split
        // Camera screen
        {"gearshape", 0xE8B8},             // settings
        {"rectangle.split.2x1", 0xE949},   // vertical_split
        {"rectangle.split.1x2", 0xE947},   // horizontal_split
        {"arrow.triangle.2.circlepath.camera", 0xEA38}, // flip_camera_ios
        {"chevron.down", 0xE5CF},          // expand_more
        // Text-art panel
        {"checklist", 0xE065},             // playlist_add_check
        {"rectangle.on.rectangle.slash", 0xE53C}, // layers_clear
        {"bold", 0xE238},                  // format_bold
        {"italic", 0xE23F},                // format_italic
        {"underline", 0xE249},             // format_underlined
        {"strikethrough", 0xE257},         // strikethrough_s
        {"text.alignleft", 0xE236},        // format_align_left
        {"text.aligncenter", 0xE234},      // format_align_center
        {"text.alignright", 0xE237},       // format_align_right
    };
    // The reference stays valid until static objects are destroyed at program exit, so callers may
    // hold it without copying. The entries point at string literals, so no one has to free the
    // names.
    return entries;
}

// The comparison is exact and case-sensitive: `xmark` gives the single character 0xE5CD, while
// `Xmark` or `xmark ` gives an empty string. There is no fallback from a filled name to its plain
// form, so each variant a screen uses needs its own row. The returned string is the caller's own
// and does not refer to the table.
QString glyph(const QString &symbol)
{
    // The scan stops at the first match, so a second row with the same name would never be
    // reached. Otherwise row order has no effect on the result. `QLatin1String` wraps the stored
    // name without allocating, which keeps each step cheap, but it reads bytes as Latin-1, so
    // names should stay plain ASCII.
    for (const Entry &entry : table())
        if (symbol == QLatin1String(entry.symbol))
            return QString(QChar(entry.codepoint));
    // An unknown name is not reported in any way: the caller gets a null string, which also counts
    // as empty, and text bound to it shows nothing. An empty `symbol` ends here too, because no
    // row has an empty name. Callers that need to notice a missing icon can test the result with
    // `isEmpty()`.
    return {};
}

} // namespace DloSymbols
