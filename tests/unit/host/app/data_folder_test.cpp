// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/data_folder.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace host;

namespace fs = std::filesystem;

namespace {

// A tree laid out as an install: prefix/bin/show and prefix/share/folded-realm.
struct InstalledTree {
    TempDir dir;
    // Only the temporary folder exists at this point, so it is resolved first and the names are
    // appended after. Resolving matters where the temporary path goes through a symbolic link,
    // since the tests compare whole paths. dir must stay the first member, because the paths after
    // it are built from it.
    fs::path prefix = fs::canonical(dir.path()) / "prefix";
    fs::path executable = prefix / "bin" / "show";
    fs::path data = prefix / "share" / "folded-realm";
    fs::path elsewhere = fs::canonical(dir.path()) / "elsewhere";
    InstalledTree() {
        fs::create_directories(executable.parent_path());
        fs::create_directories(data);
        fs::create_directories(elsewhere);
        std::ofstream(executable) << "";
        // The current folder becomes an empty one outside the prefix, so "." holds no font until a
        // test puts one there.
        fs::current_path(elsewhere);
    }
    static void font(const fs::path& folder) { std::ofstream(folder / "8x8.fnt") << "font"; }
};

} // namespace

TEST(DataFolder, GivenFolderIsTheOnlyOneLookedIn) {
    InstalledTree tree;
    // The installed folder does have a font, so a fallback to it would show up as found.
    InstalledTree::font(tree.data);
    EXPECT_EQ(app::dataFolderCandidates("fonts", tree.executable), std::vector<fs::path>{"fonts"});
    const app::DataFolder data =
        app::chooseDataFolder(app::dataFolderCandidates("fonts", tree.executable));
    EXPECT_FALSE(data.found);
    // The folder asked for is still reported when nothing was found in it.
    EXPECT_EQ(data.folder, "fonts");
}

TEST(DataFolder, CurrentFolderThenTheInstalledFolderBesideTheProgram) {
    InstalledTree tree;
    const std::vector<fs::path> candidates = app::dataFolderCandidates("", tree.executable);
    ASSERT_GE(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], ".");
    // prefix/bin/show leads to prefix/share/folded-realm: up from bin, then down into share.
    EXPECT_EQ(candidates[1], tree.data);
    // Not a build tree: the source's data/ is not among them.
    EXPECT_EQ(std::count(candidates.begin(), candidates.end(), fs::path(SOURCE_DIR) / "data"), 0);

    const struct {
        bool inCurrent, inInstalled;
        fs::path chosen;
        bool found;
    } cases[] = {
        {true, true, ".", true},
        {true, false, ".", true},
        {false, true, tree.data, true},
        {false, false, ".", false},
    };
    for (const auto& c : cases) {
        // Each case starts with no font in either folder; removing a file that is not there is no
        // error.
        fs::remove(tree.elsewhere / "8x8.fnt");
        fs::remove(tree.data / "8x8.fnt");
        if (c.inCurrent) {
            InstalledTree::font(tree.elsewhere);
        }
        if (c.inInstalled) {
            InstalledTree::font(tree.data);
        }
        const app::DataFolder data = app::chooseDataFolder(candidates);
        // With a font in both folders the current one wins, and with none the answer is still "."
        // but with found false.
        EXPECT_EQ(data.folder, c.chosen) << c.inCurrent << c.inInstalled;
        EXPECT_EQ(data.found, c.found);
        EXPECT_EQ(data.lookedIn, candidates);
    }
}

TEST(DataFolder, ABuildTreeFallsBackToTheSourceData) {
    // Makes a folder without a font current, so that "." cannot win before the source data is
    // reached.
    TempDir dir;
    const std::vector<fs::path> candidates = app::dataFolderCandidates("", SHOW_BINARY);
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.back(), fs::canonical(fs::path(SOURCE_DIR) / "data"));
    const app::DataFolder data = app::chooseDataFolder(candidates);
    EXPECT_TRUE(data.found);
    EXPECT_EQ(data.folder, candidates.back());
}

TEST(DataFolder, TheHintNamesEveryFolderInOrder) {
    InstalledTree tree;
    app::DataFolder data;
    // Filled in by hand, so the folders need not exist. The hint writes "." as the full current
    // path, puts a comma between the first two and "or" before the last.
    data.lookedIn = {".", tree.data, "/nowhere/data"};
    EXPECT_EQ(app::fontNotFoundHint(data), "show: no 8x8.fnt in " + tree.elsewhere.string() + ", " +
                                               tree.data.string() +
                                               " or /nowhere/data (--data DIR names the folder "
                                               "that holds it)");
}
