#pragma once
// Plain records that the bank service hands to a BankStore: checked and normalised already.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::store {

struct TagRef {
  std::string kind;
  std::string value;
  bool operator==(const TagRef&) const = default;
};

// One question ready to store; JSON columns hold serialised documents (or nothing for null).
struct QuestionData {
  std::string type;
  std::string difficulty = "medium";
  std::optional<std::string> status;  // unset: "active" on create, kept on update
  std::optional<std::string> category_id;
  std::string title;
  std::optional<std::string> answer;
  std::optional<std::string> analysis;
  std::optional<std::string> options;        // JSON array
  std::optional<std::string> sub_questions;  // JSON array, each with its server id
  std::vector<TagRef> tags;
  std::string search_text;  // plain text that `search` matches
  bool has_analysis = false;
  bool has_options = false;
  // An update made from this revision: refused when the question has moved past it.
  std::optional<std::int64_t> base_revision;
  // What the write is, kept in the question's history: "edit", "archive", "ai_apply", "ai_undo",
  // "restore" or "import".
  std::string operation = "edit";
};

// Who makes a write: kept with the version it makes.
struct Actor {
  std::string id;
  std::string name;
};

// How much of the past the bank keeps: the replaced versions per question, and how long a deleted
// question (with its history) waits to be undeleted.
struct HistoryPolicy {
  std::int64_t versions_kept = 50;
  std::int64_t deleted_days = 30;
};

enum class SortField { updated_at, created_at, type, difficulty, status, category };

struct QuestionQuery {
  std::int64_t page = 1;
  std::int64_t page_size = 10;
  std::vector<std::string> types;
  std::vector<std::string> difficulties;
  std::vector<std::string> statuses;      // empty: everything but archived
  std::vector<std::string> category_ids;  // each selects its whole subtree
  bool uncategorised = false;             // the category value "null"
  std::vector<std::string> tags;          // any of these values, of any kind
  std::vector<std::string> search_terms;  // every term must occur in the text
  std::optional<bool> has_analysis;
  std::optional<bool> has_tags;
  std::optional<bool> has_options;
  std::optional<SortField> sort;
  bool descending = false;
};

struct CategoryCreate {
  std::string name;
  std::string description;
  std::optional<std::string> parent_id;
  std::optional<double> sort_order;
};

struct CategoryUpdate {
  std::string id;
  std::optional<std::int64_t> base_revision;
  std::optional<std::string> name;
  std::optional<std::string> description;
  bool change_parent = false;
  std::optional<std::string> parent_id;
  std::optional<double> sort_order;
};

struct SortOrder {
  std::string id;
  double sort_order = 0;
  std::optional<std::int64_t> base_revision;
};

// Paper fields; each is changed only when set (a nullable field by `clear_*`).
struct PaperFields {
  std::optional<std::string> title;
  std::optional<std::string> description;
  bool clear_description = false;
  std::optional<double> time_limit;
  bool clear_time_limit = false;
  std::optional<double> total_score;
  bool clear_total_score = false;
  std::optional<std::string> status;
  std::optional<std::int64_t> base_revision;
};

// The writes to a paper's sections and items carry the paper's revision as their base.
struct SectionFields {
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<double> sort_order;
  std::optional<std::int64_t> base_revision;
};

struct ItemFields {
  std::optional<double> score;
  bool clear_score = false;
  std::optional<double> sort_order;
  std::optional<std::string> section_id;
  std::optional<std::int64_t> base_revision;
};

// One imported question and the score its item in the paper carries (unset: none).
struct ImportItem {
  QuestionData question;
  std::optional<double> score;
};

struct ImportSection {
  std::string title;
  std::vector<ImportItem> items;
};

}  // namespace varnel::store
