/*
 * Carries out the page's desktop requests: file and message dialogs, opening addresses and
 * folders, and the theme. Dialogs do not block: each is shown with a heap-allocated call record
 * holding the reply, and its response handler takes that record back, answers with JSON text and
 * frees it. Addresses and folders go to a child process that is reaped asynchronously.
 */
#include <cstring>

#include "platform/gobject_ptr.h"
#include "platform/shell_parts.h"

namespace varnel::platform {

namespace {

using nlohmann::json;

// GLibRelease calls its function with the handle alone, so this wrapper supplies the element
// destructor; the list and its strings are freed together.
void free_names(GSList* names) { g_slist_free_full(names, g_free); }
using FileNamesPtr = GLibPtr<GSList, free_names>;

// One open dialog: it lives until its answer, and the dialog object with it.
struct DialogCall {
  GObjectPtr<GtkFileChooserNative> dialog;
  app::ReplyPtr reply;
  bool multiple;
};

// Answers null on cancel, an array when several files were allowed (even if one was picked),
// otherwise a single path string.
void on_file_chosen(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogCall> call(static_cast<DialogCall*>(data));
  json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    FileNamesPtr files(gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog)));
    json paths = json::array();
    for (GSList* item = files.get(); item; item = item->next) {
      paths.push_back(static_cast<const char*>(item->data));
    }
    if (call->multiple) {
      answer = paths;
    } else if (!paths.empty()) {
      answer = paths[0];
    }
  }
  // File names need not be UTF-8. Replacing bad bytes keeps dump from throwing through GTK's C
  // code, at the price of a path that no longer matches the file.
  call->reply->resolve(answer.dump(-1, ' ', false, json::error_handler_t::replace));
}

struct MessageCall {
  app::ReplyPtr reply;
  bool confirm;
};

void on_message_closed(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<MessageCall> call(static_cast<MessageCall*>(data));
  // GTK owns a toplevel dialog, so it has to be destroyed explicitly, unlike the file chooser,
  // whose reference is in its call record.
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (call->confirm) {
    // Closing the dialog by the window manager or Escape gives another response code and so counts
    // as "false".
    call->reply->resolve(response == GTK_RESPONSE_OK ? "true" : "false");
  } else {
    call->reply->resolve("null");
  }
}

void show_message(GtkWindow* parent, const std::string& message, bool confirm,
                  app::ReplyPtr reply) {
  // The message is passed as an argument to "%s", so percent signs in it are shown literally.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s", message.c_str());
  // The stock labels follow the system locale; the interface is Chinese whatever it is.
  if (confirm) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), "取消", GTK_RESPONSE_CANCEL);
  }
  gtk_dialog_add_button(GTK_DIALOG(dialog), "确定", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  gtk_window_set_title(GTK_WINDOW(dialog), "Varnel");
  // Owned by no one until the response arrives; on_message_closed then deletes it.
  auto* call = new MessageCall{std::move(reply), confirm};
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_closed), call);
  gtk_widget_show(dialog);
}

// Takes over the process handed in as `data` and drops it once the process has been reaped.
void reap_when_done(GObject*, GAsyncResult* result, gpointer data) {
  GObjectPtr<GSubprocess> process(static_cast<GSubprocess*>(data));
  g_subprocess_wait_finish(process.get(), result, nullptr);
}

}  // namespace

void GtkPlatformCommands::open_dialog(const app::OpenDialogOptions& options, app::ReplyPtr reply) {
  const char* title = options.title ? options.title->c_str() : nullptr;
  auto call = std::make_unique<DialogCall>(DialogCall{
      GObjectPtr<GtkFileChooserNative>(gtk_file_chooser_native_new(
          title, parent_,
          options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
          nullptr, nullptr)),
      std::move(reply), options.multiple});
  // Taken before call.release() below, after which the record can no longer be reached through
  // call.
  auto* dialog = call->dialog.get();
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), options.multiple);
  gtk_file_chooser_set_create_folders(GTK_FILE_CHOOSER(dialog), options.can_create_directories);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // The response handler takes the call back over; the dialog is released with it.
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_chosen), call.release());
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkPlatformCommands::message_dialog(const std::string& message, app::ReplyPtr reply) {
  show_message(parent_, message, false, std::move(reply));
}

void GtkPlatformCommands::confirm_dialog(const std::string& message, app::ReplyPtr reply) {
  show_message(parent_, message, true, std::move(reply));
}

// Checks no scheme itself; callers that need the limit use is_external_link first.
Result<void, std::string> GtkPlatformCommands::open_address(const std::string& url) {
  return open_externally(url);
}

std::string GtkPlatformCommands::download_folder() { return platform::download_folder().string(); }

Result<void, std::string> GtkPlatformCommands::open_download_folder() {
  const auto folder = platform::download_folder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    return Err{"无法创建目录 " + folder.string() + "：" + ec.message()};
  }
  return open_externally(folder.string());
}

Result<void, std::string> GtkPlatformCommands::set_theme(bool dark) {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE,
               nullptr);
  return {};
}

bool is_external_link(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos) {
    return false;
  }
  std::string scheme(uri.substr(0, colon));
  for (auto& c : scheme) {
    c = static_cast<char>(g_ascii_tolower(c));
  }
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

Result<void, std::string> open_externally(const std::string& uri) {
  // The address is passed as its own argument with no shell between, so spaces and quotes need no
  // escaping.
  const char* argv[] = {"xdg-open", uri.c_str(), nullptr};
  GErrorSlot error;
  GObjectPtr<GSubprocess> process(
      g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_SILENCE, error.out()));
  if (process == nullptr) {
    auto failed = error.take();
    return Err{std::string("xdg-open: ") + (failed ? failed->message : "cannot start")};
  }
  // Fetched first because the order in which call arguments are evaluated is unspecified:
  // process.release() could otherwise empty the pointer before get() reads it.
  GSubprocess* waited = process.get();
  g_subprocess_wait_async(waited, nullptr, reap_when_done, process.release());
  // Success means only that xdg-open started; its exit status is not reported.
  return {};
}

}  // namespace varnel::platform
