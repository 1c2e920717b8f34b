/*
 * Turns a font request in pixels at 96 DPI into a GDI font for a given DPI. create_font() joins
 * the face name with the pitch and family that guide the font mapper. Two of the names are fixed,
 * while the emoji name is searched for on first use and then kept.
 */
#include "fonts.h"

#include <initializer_list>
#include <string_view>

namespace {

bool is_installed(const wchar_t* face) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters; the zeroed structure supplies the terminator.
    std::wstring_view(face).copy(query.lfFaceName, LF_FACESIZE - 1);
    bool found = false;
    const win32::WindowDc screen = win32::get_dc(nullptr);
    EnumFontFamiliesExW(
        screen.get().dc, &query,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found_flag) -> int {
            *reinterpret_cast<bool*>(found_flag) = true;
            // Zero stops the enumeration, as one match is enough.
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

const wchar_t* first_installed(std::initializer_list<const wchar_t*> faces) {
    for (const wchar_t* face : faces) {
        if (is_installed(face)) {
            return face;
        }
    }
    // With none installed, the first name is still returned, so callers never get null; the list
    // must not be empty.
    return *faces.begin();
}

} // namespace

const wchar_t* face_name(Typeface typeface) {
    switch (typeface) {
    case Typeface::arial:
        return L"Arial";
    case Typeface::consolas:
        return L"Consolas";
    case Typeface::emoji:
        break;
    }
    // Looking a face up walks the installed fonts, so it is done once.
    static const wchar_t* const emoji_face =
        first_installed({L"Segoe UI Emoji", L"Segoe UI Symbol", L"Noto Emoji", L"Symbola"});
    return emoji_face;
}

BYTE pitch_and_family(Typeface typeface) {
    switch (typeface) {
    case Typeface::arial:
        return VARIABLE_PITCH | FF_SWISS;
    case Typeface::consolas:
        return FIXED_PITCH | FF_MODERN;
    case Typeface::emoji:
        break;
    }
    return DEFAULT_PITCH | FF_DONTCARE;
}

win32::Font create_font(const FontSpec& wanted, UINT dpi) {
    LOGFONTW font{};
    // A negative height asks for the character height without internal leading: size 12 at 144 DPI
    // gives -18.
    font.lfHeight = -MulDiv(wanted.size, static_cast<int>(dpi), 96);
    font.lfWeight = wanted.bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = wanted.italic ? TRUE : FALSE;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    font.lfPitchAndFamily = pitch_and_family(wanted.typeface);
    std::wstring_view(face_name(wanted.typeface)).copy(font.lfFaceName, LF_FACESIZE - 1);
    return win32::Font(CreateFontIndirectW(&font));
}
