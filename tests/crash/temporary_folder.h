#pragma once

// A folder of its own for one test, removed with everything in it when the test ends.

#include <cstdlib>
#include <filesystem>
#include <string>

class TTemporaryFolder {
public:
    TTemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dadevi-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) Path_ = pattern;
    }
    ~TTemporaryFolder() {
        std::error_code ignored;
        if (!Path_.empty()) std::filesystem::remove_all(Path_, ignored);
    }
    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;

    // Empty when no folder could be made.
    const std::string& Path() const { return Path_; }

private:
    std::string Path_;
};
