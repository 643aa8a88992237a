// Pictures written by the libraries' own encoders.
#include "picture_writers.h"

#include <gif_lib.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace pictures {
namespace {

void add_png_bytes(png_structp png, png_bytep data, std::size_t size)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

void flush_nothing(png_structp) {}

[[noreturn]] void png_write_failed(png_structp, png_const_charp message)
{
    std::fprintf(stderr, "libpng (writing a test picture): %s\n", message);
    std::abort();
}

int add_gif_bytes(GifFileType* gif, const GifByteType* data, int size)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data),
                                                     static_cast<std::size_t>(size));
    return size;
}

void check_gif(int result, const char* what)
{
    if (result != GIF_OK) {
        std::fprintf(stderr, "giflib (writing a test picture): %s failed\n", what);
        std::abort();
    }
}

} // namespace

std::string png(int width, int height, const png_form& form, const pixel_of& pixel)
{
    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_write_failed, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &file, add_png_bytes, flush_nothing);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), form.bit_depth,
                 form.colour_type, form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const int depth = form.bit_depth;
    const int max = (1 << depth) - 1;
    const auto scaled = [&](int v) { return depth >= 8 ? v * max / 255 : v >> (8 - depth); };
    std::vector<std::array<int, 4>> palette;
    const auto entry = [&](std::array<int, 4> p) {
        if (p[3] == 0)
            p = {0, 0, 0, 0};
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (palette[i] == p)
                return static_cast<int>(i);
        palette.push_back(p);
        return static_cast<int>(palette.size() - 1);
    };
    if (form.colour_type == PNG_COLOR_TYPE_PALETTE) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                entry(pixel(x, y));
        std::vector<png_color> colours;
        std::vector<png_byte> alphas;
        for (const auto& p : palette) {
            colours.push_back({static_cast<png_byte>(p[0]), static_cast<png_byte>(p[1]), static_cast<png_byte>(p[2])});
            alphas.push_back(static_cast<png_byte>(p[3]));
        }
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
        png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    } else if (form.transparent[0] >= 0) {
        png_color_16 key{};
        key.gray = static_cast<png_uint_16>(form.transparent[0]);
        key.red = static_cast<png_uint_16>(form.transparent[0]);
        key.green = static_cast<png_uint_16>(form.transparent[1]);
        key.blue = static_cast<png_uint_16>(form.transparent[2]);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    if (depth < 8)
        png_set_packing(png);
    const int channels = form.colour_type == 0 || form.colour_type == 3 ? 1
                         : form.colour_type == 4                        ? 2
                         : form.colour_type == 2                        ? 3
                                                                        : 4;
    const std::size_t bytes = depth == 16 ? 2 : 1;
    std::vector<png_byte> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(channels) * bytes);
    const int passes = form.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::array<int, 4> p = pixel(x, y);
                int values[4] = {};
                if (form.colour_type == PNG_COLOR_TYPE_PALETTE) {
                    values[0] = entry(p);
                } else {
                    const bool keyed = form.transparent[0] >= 0 && p[3] == 0;
                    const int grey_or_red = keyed ? form.transparent[0] : scaled(p[0]);
                    values[0] = grey_or_red;
                    if (channels == 2)
                        values[1] = scaled(p[3]);
                    if (channels >= 3) {
                        values[1] = keyed ? form.transparent[1] : scaled(p[1]);
                        values[2] = keyed ? form.transparent[2] : scaled(p[2]);
                    }
                    if (channels == 4)
                        values[3] = scaled(p[3]);
                }
                for (int c = 0; c < channels; ++c) {
                    // 16-bit samples most significant byte first, as PNG stores them.
                    png_byte* at = row.data() + static_cast<std::size_t>(x * channels + c) * bytes;
                    if (bytes == 2) {
                        at[0] = static_cast<png_byte>(values[c] >> 8);
                        at[1] = static_cast<png_byte>(values[c]);
                    } else {
                        at[0] = static_cast<png_byte>(values[c]);
                    }
                }
            }
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

std::string png_halves(int width, int height)
{
    std::string file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_write_failed, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &file, add_png_bytes, flush_nothing);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 16,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 8, 0xFF);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width / 2) * 8; ++i)
        row[i] = i % 8 < 6 ? 0 : 0xFF; // black, opaque
    for (int y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

std::string gif(int width, int height, const gif_image& image, const std::vector<std::array<int, 3>>& colours,
                const std::function<int(int x, int y)>& index, int transparent)
{
    std::string file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, add_gif_bytes, &error);
    if (gif == nullptr)
        check_gif(GIF_ERROR, "EGifOpen");
    std::vector<GifColorType> entries;
    for (const auto& c : colours)
        entries.push_back({static_cast<GifByteType>(c[0]), static_cast<GifByteType>(c[1]),
                           static_cast<GifByteType>(c[2])});
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(entries.size()), entries.data());
    EGifSetGifVersion(gif, true);
    check_gif(EGifPutScreenDesc(gif, width, height, 8, 0, image.local_colours ? nullptr : map), "the screen");
    if (transparent >= 0) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.DelayTime = 0;
        control.TransparentColor = transparent;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        check_gif(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension), "the GCE");
    }
    check_gif(EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, image.interlaced,
                               image.local_colours ? map : nullptr),
              "the image");
    // Interlaced rows go in their four passes, as GIF orders them.
    std::vector<int> order;
    if (image.interlaced) {
        for (int y = 0; y < image.height; y += 8)
            order.push_back(y);
        for (int y = 4; y < image.height; y += 8)
            order.push_back(y);
        for (int y = 2; y < image.height; y += 4)
            order.push_back(y);
        for (int y = 1; y < image.height; y += 2)
            order.push_back(y);
    } else {
        for (int y = 0; y < image.height; ++y)
            order.push_back(y);
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(image.width));
    for (int y : order) {
        for (int x = 0; x < image.width; ++x)
            line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(index(x, y));
        check_gif(EGifPutLine(gif, line.data(), image.width), "a row");
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK)
        check_gif(GIF_ERROR, "EGifCloseFile");
    return file;
}

std::string jpeg(int width, int height, jpeg_colours colours, bool progressive, const pixel_of& pixel)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = colours == jpeg_colours::grey ? 1 : colours == jpeg_colours::rgb ? 3 : 4;
    info.in_color_space = colours == jpeg_colours::grey  ? JCS_GRAYSCALE
                          : colours == jpeg_colours::rgb ? JCS_RGB
                                                         : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * info.input_components);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::array<int, 4> p = pixel(x, y);
            unsigned char* out = row.data() + static_cast<std::size_t>(x) * info.input_components;
            if (colours == jpeg_colours::grey) {
                out[0] = static_cast<unsigned char>(p[0]);
            } else if (colours == jpeg_colours::rgb) {
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<unsigned char>(p[c]);
            } else {
                // No ink in C, M and Y; black carries the grey.
                out[0] = out[1] = out[2] = 255;
                out[3] = static_cast<unsigned char>(p[0]);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string file(reinterpret_cast<const char*>(memory), size);
    jpeg_destroy_compress(&info);
    std::free(memory);
    return file;
}

std::string jpeg_of_many_scans()
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    // The DC coefficients, then each AC coefficient alone: its top bits
    // from bit 10, then one refinement scan for each lower bit.
    std::vector<jpeg_scan_info> scans;
    scans.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 0});
    for (int k = 1; k < 64; ++k) {
        scans.push_back({1, {0, 0, 0, 0}, k, k, 0, 10});
        for (int bit = 10; bit > 0; --bit)
            scans.push_back({1, {0, 0, 0, 0}, k, k, bit, bit - 1});
    }
    info.scan_info = scans.data();
    info.num_scans = static_cast<int>(scans.size());
    jpeg_start_compress(&info, TRUE);
    unsigned char row[8];
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            row[x] = static_cast<unsigned char>((x * 31 + y * 17) % 256);
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string file(reinterpret_cast<const char*>(memory), size);
    jpeg_destroy_compress(&info);
    std::free(memory);
    return file;
}

std::string jpeg_of_448_scans(int width, int height)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    std::vector<jpeg_scan_info> scans;
    scans.push_back({1, {0, 0, 0, 0}, 0, 0, 0, 6});
    for (int bit = 6; bit > 0; --bit)
        scans.push_back({1, {0, 0, 0, 0}, 0, 0, bit, bit - 1});
    for (int k = 1; k < 64; ++k)
        scans.push_back({1, {0, 0, 0, 0}, k, k, 0, 6});
    for (int bit = 6; bit > 0; --bit)
        for (int k = 1; k < 64; ++k)
            scans.push_back({1, {0, 0, 0, 0}, k, k, bit, bit - 1});
    info.scan_info = scans.data();
    info.num_scans = static_cast<int>(scans.size());
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width));
    std::uint32_t state = 2463534242u;
    for (int y = 0; y < height; ++y) {
        for (unsigned char& p : row) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            p = static_cast<unsigned char>(state >> 24);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string file(reinterpret_cast<const char*>(memory), size);
    jpeg_destroy_compress(&info);
    std::free(memory);
    return file;
}

std::string bmp(int width, int height, int rows)
{
    const int row = (width * 3 + 3) / 4 * 4;
    const auto le = [](std::string& s, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string file = "BM";
    le(file, static_cast<std::uint32_t>(54 + row * rows), 4);
    le(file, 0, 4);
    le(file, 54, 4);
    le(file, 40, 4);
    le(file, static_cast<std::uint32_t>(width), 4);
    le(file, static_cast<std::uint32_t>(height), 4);
    le(file, 1, 2);
    le(file, 24, 2);
    le(file, 0, 4);
    le(file, static_cast<std::uint32_t>(row * rows), 4);
    le(file, 2835, 4);
    le(file, 2835, 4);
    le(file, 0, 4);
    le(file, 0, 4);
    file += std::string(static_cast<std::size_t>(row) * static_cast<std::size_t>(rows), '\xff');
    return file;
}

} // namespace pictures
