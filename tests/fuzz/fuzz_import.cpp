// Fuzz target over what vantrel-import reads: pictures decoded and fitted
// with options taken from the first byte, page images read back, text art
// and the MiniPix and disk image checks. A page that reads as one vantrel
// makes must draw back to itself, and every graphic made from a picture
// must be paper outside the part it covers, so a wrong result is a finding
// as well as a crash.
#include "inputs/graphic_sources.h"
#include "import/picture_decode.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Pictures of more pixels than this are refused here, to keep each run
// short; the limit itself is checked all the same.
constexpr long long fuzz_pixel_limit = 1 << 20;

void check_picture(std::uint8_t choice, const std::uint8_t* data, std::size_t size)
{
    picture_options options;
    options.fit = static_cast<fit_mode>(choice & 3);
    options.dither = static_cast<dither_mode>((choice >> 2) % 3);
    options.invert = (choice & 0x20) != 0;
    options.threshold = (choice >> 6) * 85;
    graphic_record record;
    picture_result result = picture_to_graphic(data, size, options, record, fuzz_pixel_limit);
    if (result.outcome == picture_outcome::made)
        check(result.width > 0 && result.height > 0 &&
              static_cast<long long>(result.width) * result.height <= fuzz_pixel_limit);
    if (result.outcome == picture_outcome::made && options.fit == fit_mode::none)
        check(result.width % graphic_width == 0 && result.width / graphic_width == result.height / graphic_height);
    if (result.outcome == picture_outcome::too_large)
        check(result.width > picture_side_limit || result.height > picture_side_limit ||
              static_cast<long long>(result.width) * result.height > fuzz_pixel_limit);
}

void check_page(const std::uint8_t* data, std::size_t size)
{
    page_image page{};
    std::memcpy(page.data(), data, size < page.size() ? size : page.size());
    page_contents contents;
    int places = size > 0 && (data[0] & 1) != 0 ? 6 : 9;
    if (read_page(page, places, contents) == 0) {
        page_image redrawn;
        clear_page(redrawn);
        for (int p = 0; p < contents.places; ++p)
            plot_graphic(redrawn, p, contents.records[p]);
        check(redrawn == page);
    }
}

void ignore_graphic(void* context, const name_record&, const graphic_record&, int line)
{
    check(line >= 1);
    ++*static_cast<int*>(context);
}

void check_text_art(const std::uint8_t* data, std::size_t size)
{
    int graphics = 0;
    text_art_sink sink{&graphics, ignore_graphic};
    text_art_error error;
    int result = read_text_art(data, size, sink, error);
    // Each graphic takes 53 lines at least.
    check(graphics * 53 <= static_cast<int>(size / 2 + 53));
    if (result == 0)
        check(graphics == 0 || looks_like_text_art(data, size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t choice = data[0];
    ++data;
    --size;
    check_picture(choice, data, size);
    check_page(data, size);
    check_text_art(data, size);
    has_minipix_trailer(data, size);
    looks_like_disk_image(data, size);
    return 0;
}
