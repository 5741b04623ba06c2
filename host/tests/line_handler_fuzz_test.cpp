// The runtime's standard output, as hostile as it gets: random bytes, lines split anywhere, huge
// lines, deep nesting, bad UTF-8 and wrong member types, through the framing and the line handler.
// A seeded generator runs VARNEL_FUZZ_RUNS streams (60 by default); VARNEL_FUZZ_SEED repeats one.
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sidecar/request.h"
#include "sidecar/text.h"
#include "sidecar_fixture.h"

namespace varnel::testing {
namespace {

using nlohmann::json;
using sidecar::LineFraming;

std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text ? std::strtoull(text, nullptr, 10) : fallback;
}

class StreamMaker {
 public:
  explicit StreamMaker(std::uint64_t seed) : random_(seed) {}

  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  bool one_in(std::size_t n) { return below(n) == 0; }

  // A stream of lines of every sort the runtime could write, well formed or not.
  std::string stream() {
    std::string out;
    const std::size_t pieces = 1 + below(24);
    for (std::size_t i = 0; i < pieces; ++i) {
      out += piece();
    }
    return out;
  }

  // Cut points for the reader's chunks, from one byte to a few kilobytes.
  std::vector<std::string_view> chunks(std::string_view stream) {
    std::vector<std::string_view> out;
    while (!stream.empty()) {
      const std::size_t size = std::min(stream.size(), one_in(4) ? 1 + below(8) : 1 + below(9000));
      out.push_back(stream.substr(0, size));
      stream.remove_prefix(size);
    }
    return out;
  }

 private:
  std::string piece() {
    switch (below(12)) {
      case 0:
        return random_bytes(below(64));
      case 1:
        return json{{"kind", "event"}, {"type", "chat/delta"}, {"text", text()}}.dump() + "\n";
      case 2:
        return response(json("req-" + std::to_string(below(12)))) + "\n";
      case 3:  // wrong types for id, kind and result
        return json{{"kind", wrong_value()},
                    {"id", wrong_value()},
                    {"ok", wrong_value()},
                    {"result", wrong_value()}}
                   .dump() +
               "\n";
      case 4:
        return response(wrong_value()) + "\n";
      case 5:
        return deep(1 + below(one_in(4) ? 100'000 : 400)) + "\n";
      case 6:
        return one_in(8)
                   ? std::string(1 + below(3 << 19), 'x') + "\n"
                   : R"({"kind":"event","big":")" + std::string(below(300'000), 'y') + "\"}\n";
      case 7:  // now and then bad UTF-8 inside an otherwise good line, which ends the stream
        return R"({"kind":"event","text":")" +
               (one_in(4) ? std::string(1, static_cast<char>(0x80 + below(64))) : "é") + "\"}\n";
      case 8:
        return std::string(below(4), ' ') + std::string(below(3), '\r') + "\n";
      case 9:
        return "[1,2,3]\n\"text\"\nnull\n{}\n";
      case 10:  // a good line cut short
        return response(json("req-1")).substr(0, below(40)) + "\n";
      default:
        return json{{"kind", "response"},
                    {"id", "req-" + std::to_string(below(12))},
                    {"ok", false},
                    {"error", {{"code", wrong_value()}, {"message", wrong_value()}}}}
                   .dump() +
               "\n";
    }
  }

  std::string response(const json& id) {
    return json{{"kind", "response"}, {"id", id}, {"ok", true}, {"result", {{"n", below(100)}}}}
        .dump();
  }

  json wrong_value() {
    switch (below(7)) {
      case 0:
        return nullptr;
      case 1:
        return below(1000);
      case 2:
        return json::array({"response"});
      case 3:
        return json{{"kind", "response"}};
      case 4:
        return -1.5;
      case 5:
        return true;
      default:
        return "response";
    }
  }

  std::string deep(std::size_t depth) {
    const bool objects = one_in(2);
    std::string out;
    out.reserve(depth * 6);
    for (std::size_t i = 0; i < depth; ++i) {
      out += objects ? R"({"a":)" : "[";
    }
    out += "1";
    for (std::size_t i = 0; i < depth; ++i) {
      out += objects ? "}" : "]";
    }
    return one_in(3) ? R"({"kind":"event","deep":)" + out + "}" : out;
  }

  std::string text() {
    static const char* const kWords[] = {"你好", "题目", "a\\\"b", "\\u00e9", "[{", "}]", " "};
    std::string out;
    for (std::size_t i = below(6); i > 0; --i) {
      out += kWords[below(std::size(kWords))];
    }
    return out;
  }

  std::string random_bytes(std::size_t size) {
    const bool high = one_in(4);  // bytes above 0x7f mostly end the stream, so only sometimes
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
      out.push_back(one_in(10) ? '\n' : static_cast<char>(below(high ? 256 : 128)));
    }
    return out;
  }

  std::mt19937_64 random_;
};

// Everything the handler may do with one stream, checked against what the stream held.
void check_one_stream(std::uint64_t seed) {
  StreamMaker maker(seed);
  const std::string stream = maker.stream();

  // The lines do not depend on where the reads cut the stream.
  LineFraming whole;
  std::vector<std::string> expected = whole.feed(stream);
  LineFraming cut;
  std::vector<std::string> lines;
  for (auto chunk : maker.chunks(stream)) {
    auto part = cut.feed(chunk);
    lines.insert(lines.end(), part.begin(), part.end());
  }
  ASSERT_EQ(lines, expected);
  ASSERT_EQ(cut.finish(), whole.finish());

  sidecar::SidecarState state;
  std::vector<sidecar::ReplyReceiver> receivers;
  for (int i = 0; i < 12; ++i) {
    auto [sender, receiver] = sidecar::make_reply_channel();
    ASSERT_TRUE(state.await_reply("req-" + std::to_string(i), std::move(sender)));
    receivers.push_back(std::move(receiver));
  }
  RecordingSink sink;
  LineFraming framing;
  std::size_t handled = 0;
  bool broken = false;
  for (auto chunk : maker.chunks(stream)) {
    if (!sidecar::handle_output_chunk(state, sink, framing, chunk)) {
      broken = true;
      break;
    }
  }
  if (!broken) {
    sidecar::handle_output_end(state, sink, framing);
  }
  for (const auto& line : expected) {
    if (!sidecar::is_valid_utf8(line)) {
      break;
    }
    ++handled;
  }
  EXPECT_EQ(broken, handled < expected.size())
      << "reading stops at the first line that is not UTF-8";

  const auto events = sink.events();
  std::size_t answered = 0;
  for (std::size_t i = 0; i < receivers.size(); ++i) {
    const bool still_pending = state.is_awaiting("req-" + std::to_string(i));
    auto response = receivers[i].wait_for(std::chrono::milliseconds(0));
    EXPECT_EQ(response.has_value(), !still_pending);
    if (response) {
      ++answered;
      EXPECT_EQ((*response)["kind"], "response");
      EXPECT_EQ((*response)["id"], "req-" + std::to_string(i));
      (void)response->dump();
    }
  }
  EXPECT_LE(events.size() + answered, handled + 1) << "one outcome at most per line";
  for (const auto& event : events) {
    // Every payload can be copied and printed whatever the line held: the page receives it so.
    const std::string printed = event.payload.dump(-1, ' ', false, json::error_handler_t::strict);
    ASSERT_TRUE(event.payload.is_object());
    if (event.name == "ai://event") {
      EXPECT_EQ(event.payload["kind"], "event");
    } else {
      ASSERT_EQ(event.name, "ai://stderr");
      const std::set<std::string> reasons = {"invalid_json", "unknown_kind"};
      EXPECT_TRUE(reasons.contains(event.payload["reason"].get<std::string>())) << printed;
      const std::string line = event.payload["line"].get<std::string>();
      EXPECT_FALSE(line.empty());
      EXPECT_EQ(std::string(sidecar::trim_line(line)), line);
    }
  }
}

TEST(LineHandler, SurvivesHostileOutputStreams) {
  const std::uint64_t runs = env_number("VARNEL_FUZZ_RUNS", 60);
  const std::uint64_t first_seed = env_number("VARNEL_FUZZ_SEED", 20261216);
  for (std::uint64_t seed = first_seed; seed < first_seed + runs; ++seed) {
    SCOPED_TRACE("VARNEL_FUZZ_SEED=" + std::to_string(seed));
    check_one_stream(seed);
    if (::testing::Test::HasFailure()) {
      return;  // one failing seed is enough to reproduce
    }
  }
}

TEST(LineHandler, CountsNestingOutsideStringsOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"[[1]]", false},
      {"[[[1]]]", true},
      {R"({"a":{"b":[]}})", true},
      {R"(["[[[[", "{{{{"])", false},
      {R"(["\"[[[["])", false},
      {R"([[],[],[],[]])", false},
      {"]]]]][[", false},
  };
  for (const auto& [text, deeper] : cases) {
    EXPECT_EQ(sidecar::nests_deeper_than(text, 2), deeper) << text;
  }
}

}  // namespace
}  // namespace varnel::testing
