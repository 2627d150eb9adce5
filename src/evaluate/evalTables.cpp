#include "evaluate/evalTables.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "evaluate/evalHash.h"
#include "evaluate/prefault.h"

// The in-memory layout is the file layout.
static_assert(std::endian::native == std::endian::little);

int16_t Evaluater::KPP[SquareCount][IndexCount][IndexCount][2];
int32_t Evaluater::KKP[SquareCount][SquareCount][IndexCount][2];
int32_t Evaluater::KK[SquareCount][SquareCount][2];

namespace {

struct TableFile {
    const char* name;
    char* table;
    std::uintmax_t size;
};

const TableFile TableFiles[3] = {
    {Evaluater::KppFileName, reinterpret_cast<char*>(Evaluater::KPP), Evaluater::KppFileSize},
    {Evaluater::KkpFileName, reinterpret_cast<char*>(Evaluater::KKP), Evaluater::KkpFileSize},
    {Evaluater::KkFileName, reinterpret_cast<char*>(Evaluater::KK), Evaluater::KkFileSize},
};

void setProblem(std::string* problem, std::string text) {
    if (problem) *problem = std::move(text);
}

// Empty when `dir` is a directory (or a link to one), else what is wrong with it.
std::string checkDirectory(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status const status = fs::status(dir, ec);
    if (status.type() == fs::file_type::none) return dir + " cannot be examined: " + ec.message();
    if (!fs::exists(status)) return "directory " + dir + " does not exist";
    if (!fs::is_directory(status)) return dir + " is not a directory";
    return {};
}

// Empty when the file can be loaded, else what is wrong with it.
std::string checkFile(const std::string& path, std::uintmax_t size) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status const status = fs::status(path, ec);
    // Not "does not exist" when the question could not be asked (a directory without search
    // permission).
    if (status.type() == fs::file_type::none) return path + " cannot be examined: " + ec.message();
    if (!fs::exists(status)) return path + " does not exist";
    if (!fs::is_regular_file(status)) return path + " is not a regular file";
    std::uintmax_t const actual = fs::file_size(path, ec);
    if (ec) return path + " cannot be sized";
    if (actual != size)
        return path + " has " + std::to_string(actual) + " bytes, expected " + std::to_string(size);
    return {};
}

} // namespace

std::string Evaluater::directoryPrefix(const std::string& dir) {
    std::string prefix = dir.empty() ? std::string(".") : dir;
    if (prefix.back() != '/') prefix += '/';
    return prefix;
}

bool Evaluater::readSynthesized(const std::string& dir, std::string* problem) {
    std::string const prefix = directoryPrefix(dir);
    // A missing directory is named as such, not by the first file name under it.
    std::string const wrongDir = checkDirectory(dir.empty() ? std::string(".") : dir);
    if (!wrongDir.empty()) {
        setProblem(problem, "evaluation files not loaded: " + wrongDir);
        return false;
    }
    std::ifstream files[3];
    for (int t = 0; t < 3; ++t) {
        std::string const path = prefix + TableFiles[t].name;
        std::string const wrong = checkFile(path, TableFiles[t].size);
        if (!wrong.empty()) {
            setProblem(problem, "evaluation files not loaded: " + wrong);
            return false;
        }
        errno = 0;
        files[t].open(path, std::ios::binary);
        if (!files[t]) {
            int const error = errno;
            std::string reason = path + " cannot be opened";
            if (error != 0) reason += ": " + std::generic_category().message(error);
            setProblem(problem, "evaluation files not loaded: " + reason);
            return false;
        }
    }
    // The first load maps the tables' pages in one go (on every later load they are mapped
    // already, and walking them again would cost more than it saves).
    static bool const prefaulted = [] {
        for (TableFile const& f : TableFiles) prefaultForWriting(f.table, f.size);
        return true;
    }();
    (void)prefaulted;
    // From here on the tables change: a failure leaves them all zero rather than mixed.
    for (int t = 0; t < 3; ++t) {
        TableFile const& f = TableFiles[t];
        files[t].read(f.table, static_cast<std::streamsize>(f.size));
        if (static_cast<std::uintmax_t>(files[t].gcount()) != f.size) {
            for (TableFile const& z : TableFiles) std::memset(z.table, 0, z.size);
            setProblem(problem, "evaluation tables cleared: reading " + prefix + f.name +
                                    " failed after " + std::to_string(files[t].gcount()) +
                                    " bytes");
            g_evalTable.newGeneration();
            return false;
        }
    }
    g_evalTable.newGeneration();
    return true;
}
