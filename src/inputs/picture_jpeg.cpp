// JPEG pictures, decoded by libjpeg-turbo a row at a time. A baseline
// picture is decoded as it is read; a progressive one needs its whole
// coefficients at once, which are held to a bound, and its scans are
// counted and weighed by the blocks each goes over, so that a small file
// cannot keep the decoder at work for long. Every warning libjpeg gives is
// taken as damage: it gives one where the file ends before the picture, or
// its coded data does not decode, and would go on with the rest made up.
// A file too short to hold the pixels its header claims is refused before
// anything is allocated for them.
#include "inputs/picture_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>

namespace {

// Past these a picture is refused: memory for the coefficients of a
// progressive picture, scans, and the 8 x 8 blocks its scans go over in
// all (each scan decodes every block of the components it holds).
constexpr long jpeg_memory_limit = 160L << 20;
constexpr int jpeg_scan_limit = 500;
constexpr long long jpeg_scan_block_limit = 1LL << 24;

// Huffman coding takes at least a bit for each 8 x 8 block of the
// component of the most samples, which has a block for each 64 pixels:
// a file of fewer bytes than its pixels over this cannot hold them.
constexpr long long jpeg_pixels_a_byte = 512;

struct jpeg_reading {
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    std::jmp_buf failed;
    picture_sink* sink = nullptr;
    std::size_t size = 0; // of the file
    int scans_counted = 0;
    long long scan_blocks = 0; // the blocks of the scans counted
    unsigned char* row = nullptr;
};

jpeg_reading& reading_of(j_common_ptr info)
{
    // errors is the first member of jpeg_reading.
    return *reinterpret_cast<jpeg_reading*>(info->err);
}

[[noreturn]] void jpeg_failed(j_common_ptr info)
{
    jpeg_reading& reading = reading_of(info);
    if (info->err->msg_code == JERR_NO_BACKING_STORE || info->err->msg_code == JERR_OUT_OF_MEMORY) {
        reading.sink->result->outcome = picture_outcome::no_memory;
    } else {
        char message[JMSG_LENGTH_MAX];
        info->err->format_message(info, message);
        picture_damaged(*reading.sink->result, message);
    }
    std::longjmp(reading.failed, 1);
}

// A warning (level -1) refuses the picture; the levels above it are
// libjpeg's notes of what it read, which pass. The end of the file and
// the end of the coded data before the picture's are said in words of
// their own, any other warning in libjpeg's, but for its "Corrupt JPEG
// data: ", which "damaged" already says.
void jpeg_warned(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    jpeg_reading& reading = reading_of(info);
    if (info->err->msg_code == JWRN_JPEG_EOF) {
        picture_damaged(*reading.sink->result, "its pixels run past the end of the file");
    } else if (info->err->msg_code == JWRN_HIT_MARKER) {
        picture_damaged(*reading.sink->result, "its pixels end before the picture does");
    } else {
        char message[JMSG_LENGTH_MAX];
        info->err->format_message(info, message);
        constexpr char corrupt[] = "Corrupt JPEG data: ";
        const char* reason = message;
        if (std::strncmp(reason, corrupt, sizeof corrupt - 1) == 0)
            reason += sizeof corrupt - 1;
        picture_damaged(*reading.sink->result, reason);
    }
    std::longjmp(reading.failed, 1);
}

// Called before each row of blocks that libjpeg reads in: a scan is
// counted, with its blocks, before its first row is decoded.
void jpeg_counted(j_common_ptr info)
{
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    jpeg_reading& reading = reading_of(info);
    if (decompress->input_scan_number <= reading.scans_counted)
        return;
    reading.scans_counted = decompress->input_scan_number;
    for (int i = 0; i < decompress->comps_in_scan; ++i) {
        const jpeg_component_info* component = decompress->cur_comp_info[i];
        reading.scan_blocks += static_cast<long long>(component->width_in_blocks) * component->height_in_blocks;
    }
    if (decompress->input_scan_number > jpeg_scan_limit || reading.scan_blocks > jpeg_scan_block_limit) {
        picture_damaged(*reading.sink->result, "it has too many scans");
        std::longjmp(reading.failed, 1);
    }
}

// Reads the picture into the sink; errors return to the caller's frame.
void read_jpeg_rows(jpeg_decompress_struct& info, jpeg_reading& reading)
{
    picture_sink& sink = *reading.sink;
    jpeg_read_header(&info, TRUE);
    if (!picture_begin(sink, static_cast<int>(info.image_width), static_cast<int>(info.image_height)))
        return;
    // Arithmetic coding can take less than a bit for a block, so that no
    // such bound holds for it.
    const long long pixels = static_cast<long long>(info.image_width) * info.image_height;
    if (!info.arith_code && pixels / jpeg_pixels_a_byte > static_cast<long long>(reading.size)) {
        char reason[sizeof sink.result->reason];
        std::snprintf(reason, sizeof reason, "its %zu bytes cannot hold %u x %u pixels", reading.size,
                      info.image_width, info.image_height);
        picture_damaged(*sink.result, reason);
        return;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    const int width = static_cast<int>(info.output_width);
    const int components = info.output_components;
    reading.row = static_cast<unsigned char*>(
        picture_allocate(sink, static_cast<std::size_t>(width) * static_cast<std::size_t>(components)));
    if (reading.row == nullptr) {
        sink.result->outcome = picture_outcome::no_memory;
        return;
    }
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        JSAMPROW rows[1] = {reading.row};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
        if (cmyk) {
            // Inverted CMYK, as the programs that write it store it: each
            // colour is its channel times black, in place, as RGB.
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = reading.row + 4 * x;
                const unsigned k = p[3];
                unsigned char* out = reading.row + 3 * x;
                const unsigned char r = static_cast<unsigned char>(p[0] * k / 255);
                const unsigned char g = static_cast<unsigned char>(p[1] * k / 255);
                const unsigned char b = static_cast<unsigned char>(p[2] * k / 255);
                out[0] = r;
                out[1] = g;
                out[2] = b;
            }
            picture_row(sink, y, reading.row, 3, 0, 1, width);
        } else {
            picture_row(sink, y, reading.row, components, 0, 1, width);
        }
    }
    sink.result->outcome = picture_outcome::made;
}

} // namespace

bool decode_jpeg(const unsigned char* bytes, std::size_t size, picture_sink& sink)
{
    if (size < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF)
        return false;
    jpeg_reading reading;
    reading.sink = &sink;
    reading.size = size;
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&reading.errors);
    reading.errors.error_exit = jpeg_failed;
    reading.errors.emit_message = jpeg_warned;
    reading.progress.progress_monitor = jpeg_counted;
    if (setjmp(reading.failed) == 0) {
        jpeg_create_decompress(&info);
        info.mem->max_memory_to_use = jpeg_memory_limit;
        info.progress = &reading.progress;
        jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
        read_jpeg_rows(info, reading);
    }
    picture_release(sink, reading.row);
    jpeg_destroy_decompress(&info);
    return true;
}
