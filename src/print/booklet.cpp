// The booklet's pages, drawn with libharu and saved to memory.
#include "print/booklet.h"

#include "library/graphic_record.h"

#include <hpdf.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr paper_points a4_points = {595.0, 842.0};
constexpr paper_points letter_points = {612.0, 792.0};

constexpr int dots_per_pixel_across = 2;
constexpr int dots_per_pixel_down = 3;

constexpr double graphic_points_wide(double dot)
{
    return graphic_width * dots_per_pixel_across * dot;
}

constexpr double graphic_points_high(double dot)
{
    return graphic_height * dots_per_pixel_down * dot;
}

// What libharu reported: its error handler notes the first error, and every
// call after it is checked at the end through this note.
struct haru_note {
    HPDF_STATUS error = HPDF_OK;
};

void note_error(HPDF_STATUS error, HPDF_STATUS, void* user)
{
    auto* note = static_cast<haru_note*>(user);
    if (note->error == HPDF_OK)
        note->error = error;
}

// A line of text as the standard fonts can show it: printable ASCII, every
// other byte a '?'.
struct shown_text {
    char text[128];
};

shown_text printable(const char* text)
{
    shown_text shown{};
    std::size_t n = 0;
    for (; text[n] != '\0' && n + 1 < sizeof shown.text; ++n) {
        auto c = static_cast<unsigned char>(text[n]);
        shown.text[n] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    shown.text[n] = '\0';
    return shown;
}

void put_text(HPDF_Page page, HPDF_Font font, double size, double x, double y, const char* text)
{
    shown_text shown = printable(text);
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(size));
    HPDF_Page_TextOut(page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y), shown.text);
    HPDF_Page_EndText(page);
}

// A label line at the label size, or smaller where it would be wider than
// wide points, so that it stays whole under its graphic.
void put_label(HPDF_Page page, HPDF_Font font, double wide, double x, double y, const char* text)
{
    shown_text shown = printable(text);
    HPDF_TextWidth measure = HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(shown.text),
                                                 static_cast<HPDF_UINT>(std::strlen(shown.text)));
    const double at_label_size = measure.width * booklet_label_size / 1000.0;
    const double size = at_label_size > wide ? booklet_label_size * wide / at_label_size : booklet_label_size;
    put_text(page, font, size, x, y, text);
}

// A black line a third of a dot wide (one printer dot at 300 dpi, two at
// 600) whose middle lies half a dot outside the graphic, so that it covers
// whole printer dots and its paper is seen where the page is white too.
// Black, not grey: a printer halftones grey, and a thin grey line prints
// dotted.
void draw_frame(HPDF_Page page, double x, double top, double dot)
{
    const double out = booklet_dot / 2;
    HPDF_Page_SetLineWidth(page, static_cast<HPDF_REAL>(booklet_dot / 3));
    HPDF_Page_SetGrayStroke(page, 0);
    HPDF_Page_Rectangle(page, static_cast<HPDF_REAL>(x - out),
                        static_cast<HPDF_REAL>(top - graphic_points_high(dot) - out),
                        static_cast<HPDF_REAL>(graphic_points_wide(dot) + 2 * out),
                        static_cast<HPDF_REAL>(graphic_points_high(dot) + 2 * out));
    HPDF_Page_Stroke(page);
}

struct document {
    haru_note note;
    HPDF_Doc pdf = nullptr;
    HPDF_Font regular = nullptr;
    HPDF_Font bold = nullptr;
    paper_size paper = paper_size::a4;

    explicit document(paper_size chosen) : paper(chosen)
    {
        pdf = HPDF_New(note_error, &note);
        if (pdf == nullptr)
            return;
        HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
        // Named without libharu's version, which would change the bytes of
        // the same booklet from one build to another.
        HPDF_SetInfoAttr(pdf, HPDF_INFO_PRODUCER, "Vantrel");
        regular = HPDF_GetFont(pdf, "Helvetica", nullptr);
        bold = HPDF_GetFont(pdf, "Helvetica-Bold", nullptr);
    }
    document(const document&) = delete;
    document& operator=(const document&) = delete;
    ~document()
    {
        if (pdf != nullptr)
            HPDF_Free(pdf);
    }

    HPDF_Page new_page()
    {
        HPDF_Page page = HPDF_AddPage(pdf);
        if (page == nullptr)
            return nullptr;
        paper_points size = paper_dimensions(paper);
        HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(size.width));
        HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(size.height));
        return page;
    }

    // Saves the document into bytes. Gives 0, or -1 with errno.
    int save(std::vector<unsigned char>& bytes)
    {
        if (pdf == nullptr || note.error != HPDF_OK || HPDF_SaveToStream(pdf) != HPDF_OK ||
            note.error != HPDF_OK) {
            errno = pdf == nullptr || note.error == HPDF_FAILD_TO_ALLOC_MEM ? ENOMEM : EINVAL;
            return -1;
        }
        HPDF_UINT32 size = HPDF_GetStreamSize(pdf);
        bytes.resize(size);
        // libharu may answer the read of the whole stream with
        // HPDF_STREAM_EOF; what counts is that every byte came.
        HPDF_UINT32 got = size;
        if (size > 0)
            HPDF_ReadFromStream(pdf, bytes.data(), &got);
        if (got != size || note.error != HPDF_OK) {
            bytes.clear();
            errno = EINVAL;
            return -1;
        }
        return 0;
    }
};

// The ink of record with its top-left corner at (x, top): one grey image of
// the graphic's pixels, 0 for ink and 255 for paper, each pixel drawn as a
// block of 2 x 3 dots. Eight bits a pixel, which libharu deflates: its
// 1-bit images are CCITT G4 encoded, twice the record's 572 bytes for a
// graphic of scattered dots, where deflate keeps them near 1 bit a pixel.
// Since every corner lies on the grid of
// dots, each pixel covers whole device pixels at 100 dots an inch and its
// multiples, so a renderer has nothing to round; images are drawn without
// interpolation unless they ask for it, and this one does not.
void draw_ink(document& doc, HPDF_Page page, const unsigned char* record, double x, double top, double dot)
{
    unsigned char paper[graphic_height * graphic_width];
    for (int n = 0; n < graphic_height * graphic_width; ++n)
        paper[n] = (record[n / 8] >> (7 - n % 8) & 1) != 0 ? 0 : 255;
    HPDF_Image image = HPDF_LoadRawImageFromMem(doc.pdf, paper, graphic_width, graphic_height,
                                                HPDF_CS_DEVICE_GRAY, 8);
    if (image == nullptr)
        return;
    HPDF_Page_DrawImage(page, image, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(top - graphic_points_high(dot)),
                        static_cast<HPDF_REAL>(graphic_points_wide(dot)),
                        static_cast<HPDF_REAL>(graphic_points_high(dot)));
}

void draw_title(document& doc, HPDF_Page page, const char* title, int page_number, int page_count)
{
    paper_points size = paper_dimensions(doc.paper);
    double baseline = size.height - booklet_margin - booklet_title_size;
    put_text(page, doc.bold, booklet_title_size, booklet_margin, baseline, title);
    if (page_count > 1) {
        char count[40];
        std::snprintf(count, sizeof count, "page %d of %d", page_number, page_count);
        HPDF_TextWidth measure =
            HPDF_Font_TextWidth(doc.regular, reinterpret_cast<const HPDF_BYTE*>(count),
                                static_cast<HPDF_UINT>(std::strlen(count)));
        double wide = measure.width * booklet_label_size / 1000.0;
        put_text(page, doc.regular, booklet_label_size, size.width - booklet_margin - wide, baseline, count);
    }
}

void draw_labelled_graphic(document& doc, HPDF_Page page, const booklet_graphic& graphic, booklet_point at,
                           double dot)
{
    if (graphic.record == nullptr)
        return;
    // The frame after the ink: where a viewer draws the page coarser than
    // its dots and widens the image to whole pixels, the frame stays on top.
    draw_ink(doc, page, graphic.record, at.x, at.y, dot);
    draw_frame(page, at.x, at.y, dot);
    double under = at.y - graphic_points_high(dot);
    const double wide = graphic_points_wide(dot);
    put_label(page, doc.regular, wide, at.x, under - 9.0, graphic.first);
    put_label(page, doc.regular, wide, at.x, under - 19.0, graphic.second);
}

// A distance rounded to whole dots, so that every graphic's corner lies on
// the grid of dots measured from the paper's top left: drawn at 100 dots an
// inch, each dot is then one whole pixel.
double whole_dots(double points)
{
    return std::round(points / booklet_dot) * booklet_dot;
}

} // namespace

paper_points paper_dimensions(paper_size paper)
{
    return paper == paper_size::letter ? letter_points : a4_points;
}

booklet_point booklet_slot(paper_size paper, int slot)
{
    paper_points size = paper_dimensions(paper);
    const double wide = graphic_points_wide(booklet_dot);
    const double cell_high = graphic_points_high(booklet_dot) + booklet_label_height;
    const double grid_top = size.height - booklet_margin - booklet_title_height;
    const double across = (size.width - 2 * booklet_margin - wide) / (booklet_columns - 1);
    const double down = (grid_top - booklet_margin - cell_high) / (booklet_rows - 1);
    int column = slot % booklet_columns;
    int row = slot / booklet_columns;
    return {whole_dots(booklet_margin + column * across), size.height - whole_dots(size.height - grid_top + row * down)};
}

booklet_point single_origin(paper_size paper)
{
    paper_points size = paper_dimensions(paper);
    const double grid_top = size.height - booklet_margin - booklet_title_height;
    const double free_high = grid_top - booklet_margin - booklet_label_height;
    return {whole_dots((size.width - graphic_points_wide(single_dot)) / 2),
            size.height - whole_dots(size.height - grid_top + (free_high - graphic_points_high(single_dot)) / 2)};
}

int booklet_page_count(const booklet_library* libraries, int library_count)
{
    int pages = 0;
    for (int l = 0; l < library_count; ++l) {
        const booklet_library& library = libraries[l];
        pages += library.alone || library.count == 0 ? 1 : (library.count + booklet_per_page - 1) / booklet_per_page;
    }
    return pages;
}

int make_booklet(const booklet_library* libraries, int library_count, paper_size paper,
                 std::vector<unsigned char>& pdf)
{
    document doc(paper);
    if (doc.pdf == nullptr) {
        errno = ENOMEM;
        return -1;
    }
    for (int l = 0; l < library_count && doc.note.error == HPDF_OK; ++l) {
        const booklet_library& library = libraries[l];
        if (library.alone) {
            HPDF_Page page = doc.new_page();
            if (page == nullptr)
                break;
            draw_title(doc, page, library.title, 1, 1);
            if (library.count > 0)
                draw_labelled_graphic(doc, page, library.graphics[0], single_origin(paper), single_dot);
            continue;
        }
        int page_count = booklet_page_count(&library, 1);
        for (int p = 0; p < page_count && doc.note.error == HPDF_OK; ++p) {
            HPDF_Page page = doc.new_page();
            if (page == nullptr)
                break;
            draw_title(doc, page, library.title, p + 1, page_count);
            int first = p * booklet_per_page;
            for (int s = 0; s < booklet_per_page && first + s < library.count; ++s)
                draw_labelled_graphic(doc, page, library.graphics[first + s], booklet_slot(paper, s), booklet_dot);
            if (p + 1 == page_count)
                for (int n = 0; n < library.note_count; ++n)
                    put_text(page, doc.regular, booklet_label_size, booklet_margin,
                             booklet_margin - 12.0 - 10.0 * n, library.notes[n]);
        }
    }
    return doc.save(pdf);
}

int make_single_graphic_pdf(const booklet_graphic& graphic, const char* title, paper_size paper,
                            std::vector<unsigned char>& pdf)
{
    booklet_library library;
    library.title = title;
    library.graphics = &graphic;
    library.count = 1;
    library.alone = true;
    return make_booklet(&library, 1, paper, pdf);
}
