// End-to-end runs of vantrel with a .NAM file: the MiniPix files and counts.
#include "e2e_support.h"

#include <cerrno>

namespace e2e {
namespace {

// Checks end to end how vantrel turns a .NAM file of name records into one MiniPix file per named
// graphic in the library's directory, next to the page files that add_set_files expects. names
// joins one name_record per text, so a test can build a .NAM file from a list; numbered,
// no_minipix and replaced build the names and the stderr lines that the checks compare against.
// MinipixRun::convert writes both inputs, resets expected to them plus the page files, and runs
// vantrel; each test then adds the MiniPix files it expects and compares the whole work tree, so
// any extra or missing file fails.
bytes names(const std::vector<std::string>& texts, char fill = '\0')
{
    bytes all;
    for (const auto& text : texts)
        all += name_record(text, fill);
    return all;
}

// "G1", "G2", ...: distinct names for numbered graphics.
std::string numbered(int n)
{
    // Distinct names keep a test that needs many files from ever hitting the duplicate-replacement
    // rule.
    std::string name = std::to_string(n);
    name.insert(0, 1, 'G');
    return name;
}

// "vantrel: ART.NAM: graphic N gets no MiniPix file: REASON", as the
// program says it.
std::string no_minipix(int graphic, const std::string& reason)
{
    // The .NAM path is fixed as ART.NAM, so this only fits runs on the ART library.
    return console("vantrel: ART.NAM: graphic " + std::to_string(graphic) + " gets no MiniPix file: " + reason + "\n");
}

// "vantrel: ART/NAME: graphic N replaces graphic M".
std::string replaced(const std::string& name, int graphic, int earlier)
{
    // in_directory joins with the platform's separator, because the message names the MiniPix
    // file's path rather than the .NAM file.
    return console("vantrel: " + in_directory("ART", name) + ": graphic " + std::to_string(graphic) +
                   " replaces graphic " + std::to_string(earlier) + "\n");
}

// Fixture whose expected map each test extends with the MiniPix files it predicts, then compares
// with files().
class MinipixRun : public VantrelRun {
protected:
    // Runs "vantrel ART" on these graphics and this .NAM file content.
    run_result convert(const bytes& library, const bytes& nam)
    {
        // convert does not empty the work directory, so a test that calls it more than once must
        // clear it first.
        put("ART.DAT", library);
        put("ART.NAM", nam);
        // Assigning rather than merging drops entries that an earlier convert call in the same
        // test added.
        expected = {{"ART.DAT", library}, {"ART.NAM", nam}};
        add_set_files(expected, "ART", library);
        return run({"ART"});
    }

    std::map<std::string, bytes> expected;
};

// Names are upper-cased, and each character that is not an ASCII letter or digit becomes a dot:
// "Big Cat" gives BIG.CAT and "x-mas/tree" gives X.MAS.TREE, so a slash never makes a
// subdirectory.
TEST_F(MinipixRun, EachNamedGraphicGetsItsFile)
{
    const bytes library = graphics(1, 4);
    run_result r = convert(library, names({"HEART", "Big Cat", "PIC A1", "x-mas/tree"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(1, 4)));
    EXPECT_EQ(r.err, "");
    expected["ART/HEART"] = minipix_of(graphic(1));
    expected["ART/BIG.CAT"] = minipix_of(graphic(2));
    expected["ART/PIC.A1"] = minipix_of(graphic(3));
    expected["ART/X.MAS.TREE"] = minipix_of(graphic(4));
    EXPECT_EQ(files(), expected);
    // A MiniPix file is 576 bytes, four more than the 572 bytes each graphic takes in the library.
    EXPECT_EQ(files()["ART/HEART"].size(), 576u);
}

TEST_F(MinipixRun, NameRecordCountsAgainstGraphics)
{
    struct count_case {
        const char* what;
        int graphic_count;
        bytes nam;
        // Index n stands for graphic n + 1, and an empty entry means that graphic leaves no file;
        // the list may be shorter than the graphic count.
        std::vector<std::string> made; // file names of graphics 1, 2, ... ("" for none)
        // This counts MiniPix files written, replaced ones included: in "a file replaced twice"
        // there are four writes but only DOG and CAT remain.
        int minipix;
        std::string err;
    };
    // Graphics past the last whole name record, said in one note.
    auto past_names = [](const std::string& graphics, const std::string& holds) {
        // The verb travels with the graphics phrase ("graphic 3 gets", "graphics 3 and 4 get") so
        // that one helper serves the singular and the plural.
        return console("vantrel: ART.NAM: " + graphics + " no MiniPix file: it holds " + holds + "\n");
    };
    // A record shorter than 16 bytes at the end, as "THREE" is in "last record cut short", does
    // not count as a name. Notes come in graphic order, so a replacement note can fall between two
    // runs of notes.
    const count_case cases[] = {
        {"empty .NAM file", 3, "", {}, 0, past_names("graphics 1 to 3 get", "no name")},
        {"fewer records than graphics", 4, names({"ONE", "TWO"}), {"ONE", "TWO"}, 2,
         past_names("graphics 3 and 4 get", "only 2 names")},
        {"one record", 5, names({"ONE"}), {"ONE"}, 1, past_names("graphics 2 to 5 get", "only 1 name")},
        {"last record cut short", 3, names({"ONE", "TWO"}) + "THREE", {"ONE", "TWO"}, 2,
         past_names("graphic 3 gets", "only 2 names")},
        {"as many records as graphics", 2, names({"ONE", "TWO"}), {"ONE", "TWO"}, 2, ""},
        {"more records than graphics", 2, names({"ONE", "TWO", "THREE", "FOUR"}), {"ONE", "TWO"}, 2, ""},
        {"record starting with byte 0", 3, names({"ONE", "", "THREE"}), {"ONE", "", "THREE"}, 2,
         no_minipix(2, "its name is empty")},
        // Graphics one after another that get none for the same reason: one
        // note, a run of two said as two, of more as a range.
        {"three empty names", 5, names({"", "", "", "FOUR", ""}), {"", "", "", "FOUR"}, 1,
         console("vantrel: ART.NAM: graphics 1 to 3 get no MiniPix file: their names are empty\n") +
             no_minipix(5, "its name is empty")},
        {"two empty names, then the names end", 4, names({"ONE", "", ""}), {"ONE"}, 1,
         console("vantrel: ART.NAM: graphics 2 and 3 get no MiniPix file: their names are empty\n") +
             past_names("graphic 4 gets", "only 3 names")},
        {"names with nothing left", 3, names({"!!!", "\xc3\xa9\xc3\xa9", "..."}), {}, 0,
         console("vantrel: ART.NAM: graphics 1 to 3 get no MiniPix file: their names have no ASCII letter or "
                 "digit\n")},
        {"reasons one after another, each its own", 3, names({"", "!!!", ""}), {}, 0,
         no_minipix(1, "its name is empty") + no_minipix(2, "its name has no ASCII letter or digit") +
             no_minipix(3, "its name is empty")},
        {"page images' names", 4, names({"set a", "SET A", "set b", "set.b"}), {}, 0,
         console("vantrel: ART.NAM: graphics 1 and 2 get no MiniPix file: their names give SET.A, a page image's "
                 "name\n"
                 "vantrel: ART.NAM: graphics 3 and 4 get no MiniPix file: their names give SET.B, a page image's "
                 "name\n")},
        {"a run broken by a named graphic", 4, names({"", "ONE", "", ""}), {"", "ONE"}, 1,
         no_minipix(1, "its name is empty") +
             console("vantrel: ART.NAM: graphics 3 and 4 get no MiniPix file: their names are empty\n")},
        {"a replacement said between two runs", 5, names({"CAT", "", "", "cat", ""}), {"", "", "", "CAT"}, 2,
         console("vantrel: ART.NAM: graphics 2 and 3 get no MiniPix file: their names are empty\n") +
             replaced("CAT", 4, 1) + no_minipix(5, "its name is empty")},
        {"later duplicate wins", 3, names({"CAT", "Cat", "DOG"}), {"", "CAT", "DOG"}, 3, replaced("CAT", 2, 1)},
        {"each replacement said", 5, names({"CAT", "DOG", "cat", "DOG", "C.A.T"}), {"", "", "CAT", "DOG", "C.A.T"},
         5, replaced("CAT", 3, 1) + replaced("DOG", 4, 2)},
        {"a file replaced twice", 4, names({"CAT", "DOG", "CAT", "CAT"}), {"", "DOG", "", "CAT"}, 4,
         replaced("CAT", 3, 1) + replaced("CAT", 4, 3)},
    };
    // The tree is rebuilt for each case because a MiniPix file left by the case before would show
    // up in files() and could be said replaced.
    for (const auto& c : cases) {
        fs::remove_all(work);
        fs::create_directory(work);
        const bytes library = graphics(1, c.graphic_count);
        run_result r = convert(library, c.nam);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(1, c.minipix))) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        // Only the files that remain are added; a graphic whose file a later duplicate replaced
        // has an empty entry, so it adds nothing.
        for (std::size_t n = 0; n < c.made.size(); ++n)
            if (!c.made[n].empty())
                expected["ART/" + c.made[n]] = minipix_of(graphic(static_cast<int>(n) + 1));
        EXPECT_EQ(files(), expected) << c.what;
    }
}

// A .NAM file of 291 blank names, one for every graphic converted: one line
// for them all, rather than one for each.
TEST_F(MinipixRun, BlankNamesOfAWholeLibraryAreOneNote)
{
    // 291 graphics at 9 to a page fill 33 pages, the first count that summary takes here.
    const bytes library = graphics(1, 291);
    // 291 records of 16 spaces each, one per graphic, so no graphic falls past the names.
    run_result r = convert(library, bytes(291 * 16, ' '));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(33, 0)));
    EXPECT_EQ(r.err, console("vantrel: ART.NAM: graphics 1 to 291 get no MiniPix file: their names have no ASCII "
                             "letter or digit\n"));
    EXPECT_EQ(files(), expected);
}

// HEART on disk already holds graphic 1's MiniPix bytes, yet graphic 3 is still said to replace
// graphic 1. STAR's different earlier content is overwritten with no note.
TEST_F(MinipixRun, OnlyTheRunsOwnFilesAreSaidReplaced)
{
    // An earlier run's file is replaced without a word; a file of this run
    // is said replaced also when it holds the same bytes as the earlier one.
    put("ART/HEART", minipix_of(graphic(1)));
    put("ART/STAR", "an earlier run's file");
    const bytes library = graphic(1) + graphic(2) + graphic(1);
    run_result r = convert(library, names({"HEART", "STAR", "heart"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(1, 3)));
    EXPECT_EQ(r.err, replaced("HEART", 3, 1));
    expected["ART/HEART"] = minipix_of(graphic(1));
    expected["ART/STAR"] = minipix_of(graphic(2));
    EXPECT_EQ(files(), expected);
}

// With no .NAM file, summary gets only the page count, and no MiniPix file is expected.
TEST_F(MinipixRun, NoNamFileGivesTheShortSummary)
{
    const bytes library = graphics(1, 2);
    put("ART.DAT", library);
    run_result r = run({"ART"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(1)));
    expected = {{"ART.DAT", library}};
    add_set_files(expected, "ART", library);
    EXPECT_EQ(files(), expected);
}

// A space fill pads each record with spaces; these turn into dots and are then cut off as trailing
// dots. "ROSE #2" keeps both of its inner dots, giving ROSE..2.
TEST_F(MinipixRun, TrailingDotsAreDroppedFromFileNames)
{
    const bytes library = graphics(1, 4);
    run_result r = convert(library, names({"HEART", "", "ROSE #2", "PIC A1X"}, ' '));
    EXPECT_EQ(r.status, 0);
    // Sixteen spaces leave no name at all.
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(1, 3)));
    EXPECT_EQ(r.err, no_minipix(2, "its name has no ASCII letter or digit"));
    expected["ART/HEART"] = minipix_of(graphic(1));
    expected["ART/ROSE..2"] = minipix_of(graphic(3));
    expected["ART/PIC.A1X"] = minipix_of(graphic(4));
    EXPECT_EQ(files(), expected);
}

// SET.A and SET.B are refused even though six graphics fill only the SET.A page. SET.I, SET.Z and
// SET.AB are kept, and "SET.A   " gives SET.A once its padding dots are dropped.
TEST_F(MinipixRun, NamesOfSetFilesAreNotUsed)
{
    const bytes library = graphics(1, 6);
    run_result r = convert(library, names({"set a", "SET.B", "SET.A   ", "SET.I", "SET.Z", "SET.AB"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(1, 3)));
    EXPECT_EQ(r.err, no_minipix(1, "its name gives SET.A, a page image's name") +
                         no_minipix(2, "its name gives SET.B, a page image's name") +
                         no_minipix(3, "its name gives SET.A, a page image's name"));
    expected["ART/SET.I"] = minipix_of(graphic(4));
    expected["ART/SET.Z"] = minipix_of(graphic(5));
    expected["ART/SET.AB"] = minipix_of(graphic(6));
    EXPECT_EQ(files(), expected);
}

TEST_F(MinipixRun, DeviceNamesGiveNoFileOnWindows)
{
    // Devices match by the part before the first dot, in any case; COM0, LPT10, NULL and the names
    // that only contain CON as part of them are ordinary files.
    const std::vector<std::string> device_names = {"CON", "prn", "Aux", "NUL.TXT", "COM1", "LPT9", "CON.A.B", "COM0"};
    const std::vector<std::string> file_names = {"CONX", "LPT10", "NULL", "XCON"};
    std::vector<std::string> all = device_names;
    all.insert(all.end(), file_names.begin(), file_names.end());
    const bytes library = graphics(1, static_cast<int>(all.size()));
    run_result r = convert(library, names(all));
    EXPECT_EQ(r.status, 0);
    int made = 0;
    std::string err;
    for (std::size_t n = 0; n < all.size(); ++n) {
        std::string name = all[n];
        // Upper-cases ASCII letters the way vantrel builds its file names, so the expected name
        // and the message match.
        for (auto& ch : name)
            ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
#ifdef _WIN32
        // Only on Windows do the first eight names give no file; elsewhere all twelve are written.
        if (n < device_names.size()) {
            err += no_minipix(static_cast<int>(n) + 1, "its name gives " + name + ", a device's name on Windows");
            continue;
        }
#endif
        expected["ART/" + name] = minipix_of(graphic(static_cast<int>(n) + 1));
        ++made;
    }
    // Twelve graphics fill 2 pages whatever the platform; only the MiniPix count differs.
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(2, made)));
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(files(), expected);
}

TEST_F(MinipixRun, DirectoryWhereAMinipixMustBeCreated)
{
    // A directory already on ART/HEART costs graphic 1 its file and gives a note, but the run
    // still exits 0.
    fs::create_directories(work / "ART" / "HEART");
    const bytes library = graphics(1, 2);
    run_result r = convert(library, names({"HEART", "STAR"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(1, 1)));
    EXPECT_EQ(r.err, console("vantrel: " + in_directory("ART", "HEART") +
                             ": graphic 1 gets no MiniPix file: a directory is in the way\n"));
    // files() lists a directory with a trailing slash and empty content.
    expected["ART/HEART/"] = "";
    expected["ART/STAR"] = minipix_of(graphic(2));
    EXPECT_EQ(files(), expected);
}

TEST_F(MinipixRun, GraphicWhereTheWalkStopsUsesNoName)
{
    // A directory on SET.B stops the walk at the second page: graphics 1 to 9 on SET.A get their
    // files, graphics 10 to 12 get none and no note, and the run exits 1.
    fs::create_directories(work / "ART" / "SET.B");
    const bytes library = graphics(1, 12);
    std::vector<std::string> texts;
    for (int n = 1; n <= 12; ++n)
        texts.push_back(numbered(n));
    run_result r = convert(library, names(texts));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(1, 9)));
    // add_set_files put a SET.B file here, which the directory in the way prevents.
    expected.erase("ART/SET.B");
    expected["ART/SET.B/"] = "";
    for (int n = 1; n <= 9; ++n)
        expected["ART/" + numbered(n)] = minipix_of(graphic(n));
    EXPECT_EQ(files(), expected);
}

TEST_F(MinipixRun, AtMost291GraphicsAreNamed)
{
    std::vector<std::string> texts;
    for (int n = 1; n <= 300; ++n)
        texts.push_back(numbered(n));
    // Past 291 graphics nothing is converted: the last 9 get neither a page nor a MiniPix file,
    // even though they have names.
    const bytes library = graphics(1, 300);
    run_result r = convert(library, names(texts));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(33, 291)));
    EXPECT_EQ(r.err, console("vantrel: ART.DAT: 9 graphics past the 291st not converted; vantrel-disk keeps them all\n"));
    expected.clear();
    expected = {{"ART.DAT", library}, {"ART.NAM", names(texts)}};
    // Page files come only from the first 291 graphics, 291 * 572 bytes.
    add_set_files(expected, "ART", library.substr(0, 291 * 572));
    for (int n = 1; n <= 291; ++n)
        expected["ART/" + numbered(n)] = minipix_of(graphic(n));
    EXPECT_EQ(files(), expected);
}

TEST_F(MinipixRun, ShortWritesOfMinipixFilesAreRemovedAndEndTheWalk)
{
    // A 300-byte file size limit, below the 576 bytes of a MiniPix file, so the very first MiniPix
    // write fails.
    const run_limits limits{300, false};
    if (!limits_supported(limits))
        GTEST_SKIP() << "no file size limit on this platform";
    const bytes library = graphics(1, 12);
    const bytes nam = names({"HEART", "STAR"});
    put("ART.DAT", library);
    put("ART.NAM", nam);
    run_result r = run({"ART"}, limits);
    EXPECT_EQ(r.status, 1);
    // Nothing is counted: HEART is removed after its write fails, STAR is never tried, and SET.A
    // fails too, leaving only the empty ART directory.
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(0, 0)));
    // The set file, written with the one graphic drawn, does not fit either.
    EXPECT_EQ(r.err, diagnostic(in_directory("ART", "HEART"), EFBIG) + diagnostic(in_directory("ART", "SET.A"), EFBIG));
    EXPECT_EQ(files(), (std::map<std::string, bytes>{{"ART.DAT", library}, {"ART.NAM", nam}, {"ART/", ""}}));
}

TEST_F(MinipixRun, MinipixFilesStayWhenTheirSetFileFails)
{
    // A limit that MiniPix files fit under and page images do not.
    const run_limits limits{600, false};
    if (!limits_supported(limits))
        GTEST_SKIP() << "no file size limit on this platform";
    const bytes library = graphics(1, 12);
    const bytes nam = names({"ONE", "TWO"});
    put("ART.DAT", library);
    put("ART.NAM", nam);
    run_result r = run({"ART"}, limits);
    EXPECT_EQ(r.status, 1);
    // Both MiniPix files count and stay, while the failed page gives a page count of 0.
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(0, 2)));
    // Graphics 3 to 9 are drawn on the page that fails, past the last name.
    EXPECT_EQ(r.err, console("vantrel: ART.NAM: graphics 3 to 9 get no MiniPix file: it holds only 2 names\n") +
                         diagnostic(in_directory("ART", "SET.A"), EFBIG));
    EXPECT_EQ(files(), (std::map<std::string, bytes>{{"ART.DAT", library},
                                                      {"ART.NAM", nam},
                                                      {"ART/", ""},
                                                      {"ART/ONE", minipix_of(graphic(1))},
                                                      {"ART/TWO", minipix_of(graphic(2))}}));
}

// small_disk gives a prepared small file system, or an empty path when there is none, and then the
// test is skipped.
TEST_F(MinipixRun, FullDiskRemovesTheFileThatDoesNotFit)
{
    const fs::path disk = small_disk();
    if (disk.empty())
        GTEST_SKIP() << no_small_disk();
    // Emptying the disk before and after keeps each test that uses it from seeing another's files.
    auto empty_disk = [&disk] {
        for (const auto& entry : fs::directory_iterator(disk))
            fs::remove_all(entry.path());
    };
    empty_disk();
    const bytes library = graphics(1, 12); // two pages of the disk
    const bytes nam = names({"HEART", "STAR"}); // one page
    write_file(disk / "ART.DAT", library);
    write_file(disk / "ART.NAM", nam);
    // The run takes place on the disk itself, with the disk as its working directory, so that
    // writes there fill it up.
    run_result r = run_vantrel(disk, base, {"ART"}, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(0, 1)));
    // HEART fits in the page left on the disk, STAR does not and is removed, and SET.A then fails
    // as well.
    EXPECT_EQ(r.err, diagnostic(in_directory("ART", "STAR"), ENOSPC) + diagnostic(in_directory("ART", "SET.A"), ENOSPC));
    EXPECT_EQ(tree(disk), (std::map<std::string, bytes>{{"ART.DAT", library},
                                                         {"ART.NAM", nam},
                                                         {"ART/", ""},
                                                         {"ART/HEART", minipix_of(graphic(1))}}));
    empty_disk();
}

TEST_F(MinipixRun, NamFileThatCannotBeReadIsReported)
{
    // The pages go on without names; the summary has no MiniPix count.
    const bytes library = graphics(1, 10);
    put("ART.DAT", library);
    // A directory named ART.NAM makes the open fail while still leaving ART.DAT readable.
    fs::create_directory(work / "ART.NAM");
    run_result r = run({"ART"});
    expected = {{"ART.DAT", library}, {"ART.NAM/", ""}};
    add_set_files(expected, "ART", library);
    // The pages are still written, but the failed read still makes the exit status 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, console(banner() + directory_line("ART") + summary(2)));
#ifdef _WIN32
    EXPECT_EQ(r.err, diagnostic("ART.NAM", EACCES));
#else
    // Elsewhere the check on the file type reports the problem itself rather than an errno text.
    EXPECT_EQ(r.err, console("vantrel: ART.NAM: not a regular file\n"));
#endif
    EXPECT_EQ(files(), expected);
}

} // namespace
} // namespace e2e
