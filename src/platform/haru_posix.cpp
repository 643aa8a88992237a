// libharu on Linux and the other POSIX systems: loaded with dlopen the first
// time a booklet needs it, never at start-up. The functions the booklets
// call are defined here under libharu's own names (hpdf.h declares them, so
// the compiler holds each to libharu's signature), and each calls through
// one table of the loaded library's functions; the program is linked with
// no libharu at all. A function the booklets begin to call is added to the
// list below and given its line among the definitions.
#include "platform/haru.h"

#include <hpdf.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#ifndef VANTREL_HARU_LIBRARY
#error "VANTREL_HARU_LIBRARY names the libharu to load, as libhpdf-2.3.0.so"
#endif

namespace {

#define VANTREL_HARU_FUNCTIONS(F)                                                                                      \
    F(New)                                                                                                             \
    F(Free)                                                                                                            \
    F(SetCompressionMode)                                                                                              \
    F(SetInfoAttr)                                                                                                     \
    F(GetFont)                                                                                                         \
    F(AddPage)                                                                                                         \
    F(SaveToStream)                                                                                                    \
    F(GetStreamSize)                                                                                                   \
    F(ReadFromStream)                                                                                                  \
    F(Font_TextWidth)                                                                                                  \
    F(Page_SetWidth)                                                                                                   \
    F(Page_SetHeight)                                                                                                  \
    F(Page_BeginText)                                                                                                  \
    F(Page_EndText)                                                                                                    \
    F(Page_SetFontAndSize)                                                                                             \
    F(Page_TextOut)                                                                                                    \
    F(Page_SetGrayFill)                                                                                                \
    F(Page_SetGrayStroke)                                                                                              \
    F(Page_SetLineWidth)                                                                                               \
    F(Page_Rectangle)                                                                                                  \
    F(Page_Fill)                                                                                                       \
    F(Page_Stroke)                                                                                                     \
    F(LoadRawImageFromMem)                                                                                             \
    F(Page_DrawImage)

// The loaded library's functions, each null until it is loaded, and why it
// could not be.
struct haru_table {
#define VANTREL_HARU_FIELD(name) decltype(&HPDF_##name) name = nullptr;
    VANTREL_HARU_FUNCTIONS(VANTREL_HARU_FIELD)
#undef VANTREL_HARU_FIELD
    bool ready = false;
    char reason[256] = {};
};

void note_reason(haru_table& table, const char* reason)
{
    std::snprintf(table.reason, sizeof table.reason, "%s", reason != nullptr ? reason : "cannot be loaded");
}

haru_table load_haru()
{
    haru_table table;
    // Never closed: the library stays for the rest of the run.
    void* library = dlopen(VANTREL_HARU_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        note_reason(table, dlerror());
        return table;
    }
#define VANTREL_HARU_FIND(name)                                                                                        \
    table.name = reinterpret_cast<decltype(table.name)>(dlsym(library, "HPDF_" #name));                               \
    if (table.name == nullptr) {                                                                                       \
        note_reason(table, dlerror());                                                                                 \
        return table;                                                                                                  \
    }
    VANTREL_HARU_FUNCTIONS(VANTREL_HARU_FIND)
#undef VANTREL_HARU_FIND
    table.ready = true;
    return table;
}

// Loaded once, the first time it is asked for, and not changed after.
const haru_table& haru()
{
    static const haru_table table = load_haru();
    return table;
}

} // namespace

int platform_ready_haru(char* reason, std::size_t reason_size)
{
    const haru_table& table = haru();
    if (reason_size > 0)
        std::snprintf(reason, reason_size, "%s", table.ready ? "" : table.reason);
    return table.ready ? 0 : -1;
}

// libharu's functions. Every other one takes a document or a page that only
// HPDF_New makes, so HPDF_New alone answers for a library that is not there:
// with no document, as when memory runs out.
HPDF_Doc HPDF_New(HPDF_Error_Handler user_error_fn, void* user_data)
{
    return haru().ready ? haru().New(user_error_fn, user_data) : nullptr;
}
void HPDF_Free(HPDF_Doc pdf) { haru().Free(pdf); }
HPDF_STATUS HPDF_SetCompressionMode(HPDF_Doc pdf, HPDF_UINT mode) { return haru().SetCompressionMode(pdf, mode); }
HPDF_STATUS HPDF_SetInfoAttr(HPDF_Doc pdf, HPDF_InfoType type, const char* value)
{
    return haru().SetInfoAttr(pdf, type, value);
}
HPDF_Font HPDF_GetFont(HPDF_Doc pdf, const char* font_name, const char* encoding_name)
{
    return haru().GetFont(pdf, font_name, encoding_name);
}
HPDF_Page HPDF_AddPage(HPDF_Doc pdf) { return haru().AddPage(pdf); }
HPDF_STATUS HPDF_SaveToStream(HPDF_Doc pdf) { return haru().SaveToStream(pdf); }
HPDF_UINT32 HPDF_GetStreamSize(HPDF_Doc pdf) { return haru().GetStreamSize(pdf); }
HPDF_STATUS HPDF_ReadFromStream(HPDF_Doc pdf, HPDF_BYTE* buf, HPDF_UINT32* size)
{
    return haru().ReadFromStream(pdf, buf, size);
}
HPDF_TextWidth HPDF_Font_TextWidth(HPDF_Font font, const HPDF_BYTE* text, HPDF_UINT len)
{
    return haru().Font_TextWidth(font, text, len);
}
HPDF_STATUS HPDF_Page_SetWidth(HPDF_Page page, HPDF_REAL value) { return haru().Page_SetWidth(page, value); }
HPDF_STATUS HPDF_Page_SetHeight(HPDF_Page page, HPDF_REAL value) { return haru().Page_SetHeight(page, value); }
HPDF_STATUS HPDF_Page_BeginText(HPDF_Page page) { return haru().Page_BeginText(page); }
HPDF_STATUS HPDF_Page_EndText(HPDF_Page page) { return haru().Page_EndText(page); }
HPDF_STATUS HPDF_Page_SetFontAndSize(HPDF_Page page, HPDF_Font font, HPDF_REAL size)
{
    return haru().Page_SetFontAndSize(page, font, size);
}
HPDF_STATUS HPDF_Page_TextOut(HPDF_Page page, HPDF_REAL xpos, HPDF_REAL ypos, const char* text)
{
    return haru().Page_TextOut(page, xpos, ypos, text);
}
HPDF_STATUS HPDF_Page_SetGrayFill(HPDF_Page page, HPDF_REAL gray) { return haru().Page_SetGrayFill(page, gray); }
HPDF_STATUS HPDF_Page_SetGrayStroke(HPDF_Page page, HPDF_REAL gray) { return haru().Page_SetGrayStroke(page, gray); }
HPDF_STATUS HPDF_Page_SetLineWidth(HPDF_Page page, HPDF_REAL line_width)
{
    return haru().Page_SetLineWidth(page, line_width);
}
HPDF_STATUS HPDF_Page_Rectangle(HPDF_Page page, HPDF_REAL x, HPDF_REAL y, HPDF_REAL width, HPDF_REAL height)
{
    return haru().Page_Rectangle(page, x, y, width, height);
}
HPDF_STATUS HPDF_Page_Fill(HPDF_Page page) { return haru().Page_Fill(page); }
HPDF_STATUS HPDF_Page_Stroke(HPDF_Page page) { return haru().Page_Stroke(page); }
HPDF_Image HPDF_LoadRawImageFromMem(HPDF_Doc pdf, const HPDF_BYTE* buf, HPDF_UINT width, HPDF_UINT height,
                                    HPDF_ColorSpace color_space, HPDF_UINT bits_per_component)
{
    return haru().LoadRawImageFromMem(pdf, buf, width, height, color_space, bits_per_component);
}
HPDF_STATUS HPDF_Page_DrawImage(HPDF_Page page, HPDF_Image image, HPDF_REAL x, HPDF_REAL y, HPDF_REAL width,
                                HPDF_REAL height)
{
    return haru().Page_DrawImage(page, image, x, y, width, height);
}
