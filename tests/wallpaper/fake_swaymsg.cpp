// Stands in for swaymsg and the compositor behind it: parses the command the way sway does and
// records the background path that comes out, so that a test sees exactly what sway would set.
//
// The rules: commands split at ';' and ',' outside quotes; arguments split at whitespace
// outside quotes and [criteria]; a backslash escapes the next character for the splitting and
// stays in place; an argument that starts with a quote loses its unescaped quotes (a single
// quote inside double quotes is kept, and the other way round); "$name" is replaced by a
// variable unless one backslash precedes it, "$$" becomes "$"; "output <name> bg <path...>
// <mode>" joins the path arguments with single spaces, turns two spaces into " \ " and expands
// the result with wordexp(), command substitution included, as sway does.
//
// Environment: KQ_SWAY_LOG receives the expanded path (or "INVALID"), KQ_STATE is the working
// directory of the expansion, so that an injected command leaves its traces there.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>
#include <wordexp.h>

namespace
{

const char *const kWhitespace = " \f\n\r\t\v";

// Splits at any of delims outside quotes (and outside [criteria] when brackets is set); empty
// pieces are dropped.
std::vector<std::string> splitOutsideQuotes(const std::string &text, const char *delims,
                                            bool brackets)
{
    std::vector<std::string> pieces;
    std::string current;
    bool inDouble = false, inSingle = false, inBrackets = false, escaped = false;
    for (const char c : text) {
        const bool quoted = inDouble || inSingle || inBrackets;
        if (!escaped && !quoted && std::strchr(delims, c)) {
            if (!current.empty()) pieces.push_back(current);
            current.clear();
            continue;
        }
        current += c;
        if (c == '\\') {
            escaped = !escaped;
            continue;
        }
        if (!escaped) {
            if (c == '"' && !inSingle)
                inDouble = !inDouble;
            else if (c == '\'' && !inDouble)
                inSingle = !inSingle;
            else if (brackets && c == '[' && !inDouble && !inSingle)
                inBrackets = true;
            else if (brackets && c == ']' && !inDouble && !inSingle)
                inBrackets = false;
        }
        escaped = false;
    }
    if (!current.empty()) pieces.push_back(current);
    return pieces;
}

std::string stripQuotes(const std::string &arg)
{
    std::string out;
    bool inDouble = false, inSingle = false, escaped = false;
    for (const char c : arg) {
        if (c == '\'' && !inDouble && !escaped) {
            inSingle = !inSingle;
            continue;
        }
        if (c == '"' && !inSingle && !escaped) {
            inDouble = !inDouble;
            continue;
        }
        out += c;
        escaped = c == '\\' ? !escaped : false;
    }
    return out;
}

std::string replaceVariables(const std::string &arg)
{
    static const std::vector<std::pair<std::string, std::string>> variables{
        {"$mod", "Mod4"}, {"$pic", "/injected/by/variable"}};
    std::string s = arg;
    for (size_t i = 0; (i = s.find('$', i)) != std::string::npos;) {
        if (i > 0 && s[i - 1] == '\\' && !(i > 1 && s[i - 2] == '\\')) {
            ++i;
            continue;
        }
        if (i + 1 < s.size() && s[i + 1] == '$') {
            s.erase(i, 1);
            ++i;
            continue;
        }
        bool replaced = false;
        for (const auto &[name, value] : variables) {
            if (s.compare(i, name.size(), name) == 0) {
                s.replace(i, name.size(), value);
                i += value.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) ++i;
    }
    return s;
}

bool expandPath(std::string &path)
{
    for (size_t at; (at = path.find("  ")) != std::string::npos;)
        path.insert(at + 1, "\\");
    wordexp_t words{};
    if (wordexp(path.c_str(), &words, 0) != 0 || words.we_wordc == 0) {
        wordfree(&words);
        return false;
    }
    std::string joined;
    for (size_t i = 0; i < words.we_wordc; ++i) {
        if (i) joined += ' ';
        joined += words.we_wordv[i];
    }
    wordfree(&words);
    path = joined;
    return true;
}

void record(const std::string &line)
{
    if (const char *log = std::getenv("KQ_SWAY_LOG")) {
        if (FILE *f = std::fopen(log, "ab")) {
            std::fwrite(line.data(), 1, line.size(), f);
            std::fputc('\n', f);
            std::fclose(f);
        }
    }
}

int reply(bool ok, const char *error = "")
{
    if (ok)
        std::printf("[ { \"success\": true } ]\n");
    else
        std::printf("[ { \"success\": false, \"error\": \"%s\" } ]\n", error);
    return ok ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string command;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command += ' ';
        command += argv[i];
    }
    if (const char *state = std::getenv("KQ_STATE")) {
        if (chdir(state) != 0) return 3;
    }
    std::vector<std::vector<std::string>> commands;
    for (const std::string &list : splitOutsideQuotes(command, ";", false)) {
        for (const std::string &one : splitOutsideQuotes(list, ",", false)) {
            std::vector<std::string> args = splitOutsideQuotes(one, kWhitespace, true);
            if (args.empty()) continue;
            for (size_t i = 1; i < args.size(); ++i) {
                if (args[i][0] == '"' || args[i][0] == '\'') args[i] = stripQuotes(args[i]);
                args[i] = replaceVariables(args[i]);
            }
            commands.push_back(args);
        }
    }
    if (commands.size() != 1) {
        record("INVALID");
        return reply(false, "expected one command");
    }
    const std::vector<std::string> &args = commands.front();
    if (args.size() < 5 || args[0] != "output" || (args[2] != "bg" && args[2] != "background")) {
        record("INVALID");
        return reply(false, "not an output background command");
    }
    static const char *const modes[] = {"stretch", "center", "fill", "fit", "tile"};
    size_t modeAt = 0;
    for (size_t i = 3; i < args.size() && !modeAt; ++i) {
        for (const char *mode : modes) {
            if (strcasecmp(args[i].c_str(), mode) == 0) modeAt = i;
        }
    }
    if (modeAt <= 3) {
        record("INVALID");
        return reply(false, "Missing background scaling mode.");
    }
    std::string path;
    for (size_t i = 3; i < modeAt; ++i) {
        if (i > 3) path += ' ';
        path += args[i];
    }
    if (!expandPath(path)) {
        record("INVALID");
        return reply(false, "Invalid syntax");
    }
    record(path);
    return reply(access(path.c_str(), F_OK) == 0, "unable to access background file");
}
