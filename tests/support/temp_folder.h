#pragma once
// The one way a test gets a folder to write in.

#include <filesystem>
#include <string>

namespace testsupport {

// A fresh, empty folder under the temporary directory, removed again with the object. Its name
// holds the running test's name, the label, the process id and a count, so that tests run in
// parallel processes, and two folders of one test, never share a path.
class TempFolder {
  public:
    explicit TempFolder(const std::string& label = "");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Writes a file in the folder (bytes as given) and returns its path.
    std::filesystem::path Write(const std::string& name, const std::string& contents) const;

  private:
    std::filesystem::path m_path;
};

}  // namespace testsupport
