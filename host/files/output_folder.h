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

    // Takes the folder for this handle alone for as long as it is open (the
    // system lets go when the process dies, however it dies); throws
    // FolderInUse naming the process that has it. False, and no lock, on a
    // file system that keeps no such locks.
    bool lock();
    bool locked() const { return locked_; }

    // Sixteen hex digits nobody can guess; throws OutputError.
    static std::string randomToken();
    // Creates a new, empty temporary for name open for reading and writing,
    // and gives its name; throws OutputError naming name.
    int createTemporary(const std::string& name, std::string& temporary,
                        const std::string& suffix = "") const;
    // The same, held with an flock for as long as the descriptor is open,
    // so a later run that cleans up after dead ones (left_temporaries.h)
    // knows it is being written even without the folder's lock.
    int createHeldTemporary(const std::string& name, std::string& temporary,
                            const std::string& suffix = "") const;
    // Gives the temporary from the name to, in place of a regular file of
    // that name but of nothing else: a device, a FIFO, a link or a folder
    // there (even one put there a moment ago) is left as it was and
    // OutputError says what it is.
    void rename(const std::string& from, const std::string& to) const;
    // Throws OutputError "cannot <action> <shownAs>: ..." unless the name is
    // free or a regular file, so a run finds out before any work.
    void checkReplaceable(const std::string& name, const char* action,
                          const std::string& shownAs) const;
    // Gives the temporary the name to as well, unless to is taken: false
    // then; throws OutputError naming to for any other failure.
    bool link(const std::string& from, const std::string& to) const;
    // Removes a file of the folder, if there is one.
    void remove(const std::string& name) const;
    // Puts the folder's entries on disk (after renames); throws OutputError.
    void sync() const;

  private:
    std::filesystem::path path_;
    std::string action_;
    int fd_ = -1;
    bool locked_ = false;
};

} // namespace host::files
