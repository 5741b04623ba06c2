#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/shell_parts.h"

namespace varnel::platform {

namespace {

constexpr int kSize = 64;

// A rounded square in the application's blue with a white "V", as RGBA rows.
std::vector<std::uint8_t> icon_pixels() {
  std::vector<std::uint8_t> pixels(std::size_t{kSize} * kSize * 4, 0);
  const double radius = 12.0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double cx = std::clamp<double>(x + 0.5, radius, kSize - radius);
      const double cy = std::clamp<double>(y + 0.5, radius, kSize - radius);
      const double outside = std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius;
      const double alpha = std::clamp(0.5 - outside, 0.0, 1.0);
      // The "V": two strokes meeting at the bottom centre.
      const double u = (x + 0.5) / kSize;
      const double v = (y + 0.5) / kSize;
      const bool in_band = v > 0.22 && v < 0.80;
      const double left = std::abs(u - (0.24 + (v - 0.22) * 0.45));
      const double right = std::abs(u - (0.76 - (v - 0.22) * 0.45));
      const bool stroke = in_band && (left < 0.07 || right < 0.07);
      auto* p = &pixels[static_cast<std::size_t>(y * kSize + x) * 4];
      p[0] = static_cast<std::uint8_t>(stroke ? 255 : 37 + y / 4);
      p[1] = static_cast<std::uint8_t>(stroke ? 255 : 99 + y / 3);
      p[2] = stroke ? 255 : 235;
      p[3] = static_cast<std::uint8_t>(alpha * 255);
    }
  }
  return pixels;
}

}  // namespace

GObjectPtr<GdkPixbuf> make_window_icon() {
  // The pixbuf frees the pixels when it goes.
  auto* pixels = new std::vector<std::uint8_t>(icon_pixels());
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_data(
      pixels->data(), GDK_COLORSPACE_RGB, TRUE, 8, kSize, kSize, kSize * 4,
      [](guchar*, gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); },
      pixels));
}

}  // namespace varnel::platform
