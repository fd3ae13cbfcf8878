// The FFmpeg driver on network streams served from this machine: a file over HTTP played on the
// reader thread, and a stream that cannot be reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "background_program.h"
#include "support/free_port.h"

#include "frame_probe.h"
#include "local_http_server.h"
#include "source_options.h"
#include "sources/LiveFrameReader.h"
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

TEST(MediaStream, LiveTcpStreamThatDropsIsRetriedThenGivenUp) {
  TempFolder folder;
  std::string log;
  ASSERT_TRUE(testing::make_test_video(folder / "clip.avi", "-c:v mpeg4 -q:v 2 -g 5", log)) << log;
  const int port = testing::free_local_port();
  ASSERT_GT(port, 0);
  const std::string url = "tcp://127.0.0.1:" + std::to_string(port);
  // A live MPEG-TS stream, played in real time and looped, to the first client that connects.
  testing::BackgroundProgram server({"ffmpeg", "-nostdin", "-re", "-stream_loop", "-1", "-i",
                                     (folder / "clip.avi").string(), "-c", "copy", "-f", "mpegts",
                                     url + "?listen=1"});
  ASSERT_TRUE(server.running());

  std::vector<SourceStatus> seen;
  std::mutex seen_mutex;
  LiveFrameReader::Settings settings;
  settings.decoder.location = classify_location(url);
  settings.decoder.io_timeout = 3000ms;
  settings.decoder.input_options = {{"analyzeduration", "500000"}};
  settings.factory = make_ffmpeg_decoder;
  settings.end_is_drop = settings.decoder.location.is_live_protocol();
  // Enough attempts for the server to come up; once it is gone, each attempt is refused at once.
  settings.retry = {40, 100ms, 100ms};
  settings.on_status = [&](const SourceStatus& status) {
    std::lock_guard lock(seen_mutex);
    seen.push_back(status);
  };
  LiveFrameReader reader(std::move(settings));
  reader.start(nullptr);

  auto frame = std::make_unique<Frame>();
  int received = 0;
  for (int waits = 0; waits < 200 && received < 10; ++waits)
    if (reader.wait(100ms) && reader.take(*frame) == FrameStatus::Ok) ++received;
  ASSERT_GE(received, 10) << describe(reader.status());
  EXPECT_TRUE(testing::looks_red(testing::pixel_at(*frame, 10, 5)));

  server.kill();  // the stream drops
  FrameStatus last = FrameStatus::Ok;
  for (int waits = 0; waits < 300 && last != FrameStatus::Error; ++waits)
    if (reader.wait(100ms)) last = reader.take(*frame);  // frames still in flight come first
  EXPECT_EQ(last, FrameStatus::Error);
  EXPECT_NE(reader.error().find("gave up after 40 attempts"), std::string::npos) << reader.error();

  std::lock_guard lock(seen_mutex);
  const auto running = std::find_if(seen.begin(), seen.end(), [](const SourceStatus& s) {
    return s.state == SourceState::Running;
  });
  ASSERT_NE(running, seen.end());
  const auto dropped = std::find_if(
      running, seen.end(), [](const SourceStatus& s) { return s.state == SourceState::Retrying; });
  ASSERT_NE(dropped, seen.end());
  EXPECT_EQ(dropped->attempt, 1);  // counted afresh after the frames that came
}

}  // namespace
}  // namespace zentrik
