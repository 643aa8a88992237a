// End-to-end runs of vantrel on libraries named beyond plain ASCII upper case:
// lower-case suffixes copied from DOS disks, and paths in any script.
#include "e2e_support.h"

#include <cerrno>

namespace e2e {
namespace {

#ifndef _WIN32
// On a file system whose names are case-sensitive, BASE.dat and BASE.nam are
// read when BASE.DAT and BASE.NAM are not there, and messages name them.
TEST_F(VantrelRun, LowerCaseSuffixesAreReadWhenTheUpperCaseAreMissing)
{
    struct suffix_case {
        const char* what;
        const char* dat;
        const char* nam;
    };
    const suffix_case cases[] = {
        {"both lower case", "art.dat", "art.nam"},
        {"lower-case .nam beside an upper-case .DAT", "art.DAT", "art.nam"},
        {"lower-case .dat beside an upper-case .NAM", "art.dat", "art.NAM"},
    };
    const bytes library = graphics(1, 292);
    const bytes nam = name_record("HEART");
    for (const auto& c : cases) {
        fs::remove_all(work);
        fs::create_directory(work);
        put(c.dat, library);
        put(c.nam, nam);
        run_result r = run({"art"});
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, banner() + directory_line("art") + summary(33, 1)) << c.what;
        EXPECT_EQ(r.err, std::string("vantrel: ") + c.nam + ": graphics 2 to 291 get no MiniPix file: it holds only 1 name\n" +
                             "vantrel: " + c.dat + ": 1 graphic past the 291st not converted; vantrel-disk keeps them all\n")
            << c.what;
        std::map<std::string, bytes> expected{{c.dat, library}, {c.nam, nam}, {"art/HEART", minipix_of(graphic(1))}};
        add_set_files(expected, "art", library.substr(0, 291 * 572));
        EXPECT_EQ(files(), expected) << c.what;
    }
}

TEST_F(VantrelRun, NeitherSuffixFoundNamesTheUpperCaseOne)
{
    put("art.Dat", graphics(1, 1));
    run_result r = run({"art"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + "Unable to open art.DAT.\n");
    EXPECT_EQ(r.err, diagnostic("art.DAT", ENOENT));
}
#endif

// Names outside ASCII reach the files and the messages unchanged, as UTF-8
// (on Windows too, where the command line is UTF-16).
TEST_F(VantrelRun, PathsInAnyScriptAreConverted)
{
    const std::string separator = in_directory("", "").substr(0, 1);
    for (const std::string folder : {"\xE3\x82\xAF\xE3\x83\xAA\xE3\x83\x83\xE3\x83\x97", // クリップ
                                     "\xD0\x9A\xD0\xBB\xD0\xB8\xD0\xBF"}) {                // Клип
        fs::remove_all(work);
        fs::create_directory(work);
        const bytes library = graphics(1, 2);
        const bytes nam = name_record("HEART");
        put(folder + "/ART.DAT", library);
        put(folder + "/ART.NAM", nam);
        const std::string library_name = folder + separator + "ART";
        run_result r = run({library_name});
        EXPECT_EQ(r.status, 0) << library_name;
        EXPECT_EQ(r.out, console(banner() + directory_line(library_name) + summary(1, 1))) << library_name;
        EXPECT_EQ(r.err, console("vantrel: " + library_name + ".NAM: graphic 2 gets no MiniPix file: it holds only 1 name\n"))
            << library_name;
        std::map<std::string, bytes> expected{{folder + "/", ""},
                                              {folder + "/ART.DAT", library},
                                              {folder + "/ART.NAM", nam},
                                              {folder + "/ART/HEART", minipix_of(graphic(1))}};
        add_set_files(expected, folder + "/ART", library);
        EXPECT_EQ(files(), expected) << library_name;

        const std::string missing = folder + separator + "NONE";
        r = run({missing});
        EXPECT_EQ(r.status, 1) << missing;
        EXPECT_EQ(r.out, console(banner() + "Unable to open " + missing + ".DAT.\n")) << missing;
    }
}

} // namespace
} // namespace e2e
