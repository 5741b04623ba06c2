// Feeds seeded random request bodies through the JSON body reader and, when one parses, through
// the bank contract's validators: nothing may crash, hang or recurse past the depth limit, and a
// parsed body must nest no deeper than the limit. Usage: varnel-body-fuzz [COUNT] [SEED].
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bank/contract.h"
#include "http/json_body.h"

namespace {

using nlohmann::json;

// Makes one body per call of next(). Every draw comes from the one generator, so a seed fixes the
// whole sequence, and adding, removing or reordering a draw changes the bodies that follow it.
class BodyMaker {
 public:
  explicit BodyMaker(std::uint64_t seed) : random_(seed) {}

  std::string next() {
    // Four kinds with equal odds. The last leaves a question-shaped body undamaged, so that a good
    // share of bodies parses and reaches the validators; the first two may also come through
    // unchanged, since mutate can draw zero edits.
    switch (pick(4)) {
      case 0:
        return mutate(random_value(0).dump());
      case 1:
        return mutate(question_like().dump());
      case 2:
        return bracket_soup();
      default:
        return question_like().dump();
    }
  }

 private:
  // Gives 0 to n - 1. n must be at least 1, because 0 - 1 wraps to the largest size.
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

  std::string text() {
    static const char* const pieces[] = {"",       "a",   "题目",      "\\",   "\"", "{",  "]",
                                         "\u0000", "doc", "paragraph", "text", "😀",  "  ", "\n"};
    std::string out;
    // pick(6) gives 0 to 5 pieces, so the text may be empty. Quotes, backslashes and newlines make
    // dump() write escapes, and the Chinese and emoji pieces bring in multi-byte characters.
    for (std::size_t i = pick(6); i > 0; --i) out += pieces[pick(std::size(pieces))];
    return out;
  }

  json random_value(std::size_t depth) {
    // Deep values now and then, past the limit on purpose.
    const std::size_t kinds = depth > 90 ? 5 : 7;
    // Cases 0 to 4 are scalars, so drawing from five kinds past depth 90 ends the recursion: from
    // depth 0 at most 91 containers nest, at depths 0 to 90.
    switch (pick(kinds)) {
      case 0:
        return nullptr;
      case 1:
        return chance(0.5);
      case 2:
        return std::uniform_real_distribution<double>(-1e308, 1e308)(random_);
      case 3:
        // The cast turns draws with the top bit set into negative numbers, so both signs occur.
        return static_cast<std::int64_t>(random_());
      case 4:
        return text();
      case 5: {
        json array = json::array();
        // Four times in five there is exactly one child, otherwise 0 to 3, which favours deep,
        // narrow values over wide ones and keeps the size of a body down.
        for (std::size_t i = chance(0.8) ? 1 : pick(4); i > 0; --i) {
          array.push_back(random_value(depth + 1));
        }
        return array;
      }
      default: {
        static const char* const keys[] = {
            "type", "title", "content", "text",  "options", "answer", "analysis", "subQuestions",
            "tags", "name",  "ids",     "score", "marks",   "attrs",  "id",       "parentId"};
        json object = json::object();
        for (std::size_t i = chance(0.8) ? 1 : pick(4); i > 0; --i) {
          // A key drawn twice overwrites its earlier value, so the object can end up with fewer
          // members than the loop has rounds.
          object[keys[pick(std::size(keys))]] = random_value(depth + 1);
        }
        return object;
      }
    }
  }

  json doc_like() {
    json paragraph = {{"type", "paragraph"},
                      {"content", json::array({{{"type", "text"}, {"text", text()}}})}};
    // Starting at depth 60 leaves room for at most 31 more containers (60 to 90), on top of the
    // levels the document itself adds.
    if (chance(0.3)) paragraph["content"][0]["marks"] = random_value(60);
    return {{"type", "doc"}, {"content", json::array({paragraph})}};
  }

  json question_like() {
    // The last entry matches none of the six real-looking types, so about one body in seven
    // carries a type the bank should not know.
    static const char* const types[] = {"single_choice", "multiple_choice", "true_false",
                                        "fill_blank",    "short_answer",    "composite",
                                        "nonsense"};
    json body = {{"type", types[pick(std::size(types))]},
                 {"title", doc_like()},
                 {"answer", chance(0.5) ? json(nullptr) : doc_like()},
                 {"analysis", nullptr}};
    if (chance(0.5)) body["options"] = json::array({{{"label", "A"}, {"content", doc_like()}}});
    if (chance(0.3)) body["subQuestions"] = json::array({{{"title", doc_like()}}});
    if (chance(0.4)) {
      static const char* const keys[] = {"title",      "answer",     "options",     "tags",
                                         "categoryId", "difficulty", "subQuestions"};
      // Replaces a field set above or adds a new one, so a body right elsewhere has one field of
      // random shape. The starting depth of 0 to 69 varies how deep it may go: from 69 at most 22
      // containers.
      body[keys[pick(std::size(keys))]] = random_value(pick(70));
    }
    return body;
  }

  std::string bracket_soup() {
    static const char alphabet[] = "[]{}\",:\\ 0a";
    std::string out(pick(4096), ' ');
    // The - 1 leaves out the terminating zero of the literal, so only the visible characters and
    // the space are drawn.
    for (char& c : out) c = alphabet[pick(sizeof alphabet - 1)];
    // One body in five opens with up to 199 999 brackets. A reader that recursed once for each of
    // them would need as many stack frames, which is what the depth limit has to prevent.
    if (chance(0.2)) out = std::string(pick(200000), '[') + out;
    return out;
  }

  std::string mutate(std::string text) {
    // Up to three edits. The test for empty text is needed in every round, because a cut at
    // position 0 leaves nothing and pick(0) has no valid range.
    for (std::size_t i = pick(4); i > 0 && !text.empty(); --i) {
      const std::size_t at = pick(text.size());
      switch (pick(4)) {
        case 0:
          // Any byte value may land here, also inside a multi-byte character, so the result need
          // not be valid UTF-8.
          text[at] = static_cast<char>(pick(256));
          break;
        case 1:
          // The position is below the size, so this drops at least one byte.
          text.resize(at);
          break;
        case 2:
          // Inserts a run of 0 to 99 copies of one opening bracket, without any closing ones.
          text.insert(at, std::string(pick(100), "[{"[pick(2)]));
          break;
        default:
          text.erase(at, 1);
          break;
      }
    }
    return text;
  }

  std::mt19937_64 random_;
};

// Runs every read-only validator of the bank contract over one parsed body.
std::size_t validate(const json& body) {
  namespace bank = varnel::bank;
  // Counts how many of the nine checks accept the body. Refusals are normal and fail nothing; the
  // point is that each call returns, and the sum only feeds the summary.
  std::size_t accepted = 0;
  accepted += bank::question_write_issues(body).empty() ? 1 : 0;
  accepted += bank::is_json_content(body) ? 1 : 0;
  accepted += bank::read_category_create(body).ok() ? 1 : 0;
  accepted += bank::read_category_update("id", body).ok() ? 1 : 0;
  accepted += bank::read_category_orders(body).ok() ? 1 : 0;
  accepted += bank::read_paper_fields(body, true).ok() ? 1 : 0;
  accepted += bank::read_section_fields(body).ok() ? 1 : 0;
  accepted += bank::read_item_fields(body).ok() ? 1 : 0;
  accepted += bank::read_id_list(body, "ids").ok() ? 1 : 0;
  return accepted;
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 200000;
  // The seed is printed with a failure and in the summary, so that the same seed replays the same
  // bodies.
  const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  // 1 048 576 bytes. The longest bracket soup has 199 999 + 4 095 = 204 094 bytes, so that kind is
  // never refused for its size.
  constexpr std::size_t kLimit = 1u << 20;
  BodyMaker maker(seed);
  long parsed = 0;
  long refused_deep = 0;
  std::size_t accepted = 0;
  const auto started = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    const std::string text = maker.next();
    auto body = varnel::http::parse_json_body(text, kLimit);
    if (!body) {
      // Told apart by the wording of the message; if that text changes, this count stays at 0
      // while the run still passes.
      if (body.error().message.find("嵌套") != std::string::npos) ++refused_deep;
      continue;
    }
    ++parsed;
    // Measures the parsed value written out again, not the input, so the check does not rely on
    // how the reader judged the original text.
    if (varnel::http::json_nests_deeper_than(body->dump(), varnel::http::kMaxJsonDepth)) {
      std::fprintf(stderr, "body %ld (seed %llu) parsed although it nests too deep\n", i, seed);
      return 1;
    }
    accepted += validate(*body);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf(
      "body fuzz: %ld bodies (seed %llu), %ld parsed, %ld refused as too deep, %zu "
      "validator acceptances, %.1f s, %.0f bodies/s\n",
      count, seed, parsed, refused_deep, accepted, seconds, static_cast<double>(count) / seconds);
  return 0;
}
