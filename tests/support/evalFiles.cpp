/*
 * Builds evaluation directories on disk for the loader to read, both well-formed and deliberately
 * broken ones. A ScratchDir supplies the place, writeSparseFile makes one file of a set size and
 * patches it, and writeEvalFiles does that for the three tables. writeEvalFaults starts from such
 * sets and damages one thing in each, pairing it with the message expected.
 */
#include "support/evalFiles.h"

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include <gtest/gtest.h>

#include "evaluate/evalTables.h"

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    // The counter separates several directories within one test, and the process id separates test
    // programs running side by side.
    static std::atomic<int> counter{0};
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "vortaine_";
    if (info) name += std::string(info->test_suite_name()) + "_" + info->name() + "_";
    name += std::to_string(::getpid()) + "_" + std::to_string(counter++);
    // Parameterised test names contain slashes, which would otherwise turn the name into nested
    // directories.
    for (char& c : name)
        if (c == '/') c = '_';
    path_ = fs::path(::testing::TempDir()) / name;
    // A crashed run may have left a directory whose process id is now reused, so it is emptied
    // first.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

ScratchDir::~ScratchDir() {
    // The overload with an error code is used because a destructor must not throw.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void writeSparseFile(fs::path const& file, std::uintmax_t size,
                     std::vector<BytePatch> const& patches) {
    {
        // Creates or empties the file; the inner scope closes it before its size is changed by
        // path.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot create " + file.string());
    }
    fs::resize_file(file, size);
    // Opening with both in and out keeps the contents; out alone would truncate the file back to
    // zero bytes.
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    for (BytePatch const& p : patches) {
        io.seekp(static_cast<std::streamoff>(p.offset));
        io.write(reinterpret_cast<const char*>(p.bytes.data()),
                 static_cast<std::streamsize>(p.bytes.size()));
    }
    // Stream errors stay set, so one test after the loop also covers a failed open or seek.
    if (!io) throw std::runtime_error("cannot write " + file.string());
}

void writeEvalFiles(fs::path const& dir, std::vector<BytePatch> const& kpp,
                    std::vector<BytePatch> const& kkp, std::vector<BytePatch> const& kk) {
    writeSparseFile(dir / Evaluater::KppFileName, Evaluater::KppFileSize, kpp);
    writeSparseFile(dir / Evaluater::KkpFileName, Evaluater::KkpFileSize, kkp);
    writeSparseFile(dir / Evaluater::KkFileName, Evaluater::KkFileSize, kk);
}

std::vector<unsigned char> termBytes(int64_t board, int64_t turn, int width) {
    std::vector<unsigned char> out;
    for (int64_t v : {board, turn}) {
        uint64_t const u = static_cast<uint64_t>(v);
        // Converting to unsigned first makes the shifts well defined for negative terms. With
        // width 2, the pair (-2, 3) becomes FE FF 03 00, board term first.
        for (int b = 0; b < width; ++b) out.push_back(static_cast<unsigned char>(u >> (8 * b)));
    }
    return out;
}

std::vector<EvalFault> writeEvalFaults(fs::path const& scratch) {
    std::vector<EvalFault> faults;
    std::string const s = scratch.string();
    faults.push_back(
        {"missing directory", s + "/missing", "directory " + s + "/missing does not exist"});

    writeSparseFile(scratch / "plain", 1);
    faults.push_back({"a file for the directory", s + "/plain", s + "/plain is not a directory"});

    fs::create_directory(scratch / "short");
    writeEvalFiles(scratch / "short");
    // The full size is 81 * 81 king pairs * 2 terms * 4 bytes = 52488, so the message must report
    // 52487.
    fs::resize_file(scratch / "short" / Evaluater::KkFileName, Evaluater::KkFileSize - 1);
    faults.push_back({"short file", s + "/short",
                      s + "/short/KK_synthesized.bin has 52487 bytes, expected 52488"});

    fs::create_directory(scratch / "hole");
    writeEvalFiles(scratch / "hole");
    fs::remove(scratch / "hole" / Evaluater::KkpFileName);
    // The name still exists, so this reaches the check of the file's kind and not the one for a
    // missing file.
    fs::create_directory(scratch / "hole" / Evaluater::KkpFileName);
    faults.push_back({"a directory for a file", s + "/hole",
                      s + "/hole/KKP_synthesized.bin is not a regular file"});

    if (::geteuid() != 0) {
        fs::create_directory(scratch / "locked");
        writeEvalFiles(scratch / "locked");
        fs::permissions(scratch / "locked" / Evaluater::KppFileName, fs::perms::none);
        faults.push_back({"unreadable file", s + "/locked",
                          s + "/locked/KPP_synthesized.bin cannot be opened: Permission denied"});
    }
    return faults;
}
