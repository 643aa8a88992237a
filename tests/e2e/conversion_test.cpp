// End-to-end runs of vantrel: command line, set files, messages and status.
#include "e2e_support.h"

#include <cerrno>
#include <cstring>

namespace e2e {
namespace {

TEST_F(VantrelRun, NoLibraryNamePrintsUsage)
{
    run_result r = run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(banner() + usage()));
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(files().empty());
}

const std::string vantrel_usage = "Usage: vantrel [LIBRARY]\n"
                                  "       vantrel --help | --version\n";

TEST_F(VantrelRun, UnknownOptionIsAUsageError)
{
    // One library is present so each case can show that an unknown option stops the run before it
    // is read: the tree keeps just ART.DAT.
    put("ART.DAT", graphics(1, 1));
    const std::vector<std::string> cases[] = {
        {"-x"}, {"--foo"}, {"-x", "ART"}, {"ART", "--foo"}, {"--help=1"}, {"-h"}, {"---"},
    };
    for (const auto& args : cases) {
        // The reported option is whichever argument is not the library name, so {"ART", "--foo"}
        // expects "--foo" in the message while {"-x", "ART"} expects "-x".
        const std::string option = args[0] == "ART" ? args[1] : args[0];
        run_result r = run(args);
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_EQ(r.out, "") << option;
        EXPECT_EQ(r.err, console("vantrel: " + option + ": unknown option\n" + vantrel_usage)) << option;
        EXPECT_EQ(files().size(), 1u) << option;
    }
}

TEST_F(VantrelRun, DoubleDashEndsTheOptions)
{
    const bytes library = graphics(1, 2);
    put("-x.DAT", library);
    // After "--", "-x" is taken as the library name and read from -x.DAT, and "--help" is no
    // longer an option: it is counted as one ignored further argument.
    run_result r = run({"--", "-x", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(banner() + directory_line("-x") + summary(1)));
    EXPECT_EQ(r.err, console("vantrel: 1 further argument ignored; vantrel-disk takes several libraries\n"));
    std::map<std::string, bytes> expected{{"-x.DAT", library}};
    add_set_files(expected, "-x", library);
    EXPECT_EQ(files(), expected);

    // "--" alone leaves no library: the usage text, as with no argument.
    r = run({"--"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(banner() + usage()));
    EXPECT_EQ(r.err, "");
}

TEST_F(VantrelRun, FurtherArgumentsAreCountedInOneNote)
{
    const bytes library = graphics(1, 1);
    put("ART.DAT", library);
    put("B.DAT", graphics(2, 1));
    put("C.DAT", graphics(3, 1));
    // Only the first name is converted; B and C are counted in the note and get no output
    // directory.
    run_result r = run({"ART", "B", "C"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(1)));
    EXPECT_EQ(r.err, console("vantrel: 2 further arguments ignored; vantrel-disk takes several libraries\n"));
    EXPECT_TRUE(fs::is_directory(work / "ART"));
    EXPECT_FALSE(fs::exists(work / "B"));
    EXPECT_FALSE(fs::exists(work / "C"));

    // The note does not change a failure's status.
    r = run({"MISSING", "ART"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console(banner() + "Unable to open MISSING.DAT.\n"));
    EXPECT_EQ(r.err, console("vantrel: 1 further argument ignored; vantrel-disk takes several libraries\n") +
                         diagnostic("MISSING.DAT", ENOENT));
}

// On Windows "C:\Art\" on the command line gives C:\Art" (\" keeps the
// quote), a name no file can have; elsewhere a quote is a name's own.
TEST_F(VantrelRun, LibraryNameEndingInAQuote)
{
    const bytes library = graphics(1, 1);
    // The name ends in a double quote, which on Windows can only come from a backslash before a
    // closing quote, so there it is refused without opening anything.
    const std::string name = "Gr\xC3\xBC\xC3\x9F" "e\"";
#ifdef _WIN32
    run_result r = run({name});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console(banner()));
    EXPECT_EQ(r.err, console("vantrel: " + name +
                             ": ends in a quote: a \\ just before a closing \" keeps the quote in the argument; "
                             "leave out that last \\ or write it as \\\\\n"));
    EXPECT_TRUE(files().empty());
#else
    put(name + ".DAT", library);
    run_result r = run({name});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(banner() + directory_line(name) + summary(1)));
    EXPECT_EQ(r.err, "");
    std::map<std::string, bytes> expected{{name + ".DAT", library}};
    add_set_files(expected, name, library);
    EXPECT_EQ(files(), expected);
#endif
}

TEST_F(VantrelRun, LibraryNameFormsReadTheSameLibrary)
{
    struct form {
        std::string argument;
        std::string dat;
        std::string base;
    };
    // Each form shows how the argument becomes a file name and an output base: any last extension,
    // whatever its case or letters, gives way to .DAT ("ART.XYZ" reads ART.DAT); only the last one
    // is dropped ("ART.V2.DAT" keeps base ART.V2); and a dot in a directory name is not taken as
    // an extension.
    const form forms[] = {
        {"ART", "ART.DAT", "ART"},
        {"ART.DAT", "ART.DAT", "ART"},
        {"ART.dat", "ART.DAT", "ART"},
        {"ART.XYZ", "ART.DAT", "ART"},
        {"ART.V2.DAT", "ART.V2.DAT", "ART.V2"},
        {"./ART", "ART.DAT", "./ART"},
        {"dir.v2/ART", "dir.v2/ART.DAT", "dir.v2/ART"},
        {"dir.v2/ART.dat", "dir.v2/ART.DAT", "dir.v2/ART"},
    };
    const bytes library = graphics(1, 3);
    for (const auto& f : forms) {
        // The tree is rebuilt for every form so that files() compares against this form's library
        // and outputs alone.
        fs::remove_all(work);
        fs::create_directory(work);
        put(f.dat, library);
        // A second argument is always given, so every form must also print the one-argument note.
        run_result r = run({f.argument, "IGNORED.DAT"});
        EXPECT_EQ(r.status, 0) << f.argument;
        EXPECT_EQ(r.out, console(banner() + directory_line(f.base) + summary(1))) << f.argument;
        EXPECT_EQ(r.err, console("vantrel: 1 further argument ignored; vantrel-disk takes several libraries\n"))
            << f.argument;

        std::map<std::string, bytes> expected{{f.dat, library}};
        // The set files land in the normalised directory ("./ART" writes under ART), while the
        // directory line shows the base as the user typed it.
        std::string dir = fs::path(f.base).lexically_normal().generic_string();
        // files() lists a directory as its path with a trailing slash and empty content, so the
        // parent of a library in a subdirectory is expected that way.
        if (fs::path(f.dat).has_parent_path())
            expected[fs::path(f.dat).parent_path().generic_string() + "/"] = "";
        add_set_files(expected, dir, library);
        EXPECT_EQ(files(), expected) << f.argument;
    }
}

TEST_F(VantrelRun, WildcardArgumentIsTakenLiterally)
{
    put("ART.DAT", graphics(1, 1));
    put("OTHER.DAT", graphics(2, 1));
    // "*" is passed to the program as it stands, so it looks for a file named *.DAT rather than
    // matching ART.DAT or OTHER.DAT.
    run_result r = run({"*"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console(banner() + "Unable to open *.DAT.\n"));
    // A prefix check (rfind at 0): the reason text after the name is the system's and differs
    // between platforms.
    EXPECT_EQ(r.err.rfind("vantrel: *.DAT: ", 0), 0u) << r.err;
    EXPECT_EQ(files().size(), 2u);
}

TEST_F(VantrelRun, StandardOutputLinesEndAsThePlatformEndsThem)
{
    run_result r = run({});
#ifdef _WIN32
    const std::string line_end = "\r\n";
#else
    const std::string line_end = "\n";
#endif
    // 75 is the length of the banner text, so the comparison covers the first line together with
    // its line end.
    EXPECT_EQ(r.out.substr(0, 75 + line_end.size()), "Vantrel - printshop graphics libraries to Apple II hi-res and MiniPix files" + line_end);
    std::size_t lines = 0;
    for (std::size_t at = r.out.find(line_end); at != std::string::npos; at = r.out.find(line_end, at + 1))
        ++lines;
    EXPECT_EQ(lines, 5u);
    // The banner and usage texts end lines with "\n"; on Windows each of the 5 line ends gains one
    // byte for "\r", and elsewhere the term adds nothing.
    EXPECT_EQ(r.out.size(), banner().size() + usage().size() + (line_end.size() - 1) * 5);
}

TEST_F(VantrelRun, EveryByteValuePassesUnchanged)
{
    // Line ends, end-of-file marks and every other byte value, in both files.
    bytes record;
    for (int i = 0; i < 572; ++i)
        record += static_cast<char>(i % 3 == 0 ? "\n\r\x1a"[i / 3 % 3] : i % 256);
    const bytes library = record + graphic(2);
    // As the expected map shows, each of these control bytes in a name becomes '.' in the MiniPix
    // file name ("LF\nCR\r\x1a" "END" gives LF.CR..END), and the dots they leave at the start and
    // end of "\r\n\r\nTWO\x1a" are dropped, leaving TWO.
    const bytes nam = name_record("LF\nCR\r\x1a" "END") + name_record("\r\n\r\nTWO\x1a");
    put("ART.DAT", library);
    put("ART.NAM", nam);
    run_result r = run({"ART"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(1, 2)));
    const std::map<std::string, bytes> expected{{"ART.DAT", library},
                                                {"ART.NAM", nam},
                                                {"ART/", ""},
                                                {"ART/SET.A", page_image_of({record, graphic(2)})},
                                                {"ART/LF.CR..END", minipix_of(record)},
                                                {"ART/TWO", minipix_of(graphic(2))}}; // leading dots dropped
    EXPECT_EQ(files(), expected);
}

#ifdef _WIN32
TEST_F(VantrelRun, WindowsSeparatorsEndTheDirectoryPart)
{
    const bytes library = graphics(1, 2);
    put("art.v2/ART.DAT", library);
    // A full path to the same library checks that an absolute argument also ends its directory
    // part at a backslash.
    const std::string absolute = (work / "art.v2").string() + "\\ART";
    struct form {
        std::string argument;
        std::string base;
    };
    const form forms[] = {{"art.v2\\ART", "art.v2\\ART"}, {"art.v2\\ART.dat", "art.v2\\ART"}, {absolute, absolute}};
    for (const auto& f : forms) {
        // Only the output directory is removed between forms, so the library stays in place and
        // the previous form's SET.A cannot satisfy this one.
        fs::remove_all(work / "art.v2" / "ART");
        run_result r = run({f.argument});
        EXPECT_EQ(r.status, 0) << f.argument;
        EXPECT_EQ(r.out, console(banner() + directory_line(f.base) + summary(1))) << f.argument;
        EXPECT_EQ(files(), (std::map<std::string, bytes>{{"art.v2/", ""},
                                                         {"art.v2/ART.DAT", library},
                                                         {"art.v2/ART/", ""},
                                                         {"art.v2/ART/SET.A", page_image_of({graphic(1), graphic(2)})}}))
            << f.argument;
    }
}
#endif

TEST_F(VantrelRun, MissingLibraryIsReported)
{
    // A .NAM file alone is not enough: without ART.DAT the run fails, and the tree keeps only
    // ART.NAM.
    put("ART.NAM", name_record("HEART"));
    run_result r = run({"ART.DAT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console(banner() + "Unable to open ART.DAT.\n"));
    EXPECT_EQ(r.err, diagnostic("ART.DAT", ENOENT));
    EXPECT_EQ(files().size(), 1u);
}

TEST_F(VantrelRun, NearlyRightNamesGetAHint)
{
    put("SAMPLER.DAT", graphics(1, 2));
    // SAMPLER also exists as a directory, so the hint must be derived from SAMPLER.DAT rather than
    // from that directory.
    put("SAMPLER/SET.A", page_image_of({graphic(1), graphic(2)}));
    put("MYART.DAT", graphics(1, 2));
    put("lib/PICS.dat", graphics(1, 2));
    put("Odd.Dat", graphics(1, 2));
    fs::create_directory(work / "NONE");
    // .DAT names that are directories: a hint to them would fail again.
    fs::create_directory(work / "W.DAT");
    fs::create_directory(work / "MYDIR.DAT");
    // Names the shell must be given in quotes.
    put("My Art.DAT", graphics(1, 2));
    put("Bob's.DAT", graphics(1, 2));
    put("MY PICS.DAT", graphics(1, 2));
#ifdef _WIN32
    const std::string my_art = "\"My Art\"";
    const std::string bobs = "\"Bob's\"";
#else
    const std::string my_art = "'My Art'";
    // On POSIX a single quote inside single quotes is written as '\'' (close, escaped quote,
    // reopen), which is the form the hint must print for Bob's.
    const std::string bobs = "'Bob'\\''s'";
#endif
    // Every case must leave the tree exactly as it is now: a hint never creates, renames or
    // converts anything.
    const auto before = files();
    const std::string refused = ": names no library: its base name is empty or a directory\n";
    // Builds the plain diagnostic for a missing .DAT file, using the system's text for ENOENT.
    auto missing = [](const std::string& dat) { return "vantrel: " + dat + ": " + std::strerror(ENOENT) + "\n"; };
    struct hint_case {
        std::string name;
        std::string out; // after the banner
        std::string err;
    };
    const std::vector<hint_case> cases = {
        {"SAMPLER/", "", "vantrel: SAMPLER/" + refused + "vantrel: SAMPLER/: did you mean vantrel SAMPLER?\n"},
        {"SAMPLER//", "", "vantrel: SAMPLER//" + refused + "vantrel: SAMPLER//: did you mean vantrel SAMPLER?\n"},
        {"SAMPLER.DAT/", "",
         "vantrel: SAMPLER.DAT/" + refused + "vantrel: SAMPLER.DAT/: did you mean vantrel SAMPLER.DAT?\n"},
        {"NONE/", "", "vantrel: NONE/" + refused},
        {"nothing", "Unable to open nothing.DAT.\n", missing("nothing.DAT")},
        {"W/", "", "vantrel: W/" + refused},
        {"My Art/", "", "vantrel: My Art/" + refused + "vantrel: My Art/: did you mean vantrel " + my_art + "?\n"},
        {"Bob's/", "", "vantrel: Bob's/" + refused + "vantrel: Bob's/: did you mean vantrel " + bobs + "?\n"},
#ifndef _WIN32
        {"mydir", "Unable to open mydir.DAT.\n", missing("mydir.DAT")},
        // A name that is no UTF-8 is shown with '?' for its bytes, on both streams.
        {"caf\xe9", "Unable to open caf?.DAT.\n", missing("caf?.DAT")},
        {"my pics", "Unable to open my pics.DAT.\n",
         missing("my pics.DAT") + "vantrel: my pics.DAT: did you mean vantrel 'MY PICS'?\n"},
        // Where names differ in case only, a .DAT file vantrel would read.
        {"myart", "Unable to open myart.DAT.\n",
         missing("myart.DAT") + "vantrel: myart.DAT: did you mean vantrel MYART?\n"},
        {"lib/pics.dat", "Unable to open lib/pics.DAT.\n",
         missing("lib/pics.DAT") + "vantrel: lib/pics.DAT: did you mean vantrel lib/PICS?\n"},
        {"odd", "Unable to open odd.DAT.\n", missing("odd.DAT")},
        {"sampler/", "", "vantrel: sampler/" + refused},
#endif
    };
    for (const auto& c : cases) {
        run_result r = run({c.name});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, console(banner() + c.out)) << c.name;
        EXPECT_EQ(r.err, console(c.err)) << c.name;
        EXPECT_EQ(files(), before) << c.name;
    }
}

TEST_F(VantrelRun, DiagnosticsFollowTheMessagesBeforeThem)
{
    // Both streams into one file: standard output is flushed before each
    // diagnostic, so the lines come in the order the run wrote them.
    run_limits limits;
    // With merge_output both streams go to r.out, so the diagnostic must follow the banner and
    // message there and r.err stays empty.
    limits.merge_output = true;
    run_result r = run({"MISSING"}, limits);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console(banner() + "Unable to open MISSING.DAT.\n") + diagnostic("MISSING.DAT", ENOENT));
    EXPECT_EQ(r.err, "");
}

TEST_F(VantrelRun, LibrarySizesGiveTheirSetFiles)
{
    struct size_case {
        int records;
        int extra_bytes;
        int images;
    };
    const size_case cases[] = {
        {0, 0, 0},   {0, 100, 0},  {0, 571, 0}, {1, 0, 1},    {9, 0, 1},    {9, 100, 1},
        {10, 0, 2},  {189, 0, 21}, {195, 0, 22}, {196, 0, 23}, {291, 0, 33}, {291, 571, 33},
        {300, 0, 33}, {292, 100, 33},
    };
    for (const auto& c : cases) {
        std::string label = std::to_string(c.records) + " records and " + std::to_string(c.extra_bytes) + " bytes";
        fs::remove_all(work);
        fs::create_directory(work);
        // The trailing zero bytes are always fewer than a 572-byte record (at most 571), so they
        // never add a graphic.
        const bytes library = graphics(1, c.records) + bytes(static_cast<std::size_t>(c.extra_bytes), '\0');
        put("ART.DAT", library);
        run_result r = run({"ART"});
        EXPECT_EQ(r.status, 0) << label;
        // A run that yields no image prints no directory line, only the banner and the summary.
        EXPECT_EQ(r.out, console(banner() + (c.images > 0 ? directory_line("ART") : "") + summary(c.images)))
            << label;
        // Records past the 291st are reported and not converted: for example, 300 records give
        // left = 9 and "9 graphics past the 291st not converted", and 292 records give the
        // singular "1 graphic".
        const int left = c.records - 291;
        const std::string note = left > 0 ? console("vantrel: ART.DAT: " + std::to_string(left) +
                                                    (left == 1 ? " graphic" : " graphics") +
                                                    " past the 291st not converted; vantrel-disk keeps them all\n")
                                 : c.records == 0 ? console("vantrel: ART.DAT: holds no graphics\n")
                                                  : "";
        EXPECT_EQ(r.err, note) << label;

        std::map<std::string, bytes> expected{{"ART.DAT", library}};
        // Only the first min(291, records) whole records are passed, so both the extra bytes and
        // any records past 291 are kept out of the expected set files; the count that
        // add_set_files returns must match the table's image count.
        EXPECT_EQ(add_set_files(expected, "ART", library.substr(0, std::min<std::size_t>(291, c.records) * 572)),
                  c.images)
            << label;
        EXPECT_EQ(files(), expected) << label;
    }
}

TEST_F(VantrelRun, SecondRunReusesTheOutputDirectory)
{
    const bytes library = graphics(40, 12);
    put("ART.DAT", library);
    // A SET.A from an earlier run must be overwritten, while an unrelated file in the same
    // directory stays as it was.
    put("ART/SET.A", "old page image");
    put("ART/NOTES.TXT", "kept");
    run_result r = run({"ART"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(2)));
    std::map<std::string, bytes> expected{{"ART.DAT", library}, {"ART/NOTES.TXT", "kept"}};
    add_set_files(expected, "ART", library);
    EXPECT_EQ(files(), expected);
}

TEST_F(VantrelRun, SetFileThatCannotBeCreatedEndsTheWalk)
{
    const bytes library = graphics(1, 30);
    put("ART.DAT", library);
    // A directory named SET.C blocks the third set file, so SET.A and SET.B (the first 18 records)
    // are written, the walk stops there, and status is 1.
    fs::create_directories(work / "ART" / "SET.C");
    run_result r = run({"ART"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(2)));
#ifdef _WIN32
    EXPECT_EQ(r.err, diagnostic(in_directory("ART", "SET.C"), EACCES));
#else
    EXPECT_EQ(r.err, diagnostic(in_directory("ART", "SET.C"), EISDIR));
#endif
    std::map<std::string, bytes> expected{{"ART.DAT", library}, {"ART/SET.C/", ""}};
    add_set_files(expected, "ART", library.substr(0, 18 * 572));
    EXPECT_EQ(files(), expected);
}

TEST_F(VantrelRun, FileWhereTheOutputDirectoryMustBeWritesNothing)
{
    const bytes library = graphics(1, 10);
    put("ART.DAT", library);
    // A plain file named ART blocks the output directory: nothing is written, not even MiniPix
    // files for ART.NAM, and the summary counts zero of both.
    put("ART", "not a directory");
    put("ART.NAM", name_record("HEART"));
    run_result r = run({"ART"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console(banner() + summary(0, 0)));
    EXPECT_EQ(r.err, console("vantrel: ART: the output directory cannot be made: a file of that name is in the way\n"));
    std::map<std::string, bytes> expected{
        {"ART.DAT", library}, {"ART", "not a directory"}, {"ART.NAM", name_record("HEART")}};
    EXPECT_EQ(files(), expected);
}

TEST_F(VantrelRun, LibraryThatCannotBeReadIsReported)
{
    // With ART.DAT a directory, on Windows the open itself fails with EACCES; on POSIX the open
    // succeeds and the read fails with EISDIR, so the summary line is still printed.
    fs::create_directory(work / "ART.DAT");
    run_result r = run({"ART"});
    EXPECT_EQ(r.status, 1);
#ifdef _WIN32
    EXPECT_EQ(r.out, console(banner() + "Unable to open ART.DAT.\n"));
    EXPECT_EQ(r.err, diagnostic("ART.DAT", EACCES));
#else
    EXPECT_EQ(r.out, console(banner() + summary(0)));
    EXPECT_EQ(r.err, diagnostic("ART.DAT", EISDIR));
#endif
    EXPECT_EQ(files(), (std::map<std::string, bytes>{{"ART.DAT/", ""}}));
}

TEST_F(VantrelRun, ShortWriteOfASetFileRemovesIt)
{
    // The first limit caps the size of files the run may write (the skip below is taken where no
    // such cap exists); SET.A cannot fit under 8191 bytes, so its write fails with EFBIG and the
    // partly written file is removed, leaving only the empty ART directory.
    const run_limits limits{8191, false};
    if (!limits_supported(limits))
        GTEST_SKIP() << "no file size limit on this platform";
    const bytes library = graphics(1, 12);
    put("ART.DAT", library);
    run_result r = run({"ART"}, limits);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(0)));
    EXPECT_EQ(r.err, diagnostic(in_directory("ART", "SET.A"), EFBIG));
    EXPECT_EQ(files(), (std::map<std::string, bytes>{{"ART.DAT", library}, {"ART/", ""}}));
}

TEST_F(VantrelRun, NameTooLongForTheBuffersOpensNothing)
{
    // With ".DAT" added where it is missing, each name is 256 bytes or more, so each is refused
    // with ENAMETOOLONG before any file is opened.
    const std::string names[] = {std::string(256, 'A'), std::string(252, 'A'), std::string(252, 'A') + ".DAT"};
    for (const auto& name : names) {
        run_result r = run({name});
        EXPECT_EQ(r.status, 1) << name.size();
        EXPECT_EQ(r.out, console(banner())) << name.size();
        EXPECT_EQ(r.err, diagnostic(name, ENAMETOOLONG)) << name.size();
        EXPECT_TRUE(files().empty());
    }
}

TEST_F(VantrelRun, StandardOutputWhoseReaderHasGoneEndsTheRunQuietly)
{
    // As a broken pipe ends a program on POSIX: at the first line, with no
    // word and nothing made, and the status a shell gives for the signal.
    const bytes library = graphics(1, 12);
    put("ART.DAT", library);
    put("ART.NAM", name_record("HEART") + name_record("STAR"));
    const auto before = files();
    run_limits limits;
    // Standard output goes to a pipe whose reading end is closed, so the first write raises the
    // broken-pipe signal.
    limits.stdout_to_closed_pipe = true;
    const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"vantrel", {"--help"}},     {"vantrel", {"ART"}},       {"vantrel", {}},
        {"vantrel-disk", {"--help"}}, {"vantrel-png", {"--help"}}, {"vantrel-import", {"--version"}},
    };
    for (const auto& [program, args] : runs) {
        run_result r = run_tool(program, args, limits);
        // 128 + 13 is the status a shell reports for a process ended by signal 13, SIGPIPE on
        // POSIX.
        EXPECT_EQ(r.status, 128 + 13) << program;
        EXPECT_EQ(r.err, "") << program;
        EXPECT_EQ(files(), before) << program;
    }
}

TEST_F(VantrelRun, StandardOutputThatCannotBeWrittenFailsTheRun)
{
    // No file size cap (-1), and standard output goes to the full device (the skip below is taken
    // where none exists), so every write to standard output fails with ENOSPC.
    const run_limits limits{-1, true};
    if (!limits_supported(limits))
        GTEST_SKIP() << "no full device on this platform";
    const bytes library = graphics(1, 9);
    put("ART.DAT", library);
    run_result r = run({"ART"}, limits);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, diagnostic("standard output", ENOSPC));
    std::map<std::string, bytes> expected{{"ART.DAT", library}};
    // The set files are still written in full: only the report on standard output fails, and the
    // run then ends with status 1.
    add_set_files(expected, "ART", library);
    EXPECT_EQ(files(), expected);
}

} // namespace
} // namespace e2e
