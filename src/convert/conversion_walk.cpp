// The conversion walk: sets, graphics, page images and MiniPix files.
#include "convert/conversion_walk.h"

#include "library/set_sequence.h"

#include <cerrno>

walk_totals convert_library(library_reader& library, const library_input_names& input, conversion_destination& dest,
                            console& out, walk_buffers& buffers)
{
    walk_totals totals;
    buffers.minipix.trailer.fill(0xFF);
    bool names_readable = library.has_names();
    const bool draws = dest.takes_pixels();
    bool begun = false;
    bool stop = false;
    set_sequence sequence;

    while (!stop && next_set(sequence) != -1) {
        const char set_name[] = {'S', 'E', 'T', '.', static_cast<char>(sequence.set_letter & 0xFF), '\0'};
        bool page_open = false;
        for (std::int32_t position = 0; position < sequence.images_per_set; ++position) {
            record_read got = library.read_graphic(buffers.minipix.record);
            if (got != record_read::whole) {
                if (got == record_read::error) {
                    const int error_number = errno;
                    dest.say_held();
                    console_report(out, input.graphics, error_number);
                    totals.failed = true;
                }
                totals.ended = true;
                stop = true;
                break;
            }
            if (!page_open) {
                if (!begun) {
                    if (dest.begin() != 0) {
                        totals.failed = true;
                        stop = true;
                        break;
                    }
                    begun = true;
                }
                if (dest.open_page(set_name) != 0) {
                    totals.failed = true;
                    stop = true;
                    break;
                }
                if (draws)
                    clear_page(buffers.page);
                page_open = true;
            }
            if (draws)
                plot_graphic(buffers.page, position, buffers.minipix.record);
            dest.graphic_drawn(position);
            if (!names_readable)
                continue;
            got = library.read_name(buffers.name);
            if (got == record_read::error) {
                const int error_number = errno;
                dest.say_held();
                console_report(out, input.names, error_number);
                totals.failed = true;
                names_readable = false; // no further names: the page images go on
                continue;
            }
            if (got != record_read::whole) {
                // Past the last whole name record, no graphic has a name.
                dest.names_ended();
                names_readable = false;
                continue;
            }
            minipix_file_name name = minipix_file_name_of(buffers.name);
            if (!names_a_minipix(name.text)) {
                dest.minipix_unnamed(buffers.name, name.text);
                continue;
            }
            minipix_result put = dest.put_minipix(name.text, buffers.minipix);
            if (put == minipix_result::made) {
                ++totals.minipix;
            } else if (put == minipix_result::failed) {
                totals.failed = true;
                stop = true;
                break;
            }
        }
        if (page_open) {
            if (dest.finish_page(set_name, buffers.page) == 0) {
                ++totals.pages;
            } else {
                totals.failed = true;
                stop = true;
            }
        }
    }
    return totals;
}
