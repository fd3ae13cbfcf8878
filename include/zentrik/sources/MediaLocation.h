// Where a real source comes from (a video file, a network stream or a V4L2 camera), told apart
// by the text the user gave, and how that text is shown without the credentials it may carry.
#pragma once

#include <string>
#include <string_view>

namespace zentrik {

enum class MediaKind {
  File,    // a video file on disk
  Stream,  // a network URL: rtsp://, http://, https://, rtmp://, udp://, ...
  Camera,  // a V4L2 device node such as /dev/video0
};

struct MediaLocation {
  std::string text;  // exactly as given
  MediaKind kind = MediaKind::File;

  // The text with any password of a URL left out, for descriptions, messages and logs.
  std::string display() const;
  // True for protocols that deliver in real time by themselves (rtsp, rtmp, udp, srt, ...),
  // false for files and for streams that can be read faster than they play (http, ftp).
  bool is_live_protocol() const;
};

// A text naming a device under /dev/ whose name starts with "video" is a camera; a text with a
// scheme ("name://") is a stream, except file:// which is a file; anything else is a file path.
MediaLocation classify_location(std::string_view text);

// How a driver over the source describes itself: "File: NAME" (the file name without its
// folder), "Stream: URL" (no password) or "Camera: /dev/videoN".
std::string source_description(const MediaLocation& location);

// "rtsp://user:secret@cam/1" -> "rtsp://user@cam/1"; text without a password comes back as is.
std::string redact_credentials(std::string_view url);

}  // namespace zentrik
