#pragma once

// A fresh folder and password file per test, and the real vextrel-cli driven through pipes,
// as a script would.
#include "portable_files.h"
#include "process_runner.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace vextrel::test {

namespace fs = std::filesystem;

inline constexpr const char* kPassword = "correct horse battery";

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.emplace("vextrel-cli-test");
        dir_ = folder_->path();
        passwordFile_ = write("password.txt", "  correct horse battery  \n");
    }
    void TearDown() override { folder_.reset(); }

    fs::path write(const std::string& name, const std::string& content) {
        // With the system's separators, as result lines show a path.
        const fs::path path = (dir_ / name).make_preferred();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static std::string read(const fs::path& path) { return readFileText(path); }
    ProcessResult cli(std::vector<std::string> args, const std::string& input = {}) {
        args.insert(args.begin(), VEXTREL_CLI_PATH);
        return runProcess(args, input);
    }
#ifndef _WIN32
    // The CLI under /bin/sh, for redirections and limits: the script sees it as "$0" and the
    // arguments as "$@".
    ProcessResult shell(const std::string& script, std::vector<std::string> args) {
        args.insert(args.begin(), {"/bin/sh", "-c", script, VEXTREL_CLI_PATH});
        return runProcess(args, "");
    }
#endif
    // Lines of plain output, each without its line break.
    static std::vector<std::string> linesOf(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1) {
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }

    std::optional<TempFolder> folder_;
    fs::path dir_;
    fs::path passwordFile_;
};

} // namespace vextrel::test
