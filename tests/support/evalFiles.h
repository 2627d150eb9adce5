// Evaluation table files written by tests: a scratch directory per test and sparse files of
// any size, with chosen bytes at chosen offsets. Test-only; single-threaded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A fresh empty directory under the test temporary directory, removed with its contents when
// the object goes out of scope.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(ScratchDir const&) = delete;
    ScratchDir& operator=(ScratchDir const&) = delete;

    std::filesystem::path const& path() const { return path_; }
    std::string str() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

struct BytePatch {
    std::uintmax_t offset;
    std::vector<unsigned char> bytes;
};

// Writes a file of exactly `size` bytes, zero (sparse) except for the patches.
void writeSparseFile(std::filesystem::path const& file, std::uintmax_t size,
                     std::vector<BytePatch> const& patches = {});

// Writes the three evaluation files at their exact sizes into `dir`, sparse and zero except for
// the patches given per file.
void writeEvalFiles(std::filesystem::path const& dir, std::vector<BytePatch> const& kpp = {},
                    std::vector<BytePatch> const& kkp = {}, std::vector<BytePatch> const& kk = {});

// Little-endian bytes of a pair of terms of the given width (2 or 4 bytes each).
std::vector<unsigned char> termBytes(int64_t board, int64_t turn, int width);

// A directory of evaluation files with one fault, and the reason the loader gives for it.
struct EvalFault {
    std::string what;
    std::string dir;
    std::string problem; // after "evaluation files not loaded: "
};

// Writes under `scratch` one directory per fault: the directory missing, a plain file in its
// place, one file a byte short, a directory in place of a file, and (not as root, who may read
// any file) a file without read permission. The sound files are sparse: nothing is read of
// them, as the loader checks every file before it reads one.
std::vector<EvalFault> writeEvalFaults(std::filesystem::path const& scratch);
