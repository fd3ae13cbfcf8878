// The parts that need no broker: broker URLs, zone names, hold times and warm-up marking.
#include <gtest/gtest.h>

#include "zentrik/events/WarmUp.h"
#include "zentrik/events/ZoneHold.h"
#include "zentrik/events/ZoneNames.h"
#include "zentrik/mqtt/MqttSettings.h"

namespace zentrik {
namespace {

TEST(MqttUrl, ReadsEveryPartAndRejectsWhatIsBroken) {
  MqttSettings s;
  std::string error;
  ASSERT_TRUE(parse_mqtt_url("mqtts://me:p%40ss%3Aword@broker.lan:8884/home/cams?client_id=garage",
                             s, &error))
      << error;
  EXPECT_TRUE(s.tls);
  EXPECT_EQ(s.username, "me");
  EXPECT_EQ(s.password, "p@ss:word");
  EXPECT_EQ(s.host, "broker.lan");
  EXPECT_EQ(s.port, 8884);
  EXPECT_EQ(s.topic_prefix, "home/cams");
  EXPECT_EQ(s.client_id, "garage");

  MqttSettings plain;
  ASSERT_TRUE(parse_mqtt_url("mqtt://127.0.0.1", plain, &error));
  EXPECT_EQ(plain.port, 1883);
  EXPECT_EQ(plain.topic_prefix, "zentrik");
  EXPECT_TRUE(plain.username.empty());
  MqttSettings secure;
  ASSERT_TRUE(parse_mqtt_url("mqtts://h/", secure, &error));
  EXPECT_EQ(secure.port, 8883);

  for (const char* bad :
       {"http://h", "mqtt://", "mqtt://h:0", "mqtt://h:70000", "mqtt://h:1x", "mqtt://h/a/#",
        "mqtt://h/a//b", "mqtt://u:%4@h", "mqtt://h?x=1", "mqtt://h?client_id=a/b"}) {
    MqttSettings t;
    EXPECT_FALSE(parse_mqtt_url(bad, t, &error)) << bad;
    EXPECT_NE(error.find(bad), std::string::npos) << error;
  }
}

TEST(ZoneNames, ParsesChecksAndFallsBackToNumbers) {
  ZoneNames names;
  std::string error;
  ASSERT_TRUE(names.parse("1:2=driveway", &error)) << error;
  EXPECT_EQ(names.name(1, 2), "driveway");
  EXPECT_EQ(names.id(1, 2), "driveway");
  EXPECT_EQ(names.id(3, 14), "L3-Z14");
  EXPECT_TRUE(names.parse("1:2=front-door", &error));  // renaming a zone is fine
  for (const char* bad :
       {"1:2", "x:2=a", "1=a", "0:1=a", "1:65=a", "1:3=a b", "1:3=", "1:3=a/b", "1:3=front-door"}) {
    EXPECT_FALSE(names.parse(bad, &error)) << bad;
  }
  EXPECT_NE(error.find("already used by zone 1:2"), std::string::npos) << error;
}

TEST(ZoneHold, OnAtOnceOffAfterTheZoneStayedOffForTheHold) {
  ZoneHold hold(1000);
  hold.set_hold(1, 2, 0);
  EXPECT_EQ(hold.change(1, 1, true, 0), true);
  EXPECT_EQ(hold.change(1, 1, false, 100), std::nullopt);
  EXPECT_EQ(hold.change(1, 1, true, 500), std::nullopt);  // back before the hold ran out
  EXPECT_EQ(hold.change(1, 1, false, 600), std::nullopt);
  EXPECT_TRUE(hold.expire(1599).empty());
  EXPECT_EQ(hold.expire(1600), (std::vector<ZoneKey>{{1, 1}}));
  EXPECT_FALSE(hold.shown(1, 1));
  // Zone 1:2 has no hold: every transition passes at once.
  EXPECT_EQ(hold.change(1, 2, true, 0), true);
  EXPECT_EQ(hold.change(1, 2, false, 1), false);
  // The end of a run lets held zones go.
  hold.change(1, 1, true, 2000);
  hold.change(1, 1, false, 2001);
  EXPECT_EQ(hold.release_all(), (std::vector<ZoneKey>{{1, 1}}));
}

TEST(ZoneHold, ReadsHoldsForEveryZoneAndSingleZones) {
  ZoneHold hold;
  std::string error;
  ASSERT_TRUE(hold.parse("5,1:2=30,1:3=0.5", &error)) << error;
  EXPECT_EQ(hold.hold(1, 2), 30000);
  EXPECT_EQ(hold.hold(1, 3), 500);
  EXPECT_EQ(hold.hold(2, 2), 5000);
  // Zone 1:3 goes OFF after half a second while the rest wait five.
  for (Integer zone : {1, 3}) EXPECT_EQ(hold.change(1, zone, true, 0), true);
  for (Integer zone : {1, 3}) EXPECT_EQ(hold.change(1, zone, false, 100), std::nullopt);
  EXPECT_TRUE(hold.expire(599).empty());
  EXPECT_EQ(hold.expire(600), (std::vector<ZoneKey>{{1, 3}}));
  EXPECT_EQ(hold.expire(5100), (std::vector<ZoneKey>{{1, 1}}));
  for (const char* bad : {"", "x", "1:2", "0:1=3", "1:65=3", "1:2=-1", "5,", "1:2=86401", "1:=2"}) {
    ZoneHold unchanged;
    EXPECT_FALSE(unchanged.parse(bad, &error)) << bad;
    EXPECT_NE(error.find("LAYER:ZONE=SECONDS"), std::string::npos) << error;
    EXPECT_EQ(unchanged.hold(1, 2), 0) << bad;
  }
}

TEST(WarmUp, MarksTheFirstEvaluatedFrameAndItsReversalOnly) {
  WarmUp warmup;
  warmup.observe(0, 5);  // no layer yet: nothing is evaluated
  warmup.observe(1, 7);  // the next frame, 8, is the first evaluated one
  EXPECT_TRUE(warmup.classify(1, 1, true, 8));
  EXPECT_TRUE(warmup.classify(1, 2, true, 8));
  EXPECT_TRUE(warmup.classify(1, 1, false, 9));    // reverses frame 8
  EXPECT_FALSE(warmup.classify(1, 3, true, 9));    // new on frame 9: a detection
  EXPECT_FALSE(warmup.classify(1, 2, false, 10));  // too late to be warm-up
  EXPECT_FALSE(warmup.classify(1, 1, true, 9));    // zone 1 already reversed once
  EXPECT_FALSE(warmup.over(8));
  EXPECT_TRUE(warmup.over(9));
}

}  // namespace
}  // namespace zentrik
