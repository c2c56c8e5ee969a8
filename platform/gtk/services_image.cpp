// Images decoded by GdkPixbuf's loaders.
#include "services.hpp"

namespace platform::gtk {

namespace {

struct Loading {
    std::string refusal;  // why the image's size is not taken
};

// Before any pixel is decoded: an image beyond the limits is refused, and decoded at one pixel so
// that the loader allocates nothing large on the way.
void on_size_prepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
    if (auto size = core::check_image_size(width, height); !size) {
        static_cast<Loading*>(data)->refusal = size.error().message;
        gdk_pixbuf_loader_set_size(loader, 1, 1);
    }
}

const char* loader_name(core::ImageFormat format) {
    switch (format) {
        case core::ImageFormat::png:
            return "png";
        case core::ImageFormat::jpeg:
            return "jpeg";
        case core::ImageFormat::ico:
            return "ico";
    }
    return "png";
}

ImagePixels rgba_of(GdkPixbuf* decoded) {
    // A copy with alpha.
    const auto pixbuf = GRef<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
    const int width = gdk_pixbuf_get_width(pixbuf.get());
    const int height = gdk_pixbuf_get_height(pixbuf.get());
    const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
    const guint8* rows = gdk_pixbuf_read_pixels(pixbuf.get());
    ImagePixels pixels{width, height, {}};
    pixels.rgba.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const guint8* row = rows + static_cast<std::ptrdiff_t>(y) * stride;
        pixels.rgba.insert(pixels.rgba.end(), row, row + static_cast<std::ptrdiff_t>(width) * 4);
    }
    return pixels;
}

Result<ImagePixels> decode(core::ImageFormat format, std::span<const std::uint8_t> bytes) {
    // The loader of that format alone: the sniffing loader would run any installed one.
    GErrorPtr error;
    const auto loader = GRef<GdkPixbufLoader>::adopt(
        gdk_pixbuf_loader_new_with_type(loader_name(format), out(error)));
    if (!loader) {
        return fail(std::string("no image decoder: ") + error->message);
    }
    Loading loading;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &loading);
    // One call per statement: each hands its error to the handle when it is done.
    bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), out(error));
    if (written) {
        written = gdk_pixbuf_loader_close(loader.get(), out(error));
    } else {
        gdk_pixbuf_loader_close(loader.get(), nullptr);
    }
    GdkPixbuf* decoded = written ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    Result<ImagePixels> result = fail("the image cannot be decoded");
    if (!loading.refusal.empty()) {
        result = fail(loading.refusal);
    } else if (decoded == nullptr) {
        result = fail("the image cannot be decoded" +
                      (error ? ": " + std::string(error->message) : std::string()));
    } else {
        result = rgba_of(decoded);
    }
    return result;
}

}  // namespace

// On a worker thread of GLib's: a large image takes a good part of a second. The answer is
// handed over on the UI thread, and the call it holds goes there too.
void GtkServices::decode_image(core::ImageFormat format, std::vector<std::uint8_t> bytes,
                               ImageDone done) {
    struct Decoding {
        core::ImageFormat format;
        std::vector<std::uint8_t> bytes;
        ImageDone done;
        Result<ImagePixels> pixels;
    };
    auto* decoding = new Decoding{format, std::move(bytes), std::move(done), fail("")};
    const auto task = GRef<GTask>::adopt(g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult*, gpointer data) {
            std::unique_ptr<Decoding> decoded(static_cast<Decoding*>(data));
            decoded->done(std::move(decoded->pixels));
        },
        decoding));
    g_task_set_task_data(task.get(), decoding, nullptr);
    g_task_run_in_thread(task.get(), [](GTask*, gpointer, gpointer data, GCancellable*) {
        auto* work = static_cast<Decoding*>(data);
        work->pixels = decode(work->format, work->bytes);
        work->bytes = {};
    });
}

}  // namespace platform::gtk
