// The loader's all-or-nothing rule and its directory prefix, without reading a full table:
// every case here is refused before a byte is read, so no table page is touched.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "evaluate/evalTables.h"
#include "support/evalFiles.h"

namespace fs = std::filesystem;

namespace {

TEST(EvalTableSizes, MatchTheFileSizes) {
    EXPECT_EQ(Evaluater::KppFileSize, 776402496u);
    EXPECT_EQ(Evaluater::KkpFileSize, 81251424u);
    EXPECT_EQ(Evaluater::KkFileSize, 52488u);
    EXPECT_STREQ(Evaluater::KppFileName, "KPP_synthesized.bin");
    EXPECT_STREQ(Evaluater::KkpFileName, "KKP_synthesized.bin");
    EXPECT_STREQ(Evaluater::KkFileName, "KK_synthesized.bin");
}

TEST(EvalDirectoryPrefix, OnlyASlashCountsAsSeparator) {
    struct Case {
        const char* dir;
        const char* prefix;
    } const cases[] = {
        {"", "./"}, {"20161007", "20161007/"}, {"eval/", "eval/"}, {"eval\\", "eval\\/"},
        {"/", "/"}, {"a/b", "a/b/"},
    };
    for (Case const& c : cases) EXPECT_EQ(Evaluater::directoryPrefix(c.dir), c.prefix) << c.dir;
}

// The loader looks for the files where the prefix says: the message of a refused load names
// the path it tried.
TEST(EvalDirectoryPrefix, RefusedLoadNamesThePathTried) {
    ScratchDir scratch;
    std::string const dir = scratch.str() + "/eval";
    fs::create_directory(dir);
    fs::create_directory(dir + "\\"); // a name of its own: the backslash is no separator
    struct Case {
        std::string dir;
        std::string path;
    } const cases[] = {
        {dir, dir + "/KPP_synthesized.bin"},
        {dir + "/", dir + "/KPP_synthesized.bin"},
        {dir + "\\", dir + "\\/KPP_synthesized.bin"},
        {"", "./KPP_synthesized.bin"},
    };
    fs::path const cwd = fs::current_path();
    fs::current_path(dir); // the empty directory name reads the working directory
    for (Case const& c : cases) {
        std::string problem;
        EXPECT_FALSE(Evaluater::readSynthesized(c.dir, &problem));
        EXPECT_NE(problem.find(c.path + " does not exist"), std::string::npos) << problem;
        EXPECT_EQ(problem.find("//"), std::string::npos) << problem;
    }
    fs::current_path(cwd);
}

// A directory that is missing or is no directory is named itself, not by a file under it.
TEST(EvalLoad, ADirectoryThatIsNoneIsNamed) {
    ScratchDir scratch;
    writeSparseFile(scratch.path() / "plain", 1);
    struct Case {
        std::string dir;
        std::string problem;
    } const cases[] = {
        {scratch.str() + "/missing", "directory " + scratch.str() + "/missing does not exist"},
        {scratch.str() + "/missing/", "directory " + scratch.str() + "/missing/ does not exist"},
        {scratch.str() + "/plain", scratch.str() + "/plain is not a directory"},
    };
    for (Case const& c : cases) {
        std::string problem;
        EXPECT_FALSE(Evaluater::readSynthesized(c.dir, &problem));
        EXPECT_EQ(problem, "evaluation files not loaded: " + c.problem);
    }
}

enum class Damage { Missing, Short, Long, Directory };

// Distinct values in the first and last element of each table, which a load of the (zero)
// files would overwrite.
template <typename T>
void setPair(T* pair, int board, int turn) {
    pair[BoardTerm] = static_cast<T>(board);
    pair[TurnTerm] = static_cast<T>(turn);
}
template <typename T>
void expectPair(T const* pair, int board, int turn) {
    EXPECT_EQ(pair[BoardTerm], board);
    EXPECT_EQ(pair[TurnTerm], turn);
}

void setMarkers() {
    setPair(Evaluater::KPP[0][0][0], 7, 8);
    setPair(Evaluater::KPP[80][1547][1547], -9, 10);
    setPair(Evaluater::KKP[0][0][0], 11, -12);
    setPair(Evaluater::KKP[80][80][1547], 13, 14);
    setPair(Evaluater::KK[0][0], 15, 16);
    setPair(Evaluater::KK[80][80], -17, 18);
}

void expectMarkers() {
    expectPair(Evaluater::KPP[0][0][0], 7, 8);
    expectPair(Evaluater::KPP[80][1547][1547], -9, 10);
    expectPair(Evaluater::KKP[0][0][0], 11, -12);
    expectPair(Evaluater::KKP[80][80][1547], 13, 14);
    expectPair(Evaluater::KK[0][0], 15, 16);
    expectPair(Evaluater::KK[80][80], -17, 18);
}

// Any one of the three files missing, one byte short, one byte long or not a regular file:
// the load is refused, names that file and its fault, and no table changes (also not the
// tables whose files come earlier and are sound).
TEST(EvalLoad, OneBadFileChangesNoTable) {
    struct FileCase {
        const char* name;
        std::uintmax_t size;
    } const files[] = {
        {Evaluater::KppFileName, Evaluater::KppFileSize},
        {Evaluater::KkpFileName, Evaluater::KkpFileSize},
        {Evaluater::KkFileName, Evaluater::KkFileSize},
    };
    struct DamageCase {
        Damage damage;
        std::string (*expected)(std::uintmax_t size);
    } const damages[] = {
        {Damage::Missing, [](std::uintmax_t) { return std::string(" does not exist"); }},
        {Damage::Short,
         [](std::uintmax_t s) {
             return " has " + std::to_string(s - 1) + " bytes, expected " + std::to_string(s);
         }},
        {Damage::Long,
         [](std::uintmax_t s) {
             return " has " + std::to_string(s + 1) + " bytes, expected " + std::to_string(s);
         }},
        {Damage::Directory, [](std::uintmax_t) { return std::string(" is not a regular file"); }},
    };
    for (FileCase const& f : files) {
        for (DamageCase const& d : damages) {
            ScratchDir dir;
            writeEvalFiles(dir.path());
            fs::path const file = dir.path() / f.name;
            switch (d.damage) {
            case Damage::Missing:
                fs::remove(file);
                break;
            case Damage::Short:
                fs::resize_file(file, f.size - 1);
                break;
            case Damage::Long:
                fs::resize_file(file, f.size + 1);
                break;
            case Damage::Directory:
                fs::remove(file);
                fs::create_directory(file);
                break;
            }
            setMarkers();
            std::string problem;
            EXPECT_FALSE(Evaluater::readSynthesized(dir.str(), &problem));
            std::string const expected = file.string() + d.expected(f.size);
            EXPECT_NE(problem.find(expected), std::string::npos)
                << "got: " << problem << "\nwanted: " << expected;
            expectMarkers();
        }
    }
}

TEST(EvalLoad, RefusedWithoutMessageSinkStillReturnsFalse) {
    ScratchDir dir;
    setMarkers();
    EXPECT_FALSE(Evaluater::readSynthesized(dir.str()));
    expectMarkers();
}

} // namespace
