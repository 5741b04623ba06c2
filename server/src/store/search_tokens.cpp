/*
 * Cuts text into the tokens of the search index: decode reads characters, blanks end a run, and
 * each run is emitted as folded bigrams and single characters. Documents and search words take the
 * same path, so splitting and folding agree on both sides. Folding beyond ASCII comes from a table
 * obtained from SQLite on first use. Token text is folded, but offsets still refer to the bytes of
 * the input.
 */
#include "store/search_tokens.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace varnel::store {

namespace {

// The range is in bytes, with end exclusive. For a stray byte, code holds the byte's own value.
struct Character {
  char32_t code = 0;
  int start = 0;
  int end = 0;
  bool valid = true;  // false: a stray byte, kept as it is
};

// Decodes one code point at `at`; an invalid sequence yields its first byte alone.
Character decode(std::string_view text, int at) {
  // char may be signed; without the cast, bytes from 0x80 up would be negative and miss the range
  // tests below.
  const auto byte = [&](int i) { return static_cast<unsigned char>(text[static_cast<size_t>(i)]); };
  const int size = static_cast<int>(text.size());
  const unsigned char lead = byte(at);
  int length = 1;
  char32_t code = lead;
  // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to the stray bytes, as do
  // lone continuation bytes.
  if (lead >= 0xC2 && lead < 0xE0) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4, code = lead & 0x07;
  } else if (lead >= 0x80) {
    return {lead, at, at + 1, false};
  }
  // Rejects a sequence cut short by the end of the text before its missing bytes are read.
  if (at + length > size) return {lead, at, at + 1, false};
  // Each continuation byte adds six bits: E4 B8 AD starts as 4, becomes 0x138 and ends as 0x4E2D.
  for (int i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) return {lead, at, at + 1, false};
    code = (code << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past 0x10FFFF are refused too. Only the first byte is
  // consumed, so decoding resumes at the next one.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return {lead, at, at + 1, false};
  }
  return {code, at, at + length, true};
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A stray byte is copied raw. Encoding it as a code point would make a lone E9 byte match the
// letter é.
void append_character(std::string& out, std::string_view text, const Character& c) {
  if (c.valid) {
    append_utf8(out, fold_search_character(c.code));
  } else {
    out.append(text.substr(static_cast<size_t>(c.start), 1));
  }
}

bool is_blank(const Character& c) {
  return c.valid && (c.code == ' ' || c.code == '\t' || c.code == '\r' || c.code == '\n');
}

// The highest code point SQLite's FTS5 folding changes lies below this bound.
constexpr char32_t kFoldedBelow = 0x10500;

using FoldTable = std::vector<std::pair<char32_t, char32_t>>;  // sorted by the first member

// Asks SQLite's trigram tokenizer (case-insensitive by default) how it folds each code point, so
// that this index matches exactly the characters the trigram index matched. Runs once.
FoldTable probe_sqlite_folding() {
  FoldTable table;
  sqlite3* raw = nullptr;
  // SQLite can hand back a handle even when opening fails, and it still has to be closed.
  if (sqlite3_open(":memory:", &raw) != SQLITE_OK) {
    sqlite3_close(raw);
    return table;
  }
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
  fts5_api* api = nullptr;
  sqlite3_stmt* stmt = nullptr;
  // FTS5 hands out its API through a pointer bound to this call. Without FTS5 the prepare fails,
  // api stays null and the table is returned empty, which leaves non-ASCII characters unfolded.
  if (sqlite3_prepare_v2(db.get(), "SELECT fts5(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
    sqlite3_bind_pointer(stmt, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(stmt);
  }
  sqlite3_finalize(stmt);
  void* user_data = nullptr;
  fts5_tokenizer trigram{};
  if (api == nullptr || api->xFindTokenizer(api, "trigram", &user_data, &trigram) != SQLITE_OK) {
    return table;
  }
  Fts5Tokenizer* tokenizer = nullptr;
  if (trigram.xCreate(user_data, nullptr, 0, &tokenizer) != SQLITE_OK) return table;
  struct Probe {
    std::string token;
  } probe;
  const auto on_token = [](void* context, int, const char* token, int size, int, int) {
    auto* p = static_cast<Probe*>(context);
    if (p->token.empty()) p->token.assign(token, static_cast<size_t>(size));
    return SQLITE_OK;
  };
  for (char32_t c = 1; c < kFoldedBelow; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string text;
    // The trigram tokenizer emits nothing for fewer than three characters, hence the repetition.
    // For É the token is ééé, whose first character gives the pair (É, é).
    for (int i = 0; i < 3; ++i) append_utf8(text, c);
    probe.token.clear();
    trigram.xTokenize(tokenizer, &probe, 0, text.data(), static_cast<int>(text.size()), on_token);
    if (probe.token.empty()) continue;
    const Character folded = decode(probe.token, 0);
    // Only characters that change are stored. As c rises, the table comes out sorted, which the
    // binary search in fold_search_character needs.
    if (folded.valid && folded.code != c) table.emplace_back(c, folded.code);
  }
  trigram.xDelete(tokenizer);
  return table;
}

}  // namespace

char32_t fold_search_character(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  if (c >= kFoldedBelow) return c;
  // Initialised on the first call that gets here; concurrent first callers wait for it.
  static const FoldTable table = probe_sqlite_folding();
  // The zero sorts the key no later than an entry with the same first member, so lower_bound lands
  // on that entry.
  const auto found =
      std::lower_bound(table.begin(), table.end(), std::pair<char32_t, char32_t>{c, 0});
  return found != table.end() && found->first == c ? found->second : c;
}

bool for_each_search_token(std::string_view text, SearchTokenMode mode,
                           const std::function<bool(const SearchToken&)>& emit) {
  const int size = static_cast<int>(text.size());
  int at = 0;
  std::vector<Character> run;
  // One token is reused for every call, so emit must copy whatever it wants to keep.
  SearchToken token;
  while (at < size) {
    run.clear();
    while (at < size) {
      Character c = decode(text, at);
      at = c.end;
      if (is_blank(c)) {
        // Blanks before a run are skipped; a blank after it ends the run, so no bigram spans two
        // words.
        if (run.empty()) continue;
        break;
      }
      run.push_back(c);
    }
    // A document run abc yields ab, a, bc, b, c; the same run as a query yields ab, bc.
    for (std::size_t i = 0; i < run.size(); ++i) {
      const bool has_next = i + 1 < run.size();
      if (has_next) {
        token.text.clear();
        append_character(token.text, text, run[i]);
        append_character(token.text, text, run[i + 1]);
        token.start = run[i].start;
        token.end = run[i + 1].end;
        token.colocated = false;
        if (!emit(token)) return false;
      }
      if (mode == SearchTokenMode::document || run.size() == 1) {
        token.text.clear();
        append_character(token.text, text, run[i]);
        token.start = run[i].start;
        token.end = run[i].end;
        // The last character of a run has no bigram before it at its position, so it takes a
        // position of its own.
        token.colocated = has_next;
        if (!emit(token)) return false;
      }
    }
  }
  return true;
}

}  // namespace varnel::store
