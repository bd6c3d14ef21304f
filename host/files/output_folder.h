// SPDX-License-Identifier: GPL-2.0-or-later
// A folder that output files are made in, held open by a handle: every name
// in it is found through the handle, never through its path again, so a
// folder moved or replaced mid-run cannot scatter the files. Temporaries get
// names nobody can guess and are always created new, so a link planted at a
// name is never followed and nothing outside the folder is overwritten.
#pragma once

#include <filesystem>
#include <string>

namespace host::files {

class OutputFolder {
  public:
    // Opens dir; throws OutputError "cannot <action> <dir>: <reason>".
    OutputFolder(const std::filesystem::path& dir, const char* action);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    // How a name in the folder is shown to the user.
    std::string shown(const std::string& name) const { return (path_ / name).string(); }

    // Sixteen hex digits nobody can guess; throws OutputError.
    static std::string randomToken();
    // Creates a new, empty temporary for name open for reading and writing,
    // and gives its name; throws OutputError naming name.
    int createTemporary(const std::string& name, std::string& temporary,
                        const std::string& suffix = "") const;
    // Gives the temporary from the name to; throws OutputError naming to.
    void rename(const std::string& from, const std::string& to) const;
    // Gives the temporary the name to as well, unless to is taken: false
    // then; throws OutputError naming to for any other failure.
    bool link(const std::string& from, const std::string& to) const;
    // Removes a file of the folder, if there is one.
    void remove(const std::string& name) const;
    // Puts the folder's entries on disk (after renames); throws OutputError.
    void sync() const;

  private:
    std::filesystem::path path_;
    int fd_ = -1;
};

} // namespace host::files
