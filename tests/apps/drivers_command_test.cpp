// `zentrik drivers`: the virtual camera first, then the cameras of a video4linux folder laid out
// by the test, then a named source; the driver the control's search would choose is marked.
#include <gtest/gtest.h>

#include "apps/text_checks.h"
#include "apps/zentrik_program.h"
#include "sources/temp_folder.h"

namespace zentrik::testing {
namespace {

struct Listed {
  bool marked = false;
  int index = -1;
  std::string text;  // description and version as printed
};

std::vector<Listed> listing(const std::string& out) {
  // "* NN  DESCRIPTION VERSION": the mark or a space, the index, two spaces, the texts.
  std::vector<Listed> rows;
  for (const std::string& l : split_lines(out)) {
    const std::size_t gap = l.find("  ", 2);
    const std::string index = gap == std::string::npos ? "" : trim(l.substr(1, gap - 1));
    if (l.size() < 2 || (l[0] != '*' && l[0] != ' ') || !all_digits(index)) {
      ADD_FAILURE() << "not a driver line: " << l;
      continue;
    }
    rows.push_back({l[0] == '*', std::stoi(index), l.substr(gap + 2)});
  }
  return rows;
}

struct Node {
  std::string folder;  // videoN
  std::string card;    // contents of `name`
  std::string index;   // contents of `index`; empty: no such file
};

struct Wanted {
  std::string description;
  std::string version;  // empty: not checked
};

struct DriversCase {
  const char* name;
  std::vector<Node> nodes;
  std::string source;  // --source; empty: none
  std::vector<Wanted> drivers;
  int marked;
};

class DriversListing : public ::testing::TestWithParam<DriversCase> {};

TEST_P(DriversListing, ListsInEnumerationOrderAndMarksTheChoice) {
  const DriversCase& c = GetParam();
  TempFolder folder;
  const auto sysfs = folder / "video4linux";
  std::filesystem::create_directories(sysfs);
  for (const Node& n : c.nodes) {
    std::filesystem::create_directories(sysfs / n.folder);
    ASSERT_TRUE(write_text_file(sysfs / n.folder / "name", n.card + "\n"));
    if (!n.index.empty()) {
      ASSERT_TRUE(write_text_file(sysfs / n.folder / "index", n.index + "\n"));
    }
  }
  std::vector<std::string> args = {"drivers", "--sysfs", sysfs.string()};
  if (!c.source.empty()) {
    args.push_back("--source");
    args.push_back(c.source);
  }
  const ProcessResult run = run_zentrik(args);
  ASSERT_EQ(run.exit_code, 0) << describe(run);
  EXPECT_EQ(run.err, "");
  const std::vector<Listed> rows = listing(run.out);
  ASSERT_EQ(rows.size(), c.drivers.size()) << run.out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].text);
    EXPECT_EQ(rows[i].index, static_cast<int>(i));
    EXPECT_EQ(rows[i].text.rfind(c.drivers[i].description + " ", 0), 0u);
    if (!c.drivers[i].version.empty()) {
      const std::string& v = c.drivers[i].version;
      ASSERT_GE(rows[i].text.size(), v.size());
      EXPECT_EQ(rows[i].text.substr(rows[i].text.size() - v.size()), v);
    }
    EXPECT_EQ(rows[i].marked, static_cast<int>(i) == c.marked);
  }
}

const Wanted kVirtual{"Zentrik virtual camera", ""};

INSTANTIATE_TEST_SUITE_P(
    Trees, DriversListing,
    ::testing::Values(
        DriversCase{"NoCamera", {}, "", {kVirtual}, 0},
        DriversCase{"OneCamera",
                    {{"video0", "USB Camera A", ""}},
                    "",
                    {kVirtual, {"USB Camera A", "V4L2 /dev/video0"}},
                    1},
        // video1 is the metadata node of the camera at video0 (index 1): not a camera of its own.
        DriversCase{"TwoCamerasAndAMetadataNode",
                    {{"video0", "USB Camera A", "0"},
                     {"video1", "USB Camera A", "1"},
                     {"video2", "Capture Card B", "0"}},
                    "",
                    {kVirtual,
                     {"USB Camera A", "V4L2 /dev/video0"},
                     {"Capture Card B", "V4L2 /dev/video2"}},
                    2},
        DriversCase{"NamedFileComesLast",
                    {{"video0", "USB Camera A", ""}},
                    "/some/where/clip.mkv",
                    {kVirtual, {"USB Camera A", "V4L2 /dev/video0"}, {"File: clip.mkv", ""}},
                    2},
        DriversCase{
            "NamedFileWithoutCameras", {}, "clip.mp4", {kVirtual, {"File: clip.mp4", ""}}, 1},
        DriversCase{"NamedCameraTakesItsCardName",
                    {{"video0", "USB Camera A", ""}, {"video2", "Capture Card B", ""}},
                    "/dev/video2",
                    {kVirtual,
                     {"USB Camera A", "V4L2 /dev/video0"},
                     {"Capture Card B", "V4L2 /dev/video2"},
                     {"Capture Card B", "V4L2 /dev/video2"}},
                    3},
        DriversCase{"StreamWithoutPassword",
                    {},
                    "rtsp://viewer:secret@camera.invalid:554/live",
                    {kVirtual, {"Stream: rtsp://viewer@camera.invalid:554/live", ""}},
                    1},
        // The control's search prefers a driver whose description starts with "Tavo Cam", even
        // over a named source after it.
        DriversCase{"TavoCamIsPreferred",
                    {{"video0", "Tavo Cam 2", ""}, {"video1", "USB Camera A", ""}},
                    "clip.mkv",
                    {kVirtual,
                     {"Tavo Cam 2", "V4L2 /dev/video0"},
                     {"USB Camera A", "V4L2 /dev/video1"},
                     {"File: clip.mkv", ""}},
                    1}),
    [](const auto& info) { return std::string(info.param.name); });

// A --sysfs folder that does not exist lists no camera.
TEST(DriversCommand, MissingVideo4LinuxFolderListsTheVirtualCameraAlone) {
  TempFolder folder;
  const ProcessResult run = run_zentrik({"drivers", "--sysfs", (folder / "none").string()});
  ASSERT_EQ(run.exit_code, 0) << describe(run);
  const auto rows = listing(run.out);
  ASSERT_EQ(rows.size(), 1u) << run.out;
  EXPECT_TRUE(rows[0].marked);
  EXPECT_EQ(rows[0].text.rfind("Zentrik virtual camera ", 0), 0u);
}

// On this machine's own tree: the virtual camera is always first, and marked when alone.
TEST(DriversCommand, VirtualCameraComesFirst) {
  const ProcessResult run = run_zentrik({"drivers"});
  ASSERT_EQ(run.exit_code, 0) << describe(run);
  const auto rows = listing(run.out);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].text.rfind("Zentrik virtual camera ", 0), 0u);
  if (rows.size() == 1) {
    EXPECT_TRUE(rows[0].marked);
  }
}

}  // namespace
}  // namespace zentrik::testing
