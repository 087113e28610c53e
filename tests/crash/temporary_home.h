#pragma once

// Points HOME at a folder of the test program's own while it runs, so that the programs it
// starts keep their log files of reports there, and removes the folder at the end.

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

class TemporaryHome : public testing::Environment {
public:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("dadevi-home-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        if (const char* home = std::getenv("HOME")) saved_ = home;
        setenv("HOME", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (!saved_.empty()) setenv("HOME", saved_.c_str(), 1);
        std::filesystem::remove_all(folder_);
    }

private:
    std::filesystem::path folder_;
    std::string saved_;
};

inline testing::Environment* const kTemporaryHome = testing::AddGlobalTestEnvironment(new TemporaryHome);
