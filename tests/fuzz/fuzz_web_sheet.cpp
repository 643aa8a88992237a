// Fuzz target over the page's contact sheet and directory: the input is cut
// into a .NAM and a .DAT file's bytes, which vantrel_web_sheet draws, and the
// sheet must have the size its layout gives and only the sheet's greys, and
// its PNG file must begin as one; vantrel_web_convert makes the directory's
// files of them, each a page image or a MiniPix file, no name twice; and the
// whole input, given as a file to make a library of (a picture the browser
// decoded, or one the core decodes itself, or a disk image), gives a record
// and a name for each graphic it adds.
//
// Input: byte 0 says whether there is a .NAM file (bit 0) and how many
// thousand bytes the .DAT file has past those given (bits 1 to 7); byte 1 the
// number of name records, which follow; the rest is the .DAT file's bytes.
#include "hires/hires_page.h"
#include "inputs/input_files.h"
#include "library/set_sequence.h"
#include "minipix/minipix_file.h"
#include "sheet/contact_sheet.h"
#include "sheet/png_encode.h"
#include "web/web_core.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    bool has_names = (data[0] & 1) != 0;
    double past = static_cast<double>(data[0] >> 1) * 1000;
    std::size_t nam_size = static_cast<std::size_t>(data[1]) * 16;
    if (nam_size > size - 2)
        nam_size = size - 2;
    const std::uint8_t* nam = data + 2;
    const std::uint8_t* dat = nam + nam_size;
    int dat_size = static_cast<int>(size - 2 - nam_size);

    web_sheet* sheet = vantrel_web_sheet(dat, dat_size, dat_size + past, nam, static_cast<int>(nam_size),
                                         has_names ? 1 : 0);
    if (sheet == nullptr)
        std::abort();
    long long total = dat_size + static_cast<long long>(past);
    int whole = static_cast<int>(total / graphic_record_size);
    // The whole records among the bytes given are drawn, the file's others
    // counted in a note.
    int given = dat_size / graphic_record_size;
    int shown = given < sheet_record_limit ? given : sheet_record_limit;
    int notes = (whole == 0 ? 1 : 0) + (whole > shown ? 1 : 0) + (total % graphic_record_size != 0 ? 1 : 0);
    int rows = (shown + sheet_columns - 1) / sheet_columns;
    int height = notes == 0 ? sheet_row_pitch * rows + 6 : sheet_row_pitch * rows + sheet_label_line * notes + 12;
    if (vantrel_web_sheet_width(sheet) != sheet_width || vantrel_web_sheet_height(sheet) != height ||
        vantrel_web_sheet_graphics(sheet) != whole)
        std::abort();
    const unsigned char* pixels = vantrel_web_sheet_pixels(sheet);
    for (long long i = 0; i < static_cast<long long>(sheet_width) * height; ++i)
        if (pixels[i] != grey_black && pixels[i] != grey_white && pixels[i] != sheet_frame_grey)
            std::abort();
    web_png* png = vantrel_web_sheet_png(sheet);
    if (png == nullptr || vantrel_web_png_size(png) < 8 ||
        std::memcmp(vantrel_web_png_bytes(png), png_signature, sizeof png_signature) != 0)
        std::abort();
    vantrel_web_free_png(png);
    vantrel_web_free_sheet(sheet);

    web_files* made = vantrel_web_convert(dat, dat_size, nam, static_cast<int>(nam_size), has_names ? 1 : 0);
    if (made == nullptr)
        std::abort();
    const int count = vantrel_web_files_count(made);
    if (count > sets_in_sequence + graphics_in_sequence)
        std::abort();
    for (int i = 0; i < count; ++i) {
        const char* name = vantrel_web_file_name(made, i);
        const int file_size = vantrel_web_file_size(made, i);
        const unsigned char* bytes = vantrel_web_file_bytes(made, i);
        if (is_set_file_name(name) ? file_size != page_image_size
                                   : file_size != minipix_file_size || bytes[file_size - 1] != 0xFF)
            std::abort();
        for (int j = 0; j < i; ++j)
            if (std::strcmp(name, vantrel_web_file_name(made, j)) == 0)
                std::abort();
    }
    vantrel_web_free_files(made);

    const unsigned char* input[] = {data};
    const int whole_size[] = {static_cast<int>(size)};
    const char* whole_name[] = {"F"};
    // The input as a picture too, its size and options from its first
    // bytes and its pixels from the rest, as the page hands over what the
    // browser decoded (when bit 2 of byte 3 is set, which the usual headers
    // of JPEG, BMP and PNM files leave clear): a size the limits refuse is
    // told, not fitted.
    web_picture* picture = nullptr;
    if (size >= 4 && (data[3] & 4) != 0) {
        const int width = 1 + data[0] % 200;
        const int picture_height = 1 + data[1] % 120;
        picture = vantrel_web_picture(width, picture_height, data[2] % 5, data[3] % 4, data[2], data[3] & 1);
        if (picture == nullptr)
            std::abort();
        const std::size_t row = 4 * static_cast<std::size_t>(width);
        const int picture_rows =
            static_cast<int>(std::min<std::size_t>((size - 4) / row, static_cast<std::size_t>(picture_height)));
        if (vantrel_web_picture_wanted(picture) != 0 && picture_rows > 0)
            vantrel_web_picture_rows(picture, 0, picture_rows, data + 4);
        if (picture_rows < picture_height)
            vantrel_web_picture_undecoded(picture, web_picture_undecodable);
    }
    web_picture* const pictures[] = {picture};
    // Without a picture from the browser, the core decodes the input itself
    // as a JPEG, BMP or PNM picture.
    web_library* library = vantrel_web_import(1, input, whole_size, whole_name, pictures, data[0] & 1,
                                              data[size - 1] % 5, data[size - 1] % 4, data[size - 1], data[size - 1] & 1);
    if (library == nullptr)
        std::abort();
    const int graphics = vantrel_web_import_graphics(library);
    // A disk image may keep the libraries read before one found damaged, and
    // may hold pages of paper alone.
    std::vector<unsigned char> bytes(data, data + size);
    prodos_container container = prodos_container::blocks;
    const bool disk = recognise_input("F", bytes, container) == input_kind::disk_image;
    if (vantrel_web_import_dat_size(library) != graphics * graphic_record_size ||
        vantrel_web_import_nam_size(library) != graphics * name_record_size ||
        // A file refused adds nothing; one that adds nothing is refused,
        // but for a page image of paper alone, which is left out.
        (!disk && graphics != 0 && vantrel_web_import_errors(library)[0] != '\0') ||
        (!disk && graphics == 0 && vantrel_web_import_errors(library)[0] == '\0' && size != page_image_size))
        std::abort();
    vantrel_web_free_import(library);
    vantrel_web_free_picture(picture);
    return 0;
}
