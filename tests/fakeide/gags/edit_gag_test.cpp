/*
 * Runs the gag on a virtual clock and checks which files it looks for, when, with which directory
 * list, and what the screen shows meanwhile. A recording function stands between the gag and the
 * console's search, noting each call with its time and screen. The tests set up a temporary
 * directory tree, the working directory and PATH first, then a Rig, let the gag run to its end,
 * and compare the record with the step table. The last test uses the gag's default search instead
 * and compares two whole runs.
 */
#include "fakeide/gags/edit_gag.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/fakeide/gags/gag_rig.h"

namespace {

using namespace gag_test;
namespace fs = std::filesystem;

// The searches as listed, with the time each starts: pauses follow steps 2, 3, 4, 6 and 8.
struct Step {
  std::string_view name;
  long at_ms;
};

// A pause shows as the gap between neighbouring times: 2000 after step 2, 1000 after step 3, 1500
// after step 4, 1000 after step 6 and 1500 after step 8, 7000 ms in all. Nothing follows step 10,
// so the gag ends at the time of its last search.
constexpr Step steps[] = {
    {"$$$.10", 0},    {"%%%.20", 0},    {"$$$.30", 2000}, {"$$$.40", 3000}, {"$8$.50", 4500},
    {"$8$.60", 4500}, {"$8$.71", 5500}, {"$8$.72", 5500}, {"$8$.73", 7000}, {"$8$.79", 7000},
};

// Every search the gag makes, passed on to the console's own search.
struct Search {
  std::string name;
  std::string directory_list;
  std::string found;
  pc::Nanos at;
  Screen screen;
};

// The function handed out holds a pointer to this object, so the object must stay in place and
// outlive the gag's run.
struct RecordingSearch {
  Rig& rig;
  std::vector<Search> searches;
  std::function<void(std::size_t)> after;  // called after search n (0-based)

  fakeide::FileSearch function() {
    return [this](std::string_view name, std::string_view list) {
      std::string found = rig.con.find_on_path(name, list);
      searches.push_back({std::string(name), std::string(list), found, rig.now(), rig.screen()});
      // Runs after the real search and its record, so a change made here can affect later searches
      // but not this one.
      if (after) after(searches.size() - 1);
      return found;
    };
  }
};

void touch(const fs::path& path) {
  std::ofstream(path) << "x";
}

// The current directory root/work and three directories for PATH.
struct Tree {
  // Must stay the first member: the paths below are built from it, and members are initialised in
  // the order they are declared.
  TempDir dir;
  fs::path work = dir.path() / "work";
  fs::path a = dir.path() / "a";
  fs::path b = dir.path() / "b";
  fs::path c = dir.path() / "c";
  Tree() {
    for (const fs::path& p : {work, a, b, c}) fs::create_directory(p);
  }
  std::string path_list() const { return a.string() + ":" + b.string() + ":" + c.string(); }
};

TEST(EditGag, SearchesTheCurrentDirectoryThenEveryDirectoryOfPath) {
  Tree tree;
  // Each doubled name tests precedence: the working directory must win over a, and for $8$.72
  // directory b over c, which stands later in the list. $$$.40 lies in the last directory alone,
  // so the search has to go through the whole list.
  touch(tree.work / "%%%.20");
  touch(tree.a / "%%%.20");
  touch(tree.c / "$$$.40");
  touch(tree.b / "$8$.72");
  touch(tree.c / "$8$.72");
  ScopedCurrentDirectory in_work(tree.work);
  ScopedEnv path("PATH", tree.path_list());
  Rig rig;
  RecordingSearch search{rig, {}, {}};

  fakeide::edit_gag(rig.con, 10, 15, search.function());

  ASSERT_EQ(search.searches.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(search.searches[i].name, steps[i].name);
    EXPECT_EQ(search.searches[i].directory_list, tree.path_list());
    EXPECT_EQ(search.searches[i].at, milliseconds(steps[i].at_ms)) << steps[i].name;
  }
  EXPECT_EQ(search.searches[0].found, "");
  // Compared with current_path() rather than tree.work, because the system may report the
  // directory under another spelling, such as with symbolic links resolved.
  EXPECT_EQ(fs::path(search.searches[1].found), fs::current_path() / "%%%.20");
  EXPECT_EQ(fs::path(search.searches[3].found), tree.c / "$$$.40");
  EXPECT_EQ(fs::path(search.searches[7].found), tree.b / "$8$.72");
  // With indices 0, 1, 3 and 7 above, this accounts for all ten searches.
  for (std::size_t i : {2, 4, 5, 6, 8, 9}) EXPECT_EQ(search.searches[i].found, "") << steps[i].name;
  EXPECT_EQ(rig.now(), milliseconds(7000));
  EXPECT_TRUE(rig.at_key_waits.empty());
}

TEST(EditGag, ReadsPathAnewForEverySearch) {
  Tree tree;
  touch(tree.c / "$8$.60");
  ScopedCurrentDirectory in_work(tree.work);
  ScopedEnv path("PATH", tree.a.string());
  Rig rig;
  RecordingSearch search{rig, {}, {}};
  // Index 2 is $$$.30, the third search. It still saw directory a; index 3 onwards must see c,
  // which fails if the gag reads PATH once at its start. ScopedEnv restores the earlier value even
  // after this direct setenv.
  search.after = [&](std::size_t n) {
    if (n == 2) ::setenv("PATH", tree.c.string().c_str(), 1);
  };

  fakeide::edit_gag(rig.con, 10, 15, search.function());

  ASSERT_EQ(search.searches.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_EQ(search.searches[i].directory_list, i <= 2 ? tree.a.string() : tree.c.string()) << i;
  EXPECT_EQ(fs::path(search.searches[5].found), tree.c / "$8$.60");
}

TEST(EditGag, WithoutPathSearchesTheCurrentDirectoryOnly) {
  Tree tree;
  touch(tree.work / "$8$.79");
  ScopedCurrentDirectory in_work(tree.work);
  ScopedEnv path("PATH", std::nullopt);
  Rig rig;
  RecordingSearch search{rig, {}, {}};

  fakeide::edit_gag(rig.con, 10, 15, search.function());

  ASSERT_EQ(search.searches.size(), 10u);
  for (const Search& s : search.searches) EXPECT_EQ(s.directory_list, "");
  EXPECT_EQ(fs::path(search.searches[9].found), fs::current_path() / "$8$.79");
  EXPECT_EQ(rig.now(), milliseconds(7000));
}

TEST(EditGag, ShowsItsBoxWhileSearchingAndLeavesBlueCells) {
  Tree tree;
  ScopedCurrentDirectory in_work(tree.work);
  Rig rig;
  rig.fill_screen();
  const Screen before = rig.screen();
  RecordingSearch search{rig, {}, {}};

  fakeide::edit_gag(rig.con, 10, 15, search.function());

  ASSERT_EQ(search.searches.size(), 10u);
  for (const Search& s : search.searches) {
    // Taken during the search itself, so the box must already be up at the first search, at time
    // 0.
    const Screen& box = s.screen;
    EXPECT_EQ(box.text(10, 15, 2), "╔═");
    EXPECT_EQ(box.text(71, 15, 2), "═╗");
    EXPECT_EQ(box.text(10, 16, 63), "║Ваши файлы уже редактируются ! Нет причин для беспокойства...║");
    EXPECT_EQ(box.text(10, 17, 2), "╚═");
    EXPECT_EQ(box.text(71, 17, 2), "═╝");
    EXPECT_TRUE(box.attributes_are(10, 15, 72, 17, 0x4F));
    EXPECT_TRUE(box.same_outside(before, 10, 15, 72, 17));
  }
  const Screen after = rig.screen();
  // Attribute 0x10 has background 1, blue: the gag clears its box to blanks and does not bring
  // back the old cells.
  EXPECT_TRUE(after.blank(10, 15, 72, 17, 0x10));
  EXPECT_TRUE(after.same_outside(before, 10, 15, 72, 17));
  const console::Window window = rig.con.window();
  EXPECT_EQ(std::tuple(window.left, window.top, window.right, window.bottom), std::tuple(1, 1, 80, 25));
}

// The gag as the menu calls it: files of the names, here or along PATH, change nothing that shows, and
// keys typed meanwhile wait for the menu.
TEST(EditGag, FilesOfTheNamesChangeNothingVisible) {
  // Returns the Rig through a pointer because it cannot be copied and its clock callbacks hold its
  // address. The tree and both scoped settings end with each run, so the two runs do not touch
  // each other's files.
  const auto run = [](bool with_files) {
    Tree tree;
    if (with_files)
      for (const Step& step : steps) {
        touch(tree.work / step.name);
        touch(tree.b / step.name);
      }
    ScopedCurrentDirectory in_work(tree.work);
    ScopedEnv path("PATH", tree.path_list());
    auto rig = std::make_unique<Rig>();
    rig->fill_screen();
    rig->record_advances = true;
    // The clock first reaches 2500 ms at the end of the second pause, so the key enters the
    // keyboard buffer at 3000 ms, in mid-gag.
    rig->type_ahead(key('q'), milliseconds(2500));
    fakeide::edit_gag(rig->con, 10, 15);
    return rig;
  };
  const auto empty = run(false);
  const auto full = run(true);

  ASSERT_EQ(empty->at_advances.size(), 5u);
  ASSERT_EQ(full->at_advances.size(), 5u);
  constexpr long pause_ends_ms[] = {2000, 3000, 4500, 5500, 7000};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(empty->at_advances[i].first, milliseconds(pause_ends_ms[i]));
    EXPECT_EQ(full->at_advances[i].first, milliseconds(pause_ends_ms[i]));
    EXPECT_EQ(full->at_advances[i].second.memory, empty->at_advances[i].second.memory);
  }
  EXPECT_EQ(full->screen().memory, empty->screen().memory);
  // The wrappers avoid copying the unique_ptrs; rig.get() gives the unique_ptr, not the Rig.
  for (const auto& rig : {std::cref(empty), std::cref(full)}) {
    ASSERT_EQ(rig.get()->machine.keyboard.size(), 1u);
    EXPECT_EQ(rig.get()->machine.keyboard.peek()->character, 'q');
  }
}

}  // namespace
