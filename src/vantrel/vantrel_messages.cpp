// The messages of vantrel on standard output and standard error.
#include "vantrel/vantrel_messages.h"

#include <cstdio>
#include <cstring>
#include <string>

void say_banner(console& out)
{
    console_line(out, "Vantrel - printshop graphics libraries to Apple II hi-res and MiniPix files");
    console_line(out, "Copyright (C) 2026 The Vantrel developers. MIT licence.");
}

void say_usage(console& out)
{
    console_line(out, "Usage is: \"Vantrel [old printshop.DAT]\"");
    console_line(out, "Output1:   Apple II Bsaved Images for use with ProDOS MiniPix.");
    console_line(out, "Output2:   Individual Apple II Minipix Automatically Named.");
}

// Count is the number of arguments past the library's. A count of 1 gives "1 further argument
// ignored", and 2 gives "2 further arguments". The line starts with out.program and is cut at 127
// characters.
void say_arguments_ignored(console& out, int count)
{
    char line[128];
    std::snprintf(line, sizeof line, "%s: %d further argument%s ignored; vantrel-disk takes several libraries",
                  out.program, count, count == 1 ? "" : "s");
    console_error_line(out, line);
}

// This is said when the library's argument ends in a quote character. The text tells how a
// backslash before a closing quote is read and how to write a final backslash.
void say_quote_at_end(console& out, const char* library_name)
{
    console_note(out, library_name,
                 "ends in a quote: a \\ just before a closing \" keeps the quote in the argument; "
                 "leave out that last \\ or write it as \\\\");
}

void say_file_in_the_way(console& out, const char* directory)
{
    console_note(out, directory, "the output directory cannot be made: a file of that name is in the way");
}

void say_no_graphics(console& out, const char* dat_path)
{
    console_note(out, dat_path, "holds no graphics");
}

void say_unable_to_open(console& out, const char* dat_path)
{
    console_print(out, "Unable to open %s.\n", console_shown(dat_path).text);
}

void say_did_you_mean(console& out, const char* name, const char* meant)
{
    // The suggested name goes through console_shell_word for the shell platform_command_shell
    // reports, so the command in the note is written for that shell.
    const std::string text =
        "did you mean vantrel " + console_shell_word(meant, platform_command_shell()) + "?";
    console_note(out, name, text.c_str());
}

void say_output_directory(console& out, const char* base_name)
{
    console_print(out, "Images will be created in directory: %s\n", console_shown(base_name).text);
}

void say_summary(console& out, int images)
{
    console_print(out, "Done! %d images created.\n", images);
}

void say_summary(console& out, int images, int minipix)
{
    console_print(out, "Done! %d images created. %d minipix created.\n", images, minipix);
}

// The 291st is fixed in the text; graphics is the count past it, singular at exactly 1.
void say_not_converted(console& out, const char* dat_path, long long graphics)
{
    char text[96];
    std::snprintf(text, sizeof text, "%lld graphic%s past the 291st not converted; vantrel-disk keeps them all", graphics,
                  graphics == 1 ? "" : "s");
    console_note(out, dat_path, text);
}


void say_earlier_pages(console& out, const char* directory, const std::array<bool, sets_in_sequence>& earlier)
{
    // The numbers of the sets marked true are collected in rising order; count is how many there
    // are.
    int places[sets_in_sequence];
    int count = 0;
    for (int set = 0; set < sets_in_sequence; ++set)
        if (earlier[static_cast<std::size_t>(set)])
            places[count++] = set;
    // Maps a set's number to its page image's name, "SET." followed by that set's letter. The
    // second argument is the null context passed below, and it is not used.
    auto page_name = [](int set, const void*) {
        return std::string("SET.") + set_letters[static_cast<std::size_t>(set)];
    };
    console_note_earlier_files(out, directory, places, count, page_name, nullptr);
}

// "graphic 6 gets", "graphics 6 and 7 get", "graphics 6 to 9 get".
static std::string graphics_get(int first, int last)
{
    if (first == last)
        return "graphic " + std::to_string(first) + " gets";
    return "graphics " + std::to_string(first) + (last == first + 1 ? " and " : " to ") + std::to_string(last) +
           " get";
}

void say_no_minipix(console& out, const char* names_path, const char* directory, const char* given, int first,
                    int last, no_minipix_reason reason)
{
    // This picks "its" or "their" to agree with graphics_get's singular or plural.
    const bool one = first == last;
    std::string text = graphics_get(first, last) + " no MiniPix file: ";
    switch (reason) {
    case no_minipix_reason::name_empty:
        text += one ? "its name is empty" : "their names are empty";
        break;
    case no_minipix_reason::name_unlettered:
        text += one ? "its name has no ASCII letter or digit" : "their names have no ASCII letter or digit";
        break;
    case no_minipix_reason::page_name:
        text = text + (one ? "its name gives " : "their names give ") + given + ", a page image's name";
        break;
    case no_minipix_reason::device_name:
        text = text + (one ? "its name gives " : "their names give ") + given + ", a device's name on Windows";
        break;
    // This is the only reason noted against the file in the output directory rather than against
    // the .NAM file, so it returns before the note at the end.
    case no_minipix_reason::directory_in_the_way:
        console_note_in(out, directory, given, (text + "a directory is in the way").c_str());
        return;
    }
    console_note(out, names_path, text.c_str());
}

void say_names_ended(console& out, const char* names_path, int first, int last)
{
    // first is the first graphic past the last name, counted from 1, so the .NAM file holds first
    // - 1 names. With first 5 and last 7 the note reads "graphics 5 to 7 get no MiniPix file: it
    // holds only 4 names". With first 1 it reads "it holds no name".
    const int names = first - 1;
    std::string text = graphics_get(first, last) + " no MiniPix file: it holds ";
    if (names == 0)
        text += "no name";
    else
        text += "only " + std::to_string(names) + (names == 1 ? " name" : " names");
    console_note(out, names_path, text.c_str());
}

void say_minipix_replaced(console& out, const char* directory, const char* name, int graphic, int earlier)
{
    char text[64];
    // With graphic 12 and earlier 3 the note reads "graphic 12 replaces graphic 3", given against
    // the MiniPix name in the directory. Two ints fit well within 64 bytes.
    std::snprintf(text, sizeof text, "graphic %d replaces graphic %d", graphic, earlier);
    console_note_in(out, directory, name, text);
}
