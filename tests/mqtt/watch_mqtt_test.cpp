// `zentrik watch --mqtt` end to end: two processes with their own client ids and cameras on one
// broker, and a broker that is not there.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "apps/zentrik_program.h"
#include "mqtt/test_broker.h"

namespace zentrik::testing {
namespace {

std::vector<std::string> watch_args(const std::string& url, const std::string& camera) {
  return {zentrik_program(), "watch",
          "--frames",        "90",
          "--fast",          "--quiet-fps",
          "--format",        "json",
          "--mqtt",          url,
          "--camera",        camera,
          "--zone-name",     "1:1=door,1:2=gate"};
}

// The event lines of a JSON run.
std::vector<nlohmann::json> printed_events(const std::string& out) {
  std::vector<nlohmann::json> events;
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    auto line = nlohmann::json::parse(out.substr(start, end - start));
    if (line.contains("event")) events.push_back(line);
  }
  return events;
}

TEST(WatchMqtt, TwoProcessesWithTheirOwnClientIdsPublishSideBySide) {
  TestBroker broker({"zentrik", "pass word"});
  ASSERT_TRUE(broker.start());
  TestSubscriber house(broker.settings("house"), {"home/#"});
  ASSERT_TRUE(house.ready());
  const std::string base =
      "mqtt://zentrik:pass%20word@127.0.0.1:" + std::to_string(broker.port()) + "/home";
  ProcessOptions east, west;
  east.args = watch_args(base + "?client_id=east-1", "east");
  west.args = watch_args(base + "?client_id=west-1", "west");
  ChildProcess a(east), b(west);
  const ProcessResult ra = a.finish(), rb = b.finish();
  ASSERT_EQ(ra.exit_code, 0) << describe(ra);
  ASSERT_EQ(rb.exit_code, 0) << describe(rb);
  for (const auto& [camera, run] : {std::pair{"east", &ra}, std::pair{"west", &rb}}) {
    const auto printed = printed_events(run->out);
    ASSERT_GE(printed.size(), 3u) << run->out;
    const std::string topic = std::string("home/") + camera + "/events";
    ASSERT_TRUE(house.wait([&](auto&) { return house.on(topic).size() >= printed.size(); }));
    const auto published = house.on(topic);
    ASSERT_EQ(published.size(), printed.size()) << camera;
    for (std::size_t i = 0; i < printed.size(); ++i) {
      const auto p = nlohmann::json::parse(published[i].payload);
      EXPECT_EQ(p["camera"], camera);
      EXPECT_EQ(p["frame"], printed[i]["frame"]);
      EXPECT_EQ(p["zone"], printed[i]["zone"]);
      EXPECT_EQ(p["status"], printed[i]["status"]);
      EXPECT_EQ(p["warmup"], printed[i].value("warmup", false));
      EXPECT_EQ(p.value("name", ""), printed[i].value("name", "")) << published[i].payload;
    }
    EXPECT_NE(run->out.find("\"name\":\"door\""), std::string::npos);
    EXPECT_NE(
        run->err.find("MQTT: " + std::to_string(printed.size()) + " events published, 0 dropped"),
        std::string::npos)
        << run->err;
  }
  for (const char* client : {"home/clients/east-1", "home/clients/west-1"}) {
    ASSERT_TRUE(house.wait([&](auto&) { return house.on(client).size() >= 2; })) << client;
    EXPECT_EQ(house.on(client).front().payload, "online");
    EXPECT_EQ(house.on(client).back().payload, "offline");
  }
}

TEST(WatchMqtt, NoBrokerIsOneMessageAndWatchingGoesOn) {
  const int port = free_local_port();
  const ProcessResult r = run_zentrik({"watch", "--frames", "60", "--fast", "--quiet-fps", "--mqtt",
                                       "mqtt://127.0.0.1:" + std::to_string(port)});
  ASSERT_EQ(r.exit_code, 0) << describe(r);
  const std::string message = "cannot reach the broker 127.0.0.1:" + std::to_string(port);
  const auto first = r.err.find(message);
  ASSERT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(message, first + 1), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("frame 1  "), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("zentrik watch: 60 frames"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("0 events published"), std::string::npos) << r.err;
}

// A broker address whose connect never completes must not hold up the end of the run (a
// blocking connect would wait for the kernel's own time-out, minutes).
TEST(WatchMqtt, ABrokerThatNeverAnswersDoesNotDelayTheEnd) {
  DeadBroker dead;
  ProcessOptions options;
  options.args = {zentrik_program(), "watch",
                  "--frames",        "30",
                  "--fast",          "--quiet-fps",
                  "--mqtt",          "mqtt://127.0.0.1:" + std::to_string(dead.port())};
  options.limit = std::chrono::milliseconds(8000);
  const ProcessResult r = run_process(options);
  ASSERT_FALSE(r.timed_out) << describe(r);
  EXPECT_EQ(r.exit_code, 0) << describe(r);
  EXPECT_NE(r.err.find("zentrik watch: 30 frames"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("0 events published"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zentrik::testing
