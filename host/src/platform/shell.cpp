#include "platform/shell.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/content_policy.h"
#include "app/embedded_assets.h"
#include "app/identity.h"
#include "platform/bridge_script.h"
#include "platform/gobject_ptr.h"
#include "platform/main_thread.h"
#include "platform/secret_service.h"
#include "platform/shell_parts.h"

#ifndef VARNEL_DEFAULT_SERVER_URL
#define VARNEL_DEFAULT_SERVER_URL "http://localhost:3000"
#endif

namespace varnel::platform {

namespace {

using nlohmann::json;
using ScriptReplyPtr = GLibPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref>;
using UserScriptPtr = GLibPtr<WebKitUserScript, webkit_user_script_unref>;
using ApplicationInfoPtr = GLibPtr<WebKitApplicationInfo, webkit_application_info_unref>;
using HeadersPtr = GLibPtr<SoupMessageHeaders, soup_message_headers_unref>;

// The web views that receive host events (main thread only).
std::vector<WebKitWebView*>& event_views() {
  static std::vector<WebKitWebView*> views;
  return views;
}

// Host events reach every window: the payload is serialised on the emitting thread and handed to
// each page's bridge on the main loop.
class WindowEventSink : public sidecar::EventSink {
 public:
  void emit(std::string_view event, const json& payload) noexcept override {
    try {
      std::string script = "window.__VARNEL_BRIDGE__&&window.__VARNEL_BRIDGE__.emit(" +
                           json(std::string(event)).dump() + "," +
                           payload.dump(-1, ' ', false, json::error_handler_t::replace) + ")";
      on_main_thread([script = std::move(script)] {
        for (auto* view : event_views()) {
          webkit_web_view_evaluate_javascript(view, script.c_str(),
                                              static_cast<gssize>(script.size()), nullptr, nullptr,
                                              nullptr, nullptr, nullptr);
        }
      });
    } catch (...) {
      // A failure to emit an event is ignored.
    }
  }
};

// The page's promise for one command; answered on the main loop whichever thread answers.
class ScriptReply : public app::CommandReply {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : handle_(std::make_shared<Handle>(
            Handle{ScriptReplyPtr(webkit_script_message_reply_ref(reply)), add_ref(context)})) {}
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;
  ~ScriptReply() override {
    if (handle_) {
      send(R"({"ok":false,"error":"the host dropped this command"})");
    }
  }
  void resolve(std::string value) override { send(R"({"ok":true,"value":)" + value + "}"); }
  void reject(std::string error) override { send(R"({"ok":false,"error":)" + error + "}"); }

 private:
  // Released on the main loop, where the last copy of the task drops it.
  struct Handle {
    ScriptReplyPtr reply;
    GObjectPtr<JSCContext> context;
  };
  void send(std::string envelope) {
    std::shared_ptr<Handle> handle = std::exchange(handle_, nullptr);
    if (handle == nullptr) {
      return;
    }
    on_main_thread([handle = std::move(handle), envelope = std::move(envelope)] {
      GObjectPtr<JSCValue> value(jsc_value_new_string(handle->context.get(), envelope.c_str()));
      webkit_script_message_reply_return_value(handle->reply.get(), value.get());
    });
  }
  std::shared_ptr<Handle> handle_;
};

struct Shell {
  sidecar::SidecarState state;
  sidecar::AppHandle app;
  std::unique_ptr<app::TaskPool> pool;
  std::unique_ptr<app::CredentialStore> credentials;
  std::unique_ptr<GtkPlatformCommands> platform;
  std::unique_ptr<app::CommandDispatcher> dispatcher;
  GObjectPtr<GtkWidget> window;   // our own reference: still valid after the window is destroyed
  WebKitWebView* view = nullptr;  // owned by the window
  GObjectPtr<WebKitWebContext> context;
  bool automation = false;
};

// Our own pages: the embedded interface, or the dev server's in a development build.
bool is_own_page(std::string_view uri) {
#ifdef VARNEL_DEV_SERVER
  if (uri.starts_with(app::kDevServerUrl)) {
    return true;
  }
#endif
  return uri.starts_with(std::string(app::kAppOrigin) + "/");
}

// Commands are accepted only from our own pages, never from an address the view was led to.
bool is_trusted_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr && is_own_page(uri);
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  auto answer = std::make_unique<ScriptReply>(reply, jsc_value_get_context(value));
  if (!is_trusted_page(shell->view)) {
    answer->reject(json("commands are accepted only from the application's own pages").dump());
    return TRUE;
  }
  GCharPtr text(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
  json message = text ? json::parse(text.get(), nullptr, false) : json();
  if (!message.is_object() || !message.contains("command") || !message["command"].is_string()) {
    answer->reject(json("malformed command message").dump());
    return TRUE;
  }
  json args = message.contains("args") ? message["args"] : json::object();
  shell->dispatcher->dispatch(message["command"].get<std::string>(), args, std::move(answer));
  return TRUE;
}

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const std::string prefix = std::string(app::kAppOrigin) + "/";
  const app::EmbeddedAsset* asset = uri && std::string_view(uri).starts_with(prefix)
                                        ? app::find_asset(path ? path : "/")
                                        : nullptr;
  const std::string* body = asset ? app::decoded(*asset) : nullptr;
  if (body == nullptr) {
    GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri ? uri : ""));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  const auto size = static_cast<gint64>(body->size());
  // The cached bytes outlive every request: handed to the stream without a copy.
  GBytesPtr bytes(g_bytes_new_static(body->data(), body->size()));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  const std::string type(asset->content_type);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  HeadersPtr headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
  static const std::string policy = app::production_policy(VARNEL_DEFAULT_SERVER_URL);
  soup_message_headers_append(headers.get(), "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers.get(), "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers.release());  // takes them
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The top frame shows only our own pages and the blobs they make (a download link navigates to
// one). Sub-frames are already held to our own origin by the content policy's default-src.
bool may_show(std::string_view uri) {
  return is_own_page(uri) || (uri.starts_with("blob:") &&
                              uri.substr(5).starts_with(std::string(app::kAppOrigin) + "/"));
}

// Links: a primary click on a target="_blank" link, or a Ctrl/Shift click (not with Alt or the
// Command key) on any link, to http, https, mailto or tel goes to the system's default handler.
// Any other navigation away from our own pages (an assignment to location, a form post, a
// redirect) is cancelled and, for those schemes, handed to the system too. No second web view is
// ever opened.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool clicked =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  const bool extra = (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0 &&
                     (modifiers & (GDK_MOD1_MASK | GDK_META_MASK | GDK_SUPER_MASK)) == 0;
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  const bool primary = webkit_navigation_action_get_mouse_button(action) == 1;
  const bool handed_over = clicked && ((new_window && primary) || extra);
  const bool leaving = !new_window && (uri == nullptr || !may_show(uri));
  if (!handed_over && !leaving && !new_window) {
    return FALSE;
  }
  if ((handed_over || leaving) && uri != nullptr && is_external_link(uri)) {
    (void)open_externally(uri);  // nothing to tell the page about an address it handed over
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Shell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  ApplicationInfoPtr info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), std::string(app::kProductName).c_str());
  webkit_application_info_set_version(info.get(), app::kVersionMajor, app::kVersionMinor,
                                      app::kVersionPatch);
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), data);
}

// Closing the window ends the application; no event reaches the view after this.
void on_window_destroyed(GtkWidget*, gpointer) {
  event_views().clear();
  if (gtk_main_level() > 0) {
    gtk_main_quit();
  }
}

// The page (or an automation session) closed the view: the window goes with it.
void on_view_closed(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

gboolean quit_on_signal(gpointer) {
  gtk_main_quit();
  return G_SOURCE_CONTINUE;
}

GObjectPtr<WebKitWebContext> make_context(const sidecar::AppHandle& handle) {
  std::string data_dir;
  std::string cache_dir;
  if (auto data = handle.settings.data_dir ? handle.settings.data_dir() : std::nullopt) {
    data_dir = (*data / "webkit").string();
    cache_dir =
        (std::filesystem::path(g_get_user_cache_dir()) / std::string(app::kIdentifier)).string();
  }
  GObjectPtr<WebKitWebsiteDataManager> manager(
      data_dir.empty()
          ? webkit_website_data_manager_new_ephemeral()
          : webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                            "base-cache-directory", cache_dir.c_str(), nullptr));
  GObjectPtr<WebKitWebContext> context(WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(), nullptr)));
  // One local application whose files come from memory: no page cache for back/forward and the
  // smallest memory caches.
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

}  // namespace

int run(int argc, char** argv, const std::function<void(void* web_view)>& on_view) {
  g_set_prgname(std::string(app::kIdentifier).c_str());
  g_set_application_name(std::string(app::kProductName).c_str());
  sidecar::ignore_sigpipe();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr,
                 "error while building the Varnel desktop application: cannot open the display\n");
    return 1;
  }

  Shell shell;
#ifdef VARNEL_TEST_AUTOMATION
  for (int i = 1; i < argc; ++i) {
    shell.automation = shell.automation || std::strcmp(argv[i], "--automation") == 0;
  }
#endif
  // Facilities first (dialogs, then the opener), then the state, then the command handler.
  shell.platform = std::make_unique<GtkPlatformCommands>();
  shell.app.settings = sidecar::default_settings();
  shell.app.events = std::make_shared<WindowEventSink>();
  shell.pool = std::make_unique<app::TaskPool>();
  shell.credentials = std::make_unique<app::CredentialStore>(make_secret_service_backend());
  // The page's first request is for the session token. The secret service is a D-Bus peer and
  // slow to answer, so the token is read while the page loads and kept for that request.
  shell.pool->submit([&credentials = *shell.credentials] {
    credentials.read_ahead(std::string(app::kSessionTokenKey));
  });
  shell.dispatcher = std::make_unique<app::CommandDispatcher>(shell.app, shell.state, *shell.pool,
                                                              *shell.platform, *shell.credentials);

  // The window "main".
  const auto& settings = app::kMainWindow;
  shell.window = add_ref(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* window = GTK_WINDOW(shell.window.get());
  gtk_window_set_title(window, std::string(settings.title).c_str());
  gtk_window_set_default_size(window, settings.width, settings.height);
  GdkGeometry minimum{};
  minimum.min_width = settings.min_width;
  minimum.min_height = settings.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
  gtk_widget_set_name(GTK_WIDGET(window), std::string(settings.label).c_str());
  if (auto icon = make_window_icon()) {
    gtk_window_set_icon(window, icon.get());
  }
  shell.platform->set_parent(window);

  // The web view with its scheme, bridge, policy, links and downloads.
  shell.context = make_context(shell.app);
  webkit_web_context_register_uri_scheme(shell.context.get(), std::string(app::kAppScheme).c_str(),
                                         serve_asset, nullptr, nullptr);
  auto* security = webkit_web_context_get_security_manager(shell.context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security,
                                                        std::string(app::kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              std::string(app::kAppScheme).c_str());
  g_signal_connect(shell.context.get(), "download-started", G_CALLBACK(on_download_started),
                   nullptr);
  if (shell.automation) {
    webkit_web_context_set_automation_allowed(shell.context.get(), TRUE);
    g_signal_connect(shell.context.get(), "automation-started", G_CALLBACK(on_automation_started),
                     &shell);
  }

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  UserScriptPtr script(webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                              nullptr));
  webkit_user_content_manager_add_script(content.get(), script.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), "varnel",
                                                                         nullptr);
  g_signal_connect(content.get(), "script-message-with-reply-received::varnel",
                   G_CALLBACK(on_script_message), &shell);

#ifdef VARNEL_DEV_SERVER
  const std::string policy = app::development_policy(VARNEL_DEFAULT_SERVER_URL);
  const std::string start_page(app::kDevServerUrl);
#else
  const std::string policy = app::production_policy(VARNEL_DEFAULT_SERVER_URL);
  const std::string start_page(app::kAppEntry);
#endif
  shell.view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.context.get(), "user-content-manager",
                   content.get(), "default-content-security-policy", policy.c_str(),
                   "is-controlled-by-automation", shell.automation ? TRUE : FALSE, nullptr));
  // Forms and lists need no GPU compositing: without it the web process skips setting up GL,
  // which under a software renderer costs start time and memory.
  WebKitSettings* view_settings = webkit_web_view_get_settings(shell.view);
  webkit_settings_set_hardware_acceleration_policy(view_settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(view_settings, FALSE);
  event_views().push_back(shell.view);
  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(shell.view, "close", G_CALLBACK(on_view_closed), window);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(shell.view));
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), nullptr);
  g_unix_signal_add(SIGTERM, quit_on_signal, nullptr);
  g_unix_signal_add(SIGINT, quit_on_signal, nullptr);

  webkit_web_view_load_uri(shell.view, start_page.c_str());
  gtk_widget_show_all(GTK_WIDGET(window));
  if (on_view) {
    on_view(shell.view);
  }
  gtk_main();

  // Exit hook: every waiting request ends and the runtime child is killed and reaped before the
  // process ends.
  event_views().clear();
  sidecar::shutdown(shell.state);
  shell.state.wait_for_readers(std::chrono::seconds(2));
  shell.pool.reset();
  gtk_widget_destroy(GTK_WIDGET(window));  // a second destroy of a closed window does nothing
  return 0;
}

}  // namespace varnel::platform
