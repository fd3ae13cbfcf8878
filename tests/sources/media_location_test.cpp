// Telling sources apart, hiding passwords, the retry pauses and the status lines.
#include <gtest/gtest.h>

#include "zentrik/sources/MediaLocation.h"
#include "zentrik/sources/RetryPolicy.h"
#include "zentrik/sources/SourceStatus.h"

namespace zentrik {
namespace {

using namespace std::chrono_literals;

struct KindCase {
  const char* text;
  MediaKind kind;
  bool live;
};

class ClassifyLocation : public ::testing::TestWithParam<KindCase> {};

TEST_P(ClassifyLocation, TellsTheKind) {
  const MediaLocation location = classify_location(GetParam().text);
  EXPECT_EQ(location.kind, GetParam().kind);
  EXPECT_EQ(location.text, GetParam().text);
  EXPECT_EQ(location.is_live_protocol(), GetParam().live);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ClassifyLocation,
    ::testing::Values(KindCase{"/dev/video0", MediaKind::Camera, true},
                      KindCase{"/dev/video12", MediaKind::Camera, true},
                      KindCase{"/dev/videos/clip.mp4", MediaKind::File, false},
                      KindCase{"/dev/sda", MediaKind::File, false},
                      KindCase{"clip.mp4", MediaKind::File, false},
                      KindCase{"./video0", MediaKind::File, false},
                      KindCase{"file:///tmp/a.mp4", MediaKind::File, false},
                      KindCase{"rtsp://cam/1", MediaKind::Stream, true},
                      KindCase{"RTSP://cam/1", MediaKind::Stream, true},
                      KindCase{"udp://239.0.0.1:1234", MediaKind::Stream, true},
                      KindCase{"http://host/a.avi", MediaKind::Stream, false},
                      KindCase{"https://host/live.m3u8", MediaKind::Stream, false},
                      KindCase{"C:/clips/a.avi", MediaKind::File, false},
                      KindCase{"://nothing", MediaKind::File, false},
                      KindCase{"1http://x", MediaKind::File, false},
                      KindCase{"my clip://x", MediaKind::File, false}));

struct RedactCase {
  const char* url;
  const char* shown;
};

class RedactCredentials : public ::testing::TestWithParam<RedactCase> {};

TEST_P(RedactCredentials, LeavesOutThePasswordOnly) {
  EXPECT_EQ(redact_credentials(GetParam().url), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, RedactCredentials,
    ::testing::Values(RedactCase{"rtsp://admin:s3cret@10.0.0.5:554/h264",
                                 "rtsp://admin@10.0.0.5:554/h264"},
                      RedactCase{"rtsp://10.0.0.5:554/h264", "rtsp://10.0.0.5:554/h264"},
                      RedactCase{"http://viewer@host/a", "http://viewer@host/a"},
                      RedactCase{"http://host/path@x:y", "http://host/path@x:y"},
                      RedactCase{"rtsp://u:p@h/a@b", "rtsp://u@h/a@b"},
                      RedactCase{"rtsp://u:p:q@h", "rtsp://u@h"},
                      RedactCase{"rtsp://u:p@h?x=1", "rtsp://u@h?x=1"},
                      RedactCase{"no url at all", "no url at all"}));

TEST(MediaLocation, DisplayHidesPasswordsOfStreamsOnly) {
  EXPECT_EQ(classify_location("rtsp://a:b@c/d").display(), "rtsp://a@c/d");
  EXPECT_EQ(classify_location("/tmp/a:b@c.mp4").display(), "/tmp/a:b@c.mp4");
}

TEST(SourceDescription, NamesTheKind) {
  EXPECT_EQ(source_description(classify_location("/srv/yard/clip.mp4")), "File: clip.mp4");
  EXPECT_EQ(source_description(classify_location("http://a:b@h/x")), "Stream: http://a@h/x");
  EXPECT_EQ(source_description(classify_location("/dev/video3")), "Camera: /dev/video3");
}

struct DelayCase {
  RetryPolicy policy;
  int attempt;
  std::chrono::milliseconds delay;
};

class RetryDelays : public ::testing::TestWithParam<DelayCase> {};

TEST_P(RetryDelays, DoubleUpToTheCeiling) {
  EXPECT_EQ(GetParam().policy.delay_for(GetParam().attempt), GetParam().delay);
}

INSTANTIATE_TEST_SUITE_P(
    Policies, RetryDelays,
    ::testing::Values(DelayCase{{}, 1, 500ms}, DelayCase{{}, 2, 1000ms}, DelayCase{{}, 3, 2000ms},
                      DelayCase{{}, 5, 8000ms}, DelayCase{{}, 6, 10000ms},
                      DelayCase{{}, 1000000, 10000ms}, DelayCase{{-1, 3000ms, 1000ms}, 1, 1000ms},
                      DelayCase{{-1, 0ms, 1000ms}, 4, 0ms},
                      DelayCase{{-1, std::chrono::hours(24 * 365), std::chrono::hours(24 * 3650)},
                                60,
                                std::chrono::hours(24 * 3650)}));

TEST(RetryPolicy, AllowsUpToTheBoundOrForever) {
  EXPECT_TRUE(RetryPolicy{2}.allows(2));
  EXPECT_FALSE(RetryPolicy{2}.allows(3));
  EXPECT_FALSE(RetryPolicy{0}.allows(1));
  EXPECT_TRUE(RetryPolicy{-1}.allows(1000000));
}

TEST(SourceStatus, DescribesEachState) {
  SourceStatus status;
  status.source = "rtsp://cam/1";
  status.state = SourceState::Running;
  EXPECT_EQ(describe(status), "rtsp://cam/1: running");
  status.state = SourceState::Retrying;
  status.reason = "Connection refused";
  status.attempt = 2;
  status.max_attempts = -1;
  status.retry_in = 1500ms;
  EXPECT_EQ(describe(status),
            "rtsp://cam/1: dropped (Connection refused); reconnecting in 1.5 s, attempt 2");
  status.state = SourceState::Failed;
  EXPECT_EQ(describe(status), "rtsp://cam/1: lost (Connection refused)");
  status.state = SourceState::Ended;
  EXPECT_EQ(describe(status), "rtsp://cam/1: ended");
}

}  // namespace
}  // namespace zentrik
