/*
 * Picks the palette anew on each call, so a caller that calls again after a settings change gets
 * the current colours. System colours are read only while High Contrast is on.
 */
#include "system_palette.h"

#include <windows.h>

#include "widgets.h"

namespace {

appearance::Rgb system_colour(int index) {
    return rgb_from(GetSysColor(index));
}

bool high_contrast_on() {
    HIGHCONTRASTW setting{};
    // The call needs the structure's size filled in beforehand. A failed query counts as High
    // Contrast off.
    setting.cbSize = sizeof setting;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof setting, &setting, 0) &&
           (setting.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

} // namespace

appearance::Palette system_palette() {
    if (!high_contrast_on()) {
        return appearance::palette();
    }
    return appearance::high_contrast_palette(
        {system_colour(COLOR_WINDOW), system_colour(COLOR_WINDOWTEXT), system_colour(COLOR_BTNFACE),
         system_colour(COLOR_BTNTEXT), system_colour(COLOR_HIGHLIGHT),
         system_colour(COLOR_HIGHLIGHTTEXT), system_colour(COLOR_GRAYTEXT)});
}
