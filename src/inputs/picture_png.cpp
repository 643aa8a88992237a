// PNG pictures, decoded by libpng row by row: what is held is a row of the
// picture and libpng's own few rows, whatever the picture's size. An
// interlaced picture comes pass by pass, each pass's rows as parts of the
// picture's rows. Of the chunks before the pixels only those that make
// them are read (IHDR, PLTE, tRNS, IDAT); the rest, text and colour
// profiles among them, are passed over undecoded, so that a file of many
// compressed chunks costs no more than reading its bytes.
#include "inputs/picture_decode.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>

namespace {

// The most memory libpng may take for a chunk but IDAT.
constexpr png_alloc_size_t png_chunk_memory_limit = 64 * 1024;

struct png_reading {
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    picture_sink* sink = nullptr;
    unsigned char* row = nullptr;
};

void read_png_bytes(png_structp png, png_bytep out, std::size_t count)
{
    auto& reading = *static_cast<png_reading*>(png_get_io_ptr(png));
    if (count > reading.size - reading.at)
        png_error(png, "its pixels run past the end of the file");
    std::memcpy(out, reading.bytes + reading.at, count);
    reading.at += count;
}

void png_failed(png_structp png, png_const_charp message)
{
    auto& reading = *static_cast<png_reading*>(png_get_error_ptr(png));
    picture_damaged(*reading.sink->result, message);
    png_longjmp(png, 1);
}

void png_warned(png_structp, png_const_charp) {}

png_voidp png_allocate(png_structp png, png_alloc_size_t size)
{
    return picture_allocate(*static_cast<picture_sink*>(png_get_mem_ptr(png)), size);
}

void png_release(png_structp png, png_voidp block)
{
    picture_release(*static_cast<picture_sink*>(png_get_mem_ptr(png)), block);
}

// Reads the picture into the sink; the caller's frame is where libpng's
// errors return to, so that nothing here needs unwinding.
void read_png_rows(png_structp png, png_infop info, png_reading& reading)
{
    picture_sink& sink = *reading.sink;
    // The limits are checked here, to say so; libpng's own would stop at
    // a million pixels a side.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    // Every chunk but IHDR, PLTE, tRNS, IDAT and IEND passed over, known
    // to libpng or not, and none kept: a chunk it would keep could take no
    // more than a palette's memory.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_cache_max(png, 1);
    png_set_chunk_malloc_max(png, png_chunk_memory_limit);
    // A CRC that does not match is no reason to refuse pixels that decode.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_read_fn(png, &reading, read_png_bytes);
    png_read_info(png, info);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    if (!picture_begin(sink, width, height))
        return;
    // 8-bit channels, the top byte of 16; a palette, low bit depths and
    // a transparent colour made into grey or RGB and alpha.
    png_set_strip_16(png);
    png_set_expand(png);
    const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    reading.row = static_cast<unsigned char*>(picture_allocate(sink, png_get_rowbytes(png, info)));
    if (reading.row == nullptr) {
        sink.result->outcome = picture_outcome::no_memory;
        return;
    }
    if (!interlaced) {
        for (int y = 0; y < height; ++y) {
            png_read_row(png, reading.row, nullptr);
            picture_row(sink, y, reading.row, channels, 0, 1, width);
        }
    } else {
        // Without libpng's interlace handling each pass comes as a picture
        // of its own, passes of no pixels left out.
        for (int pass = 0; pass < 7; ++pass) {
            const int columns = static_cast<int>(PNG_PASS_COLS(width, pass));
            const int rows = static_cast<int>(PNG_PASS_ROWS(height, pass));
            if (columns == 0 || rows == 0)
                continue;
            for (int k = 0; k < rows; ++k) {
                png_read_row(png, reading.row, nullptr);
                picture_row(sink, static_cast<int>(PNG_ROW_FROM_PASS_ROW(k, pass)), reading.row, channels,
                            static_cast<int>(PNG_PASS_START_COL(pass)), 1 << PNG_PASS_COL_SHIFT(pass), columns);
            }
        }
    }
    sink.result->outcome = picture_outcome::made;
}

} // namespace

bool decode_png(const unsigned char* bytes, std::size_t size, picture_sink& sink)
{
    if (size < 8 || png_sig_cmp(bytes, 0, 8) != 0)
        return false;
    if (!png_chunks_fit(bytes, size)) {
        picture_damaged(*sink.result, "a chunk runs past the end of the file");
        return true;
    }
    png_reading reading;
    reading.bytes = bytes;
    reading.size = size;
    reading.sink = &sink;
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &reading, png_failed, png_warned, &sink,
                                               png_allocate, png_release);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        sink.result->outcome = picture_outcome::no_memory;
        return true;
    }
    if (setjmp(png_jmpbuf(png)) == 0)
        read_png_rows(png, info, reading);
    picture_release(sink, reading.row);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
