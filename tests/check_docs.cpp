// Checks the Markdown pages (README.md, docs/*.md) against the programs:
//
//   check_docs --run BIN_DIR SOURCE_DIR PAGE
//     runs every command of PAGE's `console` blocks, in order, in a fresh
//     temporary directory holding a copy of the sample library, and compares
//     what each prints with what the block shows, byte for byte;
//   check_docs --links SOURCE_DIR PAGE...
//     checks that every link of the PAGEs leads to a file of the checkout
//     and every anchor to a heading of its page.
//
// PAGE is a path relative to SOURCE_DIR. A page's fenced blocks are each of
// one kind, named by the info string after the opening fence:
//
//   console  run and compared. A line beginning "$ " is a command, given to
//            /bin/sh; a line beginning "> " just after it goes on with it.
//            The lines up to the next command are what the command prints,
//            standard output and standard error together in the order
//            written; a line "..." stands for any lines, none included;
//            a last line "[N]" is the exit status, 0 when there is none.
//   sh, text shown only, never run.
//
// A block of no kind, or of another, is a failure, so that every block is
// either run or said not to be. A console block inside an HTML comment is
// run too but not shown: it makes what the blocks after it need.
//
// The temporary directory is laid out as the top of a checkout after
// `sh tools/setup.sh test`: examples/SAMPLER.DAT, examples/SAMPLER.NAM and
// examples/sampler-art.txt are copies of the checkout's, and
// build/release/bin and build/test/bin lead to BIN_DIR, which is also first
// on PATH. The commands run with LC_ALL=C and standard input empty. The
// blocks of a page share the directory; each page gets a fresh one.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct page_line {
    int number; // from 1
    std::string text;
};

std::optional<std::string> read_whole(const fs::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return std::nullopt;
    std::string content;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return std::nullopt;
    return content;
}

std::vector<page_line> lines_of(const std::string& text)
{
    std::vector<page_line> lines;
    std::size_t at = 0;
    int number = 1;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back({number++, text.substr(at, end - at)});
        at = end + 1;
    }
    return lines;
}

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// ---- Fenced blocks ----

struct fence {
    std::size_t indent = 0;
    char mark = 0;
    std::size_t length = 0;
    std::string info; // its first word
};

// The fence a line opens (up to any indentation), if it is one.
std::optional<fence> opening_fence(const std::string& line)
{
    fence f;
    f.indent = line.find_first_not_of(' ');
    if (f.indent == std::string::npos)
        return std::nullopt;
    f.mark = line[f.indent];
    if (f.mark != '`' && f.mark != '~')
        return std::nullopt;
    std::size_t end = line.find_first_not_of(f.mark, f.indent);
    if (end == std::string::npos)
        end = line.size();
    f.length = end - f.indent;
    if (f.length < 3)
        return std::nullopt;
    const std::size_t word = line.find_first_not_of(' ', end);
    if (word != std::string::npos)
        f.info = line.substr(word, line.find(' ', word) - word);
    return f;
}

bool closes(const fence& open, const std::string& line)
{
    const std::size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || line[at] != open.mark)
        return false;
    std::size_t end = line.find_first_not_of(open.mark, at);
    if (end == std::string::npos)
        end = line.size();
    return end - at >= open.length && line.find_first_not_of(' ', end) == std::string::npos;
}

struct block {
    int first_line; // of the opening fence
    std::string info;
    std::vector<page_line> body; // the fence's indentation taken off
    bool closed = false;
};

std::vector<block> blocks_of(const std::vector<page_line>& lines)
{
    std::vector<block> blocks;
    std::optional<fence> open;
    for (const page_line& line : lines) {
        if (!open) {
            open = opening_fence(line.text);
            if (open)
                blocks.push_back({line.number, open->info, {}, false});
        } else if (closes(*open, line.text)) {
            blocks.back().closed = true;
            open.reset();
        } else {
            const std::size_t strip = std::min(open->indent, line.text.find_first_not_of(' '));
            blocks.back().body.push_back({line.number, line.text.substr(std::min(strip, line.text.size()))});
        }
    }
    return blocks;
}

// ---- Running a console block ----

struct command {
    int line;
    std::string text;
    std::vector<std::string> shown; // the lines it prints, as shown
    int status = 0;
};

// The commands of a console block, or a failure said on standard error.
std::optional<std::vector<command>> commands_of(const std::string& page, const block& b)
{
    std::vector<command> commands;
    bool continuing = false;
    for (const page_line& line : b.body) {
        if (starts_with(line.text, "$ ")) {
            commands.push_back({line.number, line.text.substr(2), {}, 0});
            continuing = true;
        } else if (continuing && starts_with(line.text, "> ")) {
            commands.back().text.append("\n").append(line.text, 2, std::string::npos);
        } else if (commands.empty()) {
            std::fprintf(stderr, "%s:%d: a console block's first line is not a command (\"$ \")\n", page.c_str(),
                         line.number);
            return std::nullopt;
        } else {
            commands.back().shown.push_back(line.text);
            continuing = false;
        }
    }
    for (command& c : commands) {
        if (c.shown.empty())
            continue;
        const std::string& last = c.shown.back();
        if (last.size() >= 3 && last.front() == '[' && last.back() == ']' &&
            last.find_first_not_of("0123456789", 1) == last.size() - 1) {
            c.status = std::atoi(last.c_str() + 1);
            c.shown.pop_back();
        }
    }
    return commands;
}

struct result {
    int status;
    std::string output;
};

std::optional<result> run_shell(const std::string& text, const fs::path& work, const fs::path& capture)
{
    const std::string work_path = work.string();
    const std::string capture_path = capture.string();
    const pid_t child = fork();
    if (child == -1)
        return std::nullopt;
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(capture_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in == -1 || out == -1 || dup2(in, 0) == -1 || dup2(out, 1) == -1 || dup2(out, 2) == -1 ||
            chdir(work_path.c_str()) == -1)
            _exit(126);
        execl("/bin/sh", "sh", "-c", text.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) == -1)
        if (errno != EINTR)
            return std::nullopt;
    const std::optional<std::string> output = read_whole(capture);
    if (!output)
        return std::nullopt;
    return result{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), *output};
}

// What a command printed, as lines; a last line without its newline is
// marked so, to differ from every line a block can show but "...".
std::vector<std::string> printed_lines(const std::string& output)
{
    std::vector<std::string> lines;
    for (const page_line& line : lines_of(output))
        lines.push_back(line.text);
    if (!output.empty() && output.back() != '\n')
        lines.back() += " (no newline at the end)";
    return lines;
}

bool matches(const std::vector<std::string>& shown, std::size_t s, const std::vector<std::string>& got, std::size_t g)
{
    if (s == shown.size())
        return g == got.size();
    if (shown[s] == "...") {
        for (std::size_t skip = g; skip <= got.size(); ++skip)
            if (matches(shown, s + 1, got, skip))
                return true;
        return false;
    }
    return g < got.size() && shown[s] == got[g] && matches(shown, s + 1, got, g + 1);
}

void print_lines(const char* heading, const std::vector<std::string>& lines, int status)
{
    std::fprintf(stderr, "  %s\n", heading);
    for (const std::string& line : lines)
        std::fprintf(stderr, "    | %s\n", line.c_str());
    std::fprintf(stderr, "    status %d\n", status);
}

bool copy_bytes(const fs::path& from, const fs::path& to)
{
    const std::optional<std::string> content = read_whole(from);
    if (!content)
        return false;
    std::FILE* file = std::fopen(to.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(content->data(), 1, content->size(), file) == content->size();
    return std::fclose(file) == 0 && written;
}

// A fresh directory laid out as the top of a checkout; empty on failure.
fs::path lay_out(const fs::path& root, const fs::path& source, const fs::path& bin)
{
    const fs::path work = root / "work";
    std::error_code error;
    fs::create_directories(work / "examples", error);
    fs::create_directories(work / "build" / "release", error);
    fs::create_directories(work / "build" / "test", error);
    if (error)
        return {};
    for (const char* name : {"SAMPLER.DAT", "SAMPLER.NAM", "sampler-art.txt"})
        if (!copy_bytes(source / "examples" / name, work / "examples" / name))
            return {};
    fs::create_directory_symlink(bin, work / "build" / "release" / "bin", error);
    if (error)
        return {};
    fs::create_directory_symlink(bin, work / "build" / "test" / "bin", error);
    if (error)
        return {};
    return work;
}

int run_page(const fs::path& bin, const fs::path& source, const std::string& page)
{
    const std::optional<std::string> text = read_whole(source / page);
    if (!text) {
        std::fprintf(stderr, "%s: cannot be read\n", page.c_str());
        return 1;
    }
    int failures = 0;
    std::vector<command> commands;
    for (const block& b : blocks_of(lines_of(*text))) {
        if (!b.closed) {
            std::fprintf(stderr, "%s:%d: a fenced block that is never closed\n", page.c_str(), b.first_line);
            ++failures;
        } else if (b.info == "console") {
            const std::optional<std::vector<command>> of_block = commands_of(page, b);
            if (!of_block)
                ++failures;
            else
                commands.insert(commands.end(), of_block->begin(), of_block->end());
        } else if (b.info != "sh" && b.info != "text") {
            std::fprintf(stderr,
                         "%s:%d: a fenced block %s: give it its kind, console (run and compared) or sh or text "
                         "(shown only)\n",
                         page.c_str(), b.first_line, b.info.empty() ? "of no kind" : ("of kind " + b.info).c_str());
            ++failures;
        }
    }
    if (commands.empty())
        return failures == 0 ? 0 : 1;

    std::string root_template = (fs::temp_directory_path() / "vantrel-docs-XXXXXX").string();
    if (mkdtemp(root_template.data()) == nullptr) {
        std::fprintf(stderr, "%s: no temporary directory: %s\n", page.c_str(), std::strerror(errno));
        return 1;
    }
    const fs::path root = root_template;
    const fs::path work = lay_out(root, source, bin);
    if (work.empty()) {
        std::fprintf(stderr, "%s: the temporary directory %s could not be laid out\n", page.c_str(), root.c_str());
        std::error_code error;
        fs::remove_all(root, error);
        return 1;
    }
    const char* path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
    setenv("LC_ALL", "C", 1);

    int differing = 0;
    for (const command& c : commands) {
        const std::optional<result> got = run_shell(c.text, work, root / "output");
        if (!got) {
            std::fprintf(stderr, "%s:%d: $ %s: could not be run\n", page.c_str(), c.line, c.text.c_str());
            ++differing;
            continue;
        }
        const std::vector<std::string> printed = printed_lines(got->output);
        if (got->status != c.status || !matches(c.shown, 0, printed, 0)) {
            std::fprintf(stderr, "%s:%d: $ %s\n", page.c_str(), c.line, c.text.c_str());
            print_lines("the page shows:", c.shown, c.status);
            print_lines("the programs print:", printed, got->status);
            ++differing;
        }
    }
    std::error_code error;
    fs::remove_all(root, error);
    std::printf("%s: %zu commands, %d not as shown\n", page.c_str(), commands.size(), differing);
    return failures + differing == 0 ? 0 : 1;
}

// ---- Links and anchors ----

// The anchor a heading gets: its text as shown, lower-cased, with every
// character but letters, digits, spaces, hyphens and underscores left out,
// and spaces made hyphens. Bytes from 0x80 up are kept as letters, but for
// the punctuation and signs these pages use.
std::string anchor_of(std::string heading)
{
    // [text](target) shows as its text.
    for (std::size_t open; (open = heading.find('[')) != std::string::npos;) {
        const std::size_t middle = heading.find("](", open);
        const std::size_t end = middle == std::string::npos ? middle : heading.find(')', middle);
        if (end == std::string::npos)
            break;
        heading = heading.substr(0, open) + heading.substr(open + 1, middle - open - 1) + heading.substr(end + 1);
    }
    static const char* const signs[] = {"\u00d7", "\u2014", "\u2013", "\u2026", "\u2019", "\u201c", "\u201d"};
    for (const char* sign : signs)
        for (std::size_t at; (at = heading.find(sign)) != std::string::npos;)
            heading.erase(at, std::strlen(sign));
    std::string anchor;
    for (const char c : heading) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'A' && u <= 'Z')
            anchor += static_cast<char>(u - 'A' + 'a');
        else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' || c == '_' || u >= 0x80)
            anchor += c;
        else if (c == ' ')
            anchor += '-';
    }
    return anchor;
}

// The lines of a page that are shown as text: outside fenced blocks and
// HTML comments.
std::vector<page_line> prose_of(const std::vector<page_line>& lines)
{
    std::vector<page_line> prose;
    std::optional<fence> open;
    bool in_comment = false;
    for (const page_line& line : lines) {
        if (open) {
            if (closes(*open, line.text))
                open.reset();
            continue;
        }
        std::string text;
        std::size_t at = 0;
        while (at < line.text.size()) {
            if (in_comment) {
                const std::size_t end = line.text.find("-->", at);
                if (end == std::string::npos)
                    at = line.text.size();
                else {
                    in_comment = false;
                    at = end + 3;
                }
            } else {
                const std::size_t start = line.text.find("<!--", at);
                text += line.text.substr(at, start - at);
                if (start == std::string::npos)
                    at = line.text.size();
                else {
                    in_comment = true;
                    at = start + 4;
                }
            }
        }
        if (!in_comment && text.find_first_not_of(' ') != std::string::npos && (open = opening_fence(text)))
            continue;
        prose.push_back({line.number, text});
    }
    return prose;
}

std::set<std::string> anchors_of(const std::vector<page_line>& prose)
{
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    for (const page_line& line : prose) {
        const std::size_t hashes = line.text.find_first_not_of('#');
        if (hashes == 0 || hashes > 6 || hashes == std::string::npos || line.text[hashes] != ' ')
            continue;
        std::string heading = line.text.substr(hashes + 1);
        while (!heading.empty() && (heading.back() == ' ' || heading.back() == '#'))
            heading.pop_back();
        std::string shown;
        for (const char c : heading)
            if (c != '`' && c != '*')
                shown += c;
        const std::string anchor = anchor_of(shown);
        const int before = seen[anchor]++;
        anchors.insert(before == 0 ? anchor : anchor + "-" + std::to_string(before));
    }
    return anchors;
}

// The targets of the links and pictures of a paragraph, code spans left
// out, each with the line it is on.
std::vector<page_line> targets_of(const std::vector<page_line>& paragraph)
{
    std::string text;
    for (const page_line& line : paragraph)
        text += line.text + "\n";
    // A code span, which may go on over lines, becomes blanks.
    for (std::size_t at = 0; (at = text.find('`', at)) != std::string::npos;) {
        const std::size_t run = text.find_first_not_of('`', at) - at;
        const std::size_t end = text.find(std::string(run, '`'), at + run);
        if (end == std::string::npos)
            break;
        for (std::size_t blank = at; blank < end + run; ++blank)
            if (text[blank] != '\n')
                text[blank] = ' ';
        at = end + run;
    }
    std::vector<page_line> targets;
    for (std::size_t at = 0; (at = text.find("](", at)) != std::string::npos;) {
        const std::size_t end = text.find_first_of(")\n", at);
        if (end == std::string::npos || text[end] != ')')
            break;
        const int line = paragraph.front().number + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
        targets.push_back({line, text.substr(at + 2, end - at - 2)});
        at = end;
    }
    return targets;
}

int check_links(const fs::path& source, const std::vector<std::string>& pages)
{
    int failures = 0;
    std::map<fs::path, std::set<std::string>> anchors;
    const auto anchors_of_page = [&](const fs::path& page) -> const std::set<std::string>* {
        auto found = anchors.find(page);
        if (found == anchors.end()) {
            const std::optional<std::string> text = read_whole(page);
            if (!text)
                return nullptr;
            found = anchors.emplace(page, anchors_of(prose_of(lines_of(*text)))).first;
        }
        return &found->second;
    };
    int links = 0;
    for (const std::string& page : pages) {
        const std::optional<std::string> text = read_whole(source / page);
        if (!text) {
            std::fprintf(stderr, "%s: cannot be read\n", page.c_str());
            ++failures;
            continue;
        }
        std::vector<std::vector<page_line>> paragraphs(1);
        for (const page_line& line : prose_of(lines_of(*text))) {
            if (line.text.find_first_not_of(' ') == std::string::npos ||
                (!paragraphs.back().empty() && paragraphs.back().back().number + 1 != line.number))
                paragraphs.emplace_back();
            if (line.text.find_first_not_of(' ') != std::string::npos)
                paragraphs.back().push_back(line);
        }
        for (const std::vector<page_line>& paragraph : paragraphs) {
            if (paragraph.empty())
                continue;
            for (const auto& [number, target] : targets_of(paragraph)) {
                ++links;
                if (starts_with(target, "https://") || starts_with(target, "http://"))
                    continue;
                const std::size_t hash = target.find('#');
                const std::string file = target.substr(0, hash);
                const fs::path to = file.empty() ? source / page : (source / page).parent_path() / file;
                std::error_code error;
                if (file.empty() ? false : !fs::exists(to, error)) {
                    std::fprintf(stderr, "%s:%d: (%s): no such file\n", page.c_str(), number, target.c_str());
                    ++failures;
                    continue;
                }
                if (hash == std::string::npos)
                    continue;
                const std::set<std::string>* headings =
                    to.extension() == ".md" ? anchors_of_page(to.lexically_normal()) : nullptr;
                if (headings == nullptr || headings->count(target.substr(hash + 1)) == 0) {
                    std::fprintf(stderr, "%s:%d: (%s): no heading of that anchor\n", page.c_str(), number,
                                 target.c_str());
                    ++failures;
                }
            }
        }
    }
    std::printf("%zu pages: %d links, %d leading nowhere\n", pages.size(), links, failures);
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "--run")
        return run_page(fs::absolute(args[1]), fs::absolute(args[2]), args[3]);
    if (args.size() >= 3 && args[0] == "--links")
        return check_links(fs::absolute(args[1]), {args.begin() + 2, args.end()});
    std::fprintf(stderr, "usage: check_docs --run BIN_DIR SOURCE_DIR PAGE | --links SOURCE_DIR PAGE...\n");
    return 2;
}
