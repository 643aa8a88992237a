// The conversion run: command line, input files, the walk over the sets,
// the set files, every console message and the exit status.
#include "driver/conversion_run.h"

#include "driver/diagnostics.h"
#include "driver/library_names.h"
#include "driver/set_sequence.h"
#include "hires/hires_page.h"
#include "minipix/minipix_export.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

// The reason the first write to standard output failed, 0 while none has.
static int console_error = 0;

static void note_console_result(int result)
{
    if (result < 0 && console_error == 0)
        console_error = errno != 0 ? errno : EIO;
}

// Writes one line of text and a newline to standard output.
static void print_line(const char* text)
{
    note_console_result(std::puts(text));
}

// Formatted writing to standard output.
static void print(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    note_console_result(std::vprintf(format, arguments));
    va_end(arguments);
}

static void print_banner()
{
    print_line("Vantrel - printshop graphics libraries to Apple II hi-res and MiniPix files");
    print_line("Copyright (C) 2026 The Vantrel developers. All rights reserved.");
}

static void print_usage()
{
    print_line("Usage is: \"Vantrel [old printshop.DAT]\"");
    print_line("Output1:   Apple II Bsaved Images for use with ProDOS MiniPix.");
    print_line("Output2:   Individual Apple II Minipix Automatically Named.");
}

// Makes the output directory, or finds it already there, and enters it.
static int enter_output_directory()
{
    int made = platform_make_directory(base_name);
    int make_error = errno;
    if (platform_change_directory(base_name) == 0)
        return 0;
    int error_number = (made != 0 && make_error != EEXIST) ? make_error : errno;
    report_failure(base_name, error_number);
    return -1;
}

// Writes the page image to its set file and closes it. A set file that could
// not be written whole is removed, so that no page image is left half made.
static int write_set_file(int set_fd, const char* set_name)
{
    int failed = platform_write(set_fd, page_image, page_image_size) != 0;
    int error_number = errno;
    if (platform_close(set_fd) != 0 && !failed) {
        failed = 1;
        error_number = errno;
    }
    if (!failed)
        return 0;
    report_failure_in(base_name, set_name, error_number);
    platform_remove_file(set_name);
    return -1;
}

int run_conversion(int argc, char** argv)
{
    print_banner();
    if (argc < 2) {
        print_usage();
        return 0;
    }
    if (derive_library_names(argv[1]) != 0) {
        report_failure(argv[1], ENAMETOOLONG);
        return 1;
    }

    int dat_fd = platform_open_read(dat_path);
    if (dat_fd == -1) {
        int error_number = errno;
        print("Unable to open %s.\n", dat_path);
        report_failure(dat_path, error_number);
        return 1;
    }
    int nam_fd = platform_open_read(nam_path);
    bool names_readable = nam_fd != -1;

    int stop = 0;
    int entered_directory = 0;
    int failed = 0;
    int image_count = 0;
    int minipix_count = 0;

    while (!stop && next_set() != -1) {
        int set_fd = -1;
        char set_name[8];
        for (std::int32_t position = 0; position < images_per_set; ++position) {
            long got = platform_read(dat_fd, graphic_buffer, graphic_record_size);
            if (got != graphic_record_size) {
                // The end of the library, or a trailing piece that is no graphic.
                if (got < 0) {
                    report_failure(dat_path, errno);
                    failed = 1;
                }
                stop = 1;
                break;
            }
            if (set_fd == -1) {
                if (!entered_directory) {
                    if (enter_output_directory() != 0) {
                        failed = 1;
                        stop = 1;
                        break;
                    }
                    entered_directory = 1;
                    print("Images will be created in directory: %s\n", base_name);
                }
                std::snprintf(set_name, sizeof set_name, "SET.%c", static_cast<char>(set_letter & 0xFF));
                set_fd = platform_create_write(set_name);
                if (set_fd == -1) {
                    report_failure_in(base_name, set_name, errno);
                    failed = 1;
                    stop = 1;
                    break;
                }
            }
            plot_graphic(position);
            if (names_readable) {
                int exported = export_minipix(nam_fd, graphic_buffer, &minipix_count);
                if (exported == minipix_names_failed) {
                    report_failure(nam_path, errno);
                    failed = 1;
                    names_readable = false; // no further names: the page images go on
                } else if (exported == minipix_write_failed) {
                    report_failure_in(base_name, reinterpret_cast<const char*>(name_buffer), errno);
                    failed = 1;
                    stop = 1;
                    break;
                }
            }
        }
        if (set_fd != -1) {
            if (write_set_file(set_fd, set_name) == 0) {
                ++image_count;
            } else {
                failed = 1;
                stop = 1;
            }
        }
    }

    if (entered_directory)
        platform_change_directory("..");
    platform_close(dat_fd);
    if (nam_fd != -1) {
        platform_close(nam_fd);
        print("Done! %d images created. %d minipix created.\n", image_count, minipix_count);
    } else {
        print("Done! %d images created.\n", image_count);
    }
    return failed;
}

int finish_output(int status)
{
    if (std::fflush(stdout) != 0)
        note_console_result(-1);
    if (std::ferror(stdout) && console_error == 0)
        console_error = EIO;
    if (console_error == 0)
        return status;
    report_failure("standard output", console_error);
    return 1;
}
