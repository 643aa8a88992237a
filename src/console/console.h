// Every message and diagnostic of the Vantrel programs.
//
// Standard output carries the program's own messages and nothing else;
// failures are reported on standard error as "PROGRAM: NAME: reason" with
// the system's reason text. A name is shown with each control byte (0x00 to
// 0x1F, 0x7F) as '?', so that no name can move the cursor or forge a line. A console remembers the first failure to write
// standard output, which console_finish turns into exit status 1.
#pragma once

struct console {
    const char* program;  // the name diagnostics begin with
    int output_error = 0; // errno of the first failed write to standard output
};

// A line of text and a newline on standard output.
void console_line(console& out, const char* text);

// Formatted text on standard output.
[[gnu::format(printf, 2, 3)]] void console_print(console& out, const char* format, ...);

// "PROGRAM: NAME: reason" on standard error.
void console_report(console& out, const char* name, int error_number);

// The same for a file inside a directory: "PROGRAM: DIR/NAME: reason".
void console_report_in(console& out, const char* directory, const char* name, int error_number);

// "PROGRAM: NAME: text", for a failure or a note the system has no reason for.
void console_note(console& out, const char* name, const char* text);
void console_note_in(console& out, const char* directory, const char* name, const char* text);

// Flushes standard output and turns a failure to write it into status 1,
// with a report naming standard output.
int console_finish(console& out, int status);

// Flushes standard output; gives whether everything written to it so far
// went out (console_finish reports it when not).
bool console_flush(console& out);

// The messages of vantrel.
void say_banner(console& out);
void say_usage(console& out);
void say_unable_to_open(console& out, const char* dat_path);
void say_output_directory(console& out, const char* base_name);
void say_summary(console& out, int images);
void say_summary(console& out, int images, int minipix);
void say_not_converted(console& out, const char* dat_path, long long graphics);

// ---------------------------------------------------------------------------
// The messages of vantrel-png.

// The help text and the version, on standard output.
void say_png_help(console& out);
void say_png_version(console& out);

// A usage error on standard error: "vantrel-png: NAME: reason" (or the
// reason alone when name is null), then the usage line.
void say_png_unknown_option(console& out, const char* option);
void say_png_missing_argument(console& out, const char* option);
void say_png_bad_scale(console& out, const char* value);
void say_png_no_file(console& out);
void say_png_output_for_several(console& out);
void say_png_bad_output_name(console& out, const char* png_path);

// A picture made, on standard output.
void say_png_sheet_made(console& out, const char* png_path, const char* dat_path, long long graphics);
void say_png_page_made(console& out, const char* png_path, const char* page_path);
void say_png_minipix_made(console& out, const char* png_path, const char* minipix_path);

// An input that is none of the files vantrel-png draws: it exists, or it
// does not and no library dat_path stands for it either. dat_path is null
// when the name cannot name a library.
void say_png_not_recognised(console& out, const char* file, const char* dat_path);
void say_png_not_found(console& out, const char* file, const char* dat_path);

// A library's .NAM file that is no regular file; its graphics are drawn
// without names.
void say_png_names_not_regular(console& out, const char* nam_path);

// An output that would replace one of the inputs, or a file other than a
// PNG file, and is not written.
void say_png_output_is_input(console& out, const char* png_path);
void say_png_not_a_png(console& out, const char* png_path);

// A picture with more pixels than the encoder is given.
void say_png_too_large(console& out, const char* png_path, long long width, long long height, long long limit);

// The messages of vantrel-disk.
//
// Standard output, once every image is written, is the report:
//
//   LIBRARY.DAT: P pages, M MiniPix files in SUBDIR[ (renamed from NAME)]
//     GIVEN renamed NAME                 one line for each MiniPix file
//                                        whose name had to change
//   LIBRARY.DAT: no graphics             a library with none
//   IMAGE: BYTES bytes, volume VOLUME[ (renamed from NAME)], USED of TOTAL blocks used
//     SUBDIR: SET.A to SET.F             the sets of each subdirectory on it
//
// a library line for each part of each library, in command-line order
// (graphics 292 onwards make a second line, for SUBDIR.2, and so on), then
// an image line for each image. "1 page", "1 MiniPix file" in the singular;
// "SUBDIR: SET.A" alone for a single set.

void say_disk_usage_error(console& out); // the usage, on standard error
void say_disk_help(console& out);
void say_disk_version(console& out);
void say_disk_unknown_option(console& out, const char* option);
void say_disk_missing_argument(console& out, const char* option);
void say_disk_bad_size(console& out, const char* size);
void say_disk_bad_image_name(console& out, const char* path);
void say_disk_bad_epoch(console& out, const char* value);
void say_disk_shared_subdirectory(console& out, const char* subdirectory, const char* first_dat,
                                  const char* second_dat);
void say_disk_set_too_large(console& out, const char* subdirectory, const char* set, unsigned long blocks,
                            unsigned long total_blocks);

void say_disk_library(console& out, const char* dat_path, int pages, int minipix, const char* subdirectory,
                      const char* renamed_from);
void say_disk_no_graphics(console& out, const char* dat_path);
void say_disk_renamed(console& out, const char* given, const char* name);
void say_disk_image(console& out, const char* path, unsigned long long bytes, const char* volume,
                    const char* renamed_from, unsigned long used, unsigned long total);
void say_disk_image_sets(console& out, const char* subdirectory, const char* first_set, const char* last_set);
