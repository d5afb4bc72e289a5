// `ksacq view` as a browser or another program on this machine meets it: the refusals of the
// access guard, the frames, the parameters, the snapshot and the stop.
#include <turbojpeg.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/platform.h"
#include "tests/ksacq/png_reader.h"
#include "tests/ksacq/view_fixture.h"

namespace kscli {
namespace {

const std::vector<std::string> kColourOpen = {"--device", kColorCamera, "--color-space", "BGR24"};

nlohmann::json JsonOf(const httplib::Result& result) {
  if (!result) return nlohmann::json();
  return nlohmann::json::parse(result->body, nullptr, false);
}

nlohmann::json Parameter(const nlohmann::json& params, const std::string& name) {
  for (const nlohmann::json& entry : params["details"]["parameters"]) {
    if (entry["name"] == name) return entry;
  }
  return nlohmann::json();
}

struct JpegSize {
  int width = 0;
  int height = 0;
};
JpegSize SizeOfJpeg(const std::string& bytes) {
  JpegSize size;
  tjhandle handle = tjInitDecompress();
  int subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<unsigned long>(bytes.size()), &size.width, &size.height,
                          &subsampling, &colourspace) != 0) {
    size = {};
  }
  tjDestroy(handle);
  return size;
}

TEST_F(ViewTest, RefusesRequestsWithoutTheTokenFromAnotherHostOrAnotherSite) {
  ASSERT_TRUE(StartView(kColourOpen));
  const std::string port = std::to_string(port_);
  const std::string own = "127.0.0.1:" + port;
  struct Case {
    const char* what;
    std::string method;
    std::string path;
    httplib::Headers headers;
    int status;
  };
  const std::string shutter = R"({"name":"shutter","value":30000})";
  const Case cases[] = {
      {"no token", "GET", "/", {}, 403},
      {"a wrong token", "GET", "/?token=" + std::string(64, '0'), {}, 403},
      {"the token cut short", "GET", "/?token=" + token_.substr(0, 63), {}, 403},
      {"the token and more", "GET", "/?token=" + token_ + "0", {}, 403},
      {"the token in the query", "GET", "/?token=" + token_, {}, 200},
      {"the token in the header", "GET", "/api/stats", {{"X-View-Token", token_}}, 200},
      {"a page's own file with the token", "GET", "/view.js?token=" + token_, {}, 200},
      {"a foreign Host (DNS rebinding)",
       "GET",
       "/?token=" + token_,
       {{"Host", "camera.attacker.example:" + port}},
       403},
      {"Host localhost", "GET", "/?token=" + token_, {{"Host", "localhost:" + port}}, 200},
      {"Host with another port", "GET", "/?token=" + token_, {{"Host", "127.0.0.1:1"}}, 403},
      {"a set from another site",
       "POST",
       "/api/set",
       {{"X-View-Token", token_}, {"Origin", "http://attacker.example"}},
       403},
      {"a set from a page of another port",
       "POST",
       "/api/set",
       {{"X-View-Token", token_}, {"Origin", "http://127.0.0.1:1"}},
       403},
      {"a set without the token", "POST", "/api/set", {{"Origin", "http://" + own}}, 403},
      {"a change by PUT", "PUT", "/api/set", {{"X-View-Token", token_}}, 405},
      {"a change by GET", "GET", "/api/set?name=shutter&value=30000&token=" + token_, {}, 404},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    httplib::Client client = Client();
    const httplib::Result result =
        each.method == "GET"    ? client.Get(each.path, each.headers)
        : each.method == "POST" ? client.Post(each.path, each.headers, shutter, "application/json")
                                : client.Put(each.path, each.headers, shutter, "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, each.status) << result->body;
  }
  // None of the refused changes reached the camera.
  EXPECT_NE(Parameter(JsonOf(Get("/api/params")), "shutter")["value"], 30000);
  // A form of another site cannot send JSON without asking first: a plain-text body is refused.
  httplib::Client client = Client();
  const httplib::Result form =
      client.Post("/api/set", {{"X-View-Token", token_}}, shutter, "text/plain");
  ASSERT_TRUE(form);
  EXPECT_EQ(form->status, 415);
  // The page's own set, with its Origin, goes through.
  const httplib::Result own_set =
      client.Post("/api/set", {{"X-View-Token", token_}, {"Origin", "http://" + own}}, shutter,
                  "application/json");
  ASSERT_TRUE(own_set);
  EXPECT_EQ(JsonOf(own_set)["ok"], true) << own_set->body;
  EXPECT_EQ(Parameter(JsonOf(Get("/api/params")), "shutter")["value"], 30000);
  EXPECT_EQ(StopView(), 128 + SIGTERM);
}

TEST_F(ViewTest, ServesFramesMeasuresSetsAndSnapshots) {
  ASSERT_TRUE(StartView(kColourOpen));
  // The page names its own files with the token, or the browser could not load them.
  const httplib::Result page = Client().Get("/?token=" + token_);
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("view.js?token=" + token_), std::string::npos);

  const httplib::Result first = FrameAfter(-1);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200);
  EXPECT_EQ(first->get_header_value("Content-Type"), "image/jpeg");
  const JpegSize size = SizeOfJpeg(first->body);
  EXPECT_EQ(size.width, 1280);
  EXPECT_EQ(size.height, 1024);
  const int64_t count = std::stoll(first->get_header_value("X-Frame-Count"));
  const httplib::Result next = FrameAfter(count);
  ASSERT_TRUE(next);
  ASSERT_EQ(next->status, 200);
  EXPECT_GT(std::stoll(next->get_header_value("X-Frame-Count")), count);

  const nlohmann::json stats = JsonOf(Get("/api/stats"));
  ASSERT_EQ(stats["channels"].size(), 3u) << stats.dump();
  EXPECT_EQ(stats["channels"][0]["name"], "red");
  EXPECT_GT(stats["focus"].get<double>(), 0.0);
  EXPECT_GT(stats["number"].get<int64_t>(), 0);  // read from the simulated chart
  // Drops are counted (how many depends on the machine's load: the camera runs free).
  EXPECT_TRUE(stats.contains("dropped")) << stats.dump();

  // A region is measured where it is asked, clipped to the frame.
  ASSERT_EQ(JsonOf(Post("/api/region", R"({"x":1200,"y":1000,"width":500,"height":500})"))["ok"],
            true);
  FrameAfter(std::stoll(next->get_header_value("X-Frame-Count")));
  FrameAfter(JsonOf(Get("/api/stats"))["shown"].get<int64_t>());
  EXPECT_EQ(JsonOf(Get("/api/stats"))["focus_region"], nlohmann::json({1200, 1000, 80, 24}));
  // What is no region is refused, and the region asked before stays.
  for (const char* body :
       {R"({"x":"1","y":0,"width":5,"height":5})", R"({"x":1e30,"y":0,"width":5,"height":5})",
        R"({"x":0,"y":0,"width":18446744073709551615,"height":5})", R"({"x":0,"y":0,"width":5})",
        "[1,2,3,4]", "not json"}) {
    SCOPED_TRACE(body);
    const httplib::Result refused = Post("/api/region", body);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400) << refused->body;
  }
  EXPECT_EQ(JsonOf(Get("/api/stats"))["focus_region_asked"], true);

  struct SetCase {
    const char* body;
    bool ok;
    const char* said;  // part of the message
  };
  const SetCase sets[] = {
      {R"({"name":"shutter","value":20000})", true, "done"},
      {R"({"name":"shutter","value":999999999})", false, "outside the range"},
      {R"({"name":"horizontal_mirror_enable","value":"sideways"})", false, "sideways"},
      {R"({"name":"no_such_parameter","value":1})", false, "nknown"},
      {R"({"name":"shutter"})", false, "give a name and a value"},
      {R"({"name":"shutter","value":18446744073709551615})", false, "within 64 bits"},
      {R"({"name":"shutter","value":[1]})", false, "no number"},
  };
  for (const SetCase& each : sets) {
    SCOPED_TRACE(each.body);
    const nlohmann::json answer = JsonOf(Post("/api/set", each.body));
    EXPECT_EQ(answer["ok"], each.ok) << answer.dump();
    EXPECT_NE(answer.value("message", "").find(each.said), std::string::npos) << answer.dump();
  }
  const nlohmann::json shutter = JsonOf(Post("/api/set", R"({"name":"shutter","value":20000})"));
  EXPECT_EQ(shutter["details"]["value"], nlohmann::json({20000}));

  // The snapshot: the frame as PNG, the settings beside it.
  const nlohmann::json snapshot = JsonOf(Post("/api/snapshot", "{}"));
  ASSERT_EQ(snapshot["ok"], true) << snapshot.dump();
  const DecodedPng png = ReadPng(snapshot["details"]["png"]);
  ASSERT_TRUE(png.ok) << png.error;
  EXPECT_EQ(png.width, 1280u);
  EXPECT_EQ(png.channels, 3);
  std::ifstream json_file(snapshot["details"]["json"].get<std::string>());
  const nlohmann::json settings = nlohmann::json::parse(json_file, nullptr, false);
  EXPECT_EQ(settings["parameters"]["shutter"], 20000) << settings.dump();
  EXPECT_EQ(settings["width"], 1280);

  EXPECT_EQ(StopView(), 128 + SIGTERM);
}

TEST_F(ViewTest, ReadOnlyServesTheImageAndRefusesEveryChange) {
  ASSERT_TRUE(StartView({"--device", kMonoCamera}, {"--read-only"}));
  EXPECT_EQ(JsonOf(Get("/api/config"))["read_only"], true);
  const httplib::Result frame = FrameAfter(-1);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->status, 200);
  for (const char* path :
       {"/api/set", "/api/trigger", "/api/stream", "/api/snapshot", "/api/record"}) {
    SCOPED_TRACE(path);
    const httplib::Result change = Post(path, R"({"name":"shutter","value":20000})");
    ASSERT_TRUE(change);
    EXPECT_EQ(change->status, 403);
  }
  EXPECT_FALSE(std::filesystem::exists(File("shots")));
  // Ctrl-C stops it as SIGTERM does.
  EXPECT_EQ(view_->StopWith(SIGINT, 20.0), 128 + SIGINT);
}

TEST_F(ViewTest, SoftwareTriggerModeGrabsOneFramePerTrigger) {
  ASSERT_TRUE(StartView({"--device", kMonoCamera}));
  ASSERT_EQ(JsonOf(Post("/api/set", R"({"name":"trigger_mode","value":1})"))["ok"], true);
  // Frames grabbed before the mode took effect are let through first.
  FrameAfter(-1);
  int64_t before = JsonOf(Get("/api/stats"))["frames"];
  const httplib::Result nothing = Get("/api/frame?after=" + std::to_string(before));
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->status, 204) << "a frame came without a trigger";
  before = JsonOf(Get("/api/stats"))["frames"];
  EXPECT_EQ(JsonOf(Post("/api/trigger", "{}"))["ok"], true);
  const httplib::Result triggered = FrameAfter(before);
  ASSERT_TRUE(triggered);
  EXPECT_EQ(triggered->status, 200);
  EXPECT_EQ(std::stoll(triggered->get_header_value("X-Frame-Count")), before + 1);
  EXPECT_EQ(JsonOf(Get("/api/stats"))["timeouts"], 0);
  EXPECT_EQ(StopView(), 128 + SIGTERM);
}

// A stop while the pump's grab awaits a hardware trigger for as long as a 20 s grab timeout
// closes the camera, which lets that grab go: the view ends on its own instead of leaving the
// camera to the process's end.
TEST_F(ViewTest, AStopClosesTheCameraWhileAGrabAwaitsATrigger) {
  ASSERT_TRUE(StartView({"--device", kMonoCamera}));
  ASSERT_EQ(JsonOf(Post("/api/set", R"({"name":"grab_timeout","value":20000})"))["ok"], true);
  ASSERT_EQ(JsonOf(Post("/api/set", R"({"name":"trigger_mode","value":2})"))["ok"], true);
  // The pump's grab in hardware-trigger mode now waits; no frame comes without a trigger.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(StopView(), 128 + SIGTERM);
  EXPECT_EQ(ViewErrors().find("still awaiting a frame"), std::string::npos) << ViewErrors();
}

TEST_F(ViewTest, TheStreamStartsAsynchronouslyPausesAndGoesOn) {
  ASSERT_TRUE(StartView({"--device", kMonoCamera}));
  const auto newest = [this] { return JsonOf(Get("/api/stats"))["shown"].get<int64_t>(); };
  const nlohmann::json started = JsonOf(Post("/api/stream", R"({"action":"start"})"));
  EXPECT_EQ(started["ok"], true) << started.dump();
  const httplib::Result async_frame = FrameAfter(newest());
  ASSERT_TRUE(async_frame);
  EXPECT_EQ(async_frame->status, 200);
  EXPECT_EQ(JsonOf(Get("/api/stats"))["mode"], "async");

  EXPECT_EQ(JsonOf(Post("/api/stream", R"({"action":"stop"})"))["ok"], true);
  // A grab under way when the stop came may still end in a frame: let it come.
  Get("/api/frame?after=" + std::to_string(newest()));
  const httplib::Result paused = Get("/api/frame?after=" + std::to_string(newest()));
  ASSERT_TRUE(paused);
  EXPECT_EQ(paused->status, 204) << "a frame came while paused";
  EXPECT_EQ(JsonOf(Get("/api/stats"))["mode"], "paused");

  EXPECT_EQ(JsonOf(Post("/api/stream", R"({"action":"grab"})"))["ok"], true);
  const httplib::Result again = FrameAfter(newest());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(Post("/api/stream", R"({"action":"sideways"})")->status, 400);
  EXPECT_EQ(StopView(), 128 + SIGTERM);
}

TEST_F(ViewTest, AnAddressOfAnotherMachineIsWarnedAboutAndOneNotHeldFails) {
  // 203.0.113.1 is set aside for documentation: no machine holds it, so it cannot be bound.
  const ProcessResult run = Run({"--device", kMonoCamera, "view", "--bind", "203.0.113.1"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Mentions(run.err, "other machines can reach the camera")) << run.err;
  EXPECT_TRUE(Mentions(run.err, "cannot listen on 203.0.113.1")) << run.err;
  EXPECT_FALSE(Mentions(run.out, "view: ")) << run.out;
  // Any address: no Host could name it, so no page would load.
  for (const char* any : {"0.0.0.0", "::"}) {
    const ProcessResult wildcard = Run({"view", "--bind", any});
    EXPECT_EQ(wildcard.exit_code, 2) << wildcard.err;
    EXPECT_TRUE(Mentions(wildcard.err, "give this machine's address")) << wildcard.err;
  }
}

// The trace library as the camera library, forwarding to the simulated one and recording
// nothing until the page's toggle says so.
TEST_F(ViewTest, TheTraceToggleRecordsWhileOnAndTheTraceReadsWhole) {
  // The Windows build under Wine takes its camera library from Wine's registry, which this test
  // does not rewrite: there the trace library is not the camera library.
  if (std::getenv("KS_VIEW_PROGRAM") != nullptr) {
    GTEST_SKIP() << "the camera library of another ksacq comes from its own registry";
  }
  kstest::ModuleRegistry registry;
  registry.sdk_path = KS_RECORDER_DIR;
  kstest::InstallModuleRegistry(registry, File("registry.reg"));
  options_.environment["KESTROLANE_RECORD_LIBRARY"] =
      std::string(KS_CAMLIB_DIR) + platform::kPathSeparator + platform::kCameraLibraryFile;
  options_.environment["KESTROLANE_RECORD_TRACE"] = std::nullopt;
  options_.environment["KESTROLANE_REPLAY_TRACE"] = std::nullopt;
  ASSERT_TRUE(StartView({"--device", kMonoCamera}));
  EXPECT_EQ(JsonOf(Get("/api/config"))["record"], true);
  // Frames pass through before any trace is asked for.
  ASSERT_TRUE(FrameAfter(-1));

  const nlohmann::json on = JsonOf(Post("/api/record", R"({"on":true})"));
  ASSERT_EQ(on["ok"], true) << on.dump() << ViewErrors();
  const std::string trace = on["path"];
  // A page opened now shows the toggle on.
  EXPECT_EQ(JsonOf(Get("/api/config"))["recording"], true);
  EXPECT_EQ(std::filesystem::path(trace).parent_path(), std::filesystem::path(File("shots")));
  EXPECT_EQ(std::filesystem::path(trace).extension(), ".kstrace");
  const httplib::Result twice = Post("/api/record", R"({"on":true})");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->status, 409) << "a second start while recording";
  // The grab under way at the start began before it, and is in no trace; every later one is.
  int64_t after = JsonOf(Get("/api/stats"))["frames"];
  for (int frame = 0; frame < 4; ++frame) {
    const httplib::Result next = FrameAfter(after);
    ASSERT_TRUE(next);
    ASSERT_EQ(next->status, 200);
    after = std::stoll(next->get_header_value("X-Frame-Count"));
  }
  const nlohmann::json off = JsonOf(Post("/api/record", R"({"on":false})"));
  ASSERT_EQ(off["ok"], true) << off.dump();
  EXPECT_EQ(off["path"], trace);
  EXPECT_EQ(JsonOf(Get("/api/config"))["recording"], false);
  EXPECT_EQ(Post("/api/record", R"({"on":false})")->status, 409) << "a stop with none recorded";
  EXPECT_EQ(Post("/api/record", R"({"on":"yes"})")->status, 400);
  // Frames still pass through once the trace is closed.
  const httplib::Result later = FrameAfter(after);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->status, 200);

  const uintmax_t closed_size = std::filesystem::file_size(trace);
  const ProcessResult stats = Run({"--json", "trace", "stats", trace});
  ASSERT_EQ(stats.exit_code, 0) << stats.err;
  const nlohmann::json sums = JsonLines(stats.out).at(0);
  EXPECT_EQ(sums["truncated"], false) << stats.out;
  EXPECT_EQ(sums["stopped"], false) << stats.out;
  EXPECT_GE(sums.value("frames", 0), 3) << stats.out;
  EXPECT_EQ(StopView(), 128 + SIGTERM);
  // Nothing reached the closed trace after the stop, the camera's close included.
  EXPECT_EQ(std::filesystem::file_size(trace), closed_size);
}

TEST_F(ViewTest, TheTraceToggleIsAbsentWithAMakersLibrary) {
  ASSERT_TRUE(StartView({"--device", kMonoCamera}));
  EXPECT_EQ(JsonOf(Get("/api/config"))["record"], false);
  const httplib::Result record = Post("/api/record", R"({"on":true})");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->status, 404);
  EXPECT_EQ(JsonOf(record)["ok"], false);
  EXPECT_EQ(StopView(), 128 + SIGTERM);
}

}  // namespace
}  // namespace kscli
