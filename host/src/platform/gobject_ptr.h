#pragma once
// Owners for GLib handles: a GObject reference, a g_free'd string, a GError, and any handle with
// its own release function (GLibPtr<GBytes, g_bytes_unref>).
#include <glib-object.h>

#include <memory>
#include <utility>

namespace varnel::platform {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) {
      g_object_unref(object);
    }
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Releases a handle through its own function (g_bytes_unref, webkit_user_script_unref, ...).
template <auto Release>
struct GLibRelease {
  template <class T>
  void operator()(T* handle) const {
    if (handle) {
      Release(handle);
    }
  }
};
template <class T, auto Release>
using GLibPtr = std::unique_ptr<T, GLibRelease<Release>>;
using GBytesPtr = GLibPtr<GBytes, g_bytes_unref>;

// A new reference to an object that someone else owns.
template <class T>
GObjectPtr<T> add_ref(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
  void operator()(GError* error) const {
    if (error) {
      g_error_free(error);
    }
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Collects a GError out-parameter into an owner: call(&out.slot) then read out.get().
class GErrorSlot {
 public:
  GError** out() { return &raw_; }
  GErrorPtr take() { return GErrorPtr(std::exchange(raw_, nullptr)); }
  ~GErrorSlot() {
    if (raw_) {
      g_error_free(raw_);
    }
  }

 private:
  GError* raw_ = nullptr;
};

}  // namespace varnel::platform
