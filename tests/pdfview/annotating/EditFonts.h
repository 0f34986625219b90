// The fonts the line-edit tests mean, pinned for the whole test program: Nimbus Sans for Helvetica, DejaVu
// Sans and DejaVu Sans Mono, and a Type 1 program ranked first for Courier (URW's Nimbus Mono PS as a ".t1"
// file), as TeX's "pcrr8a.pfb" is on a desktop with TeX's fonts: new words must never be set in it.
#pragma once

#include "support/PinnedFonts.h"

namespace editfonts {

inline const QString dejaVuSans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
inline const QString dejaVuSansMono = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
inline const QString nimbusSans =
    QStringLiteral("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
inline const QString nimbusSansBold =
    QStringLiteral("/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf");
inline const QString type1Courier =
    QStringLiteral("/usr/share/fonts/type1/urw-base35/NimbusMonoPS-Regular.t1");

inline bool pin() {
    return pinnedfonts::pin({dejaVuSans, dejaVuSansMono, nimbusSans, nimbusSansBold, type1Courier}, {},
                            {{"Helvetica", "Nimbus Sans"},
                             {"sans-serif", "Nimbus Sans"},
                             {"Courier", "Nimbus Mono PS"},
                             {"monospace", "Nimbus Mono PS"}});
}

} // namespace editfonts
