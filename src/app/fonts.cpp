/*
 * Picks a face for each typeface by asking GDI which of a list of candidates is installed, in
 * order of preference, and creates fonts from it. The choices are made on the first call and kept
 * for the life of the process, so a font installed later is not noticed.
 */
#include "fonts.h"

#include <string_view>
#include <initializer_list>

namespace {

bool is_installed(const wchar_t* face) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    // At most 31 characters are copied into the zeroed structure, which leaves the terminator in
    // place.
    std::wstring_view(face).copy(query.lfFaceName, LF_FACESIZE - 1);
    bool found = false;
    const win32::WindowDc screen = win32::get_dc(nullptr);
    EnumFontFamiliesExW(
        screen.get().dc, &query,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found_flag) -> int {
            *reinterpret_cast<bool*>(found_flag) = true;
            // One match is enough, so returning 0 ends the enumeration.
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// The list must not be empty, since its first name is the fallback.
const wchar_t* first_installed(std::initializer_list<const wchar_t*> faces) {
    for (const wchar_t* face : faces) {
        if (is_installed(face)) {
            return face;
        }
    }
    return *faces.begin(); // the font mapper then picks by pitch and family
}

const wchar_t* find_installed_face(Typeface typeface) {
    switch (typeface) {
    case Typeface::arial:
        return first_installed(
            {L"Arial", L"Liberation Sans", L"Arimo", L"Helvetica", L"DejaVu Sans", L"Tahoma"});
    case Typeface::consolas:
        return first_installed({L"Consolas", L"Liberation Mono", L"DejaVu Sans Mono", L"Cousine",
                                L"Courier New", L"Lucida Console"});
    case Typeface::emoji:
        break;
    }
    return first_installed({L"Segoe UI Emoji", L"Segoe UI Symbol", L"Noto Emoji", L"Symbola"});
}

} // namespace

const wchar_t* installed_face(Typeface typeface) {
    // Looking a face up walks every installed font, so each family is looked up once.
    static const wchar_t* const faces[] = {find_installed_face(Typeface::arial),
                                           find_installed_face(Typeface::consolas),
                                           find_installed_face(Typeface::emoji)};
    // The enumerator is the index, so the array must keep the order of Typeface.
    return faces[static_cast<int>(typeface)];
}

win32::Font create_font(const FontSpec& wanted, UINT dpi) {
    const wchar_t* face = installed_face(wanted.typeface);
    BYTE pitch_and_family = DEFAULT_PITCH | FF_DONTCARE;
    if (wanted.typeface == Typeface::arial) {
        pitch_and_family = VARIABLE_PITCH | FF_SWISS;
    } else if (wanted.typeface == Typeface::consolas) {
        pitch_and_family = FIXED_PITCH | FF_MODERN;
    }
    LOGFONTW font{};
    // A negative height asks for the character height without internal leading, which is what a
    // size in pixels means here: 14 at 144 DPI gives -21.
    font.lfHeight = -MulDiv(wanted.size, static_cast<int>(dpi), 96);
    font.lfWeight = wanted.bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = wanted.italic ? TRUE : FALSE;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    font.lfPitchAndFamily = pitch_and_family;
    std::wstring_view(face).copy(font.lfFaceName, LF_FACESIZE - 1);
    return win32::Font(CreateFontIndirectW(&font));
}
