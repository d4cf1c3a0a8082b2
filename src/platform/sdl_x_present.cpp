#include "platform/sdl_x_present.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Xlib's macros (None, Bool, Status, …): after the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

namespace platform {

struct XPresent::X {
  Display* d = nullptr;
  XShmSegmentInfo shm{};
  bool attached = false;
  XImage* image = nullptr;
  Pixmap pixmap = 0;
  GC gc = nullptr;
  Picture source = 0, window = 0;
  int completion = 0;  // the ShmCompletion event's type
  int puts = 0;        // puts whose completion has not been read
  bool failed = false;
};

namespace {

// The connections of the pictures alive; an X error on one of them marks it
// failed, any other goes on to the handler that was there before (SDL's).
std::vector<XPresent::X*>* live_x() {
  static std::vector<XPresent::X*> live;
  return &live;
}
XErrorHandler earlier_handler = nullptr;

int on_x_error(Display* d, XErrorEvent* e) {
  for (XPresent::X* x : *live_x()) {
    if (x->d == d) {
      x->failed = true;
      return 0;
    }
  }
  // A handler installed over ours that calls ours in turn (SDL started
  // again) must not send us round for ever.
  static bool passing_on = false;
  if (passing_on || !earlier_handler) return 0;
  passing_on = true;
  const int r = earlier_handler(d, e);
  passing_on = false;
  return r;
}

void close_x(XPresent::X& x) {
  auto& live = *live_x();
  if (x.d) {
    if (x.window) XRenderFreePicture(x.d, x.window);
    if (x.source) XRenderFreePicture(x.d, x.source);
    if (x.gc) XFreeGC(x.d, x.gc);
    if (x.pixmap) XFreePixmap(x.d, x.pixmap);
    if (x.attached) XShmDetach(x.d, &x.shm);
    XSync(x.d, False);  // the server lets go of the segment before it goes
    if (x.image) {
      x.image->data = nullptr;  // the segment's, not malloc's
      XDestroyImage(x.image);
    }
    XCloseDisplay(x.d);
  }
  if (x.shm.shmaddr && x.shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(x.shm.shmaddr);
  live.erase(std::remove(live.begin(), live.end(), &x), live.end());
}

}  // namespace

std::unique_ptr<XPresent> XPresent::open(const char* display_name, unsigned long window, int w,
                                         int h) {
  std::unique_ptr<XPresent> p(new XPresent);
  p->x_ = std::make_unique<X>();
  p->w_ = w;
  p->h_ = h;
  X& x = *p->x_;
  x.d = XOpenDisplay(display_name);
  if (!x.d) return nullptr;
  live_x()->push_back(&x);
  if (XErrorHandler before = XSetErrorHandler(on_x_error); before != on_x_error)
    earlier_handler = before;

  int major = 0, minor = 0, event_base = 0, error_base = 0;
  Bool pixmaps = False;
  if (!XShmQueryVersion(x.d, &major, &minor, &pixmaps)) return nullptr;
  if (!XRenderQueryExtension(x.d, &event_base, &error_base)) return nullptr;
  // Picture transforms came with RENDER 0.6.
  if (!XRenderQueryVersion(x.d, &major, &minor) || (major == 0 && minor < 6)) return nullptr;

  // The pixels must be ours as they are: XRGB, 32 bits, in this machine's order.
  XWindowAttributes wa{};
  if (!XGetWindowAttributes(x.d, window, &wa) || wa.depth != 24 || !wa.visual) return nullptr;
  const Visual& v = *wa.visual;
  if (v.red_mask != 0xFF0000 || v.green_mask != 0xFF00 || v.blue_mask != 0xFF) return nullptr;
  x.image = XShmCreateImage(x.d, wa.visual, 24, ZPixmap, nullptr, &x.shm, w, h);
  if (!x.image) return nullptr;
  const int native = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
  if (x.image->bits_per_pixel != 32 || x.image->bytes_per_line != w * 4 ||
      x.image->byte_order != native)
    return nullptr;

  x.shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(w) * h * 4, IPC_CREAT | 0600);
  if (x.shm.shmid < 0) return nullptr;
  x.shm.shmaddr = static_cast<char*>(shmat(x.shm.shmid, nullptr, 0));
  if (x.shm.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(x.shm.shmid, IPC_RMID, nullptr);
    return nullptr;
  }
  x.image->data = x.shm.shmaddr;
  x.shm.readOnly = True;
  x.attached = XShmAttach(x.d, &x.shm);
  XSync(x.d, False);
  // Gone once both sides let go, even if we are killed.
  shmctl(x.shm.shmid, IPC_RMID, nullptr);
  if (!x.attached || x.failed) return nullptr;  // a remote server refuses the segment
  p->pixels_ = reinterpret_cast<std::uint32_t*>(x.shm.shmaddr);
  std::fill_n(p->pixels_, static_cast<std::size_t>(w) * h, 0u);

  XRenderPictFormat* format = XRenderFindVisualFormat(x.d, wa.visual);
  if (!format) return nullptr;
  x.pixmap = XCreatePixmap(x.d, window, static_cast<unsigned>(w), static_cast<unsigned>(h), 24);
  // A copy within the pixmap is never obscured: no NoExpose events to pile up.
  XGCValues values{};
  values.graphics_exposures = False;
  x.gc = XCreateGC(x.d, x.pixmap, GCGraphicsExposures, &values);
  x.source = XRenderCreatePicture(x.d, x.pixmap, format, 0, nullptr);
  x.window = XRenderCreatePicture(x.d, window, format, 0, nullptr);
  XRenderSetPictureFilter(x.d, x.source, FilterNearest, nullptr, 0);
  // The copy starts as the pixels do: black.
  const XRenderColor black{0, 0, 0, 0xFFFF};
  XRenderFillRectangle(x.d, PictOpSrc, x.source, &black, 0, 0, static_cast<unsigned>(w),
                       static_cast<unsigned>(h));
  x.completion = XShmGetEventBase(x.d) + ShmCompletion;
  XSync(x.d, False);
  if (x.failed) return nullptr;
  return p;
}

XPresent::~XPresent() {
  if (x_) close_x(*x_);
}

void DetachPixels::operator()(std::uint32_t* p) const {
  shmdt(p);
}

SharedPixels XPresent::take_pixels() {
  char* at = x_->shm.shmaddr;
  x_->shm.shmaddr = nullptr;  // not unmapped with the connection
  pixels_ = nullptr;
  return SharedPixels(at && at != reinterpret_cast<char*>(-1) ? reinterpret_cast<std::uint32_t*>(at)
                                                              : nullptr);
}

bool XPresent::failed() const {
  return x_->failed;
}

void XPresent::settle() {
  X& x = *x_;
  if (x.puts == 0) return;
  XEvent e;
  while (x.puts > 0 && XCheckTypedEvent(x.d, x.completion, &e)) --x.puts;
  if (x.puts == 0) return;
  // Still reading: one round trip, after which every completion has come.
  XSync(x.d, False);
  while (x.puts > 0 && XCheckTypedEvent(x.d, x.completion, &e)) --x.puts;
  x.puts = 0;  // a put the server refused sends none (and marked us failed)
}

void XPresent::put(const SDL_Rect* rects, int n) {
  X& x = *x_;
  int last = n - 1;  // only the last put asks for a completion: the server takes them in order
  while (last >= 0 && (rects[last].w <= 0 || rects[last].h <= 0)) --last;
  for (int i = 0; i <= last; ++i) {
    const SDL_Rect r = rects[i];
    if (r.w <= 0 || r.h <= 0) continue;
    XShmPutImage(x.d, x.pixmap, x.gc, x.image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                 static_cast<unsigned>(r.h), i == last);
  }
  if (last >= 0) ++x.puts;
}

void XPresent::move(const SDL_Rect& to, int from_y) {
  if (to.w <= 0 || to.h <= 0) return;
  X& x = *x_;
  XCopyArea(x.d, x.pixmap, x.pixmap, x.gc, to.x, from_y, static_cast<unsigned>(to.w),
            static_cast<unsigned>(to.h), to.x, to.y);
}

bool XPresent::read(std::uint32_t* out) {
  X& x = *x_;
  if (x.failed) return false;
  XImage* image = XGetImage(x.d, x.pixmap, 0, 0, static_cast<unsigned>(w_),
                            static_cast<unsigned>(h_), AllPlanes, ZPixmap);
  if (!image) return false;
  const bool fits = image->bits_per_pixel == 32 && image->width == w_ && image->height == h_;
  if (fits) {
    for (int y = 0; y < h_; ++y)
      std::memcpy(out + static_cast<std::size_t>(y) * w_, image->data + y * image->bytes_per_line,
                  static_cast<std::size_t>(w_) * 4);
  }
  XDestroyImage(image);
  return fits && !x.failed;
}

void XPresent::show(const SDL_Rect* rects, int n, int scale, int x0, int y0) {
  X& x = *x_;
  if (scale != scale_) {
    // Window pixel to design pixel: 1/scale, rounded up so that no window
    // pixel's centre falls back into the design pixel before its own.
    const XFixed f = static_cast<XFixed>((65536 + scale - 1) / scale);
    XTransform t{{{f, 0, 0}, {0, f, 0}, {0, 0, 65536}}};
    XRenderSetPictureTransform(x.d, x.source, &t);
    scale_ = scale;
  }
  for (int i = 0; i < n; ++i) {
    const SDL_Rect r = rects[i];
    if (r.w <= 0 || r.h <= 0) continue;
    XRenderComposite(x.d, PictOpSrc, x.source, 0, x.window, r.x * scale, r.y * scale, 0, 0,
                     x0 + r.x * scale, y0 + r.y * scale, static_cast<unsigned>(r.w * scale),
                     static_cast<unsigned>(r.h * scale));
  }
}

void XPresent::fill(const SDL_Rect* rects, int n, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<XRectangle> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const SDL_Rect q = rects[i];
    if (q.w <= 0 || q.h <= 0) continue;
    out.push_back({static_cast<short>(q.x), static_cast<short>(q.y),
                   static_cast<unsigned short>(q.w), static_cast<unsigned short>(q.h)});
  }
  if (out.empty()) return;
  const XRenderColor c{static_cast<unsigned short>(r * 257), static_cast<unsigned short>(g * 257),
                       static_cast<unsigned short>(b * 257), 0xFFFF};
  XRenderFillRectangles(x_->d, PictOpSrc, x_->window, &c, out.data(), static_cast<int>(out.size()));
}

void XPresent::flush() {
  XFlush(x_->d);
}

}  // namespace platform
