/*
 * Serves the page and its JSON interface over HTTP, on a listener thread of its own. Each request
 * first passes the access guard, then reaches a route that asks the frame pump or the camera and
 * answers with JSON, an image or a page file. Routes that change something share a wrapper that
 * refuses them in read-only mode and parses their body. Start binds the port, makes the guard,
 * registers the routes and only then listens; Stop ends the listening and joins the thread.
 * Handlers may run at the same time, so state they share is atomic or under a mutex.
 */
#include "tools/ksacq/view/view_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

#include "tools/ksacq/session/trace_record_link.h"
#include "tools/ksacq/view/page_assets.h"

namespace ksacq {
namespace {

// A frame request waits this long for a new frame, then answers 204 (the page asks again).
constexpr std::chrono::milliseconds kFrameWait{1000};
// Nothing the page sends is larger: a parameter's value, a region.
constexpr size_t kLargestBody = 64 * 1024;

const char* const kJson = "application/json";

void Reply(httplib::Response& response, int status, const nlohmann::ordered_json& body) {
  response.status = status;
  // A camera text that is no UTF-8 (a message in another encoding) is sent with replacements.
  response.set_content(body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                       kJson);
}

// The HTTP status is 200 even when the camera refused: the request itself was handled, and "ok" in
// the body tells how the camera answered.
void ReplyAnswer(httplib::Response& response, const CameraAnswer& answer) {
  Reply(response, 200,
        {{"ok", answer.ok},
         {"status", answer.status},
         {"message", answer.message},
         {"details", answer.details}});
}

// The query's token wins over the X-View-Token header, which counts only when the query has none.
// A missing Origin stays unset, so the guard can tell it from an empty one.
RequestFacts FactsOf(const httplib::Request& request) {
  RequestFacts facts;
  facts.method = request.method;
  facts.host = request.get_header_value("Host");
  if (request.has_header("Origin")) facts.origin = request.get_header_value("Origin");
  if (request.has_param("token")) {
    facts.token = request.get_param_value("token");
  } else if (request.has_header("X-View-Token")) {
    facts.token = request.get_header_value("X-View-Token");
  }
  return facts;
}

// The body of a change as a JSON object; nothing after answering the request's fault.
std::optional<nlohmann::json> ChangeBody(const httplib::Request& request,
                                         httplib::Response& response) {
  // A JSON body cannot be sent across sites without the browser asking this server first,
  // which it never allows.
  if (request.get_header_value("Content-Type").rfind(kJson, 0) != 0) {
    Reply(response, 415, {{"ok", false}, {"message", "changes are sent as application/json"}});
    return std::nullopt;
  }
  // With exceptions turned off, a syntax error gives a discarded value instead of a throw. Arrays,
  // numbers and texts parse but are refused too, as the handlers look up members by name.
  nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    Reply(response, 400, {{"ok", false}, {"message", "the body is no JSON object"}});
    return std::nullopt;
  }
  return body;
}

// The region of a body {x, y, width, height}, each a whole number of pixels; nothing for
// anything else.
std::optional<Region> RegionOf(const nlohmann::json& body) {
  int32_t cells[4];
  const char* const names[] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    // A fraction is refused even when it is whole, such as 10.0, which JSON parses as a float.
    // Negative numbers pass, since the region is clipped to the frame later.
    const auto cell = body.find(names[i]);
    if (cell == body.end() || !cell->is_number_integer()) return std::nullopt;
    // Beyond any frame either way; kept in range so that no sum overflows.
    if (cell->is_number_unsigned() && cell->get<uint64_t>() > INT32_MAX) return std::nullopt;
    // The unsigned test has to come before this read: 18446744073709551615 would turn into -1 here
    // and pass the range check below.
    const int64_t value = cell->get<int64_t>();
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    cells[i] = static_cast<int32_t>(value);
  }
  return Region{cells[0], cells[1], cells[2], cells[3]};
}

std::string WithToken(std::string page, const std::string& token) {
  static constexpr std::string_view kMark = "@TOKEN@";
  for (size_t at = page.find(kMark); at != std::string::npos; at = page.find(kMark, at)) {
    page.replace(at, kMark.size(), token);
    // Continues behind the inserted token, so its text is never searched and the loop ends
    // whatever the token holds.
    at += token.size();
  }
  return page;
}

// The local date and time, as file names carry it.
std::string FileStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
#if defined(_WIN32)
  // The reentrant forms are used because handlers on several threads may need the time at once,
  // and plain localtime shares one buffer. The two platforms take the arguments in opposite order.
  localtime_s(&parts, &now);
#else
  localtime_r(&now, &parts);
#endif
  // The stamp takes 15 characters (eight digits, a hyphen, six digits) and the closing zero.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
  return stamp;
}

// The running number keeps two snapshots of the same second apart.
std::string SnapshotStem(int64_t number) {
  return "snapshot-" + FileStamp() + "-" + std::to_string(number);
}

}  // namespace

// The routes' handlers capture this object's address, so it is held through a pointer and never
// moved. The camera and the pump are only referred to and must outlive the server.
struct ViewServer::Impl {
  Impl(ViewCamera& camera_in, FramePump& pump_in, ViewServerOptions options_in)
      : camera(camera_in),
        pump(pump_in),
        options(std::move(options_in)),
        recorder(TraceRecordLink::Find()) {}

  void Routes();
  void Record(bool on, httplib::Response& response);

  ViewCamera& camera;
  FramePump& pump;
  ViewServerOptions options;
  // Null until Start, which needs the bound port to make it; the handlers use it without a test.
  std::unique_ptr<AccessGuard> guard;
  httplib::Server server;
  std::thread listener;
  // Written by the listener thread and read by running() from others.
  std::atomic<bool> listening{false};
  std::atomic<int64_t> snapshots{0};
  // Present when the camera library is the trace library.
  std::unique_ptr<TraceRecordLink> recorder;
  // Guards `recording` and keeps a start and a stop from overlapping.
  std::mutex record_mutex;
  std::string recording;  // the trace being recorded, empty when none
};

// Needs a recorder: the route has checked that there is one. The mutex is held throughout, so
// `recording` always matches the last start or stop that succeeded.
void ViewServer::Impl::Record(bool on, httplib::Response& response) {
  std::lock_guard lock(record_mutex);
  std::string error;
  if (on) {
    // A second one within the same second is refused by the library, as the file stands.
    const std::string path = options.snapshots + "/trace-" + FileStamp() + ".kstrace";
    // The folder is made as a snapshot's is.
    std::error_code failure;
    std::filesystem::create_directories(options.snapshots, failure);
    if (failure) error = "cannot create the folder " + options.snapshots + ": " + failure.message();
    // When the folder failed, Start is not called, and the folder's message is the one sent. A
    // folder that exists already is no failure.
    if (failure || !recorder->Start(path, &error)) {
      Reply(response, 409, {{"ok", false}, {"message", error}});
      return;
    }
    recording = path;
  } else if (!recorder->Stop(&error)) {
    Reply(response, 409, {{"ok", false}, {"message", error}});
    return;
  }
  // Copied before the clearing, so that the answer to a stop still names the trace just finished.
  const std::string path = recording;
  if (!on) recording.clear();
  Reply(response, 200, {{"ok", true}, {"recording", on}, {"path", path}});
}

void ViewServer::Impl::Routes() {
  // Applies to every route; the library turns away a larger body before a handler sees it.
  server.set_payload_max_length(kLargestBody);
  // Runs before any route is matched, so page files, images and unknown paths need the token as
  // well. Handled ends the request with the refusal; Unhandled lets the routing go on.
  server.set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        const AccessAnswer answer = guard->Check(FactsOf(request));
        if (answer.allowed) return httplib::Server::HandlerResponse::Unhandled;
        response.status = answer.status;
        response.set_content(answer.reason + "\n", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
      });
  // no-store keeps frames and the page with its token out of caches, and no-referrer keeps an
  // address with a token in it from being passed on. The policy allows blob: images, which a
  // script makes from fetched bytes, and forbids framing by other pages.
  server.set_default_headers(
      {{"Cache-Control", "no-store"},
       {"X-Content-Type-Options", "nosniff"},
       {"Referrer-Policy", "no-referrer"},
       {"Content-Security-Policy",
        "default-src 'self'; img-src 'self' blob:; frame-ancestors 'none'"}});

  // Matches "/" and names directly below it, such as "/view.js"; a path with a further slash or a
  // digit fits no asset route.
  server.Get(R"(/|/[a-z_]+\.(js|css))",
             [this](const httplib::Request& request, httplib::Response& response) {
               const PageAsset* asset = FindPageAsset(request.path);
               if (asset == nullptr) {
                 response.status = 404;
                 return;
               }
               std::string text(reinterpret_cast<const char*>(asset->bytes), asset->size);
               // The page's own files are asked for with the token too.
               if (request.path == "/") text = WithToken(std::move(text), guard->token());
               response.set_content(text, asset->content_type);
             });
  server.Get("/api/config", [this](const httplib::Request&, httplib::Response& response) {
    // Held only for the one read, so that the answer is built without blocking a start or stop of
    // a recording.
    std::unique_lock lock(record_mutex);
    const bool recording_now = !recording.empty();
    lock.unlock();
    Reply(response, 200,
          {{"read_only", options.read_only},
           {"device", options.device},
           {"frame_numbers", camera.ReadsFrameNumbers()},
           {"record", recorder != nullptr},
           {"recording", recording_now}});
  });
  server.Get("/api/frame", [this](const httplib::Request& request, httplib::Response& response) {
    int64_t after = -1;
    if (request.has_param("after")) {
      // stoll throws both for text that is no number and for one beyond 64 bits; either is
      // answered with 400.
      try {
        after = std::stoll(request.get_param_value("after"));
      } catch (const std::exception&) {
        response.status = 400;
        return;
      }
    }
    // Blocks this handler's thread until a frame comes or the wait is over.
    const std::optional<JpegFrame> frame = pump.FrameAfter(after, kFrameWait);
    if (!frame) {
      response.status = 204;
      return;
    }
    // The count is what the next request gives as `after` to get a newer frame.
    response.set_header("X-Frame-Count", std::to_string(frame->count));
    response.set_content(reinterpret_cast<const char*>(frame->jpeg->data()), frame->jpeg->size(),
                         "image/jpeg");
  });
  server.Get("/api/stats", [this](const httplib::Request&, httplib::Response& response) {
    Reply(response, 200, pump.Stats());
  });
  server.Get("/api/params", [this](const httplib::Request&, httplib::Response& response) {
    ReplyAnswer(response, camera.Parameters());
  });
  // The measures are no change of the camera: the region is allowed in read-only mode too.
  server.Post("/api/region", [this](const httplib::Request& request, httplib::Response& response) {
    const std::optional<nlohmann::json> body = ChangeBody(request, response);
    if (!body) return;
    std::optional<Region> region;
    // An empty object leaves the region unset, which measures the whole frame again; a body with
    // members must be a complete region.
    if (!body->empty() && !(region = RegionOf(*body))) {
      Reply(response, 400,
            {{"ok", false}, {"message", "a region is x, y, width and height in pixels, or {}"}});
      return;
    }
    pump.SetFocusRegion(region);
    Reply(response, 200, {{"ok", true}});
  });

  // Registers a route that changes something. Read-only mode is tested before the body is looked
  // at, and a body that ChangeBody refused has been answered already, so the handler is not
  // called. The handler is captured by value, since the server keeps it after Routes has returned.
  const auto change = [this](const char* path, auto handler) {
    server.Post(path,
                [this, handler](const httplib::Request& request, httplib::Response& response) {
                  if (options.read_only) {
                    Reply(response, 403, {{"ok", false}, {"message", "the view is read-only"}});
                    return;
                  }
                  const std::optional<nlohmann::json> body = ChangeBody(request, response);
                  if (body) handler(*body, response);
                });
  };
  change("/api/set", [this](const nlohmann::json& body, httplib::Response& response) {
    const auto name = body.find("name");
    const auto value = body.find("value");
    if (name == body.end() || !name->is_string() || value == body.end()) {
      Reply(response, 400, {{"ok", false}, {"message", "give a name and a value"}});
      return;
    }
    ReplyAnswer(response, pump.SetParameter(name->get<std::string>(), *value));
  });
  change("/api/trigger", [this](const nlohmann::json&, httplib::Response& response) {
    ReplyAnswer(response, pump.SoftwareTrigger());
  });
  change("/api/stream", [this](const nlohmann::json& body, httplib::Response& response) {
    const std::string action = body.value("action", "");
    if (action == "start") {
      // The pump goes over to asynchronous grabs only once the camera has started its acquisition;
      // after a failed start the mode stays as it was.
      const CameraAnswer answer = camera.Start();
      if (answer.ok) pump.SetMode(StreamMode::kAsync);
      ReplyAnswer(response, answer);
    } else if (action == "stop" || action == "grab") {
      // Neither action calls the camera here: they change only how the pump goes on.
      pump.SetMode(action == "stop" ? StreamMode::kPaused : StreamMode::kGrab);
      Reply(response, 200, {{"ok", true}, {"status", 2}, {"message", "done"}});
    } else {
      Reply(response, 400, {{"ok", false}, {"message", "action: start, stop or grab"}});
    }
  });
  change("/api/record", [this](const nlohmann::json& body, httplib::Response& response) {
    if (recorder == nullptr) {
      Reply(response, 404,
            {{"ok", false},
             {"message", "the camera library is no trace library: there is nothing to record"}});
      return;
    }
    const auto on = body.find("on");
    if (on == body.end() || !on->is_boolean()) {
      Reply(response, 400, {{"ok", false}, {"message", "give on: true or false"}});
      return;
    }
    Record(on->get<bool>(), response);
  });
  change("/api/snapshot", [this](const nlohmann::json&, httplib::Response& response) {
    // The increment is atomic, so two requests at once get different numbers and thus different
    // files.
    const std::string stem = options.snapshots + "/" + SnapshotStem(++snapshots);
    ReplyAnswer(response, camera.Snapshot(stem + ".png", stem + ".json"));
  });
}

ViewServer::ViewServer(ViewCamera& camera, FramePump& pump, ViewServerOptions options)
    : impl_(std::make_unique<Impl>(camera, pump, std::move(options))) {}

// Stops first, because destroying a thread that is still joinable ends the program.
ViewServer::~ViewServer() {
  Stop();
}

bool ViewServer::Start(const std::string& token, std::string* error) {
  const ViewServerOptions& options = impl_->options;
  if (options.port == 0) {
    port_ = impl_->server.bind_to_any_port(options.bind);
  } else {
    // Brought to the form of the other branch, which gives the port chosen by the system or a
    // negative number on failure.
    port_ = impl_->server.bind_to_port(options.bind, options.port) ? options.port : -1;
  }
  if (port_ <= 0) {
    *error = "cannot listen on " + options.bind + " port " + std::to_string(options.port);
    return false;
  }
  // Made after the binding, as with port 0 the real port is known only then, and before the
  // listening, so no request meets a null guard.
  impl_->guard = std::make_unique<AccessGuard>(token, options.bind, port_);
  impl_->Routes();
  // Set before the thread exists: running() is then true as soon as Start returns, and a listener
  // that ends at once cannot have its false overwritten.
  impl_->listening = true;
  impl_->listener = std::thread([this] {
    // Returns only when the server is stopped or its listening fails.
    impl_->server.listen_after_bind();
    impl_->listening = false;
  });
  return true;
}

bool ViewServer::running() const {
  return impl_->listening;
}

// May be called again, or without a successful Start, as a thread is joined only if there is one.
// It must not be called from a handler, since the listener waits for running handlers before it
// ends.
void ViewServer::Stop() {
  impl_->server.stop();
  if (impl_->listener.joinable()) impl_->listener.join();
}

}  // namespace ksacq
