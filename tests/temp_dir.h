// A folder of its own for a test, removed with all it holds when the test ends. Without Qt,
// so that the model's tests link the model only.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kamvio::test {

class TempDir {
public:
    TempDir() {
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/kamvio-test-XXXXXX";
        // Without a folder of its own a test would write elsewhere: it fails instead.
        if (!::mkdtemp(name.data())) throw std::runtime_error("cannot make " + name);
        m_path = name;
    }
    ~TempDir() {
        std::error_code ignored;  // links planted by a test are removed, never followed
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace kamvio::test
