// The FFmpeg driver on network streams served from this machine: a file over HTTP played on the
// reader thread, and a stream that cannot be reached.
#include <gtest/gtest.h>

#include <memory>

#include "frame_probe.h"
#include "local_http_server.h"
#include "source_options.h"
#include "temp_folder.h"
#include "test_video.h"
#include "zentrik/sources/MediaSourceDriver.h"

namespace zentrik {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;
using testing::TestVideo;

TEST(MediaStream, HttpFilePlaysOnTheReaderThreadToItsEnd) {
  TempFolder folder;
  std::string log;
  ASSERT_TRUE(testing::make_test_video(folder / "clip.avi", "-c:v mpeg4 -q:v 2", log)) << log;
  testing::LocalHttpServer server(folder.path());
  if (!server.running()) GTEST_SKIP() << server.failure();

  MediaSourceOptions options = testing::source(server.url("clip.avi"));
  options.io_timeout = 5000ms;
  MediaSourceDriver driver(options);
  ASSERT_TRUE(driver.threaded());
  EXPECT_EQ(driver.description(), "Stream: " + server.url("clip.avi"));
  ASSERT_TRUE(driver.open()) << driver.error();
  EXPECT_DOUBLE_EQ(driver.frame_rate(), TestVideo::kRate);
  ASSERT_TRUE(driver.start());

  auto frame = std::make_unique<Frame>();
  std::int64_t previous = -1;
  int received = 0;
  FrameStatus status = FrameStatus::Again;
  // Bounded: the clip plays for 1.2 s; a stall fails instead of hanging.
  for (int waits = 0; waits < 200; ++waits) {
    if (!driver.wait_for_frame(100ms)) continue;
    status = driver.next_frame(*frame);
    if (status != FrameStatus::Ok) break;
    ++received;
    EXPECT_GT(frame->index, previous);
    previous = frame->index;
    EXPECT_TRUE(testing::looks_red(testing::pixel_at(*frame, 10, 5)));
    const auto centre = testing::white_centre(*frame);
    ASSERT_TRUE(centre.has_value());
    EXPECT_NEAR(centre->first, TestVideo::square_x(static_cast<int>(frame->index)), 1.5);
  }
  EXPECT_EQ(status, FrameStatus::End) << driver.error();
  // Paced to its own rate, the stream is not read in one burst that leaves a single frame.
  EXPECT_GT(received, TestVideo::kFrames / 2);
  EXPECT_EQ(previous, TestVideo::kFrames - 1);
  driver.close();
}

TEST(MediaStream, UnreachableStreamFailsToOpenWithoutItsPassword) {
  // Port 9 (discard) is not served on this machine: the connection is refused at once.
  MediaSourceOptions options = testing::source("http://viewer:secret@127.0.0.1:9/live.avi");
  options.io_timeout = 3000ms;
  MediaSourceDriver driver(options);
  EXPECT_FALSE(driver.open());
  EXPECT_NE(driver.error().find("cannot open stream 'http://viewer@127.0.0.1:9/live.avi'"),
            std::string::npos)
      << driver.error();
  EXPECT_EQ(driver.error().find("secret"), std::string::npos);
  EXPECT_EQ(driver.description(), "Stream: http://viewer@127.0.0.1:9/live.avi");
}

}  // namespace
}  // namespace zentrik
