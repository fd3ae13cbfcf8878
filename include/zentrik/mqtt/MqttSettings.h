// How a host reaches its MQTT broker: address, credentials, TLS, client id and topic prefix, read
// from a URL (mqtt://user:pass@host:port/prefix, mqtts://... for TLS) or a configuration file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zentrik {

struct MqttSettings {
  std::string host = "127.0.0.1";
  int port = 1883;  // 8883 for mqtts:// unless given
  bool tls = false;
  std::string ca_file;  // TLS: the certificate authority that signed the broker's certificate
  std::string username;
  std::string password;
  std::string client_id;  // empty: "zentrik-<host name>-<process id>"
  std::string topic_prefix = "zentrik";
  std::string discovery_prefix = "homeassistant";  // empty: no Home Assistant discovery
  int keepalive_s = 30;
  // Reconnection back-off: the first pause, doubled after each failure up to the last.
  int retry_first_ms = 500;
  int retry_max_ms = 30000;
  // An attempt whose connection or MQTT handshake has not finished after this long is given up
  // (a host that drops packets, a port that accepts and never answers).
  int handshake_timeout_ms = 10000;
  // Events raised while the broker is away wait in a queue of this many; beyond it the oldest
  // are dropped and counted.
  std::size_t queue_limit = 1000;

  std::string address() const { return host + ":" + std::to_string(port); }
};

// Reads "mqtt://[user[:password]@]host[:port][/prefix][?client_id=ID]" (mqtts:// for TLS) into
// `settings`; percent escapes in user and password are decoded. False with `error` set.
bool parse_mqtt_url(std::string_view url, MqttSettings& settings, std::string* error);

// The host name with anything but [A-Za-z0-9_-] replaced by '-' (the default camera name).
std::string host_name_word();
// The default client id: "zentrik-<host name>-<process id>".
std::string default_client_id();

// True for a topic prefix of words separated by '/', without wildcards or empty words.
bool is_topic_prefix(std::string_view prefix);

}  // namespace zentrik
