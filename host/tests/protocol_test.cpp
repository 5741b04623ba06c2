// The line protocol against the fake runtime: request lines, response matching, failures from
// responses, and the host events made of the runtime's output.
#include <thread>

#include "sidecar_fixture.h"

namespace varnel::testing {
namespace {

using nlohmann::json;
using sidecar::SidecarFailure;

// Each test runs on a fresh fixture object with its own state, so request ids start again at req-0
// in each test.
class LineProtocol : public SidecarTest {};

// The tests compare this text and not the parsed JSON, so key order and spacing count. The answer
// must hold the line as a string under "line"; get throws on another type.
std::string request_line(const json& echoed) { return echoed["line"].get<std::string>(); }

TEST_F(LineProtocol, WritesCompactRequestsWithSortedKeysAndNoParamsForNull) {
  auto bare = call("listProjects");
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(request_line(bare.value()), R"({"id":"req-0","method":"listProjects"})");

  // The keys go in as z before a and y before x, and must come out sorted at both levels. A null
  // inside params is sent as it is; only params that are null as a whole drop the key.
  auto with = call("chat", json::parse(R"({ "z": [1, {"y": 2, "x": "文"}], "a": null })"));
  ASSERT_TRUE(with.ok());
  EXPECT_EQ(request_line(with.value()),
            R"({"id":"req-1","method":"chat","params":{"a":null,"z":[1,{"x":"文","y":2}]}})");
}

TEST_F(LineProtocol, ResponsesReachTheirOwnCallersWhenAnsweredOutOfOrder) {
  // Each thread writes its own element and both are joined before the reads, so the array needs no
  // lock.
  json results[2];
  std::thread first([&] { results[0] = call("pair").value(); });
  // The second call may start only when the first is in the pending table and so holds req-0.
  // Without this wait either thread could take req-0, and the id checks below would depend on
  // scheduling.
  ASSERT_TRUE(eventually([&] { return pending_count() == 1; }));
  std::thread second([&] { results[1] = call("pair").value(); });
  first.join();
  second.join();
  EXPECT_EQ(results[0]["id"], "req-0");
  EXPECT_EQ(results[1]["id"], "req-1");
}

TEST_F(LineProtocol, TurnsResponsesIntoResultsOrFailures) {
  // A row sets either result or failure, and the loop picks its branch by which one is set. A
  // success without a result still sets result, to a JSON null.
  struct Case {
    const char* name;
    // Sent as the params of "respond"; the row then expects them to come back as the fields of the
    // response.
    json fields;
    std::optional<json> result;
    std::optional<SidecarFailure> failure;
  };
  // Only a JSON true counts as success, so the text "true" fails with the general error. Each
  // error field is judged by itself: code 5 becomes "internal" and detail 3 is dropped, while the
  // message "m" beside them survives. An empty message is text too and is kept.
  const Case cases[] = {
      {"ok with result", {{"ok", true}, {"result", {{"n", 1}}}}, json{{"n", 1}}, {}},
      {"ok without result", {{"ok", true}}, json(nullptr), {}},
      {"ok given as text",
       {{"ok", "true"}},
       {},
       SidecarFailure{"internal", "sidecar 返回了未说明的错误", std::nullopt}},
      {"runtime error passes through",
       {{"ok", false}, {"error", {{"code", "not_configured"}, {"message", "请先配置模型"}}}},
       {},
       SidecarFailure{"not_configured", "请先配置模型", std::nullopt}},
      {"detail and empty message kept",
       {{"ok", false}, {"error", {{"code", "x"}, {"message", ""}, {"detail", "trace"}}}},
       {},
       SidecarFailure{"x", "", "trace"}},
      {"code that is not text",
       {{"ok", false}, {"error", {{"code", 5}, {"message", "m"}, {"detail", 3}}}},
       {},
       SidecarFailure{"internal", "m", std::nullopt}},
      {"error that is not an object",
       {{"ok", false}, {"error", "boom"}},
       {},
       SidecarFailure{"internal", "sidecar 返回了未说明的错误", std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = call("respond", c.fields);
    // This must hold before the branches below, since value() and error() are each meant for one
    // outcome only.
    ASSERT_EQ(answer.ok(), c.result.has_value());
    if (c.result) {
      EXPECT_EQ(answer.value(), *c.result);
    } else {
      EXPECT_EQ(answer.error(), *c.failure);
      // The detail key is left out rather than written as null: the row with "trace" has it, the
      // other failures do not. The plain text search works because no code or message in the rows
      // contains the word.
      EXPECT_EQ(sidecar::to_json(answer.error()).dump().find("detail") != std::string::npos,
                c.failure->detail.has_value());
    }
  }
  EXPECT_EQ(sidecar::to_json(SidecarFailure{"c", "m", "d"}).dump(),
            R"({"code":"c","detail":"d","message":"m"})");
}

TEST_F(LineProtocol, ALateResponseIsDroppedSilently) {
  // Nothing answers this call in time, so it waits out the whole limit; a short one keeps the test
  // quick.
  app_.settings.response_timeout = 200ms;
  auto timed_out = call("later");
  ASSERT_FALSE(timed_out.ok());
  EXPECT_EQ(timed_out.error(),
            (SidecarFailure{"host_error", "sidecar 无响应（超时）", std::nullopt}));
  // The timed-out call has removed its own entry, so the late response to req-0 finds no caller.
  EXPECT_EQ(pending_count(), 0u);
  app_.settings.response_timeout = 20s;
  auto answered = call("answer_held");  // answers req-0 late, then itself
  ASSERT_TRUE(answered.ok());
  EXPECT_EQ(answered.value(), "answered");
  // The late line comes before the answer just received, so an event made of it would already be
  // recorded here.
  EXPECT_TRUE(sink_->events().empty());
}

TEST_F(LineProtocol, ForwardsEventsAndReportsMalformedOutputAsStderr) {
  const json lines = {
      R"(  {"kind":"event","type":"chat/delta","chatId":"c1","text":"你好"}  )",
      "not json at all",
      "42",
      R"({"kind":7})",
      R"({"type":"no kind"})",
      R"({"kind":"bogus"})",
      R"({"a":1} {"b":2})",
      "   ",
      R"({"kind":"response","id":"req-999","ok":true})",
  };
  auto answer = call("emit", {{"lines", lines}});
  ASSERT_TRUE(answer.ok());
  // Output lines are handled in order, so all of them were seen before the response.
  auto events = sink_->events();
  // Nine lines give seven events: one forwarded, six reported. The blank line and the response to
  // an unknown id give none.
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[0].name, "ai://event");
  // The payload is the whole object, kind included; the spaces around the line are gone.
  EXPECT_EQ(events[0].payload.dump(),
            R"({"chatId":"c1","kind":"event","text":"你好","type":"chat/delta"})");
  // The reason depends on how far a line gets. Text that is not exactly one JSON value is
  // invalid_json, which includes two objects on one line. A value that parses but has no known
  // kind is unknown_kind, even the bare number 42.
  const std::pair<const char*, const char*> expected[] = {
      {"not json at all", "invalid_json"},     {"42", "unknown_kind"},
      {R"({"kind":7})", "unknown_kind"},       {R"({"type":"no kind"})", "unknown_kind"},
      {R"({"kind":"bogus"})", "unknown_kind"}, {R"({"a":1} {"b":2})", "invalid_json"},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    // The offset skips the forwarded chat event at index 0.
    EXPECT_EQ(events[i + 1].name, "ai://stderr");
    EXPECT_EQ(events[i + 1].payload,
              (json{{"line", expected[i].first}, {"reason", expected[i].second}}));
  }
  EXPECT_EQ(events[1].payload.dump(), R"({"line":"not json at all","reason":"invalid_json"})");
}

TEST_F(LineProtocol, ForwardsStandardErrorLinesUntrimmedAndSkipsBlankOnes) {
  // Four pieces: the first loses its \r but keeps its leading spaces, the empty one and the one of
  // spaces are skipped, and the last has no newline to end it.
  auto answer = call("stderr", {{"text", "  warn: 慢\r\n\n   \n  last"}});
  ASSERT_TRUE(answer.ok());
  // Standard error is a separate stream from the responses, so the answer above does not prove
  // that the line has been read.
  ASSERT_TRUE(sink_->wait_for("ai://stderr", 1));
  sidecar::shutdown(state_);  // the unterminated last line arrives at end of stream
  ASSERT_TRUE(sink_->wait_for("ai://stderr", 2));
  auto lines = sink_->named("ai://stderr");
  ASSERT_EQ(lines.size(), 2u);
  // There is no reason key here, unlike the reports about malformed standard output.
  EXPECT_EQ(lines[0].payload.dump(), R"({"line":"  warn: 慢"})");
  EXPECT_EQ(lines[1].payload.dump(), R"({"line":"  last"})");
}

TEST_F(LineProtocol, CarriesTenMegabyteLinesBothWays) {
  app_.settings.response_timeout = 60s;  // sanitizer builds parse 10 MB slowly
  // The letter needs no JSON escape, so 10,485,760 characters take as many bytes on the line.
  const std::string big(std::size_t{10} * 1024 * 1024, 'q');
  auto measured = call("measure", {{"blob", big}});
  ASSERT_TRUE(measured.ok());
  const std::string envelope = R"({"id":"req-0","method":"measure","params":{"blob":""}})";
  // The envelope is the same request with an empty blob, 54 bytes, so the runtime must see 54 +
  // 10,485,760 = 10,485,814 bytes.
  EXPECT_EQ(measured.value(), envelope.size() + big.size());

  auto burst = call("burst", {{"count", 1}, {"bytes", big.size()}});
  ASSERT_TRUE(burst.ok());
  auto events = sink_->named("ai://event");
  ASSERT_EQ(events.size(), 1u);
  // The requested size is that of the whole event as compact JSON, not of a text field within it.
  EXPECT_EQ(events[0].payload.dump().size(), big.size());
}

TEST_F(LineProtocol, OutputThatIsNotUtf8EndsTheStream) {
  const fs::path script = root_ / "bad.sh";
  write_file(script, "printf '\\377\\376 not text\\n{\"kind\":\"event\"}\\n'; exec sleep 30\n");
  ::setenv("VARNEL_SIDECAR_NODE", "/bin/sh", 1);
  ::setenv("VARNEL_SIDECAR_ENTRY", script.c_str(), 1);
  // The script never answers, so the call can only fail; this bounds how long it waits.
  app_.settings.response_timeout = 300ms;
  EXPECT_FALSE(call("hello").ok());
  ASSERT_TRUE(sink_->wait_for("ai://exit", 1));
  // The bad line itself is not reported either, unlike text that is valid UTF-8 but not JSON.
  EXPECT_TRUE(sink_->named("ai://stderr").empty());
  EXPECT_TRUE(sink_->named("ai://event").empty()) << "nothing after the bad line is read";
  ::unsetenv("VARNEL_SIDECAR_NODE");
  ::unsetenv("VARNEL_SIDECAR_ENTRY");
}

}  // namespace
}  // namespace varnel::testing
